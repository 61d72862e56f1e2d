#include "headless/headless_meter.h"

#include "headless/exit_status.h"
#include "devices/detection.h"
#include "utils/console.h"

#include <cstdio>

std::optional<Detection> find_meter_on_link(const std::shared_ptr<HartLink> &link, const LogCallback &log,
                                            std::optional<int> address)
{
    return address ? detect_instrument_at(link, log, *address) : detect_instrument(link, log);
}

QString no_meter_reason(const QString &port, std::optional<int> address)
{
    return address ? QStringLiteral("прибор не отвечает на порту %1 (адрес опроса %2)").arg(port).arg(*address)
                   : QStringLiteral("прибор не отвечает на порту %1 (адреса опроса 0…15)").arg(port);
}

namespace {

const QString ADDRESS = QStringLiteral("address");

// A polling address as the command line gives it; nothing for another text.
std::optional<int> polling_address_of(const QString &text)
{
    bool ok = false;
    const int address = text.toInt(&ok);
    if (!ok || address < 0 || address > HIGHEST_POLL_ADDRESS || text.trimmed() != text)
        return std::nullopt;
    return address;
}

HeadlessOutcome wrong_address(const QString &text)
{
    return {EXIT_WRONG_USAGE, QStringLiteral("--address: адрес опроса должен быть целым числом от 0 до %1, а не «%2»")
                                  .arg(HIGHEST_POLL_ADDRESS)
                                  .arg(text)};
}

} // namespace

std::variant<std::optional<int>, HeadlessOutcome> chosen_address(const OptionValues &values)
{
    if (!values.is_set(ADDRESS))
        return std::optional<int>();
    const QString text = values.value(ADDRESS);
    const std::optional<int> address = polling_address_of(text);
    if (!address)
        return wrong_address(text);
    return address;
}

std::variant<QList<int>, HeadlessOutcome> chosen_addresses(const OptionValues &values)
{
    QList<int> addresses;
    if (!values.is_set(ADDRESS))
        return addresses;
    for (const QString &text : values.value(ADDRESS).split(QLatin1Char(','))) {
        const std::optional<int> address = polling_address_of(text);
        if (!address)
            return wrong_address(text);
        if (addresses.contains(*address))
            return HeadlessOutcome{EXIT_WRONG_USAGE,
                                   QStringLiteral("--address: адрес опроса %1 указан дважды").arg(*address)};
        addresses << *address;
    }
    return addresses;
}

std::variant<std::shared_ptr<PortSession>, HeadlessOutcome> open_port_session(const QString &port,
                                                                              const LinkOpener &open_link)
{
    try {
        return PortSession::open(port, open_link);
    } catch (const std::exception &e) {
        // The link's message already names the port, with the system's reason.
        return HeadlessOutcome{EXIT_FAILED, QString::fromUtf8(e.what())};
    }
}

std::optional<FoundMeter> find_meter_in_session(const std::shared_ptr<PortSession> &session, const LogCallback &log,
                                                std::optional<int> address)
{
    const std::shared_ptr<HartLink> link = session->link();
    const std::optional<Detection> found = find_meter_on_link(link, log, address);
    if (!found)
        return std::nullopt;
    return FoundMeter{found->identity, found->driver_class, session, link, found->address};
}

std::variant<FoundMeter, HeadlessOutcome> find_meter_on_port(const QString &port, const LinkOpener &open_link,
                                                             const LogCallback &log, std::optional<int> address)
{
    auto opened = open_port_session(port, open_link);
    if (auto *failed = std::get_if<HeadlessOutcome>(&opened))
        return *failed;
    std::optional<FoundMeter> found = find_meter_in_session(std::get<std::shared_ptr<PortSession>>(opened), log, address);
    if (!found)
        return HeadlessOutcome{EXIT_FAILED, no_meter_reason(port, address)};
    return std::move(*found);
}

std::shared_ptr<JournalContext> headless_journal(const FoundMeter &meter, const QString &port)
{
    auto context = journal_context(std::make_shared<WriteJournal>(), QStringLiteral("без окна"), port, meter.family,
                                   meter.identity);
    context->warn = print_error_line;
    return context;
}

void print_error_line(const QString &line)
{
    std::fprintf(stderr, "tarvolen: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

void messages_to_stderr(const std::optional<QString> &sent, const QString &received)
{
    if (!sent)
        print_error_line(received);
    else if (command_prints_frames())
        console_print_log(sent, received);
}
