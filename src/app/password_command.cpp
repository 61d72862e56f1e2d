#include "app/password_command.h"

#include "app/exit_status.h"
#include "app/service_password.h"
#include "utils/console.h"
#include "utils/terminal.h"

#include <QTextStream>

#include <cstdio>

namespace {

// Keeps what is typed off the terminal for its lifetime.
class EchoOff {
public:
    EchoOff() : active_(set_stdin_echo(false)) {}
    ~EchoOff()
    {
        if (active_)
            set_stdin_echo(true);
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    const bool active_;
};

void drop_dos_line_end(QString &line)
{
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
}

int refuse(const QString &why)
{
    console_print(QStringLiteral("❌ Пароль не сохранён: %1").arg(why));
    return EXIT_FAILED;
}

} // namespace

int set_service_password(QString typed, std::optional<QString> repeated, QSettings &settings)
{
    drop_dos_line_end(typed);
    if (!ServicePassword::well_formed(typed))
        return refuse(QStringLiteral("нужны ровно четыре цифры от 0 до 9, без пробелов"));
    if (!repeated)
        return refuse(QStringLiteral("пароль не повторён (вторая строка — он же, для проверки)"));
    drop_dos_line_end(*repeated);
    if (*repeated != typed)
        return refuse(QStringLiteral("второй ввод не совпал с первым"));
    if (!ServicePassword(settings).store(typed))
        return refuse(QStringLiteral("не удалось записать настройки %1").arg(settings.fileName()));
    console_print(QStringLiteral("✅ Сервисный пароль сохранён"));
    return EXIT_DONE;
}

int set_service_password_from_stdin(QSettings &settings)
{
    const bool terminal = stdin_is_terminal();
    QTextStream in(stdin);
    const auto ask = [&](const char *prompt) {
        if (terminal) {
            std::fputs(prompt, stderr);
            std::fflush(stderr);
        }
        QString line;
        const bool read = in.readLineInto(&line);
        if (terminal)
            std::fputs("\n", stderr);   // the Enter the user typed was not echoed
        return read ? std::optional<QString>(line) : std::nullopt;
    };
    std::optional<QString> typed;
    std::optional<QString> repeated;
    {
        const EchoOff quiet;
        typed = ask("Новый сервисный пароль (четыре цифры): ");
        if (typed)
            repeated = ask("Ещё раз, для проверки: ");
    }
    return set_service_password(typed.value_or(QString()), repeated, settings);
}
