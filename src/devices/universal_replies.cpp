#include "devices/universal_replies.h"

#include "hart/packed_ascii.h"
#include "hart/wire_float.h"

#include <algorithm>

namespace {
constexpr int LIVE_VARIABLES = 4;      // command 3's dynamic variables: PV, SV, TV, QV
constexpr int LIVE_SLOT_BYTES = 5;     // unit code and value
constexpr int VARIABLE_SLOT_BYTES = 8; // command 9: code, classification, unit, value, status
constexpr int TIME_STAMP_BYTES = 4;

quint8 reply_byte(const QByteArray &d, int i) { return static_cast<quint8>(d[i]); }
int reply_word(const QByteArray &d, int i) { return (reply_byte(d, i) << 8) | reply_byte(d, i + 1); }

std::optional<int> byte_if_sent(const QByteArray &d, int i)
{
    return i < d.size() ? std::optional<int>(reply_byte(d, i)) : std::nullopt;
}

std::optional<int> word_if_sent(const QByteArray &d, int i)
{
    return i + 1 < d.size() ? std::optional<int>(reply_word(d, i)) : std::nullopt;
}

void require(const QByteArray &data, int command, int minimum)
{
    if (data.size() < minimum)
        throw ShortReply(command, int(data.size()), minimum);
}
} // namespace

ShortReply::ShortReply(int command_, int received_, int minimum_)
    : std::runtime_error(QStringLiteral("ответ на команду %1: %2 байт данных, нужно не меньше %3")
                             .arg(command_)
                             .arg(received_)
                             .arg(minimum_)
                             .toStdString()),
      command(command_), received(received_), minimum(minimum_)
{
}

DeviceIdentity decode_identity(const QByteArray &d)
{
    require(d, 0, reply_minimum::IDENTITY);
    DeviceIdentity id;
    id.serial_number = (quint32(reply_byte(d, 9)) << 16) | (quint32(reply_byte(d, 10)) << 8) | reply_byte(d, 11);
    id.long_addr_hex = QString::fromLatin1(identity_long_address(d).toHex(' ').toUpper());
    id.manufacturer_id = reply_byte(d, 1);
    id.device_id = QString::fromLatin1(d.mid(1, 2).toHex().toUpper());
    id.request_preambles = reply_byte(d, 3);
    id.universal_revision = reply_byte(d, 4);
    id.device_rev = reply_byte(d, 5);
    id.fw_version = reply_byte(d, 6);
    id.hw_version = reply_byte(d, 7) >> 3;
    // From HART 6 on bytes 1–2 are one expanded device type, and HART 7
    // names the manufacturer apart in bytes 17–18.
    if (id.universal_revision >= 6)
        id.expanded_device_type = reply_word(d, 1);
    id.manufacturer_code = word_if_sent(d, 17).value_or(id.manufacturer_id);
    id.reply_preambles = byte_if_sent(d, 12);
    id.max_device_variables = byte_if_sent(d, 13);
    id.configuration_change_counter = word_if_sent(d, 14);
    if (const std::optional<int> status = byte_if_sent(d, 16))
        id.extended_status = quint8(*status);
    id.distributor_code = word_if_sent(d, 19);
    id.device_profile = byte_if_sent(d, 21);
    return id;
}

QByteArray identity_long_address(const QByteArray &d)
{
    return d.mid(1, 2) + d.mid(9, 3);
}

LiveValues decode_live_values(const QByteArray &d)
{
    require(d, 3, reply_minimum::LIVE_VALUES);
    const int variables = std::min(LIVE_VARIABLES, int(d.size() - 4) / LIVE_SLOT_BYTES);
    LiveValues values;
    values.current = decode_float_be(d, 0);
    int *const units[] = {&values.pv_unit, &values.sv_unit, &values.tv_unit, &values.qv_unit};
    double *const numbers[] = {&values.pv, &values.sv, &values.tv, &values.qv};
    for (int n = 0; n < variables; ++n) {
        *units[n] = reply_byte(d, 4 + n * LIVE_SLOT_BYTES);
        *numbers[n] = decode_float_be(d, 5 + n * LIVE_SLOT_BYTES);
    }
    values.variables = variables;
    return values;
}

LoopConfiguration decode_polling_address(const QByteArray &d)
{
    require(d, 6, reply_minimum::POLLING_ADDRESS);
    LoopConfiguration configuration{reply_byte(d, 0), std::nullopt};
    if (const std::optional<int> mode = byte_if_sent(d, 1))
        configuration.loop_current_enabled = *mode != 0;
    return configuration;
}

LoopConfiguration decode_loop_configuration(const QByteArray &d)
{
    require(d, 7, reply_minimum::LOOP_CONFIGURATION);
    return LoopConfiguration{reply_byte(d, 0), reply_byte(d, 1) != 0};
}

DeviceVariables decode_device_variables(const QByteArray &d)
{
    require(d, 9, reply_minimum::DEVICE_VARIABLES);
    DeviceVariables out;
    out.extended_status = reply_byte(d, 0);
    const int slot_count = int(d.size() - 1) / VARIABLE_SLOT_BYTES;
    for (int n = 0; n < slot_count; ++n) {
        const int at = 1 + n * VARIABLE_SLOT_BYTES;
        out.variables.push_back({reply_byte(d, at), reply_byte(d, at + 1), reply_byte(d, at + 2),
                                 decode_float_be(d, at + 3), reply_byte(d, at + 7)});
    }
    const int stamp_at = 1 + slot_count * VARIABLE_SLOT_BYTES;
    if (d.size() >= stamp_at + TIME_STAMP_BYTES)
        out.time_stamp = (quint32(reply_word(d, stamp_at)) << 16) | quint32(reply_word(d, stamp_at + 2));
    return out;
}

QString decode_message(const QByteArray &d, int command)
{
    require(d, command, reply_minimum::MESSAGE);
    return hart_unpack_packed_ascii(d.left(reply_minimum::MESSAGE));
}

TagBlock decode_tag_block(const QByteArray &d, int command)
{
    require(d, command, reply_minimum::TAG_BLOCK);
    return TagBlock{hart_unpack_packed_ascii(d.left(reply_field::TAG_BYTES)),
                    hart_unpack_packed_ascii(d.mid(reply_field::TAG_BYTES, reply_field::DESCRIPTOR_BYTES)),
                    {reply_byte(d, 18), reply_byte(d, 19), reply_byte(d, 20) + reply_field::YEAR_BASE}};
}

RangeSettings decode_range(const QByteArray &d)
{
    require(d, 15, reply_minimum::RANGE);
    RangeSettings range;
    range.alarm_selection = reply_byte(d, 0);
    range.transfer_function = reply_byte(d, 1);
    range.unit_code = reply_byte(d, 2);
    range.max_flow = decode_float_be(d, 3);
    range.min_flow = decode_float_be(d, 7);
    if (d.size() >= 15)
        range.avg_damping = decode_float_be(d, 11);
    range.write_protection = byte_if_sent(d, 15);
    range.analog_channel_flags = byte_if_sent(d, 17);
    return range;
}

quint32 decode_final_assembly_number(const QByteArray &d)
{
    require(d, 16, reply_minimum::FINAL_ASSEMBLY);
    return (quint32(reply_byte(d, 0)) << 16) | quint32(reply_word(d, 1));
}

QString decode_long_tag(const QByteArray &d, int command)
{
    require(d, command, reply_minimum::LONG_TAG);
    QString text;
    for (char c : d.left(reply_minimum::LONG_TAG)) {
        if (static_cast<quint8>(c) < 0x80)
            text.append(QChar(static_cast<ushort>(static_cast<quint8>(c))));
    }
    text = text.trimmed();
    while (text.startsWith(QChar('\0')))
        text.remove(0, 1);
    while (text.endsWith(QChar('\0')))
        text.chop(1);
    return text;
}

std::optional<int> decode_reset_configuration_changed(const QByteArray &d)
{
    return word_if_sent(d, 0);
}
