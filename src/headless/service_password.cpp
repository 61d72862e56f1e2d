#include "headless/service_password.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace {

const QString HASH_KEY = QStringLiteral("service_password/hash");
const QString SALT_KEY = QStringLiteral("service_password/salt");
const QString ROUNDS_KEY = QStringLiteral("service_password/rounds");
const QString WRONG_TRIES_KEY = QStringLiteral("service_password/wrong_tries");
const QString NEXT_TRY_KEY = QStringLiteral("service_password/next_try");

constexpr int ROUNDS = 200000;
constexpr int SALT_BYTES = 16;
constexpr int KEY_BYTES = 32;

QByteArray derive(const QString &password, const QByteArray &salt, int rounds)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, rounds,
                                              KEY_BYTES);
}

// Looks at every byte whatever differs, so the time taken says nothing of where.
bool same_bytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

bool ServicePassword::well_formed(const QString &password)
{
    if (password.size() != 4)
        return false;
    for (const QChar c : password) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool ServicePassword::is_set() const
{
    return !QByteArray::fromBase64(settings_.value(HASH_KEY).toByteArray()).isEmpty()
        && !QByteArray::fromBase64(settings_.value(SALT_KEY).toByteArray()).isEmpty()
        && settings_.value(ROUNDS_KEY).toInt() > 0;
}

ServicePassword::Verdict ServicePassword::check(const QString &typed) const
{
    if (!is_set())
        return Verdict::NotSet;
    const QByteArray hash = QByteArray::fromBase64(settings_.value(HASH_KEY).toByteArray());
    const QByteArray salt = QByteArray::fromBase64(settings_.value(SALT_KEY).toByteArray());
    const int rounds = settings_.value(ROUNDS_KEY).toInt();
    return same_bytes(derive(typed, salt, rounds), hash) ? Verdict::Match : Verdict::Mismatch;
}

bool ServicePassword::store(const QString &password)
{
    if (!well_formed(password))
        return false;
    QByteArray salt(SALT_BYTES, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    settings_.setValue(SALT_KEY, salt.toBase64());
    settings_.setValue(ROUNDS_KEY, ROUNDS);
    settings_.setValue(HASH_KEY, derive(password, salt, ROUNDS).toBase64());
    settings_.sync();
    return settings_.status() == QSettings::NoError;
}

PasswordTries ServicePassword::tries() const
{
    return {settings_.value(WRONG_TRIES_KEY).toInt(),
            QDateTime::fromString(settings_.value(NEXT_TRY_KEY).toString(), Qt::ISODateWithMs)};
}

void ServicePassword::keep_tries(const PasswordTries &tries)
{
    if (tries.wrong() > 0)
        settings_.setValue(WRONG_TRIES_KEY, tries.wrong());
    else
        settings_.remove(WRONG_TRIES_KEY);
    if (tries.next_try().isValid())
        settings_.setValue(NEXT_TRY_KEY, tries.next_try().toUTC().toString(Qt::ISODateWithMs));
    else
        settings_.remove(NEXT_TRY_KEY);
    settings_.sync();
}
