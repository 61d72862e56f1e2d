// The universal and common-practice commands of both meters.
#include "devices/base_device.h"
#include "devices/write_outcome.h"

#include "hart/hart_frame.h"
#include "hart/packed_ascii.h"
#include "hart/wire_float.h"
#include "utils/console.h"
#include "utils/dash.h"

#include <QDate>
#include <algorithm>

namespace {
constexpr int TAG_BYTES = 6;
constexpr int DESCRIPTOR_BYTES = 12;
constexpr int MESSAGE_BYTES = 24;
constexpr int LONG_TAG_BYTES = 32;
constexpr int COMMAND_3_BYTES = 24;
constexpr int TAG_BLOCK_BYTES = TAG_BYTES + DESCRIPTOR_BYTES + 3;
constexpr int YEAR_BASE = 1900;

quint8 byte_at(const QByteArray &d, int i) { return static_cast<quint8>(d[i]); }

QString unpacked(const QByteArray &d, int offset, int length)
{
    return hart_unpack_packed_ascii(d.mid(offset, length));
}

char low_byte(int value) { return static_cast<char>(value & 0xFF); }

DayMonthYear today()
{
    const QDate d = QDate::currentDate();
    return {d.day(), d.month(), d.year()};
}
} // namespace

QString BaseDevice::clean_text(QString text) const
{
    if (traits_.texts_padded_with_at) {
        while (text.endsWith('@') || text.endsWith(' '))
            text.chop(1);
    }
    return text.trimmed();
}

std::optional<LiveValues> BaseDevice::read_command_3()
{
    const auto resp = send_command(3);
    if (!resp)
        return std::nullopt;
    const QByteArray &d = resp->data;
    if (d.size() < COMMAND_3_BYTES) {
        console_print("❌ Недостаточно данных в ответе на команду 3");
        return std::nullopt;
    }
    return LiveValues{decode_float_be(d, 0),  byte_at(d, 4),  decode_float_be(d, 5),
                      byte_at(d, 9),          decode_float_be(d, 10), byte_at(d, 14),
                      decode_float_be(d, 15), byte_at(d, 19), decode_float_be(d, 20)};
}

std::optional<RangeSettings> BaseDevice::read_settings()
{
    constexpr int command = 15;
    const QByteArray frame = build_command(command);
    LinkReply reply;
    try {
        reply = send_raw(frame);
    } catch (const std::exception &e) {
        report(QStringLiteral("❌ Ошибка при чтении настроек: %1").arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
    if (reply.bytes.size() <= 14)
        return std::nullopt;
    const hart::ParsedReply &parsed = reply.parsed;
    if (parsed.status != hart::ReplyStatus::Ok) {
        report("❌ Ошибка при чтении настроек: " + hart::describe_failure(parsed.status, command));
        return std::nullopt;
    }
    const QByteArray &d = parsed.data;
    const bool with_damping = traits_.range_carries_damping;
    const int needed = with_damping ? 15 : 11;
    if (d.size() < needed) {
        report(QStringLiteral("❌ Ошибка при чтении настроек: в ответе %1 байт данных, нужно %2")
                   .arg(d.size())
                   .arg(needed));
        return std::nullopt;
    }
    RangeSettings settings{byte_at(d, 2), decode_float_be(d, 3), decode_float_be(d, 7), std::nullopt};
    if (with_damping)
        settings.avg_damping = decode_float_be(d, 11);
    return settings;
}

std::optional<Response> BaseDevice::write_command_35(int unit_code, double upper_range, double lower_range)
{
    if (unit_code < 0 || unit_code > 255)
        throw std::out_of_range(QStringLiteral("Код единицы %1 вне диапазона 0..255").arg(unit_code).toStdString());
    QByteArray data(1, static_cast<char>(unit_code));
    data.append(encode_float_be(upper_range));
    data.append(encode_float_be(lower_range));
    return send_command(35, data);
}

std::optional<Response> BaseDevice::write_command_44(int unit_code)
{
    return send_command(44, QByteArray(1, low_byte(unit_code)));
}

std::optional<Response> BaseDevice::send_damping(double seconds)
{
    return send_command(34, encode_float_be(seconds));
}

std::optional<TagRecord> BaseDevice::read_tag_record(bool with_date)
{
    const auto resp = send_command(13);
    if (!resp || resp->data.size() < TAG_BYTES)
        return std::nullopt;
    const QByteArray &d = resp->data;
    TagRecord record;
    record.tag = clean_text(unpacked(d, 0, TAG_BYTES));
    learn_tag(record.tag);
    if (d.size() >= TAG_BYTES + DESCRIPTOR_BYTES)
        record.descriptor = clean_text(unpacked(d, TAG_BYTES, DESCRIPTOR_BYTES));
    if (with_date && d.size() >= TAG_BLOCK_BYTES)
        record.date = DayMonthYear{byte_at(d, 18), byte_at(d, 19), byte_at(d, 20) + YEAR_BASE};
    return record;
}

std::optional<QString> BaseDevice::read_tag_text()
{
    const std::optional<TagRecord> record = read_tag_record(false);
    return record ? std::optional<QString>(record->tag) : std::nullopt;
}

std::optional<TagDescriptorDate> BaseDevice::read_tag_descriptor_date()
{
    const auto resp = send_command(13);
    if (!resp || resp->data.size() < TAG_BLOCK_BYTES)
        return std::nullopt;
    const QByteArray &d = resp->data;
    TagDescriptorDate record;
    record.tag = clean_text(unpacked(d, 0, TAG_BYTES));
    learn_tag(record.tag);
    record.descriptor = clean_text(unpacked(d, TAG_BYTES, DESCRIPTOR_BYTES));
    record.day = byte_at(d, 18);
    record.month = byte_at(d, 19);
    record.year = YEAR_BASE + byte_at(d, 20);
    const bool valid = record.day >= 1 && record.day <= 31 && record.month >= 1 && record.month <= 12;
    record.date = valid ? QStringLiteral("%1.%2.%3")
                              .arg(record.day, 2, 10, QChar('0'))
                              .arg(record.month, 2, 10, QChar('0'))
                              .arg(record.year, 4, 10, QChar('0'))
                        : dash();
    return record;
}

std::optional<Response> BaseDevice::write_tag_block(const QString &tag, const QString &descriptor,
                                                    const DayMonthYear &date)
{
    QByteArray data = hart_pack_packed_ascii(tag, TAG_BYTES);
    data.append(hart_pack_packed_ascii(descriptor, DESCRIPTOR_BYTES));
    data.append(low_byte(date.day));
    data.append(low_byte(date.month));
    data.append(static_cast<char>(std::clamp(date.year - YEAR_BASE, 0, 255)));
    const std::optional<Response> resp = send_command(18, data);
    // The reply carries what the meter now holds.
    if (resp && resp->data.size() >= TAG_BYTES && judge_write(resp).applied())
        learn_tag(clean_text(unpacked(resp->data, 0, TAG_BYTES)));
    return resp;
}

void BaseDevice::learn_tag(const QString &tag)
{
    // The journal, and whatever names the meter, say it by its tag as the meter holds it.
    if (!journal || journal->meter.tag == tag)
        return;
    journal->meter.tag = tag;
    if (journal->tag_changed)
        journal->tag_changed();
}

std::optional<Response> BaseDevice::write_tag_serial(const QString &tag, const QString &serial_text,
                                                     std::optional<DayMonthYear> dt)
{
    return write_tag_block(tag, serial_text, dt.value_or(today()));
}

std::optional<Response> BaseDevice::write_tag_descriptor_date(const std::optional<QString> &tag,
                                                              const std::optional<QString> &descriptor,
                                                              std::optional<PartialDate> dt)
{
    DayMonthYear date = today();
    if (dt && dt->day) {
        if (!dt->month || !dt->year)
            throw std::invalid_argument("Дата задана не полностью: нет месяца или года");
        date = {*dt->day, *dt->month, *dt->year};
    }
    return write_tag_block(tag.value_or(QString()), descriptor.value_or(QString()), date);
}

std::optional<QString> BaseDevice::read_message()
{
    const auto resp = send_command(12);
    if (!resp || resp->data.size() < MESSAGE_BYTES)
        return std::nullopt;
    return clean_text(unpacked(resp->data, 0, MESSAGE_BYTES));
}

std::optional<Response> BaseDevice::write_message(const std::optional<QString> &message)
{
    return send_command(17, hart_pack_packed_ascii(message.value_or(QString()), MESSAGE_BYTES));
}

std::optional<QString> BaseDevice::read_long_tag()
{
    const auto resp = send_command(20);
    if (!resp || resp->data.size() < LONG_TAG_BYTES)
        return std::nullopt;
    QString text;
    for (char c : resp->data.left(LONG_TAG_BYTES)) {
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

std::optional<Response> BaseDevice::write_long_tag(const std::optional<QString> &name)
{
    QByteArray data;
    for (const QChar c : name.value_or(QString())) {
        if (c.unicode() < 0x80 && data.size() < LONG_TAG_BYTES)
            data.append(static_cast<char>(c.unicode()));
    }
    data.append(QByteArray(LONG_TAG_BYTES - data.size(), ' '));
    return send_command(22, data);
}
