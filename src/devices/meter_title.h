#pragma once

#include "devices/journal_context.h"

#include <QString>

// How the program names a meter wherever two could be taken for each other
// (the device list, a screen's header, a report): model, tag, device ID,
// polling address and port, «Сорвел-А FT-101 · ID 01E240 · адрес 0 ·
// /dev/ttyUSB0»; without a tag «Сорвел-А · ID 01E240 · адрес 0 · COM3».
QString meter_title(const JournalMeter &meter, const QString &port);
// The meter and port of the drivers that share `context`, the tag as last read or written.
QString meter_title(const JournalContext &context);
