/*
 * Builds the TLS or DTLS settings for a session secured by a pre-shared key, supplies that key
 * when the handshake asks for it, and words the failures. The configuration is made before a
 * handshake starts and the key is given during it through Qt's authenticator object. What the
 * handshake came to is then turned into one line of text. No state is kept between calls apart
 * from the constant list of suite names.
 */
#include "hart/hartip_security.h"

#include "hart/hart_link.h"

#include <QSslCipher>
#include <QSslPreSharedKeyAuthenticator>
#include <QSslSocket>

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QStringList &hartip_psk_cipher_names()
{
    static const QStringList names{QStringLiteral("PSK-AES128-GCM-SHA256"), QStringLiteral("PSK-AES128-CCM"),
                                   QStringLiteral("PSK-AES128-CBC-SHA256")};
    return names;
}

QSslConfiguration hartip_psk_configuration(bool datagrams)
{
    QSslConfiguration config = datagrams ? QSslConfiguration::defaultDtlsConfiguration()
                                         : QSslConfiguration::defaultConfiguration();
    QList<QSslCipher> ciphers;
    for (const QString &name : hartip_psk_cipher_names()) {
        // A name the TLS backend does not know gives a null cipher. Leaving those out lets one
        // known suite of the three be enough.
        const QSslCipher cipher(name);
        if (!cipher.isNull())
            ciphers << cipher;
    }
    // Checked before the list is applied, so a backend without PSK fails here with a clear reason
    // and not later in a handshake.
    if (ciphers.isEmpty())
        throw LinkError(QStringLiteral("Защищённая сессия HART-IP недоступна: библиотека TLS не знает шифров с "
                                       "ключом (PSK)")
                            .toStdString());
    config.setCiphers(ciphers);
    config.setProtocol(datagrams ? QSsl::DtlsV1_2OrLater : QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return config;
}

void answer_with_key(QSslPreSharedKeyAuthenticator &question, const HartIpKey &key)
{
    question.setIdentity(key.identity);
    question.setPreSharedKey(key.key);
}

// The order of the tests decides the wording. A time-out wins even when the key was asked for:
// 5,000,000 µs is reported as 5000 ms. The certificate text needs both no question for a key and
// the alert's name in `reported`.
QString handshake_failure(const HartIpAddress &address, const HartIpKey &key, bool key_asked, bool timed_out,
                          qint64 timeout_us, const QString &reported)
{
    const QString layer = address.udp ? QStringLiteral("DTLS") : QStringLiteral("TLS");
    if (timed_out)
        return QStringLiteral("Шлюз HART-IP %1 не завершил защищённое соединение (%2) за %3 мс")
            .arg(address.text(), layer)
            .arg(timeout_us / 1000);
    // OpenSSL's own words for the alert, whatever language Qt speaks.
    if (!key_asked && reported.contains(QLatin1String("alert handshake failure")))
        return QStringLiteral("Шлюз HART-IP %1 требует сертификат, а не ключ (PSK): такое защищённое соединение "
                              "программа не устанавливает")
            .arg(address.text());
    if (!key_asked)
        return QStringLiteral("Шлюз HART-IP %1 прервал защищённое соединение (%2), не спросив ключа")
            .arg(address.text(), layer);
    // Reached only when the key was asked for and the handshake did not time out, so the key or
    // its identity is named as the cause.
    return QStringLiteral("Шлюз HART-IP %1 не принял ключ: идентификатор «%2» или ключ не те, что заданы шлюзу")
        .arg(address.text(), QString::fromUtf8(key.identity));
}

QString version_1_only(const HartIpAddress &address)
{
    return QStringLiteral("Шлюз HART-IP %1 работает только по HART-IP версии 1, без защиты; защищённая сессия "
                          "(версия 2) не открыта")
        .arg(address.text());
}
