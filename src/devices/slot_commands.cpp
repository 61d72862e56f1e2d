// The device-specific byte slots (commands 128 and 129) and float slots
// (commands 132 and 133).
#include "devices/base_device.h"

#include "hart/wire_float.h"
#include "utils/console.h"
#include "utils/number_text.h"

namespace {
constexpr int READ_BYTE_SLOT = 128;
constexpr int WRITE_BYTE_SLOT = 129;
constexpr int READ_FLOAT_SLOT = 132;
constexpr int WRITE_FLOAT_SLOT = 133;

constexpr int SLOT_DAMPING = 0;
constexpr int SLOT_DN = 2;
constexpr int SLOT_FLOW_DIRECTION = 3;
constexpr int SLOT_PULSE_PRICE = 4;
constexpr int SLOT_EMPTY_PIPE = 5;
constexpr int FLOAT_SLOT_SENSOR_COEFF = 1;
constexpr int FLOAT_SLOT_LOW_FLOW_CUTOFF = 2;
constexpr int PERCENT_UNIT = 57;

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v & 0xFF));
    return out;
}

QByteArray float_slot_request(int slot, int units, double value)
{
    return bytes({slot, units}) + encode_float_be(value);
}
} // namespace

hart::Repeat BaseDevice::slot_command_repeat(int command)
{
    switch (command) {
    case READ_BYTE_SLOT:
    case READ_FLOAT_SLOT:
        return hart::Repeat::Read;
    case WRITE_BYTE_SLOT:
    case WRITE_FLOAT_SLOT:
        return hart::Repeat::Write;
    default:
        return hart::Repeat::Once;
    }
}

std::optional<int> BaseDevice::read_checked_byte_slot(int slot)
{
    const auto resp = send_command(READ_BYTE_SLOT, bytes({slot}));
    if (!resp)
        return std::nullopt;
    try {
        return parse_cmd128_data(resp->data, slot).value;
    } catch (const PayloadError &e) {
        unreadable_reply(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

std::optional<ByteSlotRecord> BaseDevice::read_coded_byte_slot(int slot, const CodeTable &table)
{
    const auto value = read_checked_byte_slot(slot);
    if (!value)
        return std::nullopt;
    return ByteSlotRecord{slot, *value, code_text(table, *value)};
}

std::optional<ByteSlotRecord> BaseDevice::read_damping_time()
{
    return read_coded_byte_slot(SLOT_DAMPING, dmf_price_codes());
}

ByteSlotWrite BaseDevice::write_damping_time(int code)
{
    return {code, send_command(WRITE_BYTE_SLOT, bytes({SLOT_DAMPING, code}))};
}

std::optional<int> BaseDevice::read_flow_direction()
{
    return read_checked_byte_slot(SLOT_FLOW_DIRECTION);
}

std::optional<Response> BaseDevice::write_flow_direction(int value)
{
    return send_command(WRITE_BYTE_SLOT, bytes({SLOT_FLOW_DIRECTION, value == 0 ? 0 : 1}));
}

std::optional<ByteSlotRecord> BaseDevice::read_pulse_price()
{
    return read_coded_byte_slot(SLOT_PULSE_PRICE, pulse_price_codes());
}

ByteSlotWrite BaseDevice::write_pulse_price(int code)
{
    return {code, send_command(WRITE_BYTE_SLOT, bytes({SLOT_PULSE_PRICE, code}))};
}

std::optional<int> BaseDevice::read_empty_pipe_diag()
{
    const auto resp = send_command(READ_BYTE_SLOT, bytes({SLOT_EMPTY_PIPE}));
    if (!resp)
        return std::nullopt;
    try {
        return parse_cmd128_data(resp->data, SLOT_EMPTY_PIPE).value;
    } catch (const PayloadError &e) {
        unreadable_reply(QString::fromUtf8(e.what()));
        console_print(QStringLiteral("⚠️ Ошибка чтения empty_pipe_diag: %1").arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

ByteSlotWrite BaseDevice::write_empty_pipe_diag(bool enabled)
{
    const int value = enabled ? 1 : 0;
    return {value, send_command(WRITE_BYTE_SLOT, bytes({SLOT_EMPTY_PIPE, value}))};
}

std::optional<ByteSlotRecord> BaseDevice::read_dn()
{
    const auto resp = send_command(READ_BYTE_SLOT, bytes({SLOT_DN}));
    if (!resp) {
        report("❌ Ошибка разбора DN: нет ответа");
        return std::nullopt;
    }
    if (resp->data.size() < 2) {
        report(QStringLiteral("❌ Ошибка разбора DN: в ответе %1 байт данных, нужно 2").arg(resp->data.size()));
        return std::nullopt;
    }
    const int value = static_cast<quint8>(resp->data[1]);
    return ByteSlotRecord{static_cast<quint8>(resp->data[0]), value, code_text(dn_price_codes(), value)};
}

std::optional<FloatSlot> BaseDevice::read_sensor_coeff()
{
    const auto resp = send_command(READ_FLOAT_SLOT, bytes({FLOAT_SLOT_SENSOR_COEFF}));
    if (!resp)
        return std::nullopt;
    try {
        return parse_cmd132_data(resp->data, FLOAT_SLOT_SENSOR_COEFF);
    } catch (const PayloadError &e) {
        unreadable_reply(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

std::optional<Response> BaseDevice::write_sensor_coeff(const QVariant &value, std::optional<int> units)
{
    const auto number = number_from(value);
    if (!number) {
        report(QStringLiteral("❌ Неверное значение коэффициента сенсора: %1").arg(value.toString()));
        return std::nullopt;
    }
    if (!units) {
        const auto current = read_sensor_coeff();
        units = current ? current->units : 0;
    }
    return send_command(WRITE_FLOAT_SLOT, float_slot_request(FLOAT_SLOT_SENSOR_COEFF, *units, *number));
}

std::optional<FloatSlot> BaseDevice::read_low_flow_cutoff()
{
    const auto resp = send_command(READ_FLOAT_SLOT, bytes({FLOAT_SLOT_LOW_FLOW_CUTOFF}));
    if (!resp) {
        report("❌ Cmd132: пустой ответ");
        return std::nullopt;
    }
    try {
        return parse_cmd132_data(resp->data, FLOAT_SLOT_LOW_FLOW_CUTOFF);
    } catch (const PayloadError &e) {
        report(QStringLiteral("❌ Cmd132: ошибка разбора: %1").arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

std::optional<Response> BaseDevice::write_low_flow_cutoff(const QVariant &value)
{
    const auto number = number_from(value);
    if (!number) {
        report(QStringLiteral("❌ Неверное значение отсечки: %1").arg(value.toString()));
        return std::nullopt;
    }
    return send_command(WRITE_FLOAT_SLOT, float_slot_request(FLOAT_SLOT_LOW_FLOW_CUTOFF, PERCENT_UNIT, *number));
}
