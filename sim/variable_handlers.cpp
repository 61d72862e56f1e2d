/*
 * Lays out the live values of a State as reply data. The dynamic variables are addressed by index,
 * 0 to 3 for PV, SV, TV and QV, and append_variable writes unit and value for one of them. Current
 * and percent of range come from the loop current handlers, so a fixed current shows up here as
 * well. Nothing in these functions changes the state.
 */
#include "variable_handlers.h"

#include "identity_handlers.h"
#include "loop_current_handlers.h"
#include "sim_float.h"

#include <algorithm>
#include <array>

namespace sim {

namespace {

constexpr int hart6_slots = 4;
constexpr int hart7_slots = 8;
constexpr quint8 percent_of_range_code = 244;
constexpr quint8 loop_current_code = 245;
constexpr quint8 primary_variable_code = 246;
constexpr quint8 percent_of_range_unit = 57;
constexpr quint8 milliampere_unit = 39;
constexpr quint8 not_used_unit = 250;
constexpr quint8 status_good = 0xC0;
constexpr quint8 status_bad = 0x00;
constexpr quint8 unclassified = 0;

struct Variable {
    quint8 unit;
    float value;
};

std::array<Variable, 4> variables_of(const State &s)
{
    return {Variable{s.pv_unit, s.pv}, Variable{s.sv_unit, s.sv}, Variable{s.tv_unit, s.tv},
            Variable{s.qv_unit, s.qv}};
}

void append_variable(QByteArray &out, int index, const State &s)
{
    // The index is not checked here; callers keep it within 0 to 3.
    const Variable v = variables_of(s)[size_t(index)];
    append_byte(out, v.unit);
    append_float(out, v.value);
}

} // namespace

Reply primary_variable(const State &s)
{
    QByteArray out;
    append_variable(out, 0, s);
    return Reply{rc::success, out};
}

Reply dynamic_variables(const State &s)
{
    QByteArray out;
    append_float(out, s.output_current());
    // Takes 5 bytes per variable after the 4 of the current: 24 bytes with four variables, 9 with
    // one.
    for (int k = 0; k < s.variable_count; ++k)
        append_variable(out, k, s);
    return Reply{rc::success, out};
}

Reply classifications(const State &s)
{
    QByteArray out;
    for (const quint8 c : s.classifications)
        append_byte(out, c);
    return Reply{rc::success, out};
}

Reply device_variables(const State &s, const QByteArray &data)
{
    if (data.isEmpty())
        return refuse(rc::too_few_data_bytes);
    // Codes beyond the slots of the revision are ignored, not refused.
    const int slot_count = std::min(int(data.size()), s.universal_rev >= 7 ? hart7_slots : hart6_slots);
    QByteArray out;
    append_byte(out, 0);   // extended field device status
    for (int k = 0; k < slot_count; ++k) {
        const quint8 code = quint8(data[k]);
        append_byte(out, code);
        int index = -1;
        // Two codes can name the same variable: 0 and 246 both give PV, 3 and 249 both give QV.
        // With two variables, 248 fails both tests and is answered as unknown.
        if (code < s.variable_count)
            index = code;
        else if (code >= primary_variable_code && code - primary_variable_code < s.variable_count)
            index = code - primary_variable_code;
        if (index >= 0) {
            append_byte(out, s.classifications[size_t(index)]);
            append_variable(out, index, s);
            append_byte(out, status_good);
        } else if (code == percent_of_range_code || code == loop_current_code) {
            const Reply current = current_and_percent(s);
            append_byte(out, unclassified);
            append_byte(out, code == loop_current_code ? milliampere_unit : percent_of_range_unit);
            // The reply of current_and_percent holds the current in bytes 0 to 3 and the
            // percentage in bytes 4 to 7.
            out.append(current.data.mid(code == loop_current_code ? 0 : 4, 4));
            append_byte(out, status_good);
        } else {
            // An unknown code still fills its 8 bytes, so the slots after it keep their positions.
            append_byte(out, unclassified);
            append_byte(out, not_used_unit);
            out.append(QByteArray::fromHex("7fa00000"));   // NaN
            append_byte(out, status_bad);
        }
    }
    if (s.universal_rev >= 7)
        out.append(QByteArray(4, '\0'));   // time stamp of slot 0: not kept
    return Reply{rc::success, out};
}

Reply sensor_information(const State &s)
{
    QByteArray out = fixed_size(s.device_id, 3);
    append_byte(out, s.sensor_limit_unit);
    append_float(out, s.upper_sensor_limit);
    append_float(out, 0.0f);   // lower sensor limit
    // Uses the same fraction below which write_range warns of a small span.
    append_float(out, float(min_span_fraction * s.upper_sensor_limit));
    return Reply{rc::success, out};
}

} // namespace sim
