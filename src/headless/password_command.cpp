#include "headless/password_command.h"

#include "headless/exit_status.h"
#include "headless/headless_meter.h"
#include "headless/service_password.h"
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

HeadlessOutcome refuse(const QString &why)
{
    return {EXIT_FAILED, QStringLiteral("пароль не сохранён: %1").arg(why)};
}

// A line of standard input, the prompt before it and the line end after it on
// the terminal when one is typed on (whose echo is off); nothing when the
// input has ended.
std::optional<QString> ask(QTextStream &in, bool terminal, const char *prompt)
{
    if (terminal) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
    }
    QString line;
    const bool read = in.readLineInto(&line);
    if (terminal)
        std::fputs("\n", stderr);   // the Enter the user typed was not echoed
    return read ? std::optional<QString>(line) : std::nullopt;
}

// The current service password asked for (with `prompt` on a terminal) and
// judged, each wrong try counted in the settings: a try made too soon after
// wrong ones is refused without asking, a wrong one says how long the next
// waits. Nothing when the password is right.
std::optional<HeadlessOutcome> judge_typed_password(QTextStream &in, bool terminal, const char *prompt,
                                                    QSettings &settings, const QDateTime &now)
{
    ServicePassword password(settings);
    PasswordTries tries = password.tries();
    if (const int wait = tries.wait_left(now); wait > 0)
        return HeadlessOutcome{EXIT_FAILED, QStringLiteral("сервисный пароль не проверен: после неверных попыток "
                                                           "следующая возможна через %1 с")
                                                .arg(wait)};
    std::optional<QString> typed;
    {
        const EchoOff quiet;
        typed = ask(in, terminal, prompt);
    }
    if (!typed)
        return HeadlessOutcome{EXIT_WRONG_USAGE,
                               QStringLiteral("сервисный пароль не введён: стандартный ввод закончился")};
    drop_dos_line_end(*typed);
    const bool right = password.check(*typed) == ServicePassword::Verdict::Match;
    const int wait = tries.record(right, now);
    password.keep_tries(tries);
    if (right)
        return std::nullopt;
    QString wrong = QStringLiteral("неверный сервисный пароль");
    if (wait > 0)
        wrong += QStringLiteral(" (следующая попытка — не раньше чем через %1 с)").arg(wait);
    return HeadlessOutcome{EXIT_FAILED, wrong};
}

} // namespace

QString password_stdin_refusal()
{
    return QStringLiteral("--password-stdin действует только вместе с командой сервисного уровня: "
                          "--restore-config или --loop-test");
}

HeadlessOutcome set_service_password(QString typed, std::optional<QString> repeated, QSettings &settings)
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
    return {EXIT_DONE, {}};
}

HeadlessOutcome run_set_service_password(const OptionValues &)
{
    const bool terminal = stdin_is_terminal();
    QTextStream in(stdin);
    QSettings settings;
    // Only who knows the password in force may change it.
    if (ServicePassword(settings).is_set()) {
        if (const auto refused = judge_typed_password(in, terminal, "Текущий сервисный пароль: ", settings,
                                                      QDateTime::currentDateTimeUtc()))
            return refuse(refused->reason);
    }
    std::optional<QString> typed;
    std::optional<QString> repeated;
    {
        const EchoOff quiet;
        typed = ask(in, terminal, "Новый сервисный пароль (четыре цифры): ");
        if (typed)
            repeated = ask(in, terminal, "Ещё раз, для проверки: ");
    }
    return set_service_password(typed.value_or(QString()), repeated, settings);
}

std::optional<HeadlessOutcome> service_level_refusal(QSettings &settings, bool from_stdin)
{
    if (!ServicePassword(settings).is_set())
        return HeadlessOutcome{EXIT_WRONG_USAGE,
                               QStringLiteral("сервисный уровень недоступен: сервисный пароль не задан "
                                              "(задайте его: tarvolen --set-service-password)")};
    const bool terminal = stdin_is_terminal();
    if (!from_stdin && !terminal)
        return HeadlessOutcome{EXIT_WRONG_USAGE,
                               QStringLiteral("сервисный пароль не введён: стандартный ввод — не терминал "
                                              "(в сценарии передайте пароль со стандартного ввода с --password-stdin)")};
    QTextStream in(stdin);
    return judge_typed_password(in, terminal, "Сервисный пароль: ", settings, QDateTime::currentDateTimeUtc());
}
