#include "app/open_and_detect.h"

#include "app/connection_log.h"
#include "devices/device_map.h"
#include "hart/link_opener.h"
#include "utils/console.h"

std::optional<FoundInstruments> open_and_detect(const QString &port, const LinkOpener &open, ConnectionLog &log,
                                                const std::function<void(PortSession *)> &watch,
                                                const LoopSearch &search, std::shared_ptr<PortSession> open_already)
{
    std::shared_ptr<PortSession> session = std::move(open_already);
    if (session) {
        log.say(QStringLiteral("ℹ️ Порт %1 уже открыт программой: ищу на нём").arg(port));
    } else {
        log.say(opening_line(port));
        try {
            session = PortSession::open(port, open);
        } catch (const std::exception &e) {
            const OpenFailure failure = open_failure(e);
            console_print(QStringLiteral("[ERROR] Не удалось открыть %1: %2").arg(port, failure.reason));
            log.tell({QStringLiteral("❌ Не удалось открыть %1").arg(port),
                      QStringLiteral("❌ Причина: %1").arg(failure.cause)});
            return std::nullopt;
        }
        log.say(QStringLiteral("✅ Порт открыт"));
        watch(session.get());
    }

    const int highest = search.whole_loop ? search.highest : HIGHEST_HART5_POLL_ADDRESS;
    const int addresses = highest + 1;
    std::vector<Detection> found;
    std::vector<std::optional<QString>> tags;
    bool cancelled = false;
    try {
        PortSession::Operation detecting(*session, search.whole_loop ? QStringLiteral("Поиск всех приборов на линии")
                                                                     : QStringLiteral("Поиск прибора"),
                                         addresses);
        // The bar counts the addresses polled; the text names the one polled now.
        const auto step = [&detecting](int address) {
            detecting.step(address, QStringLiteral("адрес опроса %1").arg(address));
        };
        if (search.whole_loop) {
            // A cancelled scan keeps the instruments it has found.
            scan_loop(session->link(), log.frames_callback(), highest, found, [&](int address) {
                cancelled = detecting.cancelled();
                step(address);
                return !cancelled;
            });
        } else if (std::optional<Detection> first = detect_instrument(session->link(), log.frames_callback(), step)) {
            found.push_back(std::move(*first));
        }
        // Each meter is named by its tag as well.
        for (const Detection &detection : found)
            tags.push_back(cancelled ? std::nullopt
                                     : make_driver(detection.driver_class, detection.address,
                                                   session->link(), log.frames_callback())
                                           ->read_tag_text());
    } catch (const OperationCancelled &) {
        cancelled = true;
    }
    if (cancelled && found.empty()) {
        log.tell({QStringLiteral("⚠️ Поиск прибора прерван")});
        return std::nullopt;
    }
    if (found.empty()) {
        log.tell({QStringLiteral("❌ Прибор не отвечает (подключите прибор или выберите другой порт)")});
        return std::nullopt;
    }
    if (cancelled)
        log.say(QStringLiteral("⚠️ Поиск прерван: найдено приборов: %1").arg(found.size()));
    else if (search.whole_loop)
        log.say(QStringLiteral("✅ Найдено приборов на линии: %1").arg(found.size()));
    FoundInstruments instruments{session, {}};
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Detection &detection = found[i];
        if (const std::optional<QString> line = driver_switch_line(detection.driver_class, detection.identity)) {
            log.say(*line);
            console_print(*line);
        }
        instruments.instruments.push_back({detection, i < tags.size() ? tags[i] : std::nullopt});
    }
    return instruments;
}
