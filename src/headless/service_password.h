#pragma once

#include "headless/password_tries.h"

#include <QSettings>
#include <QString>

// The service level's password, kept in the application's settings only as a
// salted PBKDF2 hash. The clear text is never stored, shown or logged.
class ServicePassword {
public:
    enum class Verdict { Match, Mismatch, NotSet };

    explicit ServicePassword(QSettings &settings) : settings_(settings) {}

    // Four decimal digits 0-9, nothing else.
    static bool well_formed(const QString &password);

    bool is_set() const;
    // Compares the exact typed text (nothing trimmed) in constant time.
    Verdict check(const QString &typed) const;
    // Stores a new password with a fresh random salt; refuses a malformed one.
    bool store(const QString &password);

    // The wrong tries of the commands without a window, kept between runs.
    PasswordTries tries() const;
    void keep_tries(const PasswordTries &tries);

private:
    QSettings &settings_;
};
