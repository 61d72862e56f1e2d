#pragma once

#include "devices/device_records.h"
#include "devices/universal_replies.h"

#include <QString>
#include <QVariantMap>
#include <optional>

// What a full read learned of an instrument: one record per meter family,
// shared parts first. A value is there only when the read that gives it got
// an answer holding it; nothing stands in for a missing one. Numbers are as
// the instrument sent them, not-a-number and infinities included.

// The texts of command 13 (tag, descriptor), command 20 (long tag) and
// command 12 (message).
struct IdentityTexts {
    std::optional<QString> tag;
    std::optional<QString> descriptor;
    std::optional<QString> long_tag;
    std::optional<QString> message;
};

// Command 15: the range unit and the range values in it.
struct RangeValues {
    std::optional<int> unit_code;
    std::optional<double> max_flow;   // upper range value, at 20 mA
    std::optional<double> min_flow;   // lower range value, at 4 mA
};

// Command 3: the loop current in mA and the four dynamic variables with their
// unit codes.
struct LiveReadings {
    std::optional<double> current;
    std::optional<int> pv_unit;
    std::optional<double> pv;
    std::optional<int> sv_unit;
    std::optional<double> sv;
    std::optional<int> tv_unit;
    std::optional<double> tv;
    std::optional<int> qv_unit;
    std::optional<double> qv;
    // Percent of range, command 2: read beside command 3 where a screen asks for it.
    std::optional<double> percent_of_range = std::nullopt;

    // Whether no value is there at all.
    bool empty() const;
};

LiveReadings live_readings(const LiveValues &values);

// The electromagnetic meter. Its dynamic variables: PV the flow rate, TV the
// forward total, QV the reverse total, SV their difference.
struct ElectromagFullData {
    struct DeviceInfo : IdentityTexts {
        std::optional<double> sensor_coeff;   // float slot 1
        std::optional<DayMonthYear> date;     // command 13, as sent
    };
    struct Outputs : RangeValues {
        std::optional<int> pulse_price_code;       // byte slot 4, a code of pulse_price_table
        std::optional<QString> pulse_price_text;   // its text, "неизвестно ({code})" for a code the table lacks
    };
    struct Extra {
        std::optional<int> damping_time_code;       // byte slot 0, a code of dmf_price_table
        std::optional<QString> damping_time_text;   // its text, in seconds
        std::optional<int> flow_direction;          // byte slot 3: 0 forward, 1 reverse
        std::optional<double> low_flow_cutoff;      // float slot 2, percent of the range
        std::optional<int> empty_pipe_diag;         // byte slot 5: 0 off, 1 on
    };

    DeviceInfo device_info;
    LiveReadings current_values;
    Outputs outputs;
    Extra extra;
};

// The vortex meter's medium (command 144): the measuring mode and the values
// of both branches with their unit codes.
struct VortexMedia {
    std::optional<int> vortex_mode;
    std::optional<double> liquid_density;
    std::optional<int> liquid_density_unit;
    std::optional<double> gas_density;
    std::optional<int> gas_density_unit;
    std::optional<double> gas_press;
    std::optional<int> gas_press_unit;
    std::optional<double> gas_temperature;
    std::optional<int> gas_temperature_unit;
};

// The values a command 144 reply gives, from its decoded fields: the mode and
// the values of its branch ("liquid" or "gas"); the other branch's stay empty.
VortexMedia media_of_reply(const QString &branch, const QVariantMap &parsed);

// The vortex meter.
struct VortexFullData {
    struct DeviceInfo : IdentityTexts {
        std::optional<QString> model;             // command 0
        std::optional<QString> device_id;         // device type code, command 0
        std::optional<quint32> serial_number;     // command 0
        std::optional<QString> date;              // command 13: "dd.mm.yyyy", or "—" for an impossible day or month
        std::optional<PartialDate> date_tuple;    // command 13: day, month, year as sent
    };
    struct Outputs : RangeValues {
        std::optional<double> avg_damping;   // seconds
    };

    DeviceInfo device_info;
    LiveReadings current_values;
    Outputs outputs;
    VortexMedia media;
};

// A HART device of no family the program knows: what its universal commands give.
struct GenericFullData {
    struct DeviceInfo : IdentityTexts {
        std::optional<DayMonthYear> date;   // command 13, as sent
    };
    struct Outputs : RangeValues {
        std::optional<double> damping;             // seconds, command 15
        std::optional<int> transfer_function;      // command 15, a code of the HART table
        std::optional<int> write_protection;       // command 15
    };

    DeviceInfo device_info;
    LiveReadings current_values;
    // Command 9 of a HART 6 or 7 device: its device variables 0 to 3, as it gave them.
    std::vector<DeviceVariable> device_variables;
    Outputs outputs;
};

// What command 15 gives of a generic device's range, as its record holds it.
GenericFullData::Outputs generic_outputs(const RangeSettings &range);

// A transfer function code in words: «линейная», «квадратный корень», else «код N».
QString transfer_function_text(int code);
// A write protection code in words: «нет», «включена», else «код N».
QString write_protection_text(int code);
