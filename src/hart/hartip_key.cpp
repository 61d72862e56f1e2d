/*
 * Checks the two parts of a pre-shared key and keeps them in the settings, one group for a
 * gateway. Stored values pass through the same checks as any other text, so a damaged entry counts
 * as no key. Storing has a fixed order: restrict an existing file, set both values, write them
 * out, look at the outcome, restrict the file again.
 */
#include "hart/hartip_key.h"

#include <QFile>
#include <algorithm>
#include <QSettings>

namespace {

constexpr int MAX_IDENTITY_BYTES = 128;
const QFileDevice::Permissions OWNER_ONLY = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString key_group(const HartIpAddress &address)
{
    // The scheme is not part of the group, so TLS and DTLS sessions with one host and port share a
    // key.
    return QStringLiteral("hartip_keys/%1").arg(address.text());
}

bool is_hex_digit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

std::optional<QByteArray> key_from_hex(const QString &text, QString *why)
{
    const QString hex = text.trimmed();
    QString wrong;
    // An empty text passes this test, having no wrong digit, and is refused by the next one as 0
    // bytes; 32 digits make the shortest key of 16.
    if (hex.size() % 2 != 0 || !std::all_of(hex.begin(), hex.end(), is_hex_digit))
        wrong = QStringLiteral("ключ должен быть записан шестнадцатеричными цифрами, по две на байт");
    else if (hex.size() / 2 < HartIpKey::MIN_BYTES || hex.size() / 2 > HartIpKey::MAX_BYTES)
        wrong = QStringLiteral("ключ должен быть от %1 до %2 байт, а в нём %3")
                    .arg(HartIpKey::MIN_BYTES)
                    .arg(HartIpKey::MAX_BYTES)
                    .arg(hex.size() / 2);
    if (!wrong.isEmpty()) {
        if (why)
            *why = wrong;
        return std::nullopt;
    }
    // fromHex skips characters that are no hex digits, so without the check above a mistyped key
    // would come out shorter instead of being refused.
    return QByteArray::fromHex(hex.toLatin1());
}

std::optional<QByteArray> identity_from_text(const QString &text, QString *why)
{
    // The limit counts UTF-8 bytes, not letters: 64 Cyrillic letters fill it.
    const QByteArray identity = text.toUtf8();
    QString wrong;
    if (identity.isEmpty())
        wrong = QStringLiteral("не указан идентификатор ключа");
    else if (identity.size() > MAX_IDENTITY_BYTES)
        wrong = QStringLiteral("идентификатор ключа длиннее %1 байт").arg(MAX_IDENTITY_BYTES);
    if (!wrong.isEmpty()) {
        if (why)
            *why = wrong;
        return std::nullopt;
    }
    return identity;
}

std::optional<HartIpKey> stored_hartip_key(const QSettings &settings, const HartIpAddress &address)
{
    const QString group = key_group(address);
    const auto identity = identity_from_text(settings.value(group + QStringLiteral("/identity")).toString(), nullptr);
    const auto key = key_from_hex(settings.value(group + QStringLiteral("/key")).toString(), nullptr);
    if (!identity || !key)
        return std::nullopt;
    return HartIpKey{*identity, *key};
}

bool store_hartip_key(QSettings &settings, const HartIpAddress &address, const HartIpKey &key, QString *why)
{
    const QString file = settings.fileName();
    // The file is the owner's alone before the key goes in.
    if (QFile::exists(file))
        QFile::setPermissions(file, OWNER_ONLY);
    const QString group = key_group(address);
    settings.setValue(group + QStringLiteral("/identity"), QString::fromUtf8(key.identity));
    settings.setValue(group + QStringLiteral("/key"), QString::fromLatin1(key.key.toHex()));
    // sync writes the values out and brings status() up to date. It may also create the file,
    // hence the permissions are set once more below.
    settings.sync();
    QString wrong;
    if (settings.status() != QSettings::NoError)
        wrong = QStringLiteral("не удалось записать файл настроек %1").arg(file);
    // (The Windows registry, where the settings are no file, is the user's own.)
    else if (QFile::exists(file) && !QFile::setPermissions(file, OWNER_ONLY))
        wrong = QStringLiteral("не удалось закрыть файл настроек %1 от других пользователей").arg(file);
    if (!wrong.isEmpty() && why)
        *why = wrong;
    return wrong.isEmpty();
}
