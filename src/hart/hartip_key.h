#pragma once

#include "hart/hartip_address.h"

#include <QByteArray>
#include <QString>
#include <optional>

class QSettings;

// The pre-shared key of HART-IP version 2 sessions with one gateway: the
// identity and the key bytes exactly as the gateway was given them.
struct HartIpKey {
    static constexpr int MIN_BYTES = 16;
    static constexpr int MAX_BYTES = 64;

    QByteArray identity;
    QByteArray key;
};

// The key bytes a hex text gives (spaces and a line end around it allowed);
// nothing, with `why` in Russian, for a text that is not 16 to 64 bytes of hex.
std::optional<QByteArray> key_from_hex(const QString &text, QString *why);

// The identity as typed; nothing, with `why`, for an empty one or one longer
// than 128 bytes.
std::optional<QByteArray> identity_from_text(const QString &text, QString *why);

// The key kept for the gateway at `address` (host and port), in the user's
// settings file: "hartip_keys/HOST:PORT/identity" and ".../key" in hex.
std::optional<HartIpKey> stored_hartip_key(const QSettings &settings, const HartIpAddress &address);

// Keeps the key for the gateway, the settings file readable and writable by
// its owner only; false, with `why` in Russian, when the file cannot be
// written or its permissions set.
bool store_hartip_key(QSettings &settings, const HartIpAddress &address, const HartIpKey &key, QString *why);
