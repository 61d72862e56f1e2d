#include "hart/link_opener.h"

#include "hart/link_settings.h"
#include "hart/qserialport_link.h"

#include <QSettings>

std::shared_ptr<HartLink> open_link(const QString &port)
{
    const QSettings settings;
    return std::make_shared<QSerialPortLink>(port, link_timeouts(settings), retry_limits(settings));
}
