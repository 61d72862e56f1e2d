#pragma once

#include "hart/hartip_address.h"
#include "hart/hartip_key.h"

#include <QSslConfiguration>
#include <QString>

class QSslPreSharedKeyAuthenticator;

// What secures a HART-IP version 2 session: TLS 1.2 or later over TCP, DTLS
// 1.2 over UDP, with a pre-shared key and nothing else. Qt Network does the
// cryptography (its OpenSSL backend).

// The cipher suites a HART-IP 2 gateway offers, as their OpenSSL names.
const QStringList &hartip_psk_cipher_names();

// The client's configuration: only the PSK suites above, no certificate asked
// for or checked (a PSK suite has none). Throws LinkError when the TLS
// backend offers none of the suites.
QSslConfiguration hartip_psk_configuration(bool datagrams);

// Gives the gateway's question for a key its answer.
void answer_with_key(QSslPreSharedKeyAuthenticator &question, const HartIpKey &key);

// Why a handshake with the gateway failed, in one Russian line, from what
// it came to: it did not end in time (`timed_out`); the gateway refused the
// key it asked for (`key_asked`); the gateway ended it with a handshake
// failure before asking for a key, having no PSK suite (`reported`, Qt's
// text, names that alert): it wants a certificate; or it ended before the key
// was asked for, for another reason.
QString handshake_failure(const HartIpAddress &address, const HartIpKey &key, bool key_asked, bool timed_out,
                          qint64 timeout_us, const QString &reported);

// A gateway that answered a secure session in HART-IP version 1: the line
// that says no session is opened.
QString version_1_only(const HartIpAddress &address);
