#pragma once

#include "hart/hart_link.h"

#include <QString>
#include <functional>
#include <memory>

// Opens the link a port text names; throws LinkError (PortOpenError for a
// serial port) when it cannot.
using LinkOpener = std::function<std::shared_ptr<HartLink>(const QString &port)>;

// The program's opener: every port text is a serial port's name today, opened
// with the time-outs and retry limits from the program's settings. Another
// kind of link (a network transport) is one more branch here, on the form of
// the port text.
std::shared_ptr<HartLink> open_link(const QString &port);
