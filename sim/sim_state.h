#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>
#include <map>
#include <optional>

namespace sim {

// Our two meters, and a third-party transmitter that knows only the universal
// and common-practice commands.
enum class DeviceKind { Electromag, Vortex, Generic };

struct FloatSlot {
    quint8 unit = 0;
    float value = 0.0f;
};

// Everything the instrument keeps. Tests change fields directly, a wrong unit
// code included; the instrument reports what is here.
struct State {
    // Identity (command 0). The long address is device_type followed by device_id.
    int poll_address = 0;                 // 0..63 (command 6: 0..15 under HART 5)
    bool loop_current_enabled = true;     // command 6, 7; off: the output stays at 4 mA
    QByteArray device_type;               // 2 bytes, e.g. C1 A4; under HART 5 the manufacturer
                                          //   and the one-byte device type
    QByteArray device_id;                 // 3 bytes, the serial number
    quint8 universal_rev = 5;             // 5, 6 or 7: how command 0, 6, 9, 15 and 38 answer
    quint8 manufacturer = 0;              // HART 7's command 0 bytes 17-18
    bool hart6_commands = true;           // answers 7, 8, 9, 20, 21, 22 (a HART 5 transmitter does not)
    quint8 device_rev = 1;
    quint8 software_rev = 1;
    quint8 hardware_rev = 1;              // 5 bits
    bool write_protect = false;           // every write answers 7
    QByteArray final_assembly;            // 3 bytes (commands 16, 19)
    quint16 configuration_counter = 0;    // one more for every configuration change carried out
                                          //   (HART 6 and 7: command 0; HART 7: command 38)

    // Field device status: the second status byte of every reply is
    // status_byte(), these bits and flags together.
    quint8 device_status = 0;             // bits set from outside (a fault), kept until changed here
    bool configuration_changed = false;   // 0x40: set by every write carried out, cleared by command 38
    bool cold_start = false;              // 0x20: cleared by the first command 38
    QByteArray additional_status;         // command 48's bytes (missing ones are 0); any byte
                                          //   not 0 sets 0x10, and reading them clears nothing
    int additional_status_size = 14;      // how many bytes command 48 answers

    // Texts (commands 12, 13, 17, 18, 20, 22).
    QString tag;                          // 8 characters
    QString descriptor;                   // 16 characters
    quint8 day = 1;
    quint8 month = 1;
    quint8 year = 100;                    // year - 1900
    QString message;                      // 32 characters
    QByteArray long_tag;                  // 32 bytes

    // Range and live values (commands 1, 3, 9, 14, 15, 34, 35, 44, 47).
    quint8 range_unit = 19;
    quint8 transfer_function = 0;         // 0 linear, 1 square root
    float upper_range = 0.0f;
    float lower_range = 0.0f;
    float damping = 0.0f;                 // seconds
    float upper_sensor_limit = 0.0f;      // in sensor_limit_unit; command 35 refuses a range above it
    quint8 sensor_limit_unit = 19;        // m³/h (kPa on the pressure transmitter)
    float loop_current = 4.0f;            // mA, what the flow asks for
    quint8 pv_unit = 19;
    float pv = 0.0f;
    quint8 sv_unit = 250;
    float sv = 0.0f;
    quint8 tv_unit = 250;
    float tv = 0.0f;
    quint8 qv_unit = 250;
    float qv = 0.0f;
    int variable_count = 4;               // 1..4: how many of PV, SV, TV, QV command 3 answers
    std::array<quint8, 4> classifications{}; // of PV..QV (command 8) and device variables 0..3 (9)
    // The flow swings over time and the current, percent of range and totals
    // follow it (FlowMotion); otherwise the live values stay as set.
    bool flow_moves = false;

    // The current output (commands 2, 3, 40, 45, 46). In fixed current mode
    // (0x08) the meter drives the fixed current whatever the flow; commands 2
    // and 3 report what it drives, output_current(). Its analog output stage is
    // trimmed: an ammeter in the loop reads actual_output(),
    //     4 mA + (output_current() - 4 mA) * trim_gain + trim_zero,
    // so the zero trim moves the whole line and the gain trim turns it about
    // 4 mA. The factory trim is exact (0 and 1); a test sets other values for
    // a meter whose output is off.
    std::optional<float> fixed_current;   // mA; none: the current follows the flow
    float trim_zero = 0.0f;               // mA; command 45
    float trim_gain = 1.0f;               // command 46

    // Device-specific slots (commands 128, 129, 132, 133). A slot that is not
    // in the map is unknown to the instrument. Electromagnetic meter: byte
    // slots 0 damping code, 2 DN code (read-only), 3 flow direction, 4 pulse
    // weight code, 5 empty-pipe diagnostics; float slots 1 sensor coefficient,
    // 2 low-flow cut-off (%). Vortex meter: byte slot 2 and float slot 1.
    std::map<int, quint8> byte_slots;
    std::map<int, FloatSlot> float_slots;

    // Vortex medium parameters and display (commands 144, 149, 164, 165, 201, 202).
    QByteArray write_key;                 // 2 bytes
    quint8 vortex_mode = 0;               // 0..7
    float liquid_density = 0.0f;
    quint8 liquid_density_unit = 91;      // g/cm³
    float gas_density = 0.0f;
    quint8 gas_density_unit = 92;         // kg/m³ at standard conditions
    float gas_pressure = 0.0f;
    quint8 gas_pressure_unit = 12;        // kPa
    float gas_temperature = 0.0f;
    quint8 gas_temperature_unit = 32;     // °C
    bool medium_to_nearest = false;       // a medium value beyond its limits is set to the nearest
                                          //   limit and answered with code 8, instead of refused
    quint8 display_three = 0;             // 0..2
    quint8 display_points = 0;            // 0..3
    quint8 display_mode = 0;              // 0..2
    bool display_mode_reply_prefix = true; // false: older firmware, command 202 answers the mode alone

    quint8 status_byte() const;
    float output_current() const;         // mA, as the meter reports it
    float actual_output() const;          // mA, as an ammeter in the loop reads it
};

// The meter as it leaves the factory; the third-party transmitter as
// generic_state(GenericIdentity{}) makes it.
State factory_state(DeviceKind kind);

// What the third-party transmitter says it is: manufacturer code, expanded
// device type (its low byte the one-byte type under HART 5), universal
// revision 5, 6 or 7, and 1 to 4 dynamic variables.
struct GenericIdentity {
    quint8 manufacturer = 0x26;
    quint16 device_type = 0x2603;
    int revision = 7;
    int variables = 4;
};
State generic_state(const GenericIdentity &identity);

// The current output: 4 mA at the lower range value, 20 mA at the upper.
constexpr float current_at_lower_range_ma = 4.0f;
constexpr float current_span_ma = 16.0f;

// Damping times in seconds of the electromagnetic meter's byte slot 0 codes 0..10.
constexpr float electromag_damping_seconds[] = {1, 2, 3, 4, 6, 8, 10, 15, 30, 40, 60};

} // namespace sim
