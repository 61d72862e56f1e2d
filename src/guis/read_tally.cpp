#include "guis/read_tally.h"

#include "guis/log_pane.h"

bool ReadTally::count(bool got)
{
    ++reads_;
    if (got)
        ++got_;
    return got;
}

void ReadTally::close(LogPane *log, const QString &done, const QString &none) const
{
    if (got_ == reads_)
        log->append_line(QStringLiteral("✅ %1").arg(done));
    else if (got_ > 0)
        log->append_line(QStringLiteral("⚠️ %1 не полностью").arg(done));
    else
        log->append_line(QStringLiteral("❌ %1").arg(none));
}
