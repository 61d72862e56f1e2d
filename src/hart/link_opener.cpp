/*
 * Builds a network or serial link according to the form of the port text, reading time-outs and
 * retry limits from the settings at each call.
 */
#include "hart/link_opener.h"

#include "hart/hartip_link.h"
#include "hart/link_settings.h"
#include "hart/qserialport_link.h"

#include <QSettings>

std::shared_ptr<HartLink> open_link(const QString &port)
{
    const QSettings settings;
    if (is_network_port(port))
        return std::make_shared<HartIpLink>(parse_hartip_address(port), hartip_timeouts(settings),
                                            retry_limits(settings));
    return std::make_shared<QSerialPortLink>(port, link_timeouts(settings), retry_limits(settings));
}
