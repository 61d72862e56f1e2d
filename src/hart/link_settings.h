#pragma once

#include "hart/hartip_link.h"
#include "hart/stream_link.h"

#include <QString>

class QSettings;

// The link's time-outs in the program's settings, in whole milliseconds:
// "link/read_timeout_ms" for the whole read and "link/first_byte_timeout_ms"
// for the first byte after the request. An absent key gives the default; a
// value that is not a whole number from 100 to 60000, or a first-byte time-out
// longer than the read's, gives the default with a warning line.
LinkTimeouts link_timeouts(const QSettings &settings);

// How a failed transaction is tried again: "link/retries" (tries after the
// first, 0 to 5), "link/busy_pause_ms" (0 to 5000) and
// "link/delayed_response_limit_ms" (1000 to 600000). An absent key gives the
// default; a value out of bounds gives the default with a warning line.
hart::RetryLimits retry_limits(const QSettings &settings);

// The HART-IP link's times in whole milliseconds: "link/hartip_connect_timeout_ms"
// (connecting and opening the session, 100 to 60000), "link/hartip_reply_timeout_ms"
// (a request's response, 100 to 60000) and "link/hartip_inactivity_ms" (the
// session's inactivity close timer, 1000 to 3600000). An absent key gives the
// default; a value out of bounds gives the default with a warning line.
HartIpTimeouts hartip_timeouts(const QSettings &settings);
