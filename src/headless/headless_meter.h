#pragma once

#include "devices/detection.h"
#include "devices/device_map.h"
#include "devices/device_records.h"
#include "devices/journal_context.h"
#include "hart/port_session.h"
#include "headless/exit_status.h"
#include "headless/option_values.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

// What the commands without a window share: the port opened, the instrument
// found on it, and how they end.

struct HeadlessOutcome {
    int exit_code = EXIT_FAILED;   // an ExitStatus
    QString reason;      // the line for standard error; empty when there is nothing to say
};

// The instrument detected on a port. The port is the session's; the drivers
// hold `link`.
struct FoundMeter {
    DeviceIdentity identity;
    DriverClass family;
    std::shared_ptr<PortSession> session;
    std::shared_ptr<HartLink> link;
    std::optional<QByteArray> address;
};

// Opens the port and detects the instrument on it as the main window does
// (polling addresses 0 to 15), or the one at polling address `address` of a
// loop, the probe's lines going to `log` (the console when none). When it
// cannot: the failure, with its reason.
std::variant<FoundMeter, HeadlessOutcome> find_meter_on_port(const QString &port, const LinkOpener &open_link,
                                                             const LogCallback &log = {},
                                                             std::optional<int> address = {});

// The port opened as a session; when it cannot: the failure, with the system's reason.
std::variant<std::shared_ptr<PortSession>, HeadlessOutcome> open_port_session(const QString &port,
                                                                              const LinkOpener &open_link);
// The instrument on an open session's link, as find_meter_on_link finds it.
std::optional<FoundMeter> find_meter_in_session(const std::shared_ptr<PortSession> &session, const LogCallback &log,
                                                std::optional<int> address);

// The instrument a command works on, on an open link: the one at `address`,
// or without one the first that answers at polling addresses 0 to 15.
std::optional<Detection> find_meter_on_link(const std::shared_ptr<HartLink> &link, const LogCallback &log,
                                            std::optional<int> address);
// Why no instrument was found: «прибор не отвечает на порту P (адреса опроса 0…15)»,
// or «(адрес опроса N)» for the one asked for.
QString no_meter_reason(const QString &port, std::optional<int> address);

// --address N: the polling address of the meter to work on among several on
// a loop, 0 to 63; nothing when not given. Another value: the usage error.
std::variant<std::optional<int>, HeadlessOutcome> chosen_address(const OptionValues &values);
// --address N,M,…: the polling addresses of several meters of a loop, in the
// order given, each 0 to 63 and given once; empty when not given. Another
// value: the usage error.
std::variant<QList<int>, HeadlessOutcome> chosen_addresses(const OptionValues &values);

// The journal of changes for the writes a command makes to `meter` on
// `port`: the program's journal, the level "без окна", a record it cannot
// write said on standard error.
std::shared_ptr<JournalContext> headless_journal(const FoundMeter &meter, const QString &port);

// "tarvolen: {line}" on standard error.
void print_error_line(const QString &line);

// A driver's log callback for a command without a window: the driver's
// messages go to standard error, its frames too with --verbose, else nowhere.
void messages_to_stderr(const std::optional<QString> &sent, const QString &received);
