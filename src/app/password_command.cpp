#include "app/password_command.h"

#include "app/service_password.h"
#include "utils/console.h"

#include <QTextStream>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// Keeps the typed digits off the terminal for its lifetime.
class EchoOff {
public:
    EchoOff()
    {
        if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0)
            return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff()
    {
        if (!active_)
            return;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
        std::fputs("\n", stderr);   // the Enter the user typed was not echoed
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

} // namespace

int set_service_password(QString typed, QSettings &settings)
{
    if (typed.endsWith(QLatin1Char('\r')))
        typed.chop(1);
    if (!ServicePassword::well_formed(typed)) {
        console_print(QStringLiteral("❌ Пароль не сохранён: нужны ровно четыре цифры от 0 до 9, без пробелов"));
        return 1;
    }
    if (!ServicePassword(settings).store(typed)) {
        console_print(QStringLiteral("❌ Пароль не сохранён: не удалось записать настройки %1")
                          .arg(settings.fileName()));
        return 1;
    }
    console_print(QStringLiteral("✅ Сервисный пароль сохранён"));
    return 0;
}

int set_service_password_from_stdin(QSettings &settings)
{
    if (isatty(STDIN_FILENO)) {
        std::fputs("Новый сервисный пароль (четыре цифры): ", stderr);
        std::fflush(stderr);
    }
    QString typed;
    {
        EchoOff quiet;
        QTextStream in(stdin);
        typed = in.readLine();
    }
    return set_service_password(typed, settings);
}
