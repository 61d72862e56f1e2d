#include "app/open_and_detect.h"

#include "app/connection_log.h"
#include "devices/device_map.h"
#include "hart/link_opener.h"
#include "utils/console.h"

#include <QApplication>
#include <QPointer>

namespace {

// What the search on the port's thread found.
struct Search {
    std::vector<Detection> found;
    std::vector<std::optional<QString>> tags;
    bool cancelled = false;
};

// The search's lines once it has ended, and what it found.
std::optional<FoundInstruments> found_instruments(const std::shared_ptr<PortSession> &session, const Search &search,
                                                  bool whole_loop, ConnectionLog &log)
{
    if (search.cancelled && search.found.empty()) {
        log.tell({QStringLiteral("⚠️ Поиск прибора прерван")});
        return std::nullopt;
    }
    if (search.found.empty()) {
        log.tell({QStringLiteral("❌ Прибор не отвечает (подключите прибор или выберите другой порт)")});
        return std::nullopt;
    }
    if (search.cancelled)
        log.say(QStringLiteral("⚠️ Поиск прерван: найдено приборов: %1").arg(search.found.size()));
    else if (whole_loop)
        log.say(QStringLiteral("✅ Найдено приборов на линии: %1").arg(search.found.size()));
    FoundInstruments instruments{session, {}};
    for (std::size_t i = 0; i < search.found.size(); ++i) {
        const Detection &detection = search.found[i];
        if (const std::optional<QString> line = driver_switch_line(detection.driver_class, detection.identity)) {
            log.say(*line);
            console_print(*line);
        }
        instruments.instruments.push_back({detection, i < search.tags.size() ? search.tags[i] : std::nullopt});
    }
    return instruments;
}

// Polls the open port as `search` says, as one job and one operation on its
// session; `done` is told what was found.
void search_port(const std::shared_ptr<PortSession> &session, const LoopSearch &search, ConnectionLog &log,
                 const Found &done)
{
    const int highest = search.whole_loop ? search.highest : HIGHEST_HART5_POLL_ADDRESS;
    auto detecting = std::make_shared<PortSession::Operation>(
        *session, search.whole_loop ? QStringLiteral("Поиск всех приборов на линии") : QStringLiteral("Поиск прибора"),
        highest + 1);
    auto result = std::make_shared<Search>();
    const bool whole_loop = search.whole_loop;
    session->job(
        [link = session->link(), frames = log.frames_callback(), detecting, result, highest, whole_loop] {
            // The bar counts the addresses polled; the text names the one polled now.
            const auto step = [&detecting](int address) {
                detecting->step(address, QStringLiteral("адрес опроса %1").arg(address));
            };
            try {
                if (whole_loop) {
                    // A cancelled scan keeps the instruments it has found.
                    scan_loop(link, frames, highest, result->found, [&](int address) {
                        result->cancelled = detecting->cancelled();
                        step(address);
                        return !result->cancelled;
                    });
                } else if (std::optional<Detection> first = detect_instrument(link, frames, step)) {
                    result->found.push_back(std::move(*first));
                }
                // Each meter is named by its tag as well.
                for (const Detection &detection : result->found)
                    result->tags.push_back(
                        result->cancelled
                            ? std::nullopt
                            : make_driver(detection.driver_class, detection.address, link, frames)
                                  ->read_tag_text());
            } catch (const OperationCancelled &) {
                result->cancelled = true;
            }
        },
        [session, detecting, result, whole_loop, log = QPointer<ConnectionLog>(&log), done](std::exception_ptr error) {
            if (error)
                result->cancelled = true;
            if (!log) {
                done(std::nullopt);
                return;
            }
            done(found_instruments(session, *result, whole_loop, *log));
        });
}

} // namespace

void open_and_detect(const QString &port, LinkOpener open, ConnectionLog &log, std::function<void(PortSession *)> watch,
                     LoopSearch search, std::shared_ptr<PortSession> open_already, Found done)
{
    // The wait cursor shows until the search has ended, whatever its end.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    Found found = [done = std::move(done)](std::optional<FoundInstruments> instruments) {
        QApplication::restoreOverrideCursor();
        done(std::move(instruments));
    };
    if (open_already) {
        log.say(QStringLiteral("ℹ️ Порт %1 уже открыт программой: ищу на нём").arg(port));
        search_port(open_already, search, log, found);
        return;
    }
    log.say(opening_line(port));
    PortSession::open_later(
        port, std::move(open),
        [port, log = QPointer<ConnectionLog>(&log), watch = std::move(watch), search,
         found = std::move(found)](std::shared_ptr<PortSession> session, std::exception_ptr error) {
            if (!log) {
                found(std::nullopt);
                return;
            }
            if (error) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception &e) {
                    const OpenFailure failure = open_failure(e);
                    console_print(QStringLiteral("[ERROR] Не удалось открыть %1: %2").arg(port, failure.reason));
                    log->tell({QStringLiteral("❌ Не удалось открыть %1").arg(port),
                               QStringLiteral("❌ Причина: %1").arg(failure.cause)});
                }
                found(std::nullopt);
                return;
            }
            log->say(QStringLiteral("✅ Порт открыт"));
            watch(session.get());
            search_port(session, search, *log, found);
        });
}
