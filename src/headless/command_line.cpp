#include "headless/command_line.h"

#include "headless/exit_status.h"
#include "hart/hartip_address.h"
#include "hart/hart_link.h"
#include "utils/resource_utils.h"
#include "utils/system_error.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <algorithm>

namespace {

const QString TITLE = QStringLiteral("Tarvolen: настройка расходомеров «Сорвел» и «Кредан» по HART.");
const QString HELP = QStringLiteral("help");
const QString VERSION = QStringLiteral("version");

void add(QCommandLineParser &parser, const CommandOption &option)
{
    parser.addOption({option.name, option.help, option.value_name});
}

void add(QCommandLineParser &parser, const QList<CommandOption> &options)
{
    for (const CommandOption &option : options)
        add(parser, option);
}

// The options every help shows first. Qt's own help option would add
// --help-all, for Qt's options, which this program has no use for.
void add_help_and_port(QCommandLineParser &parser, bool port)
{
    parser.addOption({{QStringLiteral("h"), HELP}, QStringLiteral("Показать эту справку.")});
    if (port)
        add(parser, {port_option(), psk_identity_option(), psk_file_option()});
}

// The key --psk-identity and --psk-file give for the gateway --port names;
// `wrong` says what is wrong with them. Nothing when neither is given.
std::optional<HartIpKey> key_of(const QCommandLineParser &parser, QString *wrong)
{
    const QString identity_name = psk_identity_option().name;
    const QString file_name = psk_file_option().name;
    if (!parser.isSet(identity_name) && !parser.isSet(file_name))
        return std::nullopt;
    const QString port = parser.value(port_option().name);
    if (!is_network_port(port) || !parse_hartip_address(port).secure) {
        *wrong = QStringLiteral("--psk-identity и --psk-file действуют только вместе с --port hartips://УЗЕЛ[:ПОРТ] "
                                "или hartips+udp://УЗЕЛ[:ПОРТ]");
        return std::nullopt;
    }
    if (!parser.isSet(identity_name) || !parser.isSet(file_name)) {
        *wrong = QStringLiteral("--psk-identity и --psk-file даются вместе");
        return std::nullopt;
    }
    QString why;
    const auto identity = identity_from_text(parser.value(identity_name), &why);
    if (!identity) {
        *wrong = QStringLiteral("--psk-identity: %1").arg(why);
        return std::nullopt;
    }
    QFile file(parser.value(file_name));
    if (!file.open(QIODevice::ReadOnly)) {
        *wrong = QStringLiteral("--psk-file: не удалось прочитать %1: %2")
                     .arg(file.fileName(), russian_error_text(file.errorString()));
        return std::nullopt;
    }
    // A key file is a line of hex; anything far longer is not one.
    const auto key = key_from_hex(QString::fromLatin1(file.read(4 * HartIpKey::MAX_BYTES)), &why);
    if (!key) {
        *wrong = QStringLiteral("--psk-file: %1").arg(why);
        return std::nullopt;
    }
    return HartIpKey{*identity, *key};
}

// How to ask for a command's own help: its first option, with a value when it takes one.
QString help_call(const HeadlessCommand &command)
{
    const CommandOption &first = command.chosen_by.first();
    return QStringLiteral("tarvolen --%1%2 --help")
        .arg(first.name, first.value_name.isEmpty() ? QString() : QLatin1Char(' ') + first.value_name);
}

// `guide`, where the user guide is, is told in the help only: reading the
// command line comes before the application that knows the program's folder.
void describe_program(QCommandLineParser &parser, const QString &guide = {})
{
    QString description = TITLE + QStringLiteral("\nБез параметров открывает главное окно.\n");
    if (!guide.isEmpty())
        description += QStringLiteral("Руководство пользователя: %1 (в окне — клавиша F1).\n").arg(guide);
    for (const HeadlessCommand &command : headless_commands())
        description += QStringLiteral("%1\n(подробнее: %2).\n").arg(command.summary, help_call(command));
    parser.setApplicationDescription(description + QLatin1Char('\n') + exit_status_text());
    add_help_and_port(parser, true);
    parser.addOption({VERSION, QStringLiteral("Показать версию программы и Qt.")});
    // An option two commands share is added once, with what it does for each.
    QList<CommandOption> options;
    for (const HeadlessCommand &command : headless_commands()) {
        options << command.chosen_by;
        for (const CommandOption &option : command.options) {
            const auto same = std::find_if(options.begin(), options.end(),
                                           [&option](const CommandOption &o) { return o.name == option.name; });
            if (same == options.end())
                options << option;
            else if (!same->help.contains(option.help))
                same->help += QLatin1Char(' ') + option.help;
        }
    }
    add(parser, options);
}

void describe_command(QCommandLineParser &parser, const HeadlessCommand &command)
{
    parser.setApplicationDescription(QStringLiteral("%1\n\n%2\n%3\n\n%4")
                                         .arg(TITLE, command.summary, command.help, exit_status_text()));
    add_help_and_port(parser, command.on_port);
    add(parser, command.chosen_by);
    add(parser, command.options);
}

// An option with a value given twice, or followed by an option where its
// value should be ("--save-config --help" would otherwise save to "--help").
QString value_problem(const QCommandLineParser &parser)
{
    for (const QString &name : parser.optionNames()) {
        const QStringList values = parser.values(name);
        if (values.size() > 1)
            return QStringLiteral("--%1 указан больше одного раза").arg(name);
        // A negative number is a value: its command says whether it fits.
        bool number = false;
        if (values.size() == 1)
            values.first().toDouble(&number);
        if (values.size() == 1 && values.first().startsWith(QLatin1Char('-')) && !number)
            return QStringLiteral("--%1 требует значение, а за ним стоит «%2» (имя файла, начинающееся с «-», "
                                  "пишите как ./%2)")
                .arg(name, values.first());
    }
    return {};
}

bool any_set(const QCommandLineParser &parser, const QList<CommandOption> &options)
{
    return std::any_of(options.begin(), options.end(),
                       [&parser](const CommandOption &option) { return parser.isSet(option.name); });
}

bool has_option(const HeadlessCommand &command, const QString &name)
{
    return std::any_of(command.options.begin(), command.options.end(),
                       [&name](const CommandOption &option) { return option.name == name; });
}

// The refusal of `command` given with another command, or with an option of
// another command that it has not (that one is named); empty when neither is given.
QString clash_with(const QCommandLineParser &parser, const HeadlessCommand &command)
{
    if (!command.on_port && parser.isSet(port_option().name))
        return command.clash;
    for (const HeadlessCommand &other : headless_commands())
        if (&other != &command && any_set(parser, other.chosen_by))
            return command.clash;
    for (const HeadlessCommand &other : headless_commands())
        for (const CommandOption &option : other.options)
            if (parser.isSet(option.name) && !has_option(command, option.name))
                return QStringLiteral("--%1 не сочетается с --%2").arg(command.name(), option.name);
    return {};
}

// The refusal of `option` given without a command that has it: its own, or,
// when more commands have it with refusals of their own, one that names them all.
QString alone_refusal(const CommandOption &option)
{
    QStringList commands;
    QStringList refusals;
    for (const HeadlessCommand &command : headless_commands())
        for (const CommandOption &own : command.options)
            if (own.name == option.name) {
                commands << QStringLiteral("--") + command.name();
                refusals << own.alone;
            }
    refusals.removeDuplicates();
    if (commands.size() < 2 || refusals.size() == 1)
        return option.alone;
    return QStringLiteral("--%1 действует только вместе с %2").arg(option.name, commands.join(QStringLiteral(" или ")));
}

OptionValues values_of(const QCommandLineParser &parser)
{
    QMap<QString, QString> values;
    for (const QString &name : parser.optionNames())
        values.insert(name, parser.value(name));
    return OptionValues(values);
}

StartUp error(const QString &text)
{
    StartUp s;
    s.error = text;
    return s;
}

} // namespace

StartUp parse_command_line(const QStringList &arguments)
{
    QCommandLineParser parser;
    describe_program(parser);
    if (!parser.parse(arguments))
        return error(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return error(QStringLiteral("Лишний аргумент: %1").arg(parser.positionalArguments().first()));
    if (const QString wrong = value_problem(parser); !wrong.isEmpty())
        return error(wrong);
    if (parser.isSet(port_option().name) && parser.value(port_option().name).trimmed().isEmpty())
        return error(QStringLiteral("--port: не указан порт (например, --port /dev/ttyUSB0 или --port COM3)"));
    // A network address that cannot be one is a wrong command line, found
    // before anything is opened.
    if (const QString port = parser.value(port_option().name); parser.isSet(port_option().name) && is_network_port(port)) {
        try {
            parse_hartip_address(port);
        } catch (const LinkError &e) {
            return error(QString::fromUtf8(e.what()));
        }
    }
    QString wrong_key;
    const std::optional<HartIpKey> key = key_of(parser, &wrong_key);
    if (!wrong_key.isEmpty())
        return error(wrong_key);
    if (parser.isSet(VERSION) && parser.optionNames().size() > 1)
        return error(QStringLiteral("--version не сочетается с другими параметрами"));

    const QList<HeadlessCommand> &commands = headless_commands();
    for (const HeadlessCommand &command : commands)
        if (any_set(parser, command.chosen_by))
            if (const QString clash = clash_with(parser, command); !clash.isEmpty())
                return error(clash);
    StartUp s;
    for (const HeadlessCommand &command : commands)
        if (any_set(parser, command.chosen_by))
            s.command = &command;
    for (const HeadlessCommand &command : commands) {
        if (&command == s.command)
            continue;
        for (const CommandOption &option : command.options)
            if (parser.isSet(option.name) && !(s.command && has_option(*s.command, option.name)))
                return error(alone_refusal(option));
    }
    s.help = parser.isSet(HELP);
    s.version = parser.isSet(VERSION);
    s.port = parser.value(port_option().name);
    s.values = values_of(parser);
    s.key = key;
    return s;
}

QString help_text(const HeadlessCommand *command)
{
    QCommandLineParser parser;
    if (command)
        describe_command(parser, *command);
    else
        describe_program(parser, QDir::toNativeSeparators(guide_page_path()));
    return parser.helpText();
}
