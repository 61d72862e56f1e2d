#include "headless/headless_meter.h"

#include "headless/exit_status.h"
#include "devices/detection.h"

#include <cstdio>

std::variant<FoundMeter, HeadlessOutcome> find_meter_on_port(const QString &port, const LinkOpener &open_link,
                                                             const LogCallback &log)
{
    std::shared_ptr<PortSession> session;
    try {
        session = PortSession::open(port, open_link);
    } catch (const std::exception &e) {
        // The link's message already names the port, with the system's reason.
        return HeadlessOutcome{EXIT_FAILED, QString::fromUtf8(e.what())};
    }
    const std::shared_ptr<HartLink> link = session->link();
    const std::optional<Detection> found = detect_instrument(link, log);
    if (!found)
        return HeadlessOutcome{EXIT_FAILED,
                               QStringLiteral("прибор не отвечает на порту %1 (адреса опроса 0…15)").arg(port)};
    return FoundMeter{found->identity, found->driver_class, session, link, found->address};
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
}
