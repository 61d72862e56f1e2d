#pragma once

#include "devices/device_records.h"
#include "devices/vortex_codec.h"
#include "hart/retry_rule.h"

#include <QJsonArray>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// Settings of the vortex device-specific commands.
// When on, the write key would lead the command 144 request too.
constexpr bool CMD144_PREPEND_KEY = false;
// A command 149 body shorter than this is filled up with zero bytes (0: no filling).
constexpr int CMD149_PAD_TO = 20;
// Zero bytes appended to every command 201 body.
constexpr int CMD201_ZERO_PAD = 16;

// The outcome of one vortex device-specific command.
struct CommandResult {
    int command = 0;
    bool ok = false;                         // a reply came with response code 0
    std::optional<int> response_code;
    QString response_text;
    std::optional<int> device_status;
    QStringList device_status_flags;
    QVariantMap parsed;                      // decoded reply fields; empty unless ok
    QStringList parsed_keys;                 // the keys of `parsed` in reply order
    QStringList problems;                    // decoding and unit-check lines
    QByteArray trailing;                     // reply data beyond the layout
    QByteArray raw_request;
    QByteArray raw_response;

    // One line per item, for diagnostics.
    QString text() const;
};

// What repeating a vortex device-specific command (128 and up) does.
hart::Repeat vortex_command_repeat(int command);

// The layout file all vortex drivers share: loaded at the first use and kept for
// the run; a failed load throws SpecError and is tried again at the next use.
const Spec &vortex_spec();
// Makes the drivers load the layout file from `path` (empty: the one beside the
// program) at their next use.
void use_vortex_spec_file(const QString &path = {});

// The vortex meter's device-specific commands, built and decoded from the
// layout file. Each returns a CommandResult, also when the instrument did not
// answer; errors in the layout file or in the values are thrown before anything
// is sent.
class VortexSpecificMixin {
public:
    virtual ~VortexSpecificMixin() = default;

    // `branch` is "liquid" or "gas".
    CommandResult read_media_params(const QString &branch);
    CommandResult read_media_params_liquid() { return read_media_params(QStringLiteral("liquid")); }
    CommandResult read_media_params_gas() { return read_media_params(QStringLiteral("gas")); }

    // `values` maps the sub-code's variable names to numbers; a unit field
    // without a value takes the layout file's sole permitted unit.
    CommandResult write_media_param(int subcode, const QVariantMap &values);
    CommandResult write_vortex_mode(int mode);
    CommandResult write_liquid_density(double density, std::optional<int> unit = std::nullopt);
    CommandResult write_gas_density(double density, std::optional<int> unit = std::nullopt);
    CommandResult write_gas_pressure(double pressure, std::optional<int> unit = std::nullopt);
    CommandResult write_gas_temperature(double temperature, std::optional<int> unit = std::nullopt);

    CommandResult read_display_settings();
    CommandResult write_display_settings(int vortex_display_three, int vortex_points);
    CommandResult write_display_mode(int mode);
    CommandResult read_display_mode();

protected:
    // The host driver's transaction.
    virtual std::optional<Response> send_command(int command, const QByteArray &data) = 0;

private:
    CommandResult write_medium_value(int subcode, const QString &name, double value,
                                     std::optional<int> unit);
};
