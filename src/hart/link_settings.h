#pragma once

#include "hart/stream_link.h"

#include <QString>

class QSettings;

// The link's time-outs in the program's settings, in whole milliseconds:
// "link/read_timeout_ms" for the whole read and "link/first_byte_timeout_ms"
// for the first byte after the request. An absent key gives the default; a
// value that is not a whole number from 100 to 60000, or a first-byte time-out
// longer than the read's, gives the default with a warning line.
LinkTimeouts link_timeouts(const QSettings &settings);
