// The configuration file's parser on arbitrary bytes, then what the window and
// the command line do with a file taken: every value in words, the file
// written again and read back, a comparison with itself. Only the parser's
// refusal may escape; a file taken must survive its own round trip.
#include "config/config_compare.h"
#include "config/config_file.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    MeterConfig config;
    try {
        config = parse_config_file(QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(size)));
    } catch (const ConfigFileError &) {
        return 0;
    }
    const ConfigComparison same = compare_configs(config, config);
    for (const ConfigRow &row : same.rows) {
        row.file_text();
        row.meter_text();
    }
    comparison_lines(same);
    const MeterConfig again = parse_config_file(config_file_bytes(config));
    if (compare_configs(config, again).differences() != 0 || again.values.size() != config.values.size())
        std::abort();
    return 0;
}
