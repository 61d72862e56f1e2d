#include "app/open_and_detect.h"

#include "app/connection_log.h"
#include "hart/qserialport_link.h"
#include "utils/console.h"

namespace {

// Detection polls the short addresses 0 to 15.
constexpr int POLL_ADDRESSES = 16;

} // namespace

std::optional<FoundInstrument> open_and_detect(const QString &port, const LinkOpener &open, ConnectionLog &log,
                                               const std::function<void(PortSession *)> &watch)
{
    log.say(QStringLiteral("🔌 Открываю порт %1 (1200, ODD)...").arg(port));
    std::shared_ptr<PortSession> session;
    try {
        session = PortSession::open(port, open);
    } catch (const std::exception &e) {
        const auto *refused = dynamic_cast<const PortOpenError *>(&e);
        const QString reason = refused ? refused->reason : QString::fromUtf8(e.what());
        console_print(QStringLiteral("[ERROR] Не удалось открыть %1: %2").arg(port, reason));
        log.tell({QStringLiteral("❌ Не удалось открыть %1").arg(port),
                  refused && refused->access_denied
                      ? QStringLiteral("❌ Причина: %1 (нет доступа к порту: его занимает другая программа, "
                                       "или пользователь не входит в группу dialout)")
                            .arg(reason)
                      : QStringLiteral("❌ Причина: %1").arg(reason)});
        return std::nullopt;
    }
    log.say(QStringLiteral("✅ Порт открыт"));
    watch(session.get());

    std::optional<Detection> found;
    try {
        PortSession::Operation detecting(*session, QStringLiteral("Поиск прибора"), POLL_ADDRESSES);
        found = detect_instrument(session->link(), log.frames_callback(), [&detecting](int address) {
            detecting.step(address, QStringLiteral("адрес опроса %1 (%2 из %3)")
                                        .arg(address)
                                        .arg(address + 1)
                                        .arg(POLL_ADDRESSES));
        });
    } catch (const OperationCancelled &) {
        log.tell({QStringLiteral("⚠️ Поиск прибора прерван")});
        return std::nullopt;
    }
    if (!found) {
        log.tell({QStringLiteral("❌ Прибор не отвечает (подключите прибор или выберите другой порт)")});
        return std::nullopt;
    }

    const std::optional<QString> type_switch_msg = driver_switch_line(found->driver_class, found->identity);
    if (type_switch_msg) {
        log.say(*type_switch_msg);
        console_print(*type_switch_msg);
    }
    return FoundInstrument{session, *found, type_switch_msg};
}
