#include "hart/slot_payload.h"

#include "hart/wire_float.h"

#include <QString>

namespace {

constexpr int byte_count_position = 12;
constexpr int data_position = 15;
constexpr int status_byte_count = 2;
constexpr int float_slot_size = 6;
constexpr int byte_slot_size = 2;

[[noreturn]] void fail(const QString &message)
{
    throw PayloadError(message.toStdString());
}

// The bytes a decoder refused, for its message; "нет байтов" for none.
QString hex(const QByteArray &bytes)
{
    return bytes.isEmpty() ? QStringLiteral("нет байтов") : QString::fromLatin1(bytes.toHex());
}

int byte_at(const QByteArray &bytes, int position)
{
    return static_cast<unsigned char>(bytes.at(position));
}

void check_slot(int slot, std::optional<int> expected_slot)
{
    if (expected_slot && slot != *expected_slot)
        fail(QStringLiteral("Ожидался слот %1, а пришёл %2").arg(*expected_slot).arg(slot));
}

} // namespace

FloatSlot parse_cmd132_data(const QByteArray &data, std::optional<int> expected_slot)
{
    if (data.size() < float_slot_size)
        fail(QStringLiteral("Cmd132: слишком короткие данные: %1").arg(hex(data)));
    const FloatSlot record{byte_at(data, 0), byte_at(data, 1), decode_float_be(data, 2)};
    check_slot(record.slot, expected_slot);
    return record;
}

ByteSlot parse_cmd128_data(const QByteArray &data, std::optional<int> expected_slot)
{
    if (data.size() < byte_slot_size)
        fail(QStringLiteral("Cmd128: слишком мало байт: %1").arg(hex(data)));
    const ByteSlot record{byte_at(data, 0), byte_at(data, 1)};
    check_slot(record.slot, expected_slot);
    return record;
}

QByteArray extract_payload(const QByteArray &response)
{
    if (response.size() < data_position)
        fail(QStringLiteral("Слишком короткий ответ: %1").arg(hex(response)));
    const int length = byte_at(response, byte_count_position);
    const int end = data_position + length - status_byte_count;
    if (response.size() < end)
        fail(QStringLiteral("Длина %1 выходит за пределы ответа: %2").arg(length).arg(hex(response)));
    if (end <= data_position)
        return QByteArray();
    return response.mid(data_position, end - data_position);
}

FloatSlot parse_cmd132_payload(const QByteArray &response, std::optional<int> expected_slot)
{
    const QByteArray data = extract_payload(response);
    if (data.size() < float_slot_size)
        fail(QStringLiteral("Cmd132: слишком короткий payload: %1").arg(hex(data)));
    return parse_cmd132_data(data, expected_slot);
}

ByteSlot parse_cmd128_payload(const QByteArray &response, std::optional<int> expected_slot)
{
    const QByteArray data = extract_payload(response);
    if (data.size() < byte_slot_size)
        fail(QStringLiteral("Cmd128: слишком короткий payload: %1").arg(hex(data)));
    return parse_cmd128_data(data, expected_slot);
}
