#pragma once

#include "headless/service_password.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

// Judges the typed service password against the stored one. Called on a
// thread of its own: the hash takes a noticeable fraction of a second.
using PasswordCheck = std::function<ServicePassword::Verdict(const QString &typed)>;

// The password kept in the application's settings.
ServicePassword::Verdict check_stored_password(const QString &typed);

inline const QString ACCESS_USER = QStringLiteral("пользователь");
inline const QString ACCESS_SERVICE = QStringLiteral("сервисный");

// The access level of the main window: the level's drop-down and, for the
// service level, the password entry (a grey hint in its place for the user
// level). The first screen opened locks it: the choice is hidden and the
// level stays, shown in bold where "Уровень доступа:" stood.
class AccessPanel : public QWidget {
    Q_OBJECT
public:
    enum class Level { User, Service };
    Q_ENUM(Level)

    explicit AccessPanel(PasswordCheck check_password, QWidget *parent = nullptr);

    // The level of the drop-down's item (its words are for the user only);
    // the locked one once locked.
    Level chosen_level() const;
    // Screens open at the service level: the locked level, or before the
    // lock the service level chosen with a password found right.
    bool service_level() const;
    // What "▶" asks before a screen is made: whether one may open at the
    // chosen level. `done` gets why not, in lines for the connection log (a
    // wrong or unset service password), none when it may: at once when no
    // password is to be judged, else once the typed password's hash, made on
    // a thread of its own, is judged; the window goes on meanwhile. After
    // three wrong passwords in a row each next try waits longer
    // (wait_after_wrong_tries): the lines say how long. Nothing is done while
    // busy().
    void _check_expert_password(std::function<void(const QStringList &refusal)> done);
    // A password being judged, or the wait after a wrong one: "▶" waits.
    bool busy() const { return checking_ || waiting_; }
    // Fixes the chosen level for the rest of the run.
    void lock();
    bool locked() const { return locked_; }

    // Shows the password entry for the service level, the hint for the user's.
    void on_level_changed();
    QString password() const;

    QLabel *label;            // "Уровень доступа:"
    QComboBox *selector;
    QLabel *password_label;
    QLineEdit *password_entry;
    QLabel *password_hint;
    QLabel *level_label;      // the locked level

signals:
    void busy_changed(bool busy);

private:
    // The verdict on the typed password, the tries counted: the refusal's lines.
    QStringList judged(ServicePassword::Verdict verdict);
    void set_busy(bool &flag, bool on);

    PasswordCheck check_password_;
    PasswordTries tries_;   // of this run
    bool checking_ = false;
    bool waiting_ = false;
    bool verified_ = false;   // the typed password was found right
    QWidget *choice_;   // the level choice and the password, until the lock
    bool locked_ = false;
    Level locked_level_ = Level::User;
};
