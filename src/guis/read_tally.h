#pragma once

#include "guis/screen_sink.h"

#include <QString>

// The reads of a block that read several values, counted for the block's
// closing line, so that a block that got nothing never ends with "✅".
class ReadTally {
public:
    // Counts one read; returns whether it got its value.
    bool count(bool got);

    // "✅ {done}" when every read got its value, "⚠️ {done} не полностью" when
    // some did, "❌ {none}" when none did.
    void close(const ScreenSink &log, const QString &done, const QString &none) const;

private:
    int reads_ = 0;
    int got_ = 0;
};
