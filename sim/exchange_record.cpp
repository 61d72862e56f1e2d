#include "exchange_record.h"

#include <cstdio>

namespace sim {

namespace {

void record_line(const char *prefix, const QByteArray &text)
{
    std::fprintf(stdout, "%s%s\n", prefix, text.constData());
    std::fflush(stdout);
}

} // namespace

void record_request(const QByteArray &bytes)
{
    record_line("<- ", bytes.toHex(' '));
}

void record_reply(const QByteArray &bytes)
{
    record_line("-> ", bytes.toHex(' '));
}

void record_no_answer()
{
    record_line("-> ", "(no answer)");
}

} // namespace sim
