#pragma once

#include "hart/link_opener.h"
#include "headless/headless_meter.h"
#include "headless/option_values.h"

// Every instrument on a loop without a window: tarvolen --port PORT --scan [--json].

// One instrument the scan found, as printed.
struct ScannedMeter {
    DeviceIdentity identity;
    DriverClass family;
    std::optional<QString> tag;   // nothing when command 13 got no reply
};

// "адрес 3: Сорвел-А (electromag), изготовитель 0x3E, тип C1A4, ID 0A1B2C, тег «FT-101»".
QString scanned_meter_line(const ScannedMeter &meter);
// The same as one line of JSON: address, family, model, manufacturer and
// device type codes, device id and tag (null when not read).
QString scanned_meter_json(const ScannedMeter &meter);

// Polls every address 0 to `highest` of the loop on `port`, reads each
// instrument's tag and prints one line (or one JSON object) per instrument,
// in address order. The frames go to standard error with --verbose, the
// drivers' messages there always. Exit status: EXIT_DONE when at least one answered, EXIT_FAILED when
// none did or the port did not open.
HeadlessOutcome headless_scan(const QString &port, const LinkOpener &open_link, int highest, bool json);

HeadlessOutcome run_scan(const OptionValues &values);
