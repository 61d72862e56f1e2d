#pragma once

#include "devices/detection.h"
#include "devices/journal_context.h"
#include "app/device_entry.h"
#include "guis/journal_window.h"

#include <deque>
#include <functional>
#include <memory>

class LogPane;

// The journal of changes of a meter the window found on `port`, its records
// going to `journal`; the level is set when the meter's screen fixes it. A
// record the journal cannot take is said on the console and in `shown_log()`
// (the shown screen's log), else by `connection_log`.
std::shared_ptr<JournalContext> window_journal(std::shared_ptr<WriteJournal> journal, const QString &port,
                                               const Detection &detection, std::function<LogPane *()> shown_log,
                                               std::function<void(const QString &)> connection_log);

// The instruments of the device list as the journal's window offers them:
// "{model}, ID {device id}".
QList<JournalMeterChoice> journal_meter_choices(const std::deque<DeviceEntry> &devices);
