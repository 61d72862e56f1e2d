/*
 * Turns the text of a network port into a host, a port number and two flags, and back into
 * host:port text. parse_hartip_address cuts the text at "://", settles the flags from the scheme,
 * then takes the host and last the port. The first part that does not fit ends in a thrown
 * LinkError, so a caller gets a whole address or none. Names are checked for their form and not
 * looked up.
 */
#include "hart/hartip_address.h"

#include "hart/hart_link.h"
#include "hart/hartip_header.h"

#include <QHostAddress>

namespace {

constexpr int SHOWN_CHARACTERS = 80;
constexpr int MAX_NAME_LENGTH = 253;
constexpr int MAX_LABEL_LENGTH = 63;
const QString SEPARATOR = QStringLiteral("://");

// Does not return, so the parser goes on after a call as if the check had passed. The two-argument
// arg() fills both places in one pass: a %2 inside the typed text stays as typed.
[[noreturn]] void refuse_address(const QString &port, const QString &why)
{
    // What the user typed is shown, but never at any length.
    const QString shown = port.size() > SHOWN_CHARACTERS ? port.left(SHOWN_CHARACTERS) + QStringLiteral("…") : port;
    throw LinkError(QStringLiteral("Неверный адрес HART-IP «%1»: %2").arg(shown, why).toStdString());
}

bool is_name_character(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
           || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
}

// A host name (labels of letters, digits and hyphens, a hyphen at neither end)
// or an IPv4 address in dotted form.
bool is_host_name(const QString &host)
{
    if (host.isEmpty() || host.size() > MAX_NAME_LENGTH)
        return false;
    // split keeps empty parts, so a..b and a name with a dot at its end are refused for an empty
    // label.
    for (const QString &label : host.split(QLatin1Char('.'))) {
        if (label.isEmpty() || label.size() > MAX_LABEL_LENGTH || label.startsWith(QLatin1Char('-'))
            || label.endsWith(QLatin1Char('-')))
            return false;
        for (const QChar c : label) {
            if (!is_name_character(c))
                return false;
        }
    }
    return true;
}

} // namespace

// Stored keys are filed under this text as well, so another format would lose sight of keys
// already kept.
QString HartIpAddress::text() const
{
    const QString shown_host = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1:%2").arg(shown_host).arg(port);
}

bool is_network_port(const QString &port)
{
    return port.contains(SEPARATOR);
}

HartIpAddress parse_hartip_address(const QString &port)
{
    const int separator = int(port.indexOf(SEPARATOR));
    if (separator < 0)
        refuse_address(port, QStringLiteral("ожидается hartip://УЗЕЛ[:ПОРТ] или hartip+udp://УЗЕЛ[:ПОРТ]"));
    const QString scheme = port.left(separator);
    HartIpAddress address;
    // A first reading of the scheme; the comparison with the full spelling below is what refuses
    // hartipsx or HARTIP.
    address.secure = scheme.startsWith(QLatin1String("hartips"));
    address.udp = scheme.endsWith(QLatin1String("+udp"));
    const QString base = address.secure ? QStringLiteral("hartips") : QStringLiteral("hartip");
    if (scheme != (address.udp ? base + QStringLiteral("+udp") : base))
        refuse_address(port, QStringLiteral("неизвестная схема «%1», ожидается hartip, hartip+udp, hartips или "
                                            "hartips+udp")
                                 .arg(scheme.left(20)));

    const QString rest = port.mid(separator + SEPARATOR.size());
    QString port_text;
    if (rest.startsWith(QLatin1Char('['))) {
        const int close = int(rest.indexOf(QLatin1Char(']')));
        if (close < 0)
            refuse_address(port, QStringLiteral("нет закрывающей скобки «]» после адреса IPv6"));
        // For [::1]:5094 the bracket closes at 4, so three characters from 1 give ::1.
        address.host = rest.mid(1, close - 1);
        const QHostAddress ip(address.host);
        if (ip.isNull() || ip.protocol() != QAbstractSocket::IPv6Protocol || address.host.contains(QLatin1Char('%')))
            refuse_address(port, QStringLiteral("в скобках должен стоять адрес IPv6"));
        const QString after = rest.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(QLatin1Char(':')))
            refuse_address(port, QStringLiteral("после адреса ожидается «:ПОРТ»"));
        if (!after.isEmpty())
            port_text = after.mid(1);
        else
            address.port = hartip::DEFAULT_PORT;
    } else {
        // An IPv6 address without brackets fails on this path: ::1 leaves an empty host, and
        // fe80::1 leaves the port text :1, which is no number.
        const int colon = int(rest.indexOf(QLatin1Char(':')));
        address.host = colon < 0 ? rest : rest.left(colon);
        if (address.host.isEmpty())
            refuse_address(port, QStringLiteral("не указан узел"));
        if (!is_host_name(address.host))
            refuse_address(port,
                           QStringLiteral("узел должен быть именем или адресом IPv4 (адрес IPv6 пишется в скобках)"));
        if (colon < 0)
            address.port = hartip::DEFAULT_PORT;
        else
            port_text = rest.mid(colon + 1);
    }
    // Zero means that no default was taken, so there is a port text to judge. The limit of five
    // digits keeps toInt within range: 70000 is read and refused, 00080 gives 80, and an empty
    // text after the colon counts as 0 and is refused.
    if (address.port == 0) {
        bool digits = !port_text.isEmpty() && port_text.size() <= 5;
        for (const QChar c : port_text)
            digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const int number = digits ? port_text.toInt() : 0;
        if (number < 1 || number > 65535)
            refuse_address(port, QStringLiteral("порт должен быть числом от 1 до 65535"));
        address.port = quint16(number);
    }
    return address;
}
