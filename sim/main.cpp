// tarvolen-sim: a simulated flowmeter on a pseudo-terminal or a serial port,
// for trying the program and measuring it without an instrument.

#include "hartip_server.h"
#include "help_text.h"
#include "instrument.h"
#include "line_server.h"
#include "loop.h"
#include "loop_member.h"
#include "pty_line.h"
#include "serial_port_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace {

volatile std::sig_atomic_t stop_requested = 0;
// How often the HART-IP server, waiting in its event loop, looks at the flag.
constexpr int stop_check_interval_ms = 100;

void request_stop(int)
{
    stop_requested = 1;
}

// Ctrl-C, and a polite stop from another program where the system has one;
// the server looks at the flag between its short waits for input.
void install_stop_handlers()
{
    std::signal(SIGINT, request_stop);
    std::signal(SIGTERM, request_stop);
}

[[noreturn]] void fail_usage(const QString &message)
{
    std::fprintf(stderr, "tarvolen-sim: %s (see --help)\n", qPrintable(message));
    std::exit(2);
}

std::optional<int> whole_number(const QString &text, int lowest, int highest)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

std::optional<QByteArray> hex_bytes(const QString &text, int size)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]*$"));
    if (text.size() != 2 * size || !hex.match(text).hasMatch())
        return std::nullopt;
    return QByteArray::fromHex(text.toLatin1());
}

// "3,13": command numbers 0 to 255.
std::optional<std::set<int>> command_list(const QString &text)
{
    std::set<int> commands;
    for (const QString &item : text.split(QLatin1Char(','))) {
        const auto command = whole_number(item.trimmed(), 0, 255);
        if (!command)
            return std::nullopt;
        commands.insert(*command);
    }
    return commands;
}

// "15=50,3=1200": command numbers 0 to 255, each with a value lowest..highest;
// with a `fallback`, a command may stand alone for that value ("3,15=2").
std::optional<std::map<int, int>> command_values(const QString &text, int lowest, int highest,
                                                 std::optional<int> fallback = std::nullopt)
{
    std::map<int, int> values;
    for (const QString &item : text.split(QLatin1Char(','))) {
        QStringList pair = item.split(QLatin1Char('='));
        if (pair.size() == 1 && fallback)
            pair << QString::number(*fallback);
        if (pair.size() != 2)
            return std::nullopt;
        const auto command = whole_number(pair[0].trimmed(), 0, 255);
        const auto value = whole_number(pair[1].trimmed(), lowest, highest);
        if (!command || !value)
            return std::nullopt;
        values[*command] = *value;
    }
    return values;
}

// "0.002": a probability written with a decimal point, whatever the system's locale.
std::optional<double> probability(const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    const double value = text.toDouble();
    if (value < 0 || value > 1)
        return std::nullopt;
    return value;
}

// 0 to 4294967295, digits only.
std::optional<std::uint32_t> seed_number(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!digits.match(text).hasMatch() || !ok || value > 0xFFFFFFFFull)
        return std::nullopt;
    return std::uint32_t(value);
}

std::optional<QByteArray> any_hex_bytes(const QString &text)
{
    static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
    if (!hex.match(text).hasMatch())
        return std::nullopt;
    return QByteArray::fromHex(text.toLatin1());
}

// "0x90" or "90", and after a colon the 14 bytes of command 48 in hexadecimal:
// "0x90:0102030405060000000000000000".
struct StatusFault {
    quint8 bits = 0;
    QByteArray additional;
};

std::optional<StatusFault> status_fault(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^(?:0[xX])?([0-9A-Fa-f]{1,2})(?::([0-9A-Fa-f]{28}))?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return StatusFault{quint8(match.captured(1).toUInt(nullptr, 16)),
                       QByteArray::fromHex(match.captured(2).toLatin1())};
}

// "127.0.0.1:5094", "localhost:0": an IPv4 address (the capture file's
// packets carry IPv4 headers) and a port, 0 for any free one.
std::optional<std::pair<QHostAddress, quint16>> hartip_address(const QString &text)
{
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const QString host = text.left(colon);
    const QHostAddress address = host == QLatin1String("localhost") ? QHostAddress(QHostAddress::LocalHost)
                                                                     : QHostAddress(host);
    const auto port = whole_number(text.mid(colon + 1), 0, 65535);
    if (address.protocol() != QAbstractSocket::IPv4Protocol || !port)
        return std::nullopt;
    return std::pair(address, quint16(*port));
}

// The kinds and polling addresses of the --device options: a bare kind is at
// `default_address`; each address once.
std::vector<sim::LoopMember> loop_members(const QStringList &texts, int default_address)
{
    if (texts.isEmpty())
        fail_usage(QStringLiteral("--device must be electromag, vortex or generic"));
    std::vector<sim::LoopMember> members;
    std::set<int> addresses;
    for (const QString &text : texts) {
        auto member = sim::loop_member(text);
        if (!member)
            fail_usage(QStringLiteral("--device must be electromag, vortex or generic, optionally with @ADDRESS, a "
                                      "polling address 0 to 63 (e.g. vortex@4)"));
        if (!member->address)
            member->address = default_address;
        if (!addresses.insert(*member->address).second)
            fail_usage(QStringLiteral("two instruments at polling address %1: give each --device its own "
                                      "address, e.g. --device electromag@1 --device vortex@4")
                           .arg(*member->address));
        members.push_back(*member);
    }
    return members;
}

// The line that says the simulator serves, the first of its record:
// "tarvolen-sim: electromag at /tmp/ttyHART (poll address 0)", or with
// several instruments "tarvolen-sim: electromag, vortex at ... (poll addresses 1, 4)".
void print_serving(const std::vector<sim::LoopMember> &members, const QString &where)
{
    QStringList kinds;
    QStringList addresses;
    for (const sim::LoopMember &member : members) {
        kinds << member.name;
        addresses << QString::number(*member.address);
    }
    std::printf("tarvolen-sim: %s at %s (poll address%s %s)\n", qPrintable(kinds.join(QStringLiteral(", "))),
                qPrintable(where), members.size() > 1 ? "es" : "", qPrintable(addresses.join(QStringLiteral(", "))));
    std::fflush(stdout);
}

// Serves the loop behind a HART-IP gateway until stopped; the capture file,
// when given, gets every message received and sent.
int serve_hartip(sim::Loop &loop, const std::vector<sim::LoopMember> &members,
                 const std::pair<QHostAddress, quint16> &address, std::chrono::milliseconds turnaround,
                 const sim::HartIpSettings &settings, const QString &pcap)
{
    std::unique_ptr<sim::PcapWriter> capture;
    if (!pcap.isEmpty())
        capture = std::make_unique<sim::PcapWriter>(pcap);
    sim::HartIpServer server(loop, turnaround, settings, capture.get());
    server.on_failure = [](const QString &reason) {
        std::fprintf(stderr, "tarvolen-sim: %s\n", qPrintable(reason));
        QCoreApplication::exit(1);
    };
    server.listen(address.first, address.second);
    print_serving(members, QStringLiteral("hartip %1:%2").arg(address.first.toString()).arg(server.port()));
    QTimer stop_check;
    QObject::connect(&stop_check, &QTimer::timeout, [] {
        if (stop_requested)
            QCoreApplication::quit();
    });
    stop_check.start(stop_check_interval_ms);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvolen-sim"));

    const QString description = QStringLiteral(
        "Имитатор HART-расходомеров «Сорвел» и «Кредан» и датчика давления другого\n"
        "изготовителя (generic) на псевдотерминале (--link) или на последовательном\n"
        "порту (--serial), в темпе линии 1200 бод, или за шлюзом HART-IP (--hartip).\n"
        "Несколько --device — несколько приборов на одной петле (многоточечный режим);\n"
        "параметры неисправностей действуют на каждый из них.");
    // Qt's own help option would add --help-all, for Qt's options, and Qt's
    // English headings.
    const QCommandLineOption help_option({QStringLiteral("h"), QStringLiteral("help")},
        QStringLiteral("Показать эту справку."));
    const QCommandLineOption device_option(QStringLiteral("device"),
        QStringLiteral("Какой прибор имитировать: electromag, vortex или generic (датчик давления "
                       "другого изготовителя, PT-101: только универсальные команды и команды общей "
                       "практики, на любую другую — код 64); после @ можно дать его адрес опроса, от 0 "
                       "до 63, например vortex@4. Можно повторить: каждый прибор на своём адресе, и "
                       "отвечает только тот, кому адресован запрос."),
        QStringLiteral("ВИД[@N]"));
    const QCommandLineOption link_option(QStringLiteral("link"),
        QStringLiteral("Путь символической ссылки на псевдотерминал; программа открывает её как "
                       "последовательный порт."),
        QStringLiteral("ПУТЬ"));
    const QCommandLineOption serial_option(QStringLiteral("serial"),
        QStringLiteral("Отвечать вместо этого на последовательном порту, 1200 бод 8O1 (например, COM5, "
                       "/dev/ttyUSB1): на одном конце нуль-модемного кабеля или виртуальной нуль-модемной "
                       "пары; программа открывает другой конец."),
        QStringLiteral("ИМЯ"));
    const QCommandLineOption hartip_option(QStringLiteral("hartip"),
        QStringLiteral("Отвечать шлюзом HART-IP (версия 1; с --hartip-psk — версия 2) на этом адресе IPv4 "
                       "и порту, по TCP и UDP сразу, например 127.0.0.1:5094; порт 0 — любой свободный, его называет первая "
                       "строка вывода. Ответ на PDU приходит после паузы прибора (--turnaround-ms), без "
                       "темпа линии; на кадр, который не адресован ни одному прибору, шлюз не отвечает "
                       "(как петля, где никто не ответил). Неверный заголовок получает NAK."),
        QStringLiteral("ХОСТ:ПОРТ"));
    const QCommandLineOption psk_option(QStringLiteral("hartip-psk"),
        QStringLiteral("Отвечать по HART-IP версии 2 с этим ключом (PSK): по TCP — открытие сеанса открыто, "
                       "затем TLS; по UDP — сначала DTLS. Идентификатор и ключ шестнадцатеричными цифрами "
                       "(от 16 до 64 байт) через двоеточие, например gw1:00112233445566778899aabbccddeeff. "
                       "Неверный ключ не проходит рукопожатие; открытие сеанса версии 1 получает отказ "
                       "со статусом 14."),
        QStringLiteral("ИДЕНТИФИКАТОР:КЛЮЧ"));
    const QCommandLineOption sessions_option(QStringLiteral("hartip-sessions"),
        QStringLiteral("Сколько сеансов HART-IP открыто одновременно, от 1 до 64 (по умолчанию 2); "
                       "следующему отказ со статусом 15."),
        QStringLiteral("N"), QStringLiteral("2"));
    const QCommandLineOption refuse_option(QStringLiteral("hartip-refuse"),
        QStringLiteral("Отказывать в каждом сеансе HART-IP с этим статусом, от 1 до 255, например 15 (все "
                       "сеансы заняты)."),
        QStringLiteral("СТАТУС"));
    const QCommandLineOption drop_option(QStringLiteral("hartip-drop-after"),
        QStringLiteral("Закончить сеанс HART-IP (по TCP — закрыть соединение) после стольких PDU, от 1 "
                       "до 1000000."),
        QStringLiteral("N"));
    const QCommandLineOption pcap_option(QStringLiteral("pcap"),
        QStringLiteral("Записывать каждое принятое и посланное сообщение HART-IP в этот файл pcap (для "
                       "Wireshark или tshark, порт сообщений — порт --hartip)."),
        QStringLiteral("ФАЙЛ"));
    const QCommandLineOption poll_option(QStringLiteral("poll-address"),
        QStringLiteral("Адрес опроса прибора без @ в --device, от 0 до 63 (по умолчанию 0)."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption type_option(QStringLiteral("device-type"),
        QStringLiteral("Код типа прибора electromag и vortex, 4 шестнадцатеричные цифры (по умолчанию "
                       "C1A4 или C2D9)."),
        QStringLiteral("HEX4"));
    const QCommandLineOption id_option(QStringLiteral("device-id"),
        QStringLiteral("Идентификатор прибора (заводской номер), 6 шестнадцатеричных цифр; только для "
                       "одного прибора. На петле из нескольких у каждого свой: заводской плюс его адрес "
                       "опроса."),
        QStringLiteral("HEX6"));
    const QCommandLineOption generic_manufacturer_option(QStringLiteral("generic-manufacturer"),
        QStringLiteral("Код изготовителя прибора generic, 2 шестнадцатеричные цифры (по умолчанию 26). "
                       "Этот и три следующих параметра можно повторить: первое значение — первому "
                       "прибору generic петли, второе — второму и так далее (последнее — всем "
                       "остальным)."),
        QStringLiteral("HEX2"), QStringLiteral("26"));
    const QCommandLineOption generic_type_option(QStringLiteral("generic-device-type"),
        QStringLiteral("Расширенный тип прибора generic, 4 шестнадцатеричные цифры (по умолчанию 2603); "
                       "в HART 5 — его младший байт, рядом с кодом изготовителя."),
        QStringLiteral("HEX4"), QStringLiteral("2603"));
    const QCommandLineOption generic_revision_option(QStringLiteral("generic-revision"),
        QStringLiteral("Версия HART прибора generic: 5, 6 или 7 (по умолчанию 7). В HART 5 у него нет "
                       "длинного тега и команд 7, 8, 9, 20, 21, 22."),
        QStringLiteral("5|6|7"), QStringLiteral("7"));
    const QCommandLineOption generic_variables_option(QStringLiteral("generic-variables"),
        QStringLiteral("Сколько динамических переменных у прибора generic, от 1 до 4 (по умолчанию 4): "
                       "столько их в ответе на команду 3."),
        QStringLiteral("N"), QStringLiteral("4"));
    const QCommandLineOption preambles_option(QStringLiteral("preambles"),
        QStringLiteral("Байтов преамбулы перед каждым ответом, от 0 до 30 (по умолчанию 5)."), QStringLiteral("N"),
        QStringLiteral("5"));
    const QCommandLineOption turnaround_option(QStringLiteral("turnaround-ms"),
        QStringLiteral("Пауза между концом запроса и ответом, мс (по умолчанию 30)."), QStringLiteral("N"),
        QStringLiteral("30"));
    const QCommandLineOption silent_option(QStringLiteral("silent"),
        QStringLiteral("Не отвечать на эти команды, например 3,13."), QStringLiteral("КОМАНДЫ"));
    const QCommandLineOption code_option(QStringLiteral("response-code"),
        QStringLiteral("Отвечать на эти команды этим кодом ответа, например 129=7,35=16."),
        QStringLiteral("КОМ=КОД,..."));
    const QCommandLineOption busy_option(QStringLiteral("busy"),
        QStringLiteral("Отвечать на эти команды кодом 32 (прибор занят), не выполняя их, N раз подряд "
                       "(по умолчанию 1), затем как обычно, например 3,15=2."),
        QStringLiteral("КОМ[=N],..."));
    const QCommandLineOption comm_error_option(QStringLiteral("comm-error"),
        QStringLiteral("Ответить на следующий запрос с этими командами один раз ошибкой связи (первый "
                       "байт статуса C0, без данных), не выполняя его, например 3,13."),
        QStringLiteral("КОМАНДЫ"));
    const QCommandLineOption noise_option(QStringLiteral("noise"),
        QStringLiteral("Помехи на линии: каждый посылаемый байт с этой вероятностью искажается (меняется "
                       "один случайный бит); от 0 до 1 через точку, например 0.002."),
        QStringLiteral("P"));
    const QCommandLineOption seed_option(QStringLiteral("seed"),
        QStringLiteral("Начальное число генератора помех --noise (по умолчанию 1): с тем же числом "
                       "помехи те же."),
        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption late_option(QStringLiteral("late"),
        QStringLiteral("Начинать ответ на эти команды на столько мс позже, например 13=1200 "
                       "(дольше, чем программа ждёт ответа: 1 с)."),
        QStringLiteral("КОМ=МС,..."));
    const QCommandLineOption duplicate_option(QStringLiteral("duplicate"),
        QStringLiteral("Слать копию ответа на эти команды через столько мс после первого, например 15=50."),
        QStringLiteral("КОМ=МС,..."));
    const QCommandLineOption before_option(QStringLiteral("garbage-before"),
        QStringLiteral("Байты перед каждым кадром ответа, шестнадцатеричные, например ffff0613."),
        QStringLiteral("HEX"));
    const QCommandLineOption after_option(QStringLiteral("garbage-after"),
        QStringLiteral("Байты после каждого кадра ответа, шестнадцатеричные."), QStringLiteral("HEX"));
    const QCommandLineOption moving_option(QStringLiteral("moving-flow"),
        QStringLiteral("Расход медленно колеблется около заданного; ток, процент диапазона и сумматоры "
                       "следуют за ним."));
    const QCommandLineOption fault_option(QStringLiteral("fault"),
        QStringLiteral("Биты статуса прибора (второй байт статуса) в каждом ответе до конца работы, "
                       "шестнадцатеричный байт, например 0x80 (неисправность прибора); после двоеточия "
                       "можно дать 14 байт ответа на команду 48 (28 шестнадцатеричных цифр), например "
                       "0x90:0102030405060000000000000000. Пока среди этих байтов есть ненулевой, "
                       "выставлен бит 0x10 (есть дополнительный статус): чтение командой 48 его не "
                       "сбрасывает."),
        QStringLiteral("БИТЫ[:HEX]"));
    const QCommandLineOption cold_start_option(QStringLiteral("cold-start"),
        QStringLiteral("Бит 0x20 (холодный старт) в каждом ответе до первой команды 38."));
    const QList<QCommandLineOption> options{help_option, device_option, link_option, serial_option,
                                            hartip_option, psk_option, sessions_option, refuse_option,
                                            drop_option, pcap_option, poll_option, type_option, id_option,
                                            generic_manufacturer_option, generic_type_option,
                                            generic_revision_option, generic_variables_option, preambles_option,
                                            turnaround_option, silent_option, code_option, busy_option,
                                            comm_error_option, late_option, duplicate_option,
                                            before_option, after_option, noise_option, seed_option,
                                            moving_option, fault_option, cold_start_option};
    QCommandLineParser parser;
    parser.addOptions(options);
    parser.process(app);
    if (parser.isSet(help_option)) {
        std::fputs(sim::help_text(description, options).toUtf8().constData(), stdout);
        return 0;
    }

    const QString link = parser.value(link_option);
    const QString serial = parser.value(serial_option);
    const QString hartip = parser.value(hartip_option);
    if (int(!link.isEmpty()) + int(!serial.isEmpty()) + int(!hartip.isEmpty()) != 1)
        fail_usage(QStringLiteral("give one of --link PATH, --serial NAME or --hartip HOST:PORT"));
#ifdef Q_OS_WIN
    if (!link.isEmpty())
        fail_usage(QStringLiteral("--link needs a pseudo-terminal, which Windows does not have; use --serial COMn "
                                  "with one end of a virtual null-modem pair, or --hartip"));
#endif
    const auto poll_address = whole_number(parser.value(poll_option), 0, sim::max_poll_address);
    if (!poll_address)
        fail_usage(QStringLiteral("--poll-address must be 0 to 63"));
    const std::vector<sim::LoopMember> members = loop_members(parser.values(device_option), *poll_address);
    const auto preambles = whole_number(parser.value(preambles_option), 0, 30);
    if (!preambles)
        fail_usage(QStringLiteral("--preambles must be 0 to 30"));
    const auto turnaround = whole_number(parser.value(turnaround_option), 0, 10000);
    if (!turnaround)
        fail_usage(QStringLiteral("--turnaround-ms must be 0 to 10000"));
    if (!hartip.isEmpty() && !hartip_address(hartip))
        fail_usage(QStringLiteral("--hartip must be an IPv4 address and a port, e.g. 127.0.0.1:5094 (port 0: any "
                                  "free one)"));
    const auto sessions = whole_number(parser.value(sessions_option), 1, 64);
    if (!sessions)
        fail_usage(QStringLiteral("--hartip-sessions must be 1 to 64"));
    std::optional<quint8> refuse;
    if (parser.isSet(refuse_option)) {
        const auto status = whole_number(parser.value(refuse_option), 1, 255);
        if (!status)
            fail_usage(QStringLiteral("--hartip-refuse must be a status 1 to 255"));
        refuse = quint8(*status);
    }
    int drop_after = 0;
    if (parser.isSet(drop_option)) {
        const auto count = whole_number(parser.value(drop_option), 1, 1000000);
        if (!count)
            fail_usage(QStringLiteral("--hartip-drop-after must be 1 to 1000000"));
        drop_after = *count;
    }
    std::optional<sim::HartIpPsk> psk;
    if (parser.isSet(psk_option)) {
        const QString text = parser.value(psk_option);
        const int colon = int(text.lastIndexOf(QLatin1Char(':')));
        const QString hex = text.mid(colon + 1);
        const bool hex_digits = !hex.isEmpty() && hex.size() % 2 == 0
                                && std::all_of(hex.begin(), hex.end(), [](QChar c) { return isxdigit(c.toLatin1()); });
        if (colon < 1 || !hex_digits || hex.size() / 2 < 16 || hex.size() / 2 > 64 || hartip.isEmpty())
            fail_usage(QStringLiteral("--hartip-psk must be IDENTITY:HEXKEY, a key of 16 to 64 bytes, with --hartip"));
        psk = sim::HartIpPsk{text.left(colon).toUtf8(), QByteArray::fromHex(hex.toLatin1())};
    }
    const QString pcap = parser.value(pcap_option);
    if (!pcap.isEmpty() && hartip.isEmpty())
        fail_usage(QStringLiteral("--pcap records HART-IP messages: it needs --hartip"));

    std::optional<QByteArray> device_type;
    if (parser.isSet(type_option)) {
        device_type = hex_bytes(parser.value(type_option), 2);
        if (!device_type)
            fail_usage(QStringLiteral("--device-type must be 4 hexadecimal digits"));
    }
    std::optional<QByteArray> device_id;
    if (parser.isSet(id_option)) {
        device_id = hex_bytes(parser.value(id_option), 3);
        if (!device_id)
            fail_usage(QStringLiteral("--device-id must be 6 hexadecimal digits"));
        if (members.size() > 1)
            fail_usage(QStringLiteral("--device-id gives one instrument its id; with several --device each gets "
                                      "its own, the factory id plus its polling address"));
    }
    // Each --generic-... option once for every generic device, or once per
    // generic device in the order of their --device (the last for any after).
    const auto each_value = [&](const QCommandLineOption &option, const auto &read, const char *error) {
        std::vector<typename decltype(read(QString()))::value_type> values;
        for (const QString &text : parser.values(option)) {
            const auto value = read(text);
            if (!value)
                fail_usage(QString::fromLatin1(error));
            values.push_back(*value);
        }
        return values;
    };
    const auto byte_value = [](const QString &text) -> std::optional<quint8> {
        const auto bytes = hex_bytes(text, 1);
        return bytes ? std::optional(quint8((*bytes)[0])) : std::nullopt;
    };
    const auto word_value = [](const QString &text) -> std::optional<quint16> {
        const auto bytes = hex_bytes(text, 2);
        return bytes ? std::optional(quint16(quint8((*bytes)[0]) << 8 | quint8((*bytes)[1]))) : std::nullopt;
    };
    const auto manufacturers = each_value(generic_manufacturer_option, byte_value,
                                          "--generic-manufacturer must be 2 hexadecimal digits");
    const auto device_types = each_value(generic_type_option, word_value,
                                         "--generic-device-type must be 4 hexadecimal digits");
    const auto revisions = each_value(generic_revision_option, [](const QString &text) { return whole_number(text, 5, 7); },
                                      "--generic-revision must be 5, 6 or 7");
    const auto variable_counts = each_value(generic_variables_option,
                                            [](const QString &text) { return whole_number(text, 1, 4); },
                                            "--generic-variables must be 1 to 4");
    const auto generic_identity = [&](size_t k) {
        const auto at = [k](const auto &values) { return values[std::min(k, values.size() - 1)]; };
        return sim::GenericIdentity{at(manufacturers), at(device_types), at(revisions), at(variable_counts)};
    };
    std::optional<StatusFault> fault;
    if (parser.isSet(fault_option)) {
        fault = status_fault(parser.value(fault_option));
        if (!fault)
            fail_usage(QStringLiteral("--fault must be a hexadecimal byte, e.g. 0x80, optionally followed by "
                                      ":HEX, the 14 bytes of command 48 in 28 hexadecimal digits"));
    }

    sim::Faults faults;
    faults.preambles = *preambles;
    const auto set_commands = [&](const QCommandLineOption &option, std::set<int> &target) {
        if (!parser.isSet(option))
            return;
        const auto commands = command_list(parser.value(option));
        if (!commands)
            fail_usage(QStringLiteral("--%1 must be command numbers 0 to 255 separated by commas")
                           .arg(option.names().first()));
        target = *commands;
    };
    set_commands(silent_option, faults.silent_commands);
    set_commands(comm_error_option, faults.comm_error);
    if (parser.isSet(code_option)) {
        const auto codes = command_values(parser.value(code_option), 0, 255);
        if (!codes)
            fail_usage(QStringLiteral("--response-code must be pairs CMD=RC, both 0 to 255"));
        for (const auto &[command, code] : *codes)
            faults.response_code[command] = quint8(code);
    }
    if (parser.isSet(busy_option)) {
        const auto counts = command_values(parser.value(busy_option), 1, 1000, 1);
        if (!counts)
            fail_usage(QStringLiteral("--busy must be commands CMD or pairs CMD=N, N 1 to 1000"));
        faults.busy = *counts;
    }
    const auto set_delays = [&](const QCommandLineOption &option, std::map<int, int> &target) {
        if (!parser.isSet(option))
            return;
        const auto delays = command_values(parser.value(option), 0, 60000);
        if (!delays)
            fail_usage(QStringLiteral("--%1 must be pairs CMD=MS, MS 0 to 60000").arg(option.names().first()));
        target = *delays;
    };
    set_delays(late_option, faults.late_ms);
    set_delays(duplicate_option, faults.duplicate_after_ms);
    const auto set_garbage = [&](const QCommandLineOption &option, QByteArray &target) {
        if (!parser.isSet(option))
            return;
        const auto bytes = any_hex_bytes(parser.value(option));
        if (!bytes)
            fail_usage(QStringLiteral("--%1 must be pairs of hexadecimal digits").arg(option.names().first()));
        target = *bytes;
    };
    set_garbage(before_option, faults.garbage_before);
    set_garbage(after_option, faults.garbage_after);
    if (parser.isSet(noise_option)) {
        const auto chance = probability(parser.value(noise_option));
        if (!chance)
            fail_usage(QStringLiteral("--noise must be a probability 0 to 1 written with a point, e.g. 0.002"));
        faults.noise.set_probability(*chance);
    }
    const auto seed = seed_number(parser.value(seed_option));
    if (!seed)
        fail_usage(QStringLiteral("--seed must be a whole number 0 to 4294967295"));
    faults.noise.seed(*seed);


    sim::Loop loop;
    size_t generics = 0;
    for (const sim::LoopMember &member : members) {
        auto instrument = member.kind == sim::DeviceKind::Generic
            ? std::make_unique<sim::Instrument>(generic_identity(generics++))
            : std::make_unique<sim::Instrument>(member.kind);
        sim::State &state = instrument->state();
        state.poll_address = *member.address;
        state.flow_moves = parser.isSet(moving_option);
        state.cold_start = parser.isSet(cold_start_option);
        if (device_type && member.kind != sim::DeviceKind::Generic)
            state.device_type = *device_type;
        if (device_id)
            state.device_id = *device_id;
        else if (members.size() > 1)
            state.device_id = sim::loop_device_id(state.device_id, state.poll_address);
        if (fault) {
            state.device_status = fault->bits;
            state.additional_status = fault->additional;
        }
        instrument->faults() = faults;
        loop.add(std::move(instrument));
    }

    install_stop_handlers();
    try {
        if (!hartip.isEmpty()) {
            sim::HartIpSettings settings;
            settings.psk = psk;
            settings.max_sessions = *sessions;
            settings.refuse_status = refuse;
            settings.drop_after = drop_after;
            return serve_hartip(loop, members, *hartip_address(hartip), std::chrono::milliseconds(*turnaround),
                                settings, pcap);
        }
        std::unique_ptr<sim::LineEnd> line;
#ifndef Q_OS_WIN
        if (!link.isEmpty())
            line = std::make_unique<sim::PtyLine>(link);
#endif
        if (!line)
            line = std::make_unique<sim::SerialPortLine>(serial);
        print_serving(members, link.isEmpty() ? serial : link);
        sim::LineServer(loop, *line, std::chrono::milliseconds(*turnaround)).serve(stop_requested);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tarvolen-sim: %s\n", e.what());
        return 1;
    }
    return 0;
}
