#pragma once

#include "hart/hart_link.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>

// Opens the link a port text names; throws LinkError (PortOpenError for a
// serial port) when it cannot.
using LinkOpener = std::function<std::shared_ptr<HartLink>(const QString &port)>;

// The program's opener, on the form of the port text: "hartip://HOST[:PORT]",
// "hartip+udp://HOST[:PORT]", "hartips://HOST[:PORT]" or
// "hartips+udp://HOST[:PORT]" is a HART-IP server (any other text with "://"
// is refused as a wrong address), everything else a serial port's name; each
// opened with the time-outs and retry limits from the program's settings, a
// secure one with the key kept for that gateway (none kept: refused).
std::shared_ptr<HartLink> open_link(const QString &port);

// The line that says what opening the port text does: "🔌 Подключаюсь к
// шлюзу HART-IP {port}..." or "🔌 Открываю порт {port} (1200, ODD)...".
QString opening_line(const QString &port);

// Why an opener failed, in words: `reason` alone, and `cause` with what to
// do about it when the system refused access to a serial port.
struct OpenFailure {
    QString reason;
    QString cause;
};
OpenFailure open_failure(const std::exception &e);
