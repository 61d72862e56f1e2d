#include "guis/read_tally.h"

bool ReadTally::count(bool got)
{
    ++reads_;
    if (got)
        ++got_;
    return got;
}

void ReadTally::close(const ScreenSink &log, const QString &done, const QString &none) const
{
    if (got_ == reads_)
        log.say(QStringLiteral("✅ %1").arg(done));
    else if (got_ > 0)
        log.say(QStringLiteral("⚠️ %1 не полностью").arg(done));
    else
        log.say(QStringLiteral("❌ %1").arg(none));
}
