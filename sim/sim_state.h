#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <map>
#include <optional>

namespace sim {

enum class DeviceKind { Electromag, Vortex };

struct FloatSlot {
    quint8 unit = 0;
    float value = 0.0f;
};

// Everything the instrument keeps. Tests change fields directly, a wrong unit
// code included; the instrument reports what is here.
struct State {
    // Identity (command 0). The long address is device_type followed by device_id.
    int poll_address = 0;                 // 0..15
    QByteArray device_type;               // 2 bytes, e.g. C1 A4
    QByteArray device_id;                 // 3 bytes, the serial number
    quint8 device_rev = 1;
    quint8 software_rev = 1;
    quint8 hardware_rev = 1;              // 5 bits
    bool write_protect = false;           // every write answers 7

    // Field device status: the second status byte of every reply is
    // status_byte(), these bits and flags together.
    quint8 device_status = 0;             // bits set from outside (a fault), kept until changed here
    bool configuration_changed = false;   // 0x40: set by every write carried out, cleared by command 38
    bool cold_start = false;              // 0x20: cleared by the first command 38
    QByteArray additional_status;         // command 48's 14 bytes (missing ones are 0); any byte
                                          //   not 0 sets 0x10, and reading them clears nothing

    // Texts (commands 12, 13, 17, 18, 20, 22).
    QString tag;                          // 8 characters
    QString descriptor;                   // 16 characters
    quint8 day = 1;
    quint8 month = 1;
    quint8 year = 100;                    // year - 1900
    QString message;                      // 32 characters
    QByteArray long_tag;                  // 32 bytes

    // Range and live values (commands 3, 15, 34, 35, 44).
    quint8 range_unit = 19;
    float upper_range = 0.0f;
    float lower_range = 0.0f;
    float damping = 0.0f;                 // seconds
    float upper_sensor_limit = 0.0f;      // m³/h; command 35 refuses a range above it
    float loop_current = 4.0f;            // mA, what the flow asks for
    quint8 pv_unit = 19;
    float pv = 0.0f;
    quint8 sv_unit = 250;
    float sv = 0.0f;
    quint8 tv_unit = 250;
    float tv = 0.0f;
    quint8 qv_unit = 250;
    float qv = 0.0f;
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

// The meter as it leaves the factory.
State factory_state(DeviceKind kind);

// The current output: 4 mA at the lower range value, 20 mA at the upper.
constexpr float current_at_lower_range_ma = 4.0f;
constexpr float current_span_ma = 16.0f;

// Damping times in seconds of the electromagnetic meter's byte slot 0 codes 0..10.
constexpr float electromag_damping_seconds[] = {1, 2, 3, 4, 6, 8, 10, 15, 30, 40, 60};

} // namespace sim
