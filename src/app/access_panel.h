#pragma once

#include "headless/service_password.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

// Judges the typed service password against the stored one.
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
    // lock the service level chosen with the right password.
    bool service_level() const;
    // Why the chosen level opens no screen: a wrong or unset service
    // password, in lines for the connection log; none when it may.
    QStringList refusal() const;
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

private:
    PasswordCheck check_password_;
    QWidget *choice_;   // the level choice and the password, until the lock
    bool locked_ = false;
    Level locked_level_ = Level::User;
};
