/*
 * Turns a port text into a working link, and a failed opening into words for the user. The same
 * is_network_port test decides both the link made and the line announcing it, so the two agree on
 * the kind of port.
 */
#include "hart/link_opener.h"

#include "hart/hartip_key.h"
#include "hart/hartip_link.h"
#include "hart/link_settings.h"
#include "hart/qserialport_link.h"

#include <QSettings>

std::shared_ptr<HartLink> open_link(const QString &port)
{
    // Made anew on each call, so changed settings count from the next opening.
    const QSettings settings;
    if (is_network_port(port)) {
        const HartIpAddress address = parse_hartip_address(port);
        std::optional<HartIpKey> key;
        if (address.secure) {
            key = stored_hartip_key(settings, address);
            // A single arg call fills both places, so a percent sequence inside the address is not
            // taken for a placeholder.
            if (!key)
                throw LinkError(QStringLiteral("Для шлюза HART-IP %1 не задан ключ (PSK): сохраните его один раз "
                                               "кнопкой «Ключ шлюза…» (уровень «сервисный») или командой "
                                               "tarvolen --port %2 --psk-identity ИД --psk-file ФАЙЛ")
                                    .arg(address.text(), port)
                                    .toStdString());
        }
        // The key is still empty here for an address that is not secure.
        return std::make_shared<HartIpLink>(address, hartip_timeouts(settings), retry_limits(settings), key);
    }
    return std::make_shared<QSerialPortLink>(port, link_timeouts(settings), retry_limits(settings));
}

QString opening_line(const QString &port)
{
    return is_network_port(port) ? QStringLiteral("🔌 Подключаюсь к шлюзу HART-IP %1...").arg(port)
                                 : QStringLiteral("🔌 Открываю порт %1 (1200, ODD)...").arg(port);
}

OpenFailure open_failure(const std::exception &e)
{
    // The pointer form of the cast gives null for other exceptions, whose what() is then read as
    // UTF-8, the encoding toStdString writes.
    const auto *refused = dynamic_cast<const PortOpenError *>(&e);
    const QString reason = refused ? refused->reason : QString::fromUtf8(e.what());
    if (refused && refused->access_denied)
        return {reason, QStringLiteral("%1 (нет доступа к порту: пользователь не входит в группу dialout)").arg(reason)};
    return {reason, reason};
}
