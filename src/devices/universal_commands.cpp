// The universal and common-practice commands of both meters.
#include "devices/base_device.h"
#include "devices/universal_replies.h"
#include "devices/write_outcome.h"

#include "hart/hart_frame.h"
#include "hart/packed_ascii.h"
#include "hart/wire_float.h"
#include "utils/console.h"
#include "utils/dash.h"

#include <QDate>
#include <algorithm>

namespace {
constexpr int MAX_VARIABLE_CODES = 4;
constexpr int HIGHEST_POLLING_ADDRESS = 63;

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

void BaseDevice::report_short_reply(const Response &response, const ShortReply &refused)
{
    if (refusal_text(response.response_code))
        return;
    QString line = QString::fromStdString(refused.what());
    line[0] = line[0].toUpper();
    report("❌ " + line);
}

std::optional<LiveValues> BaseDevice::read_command_3()
{
    const auto resp = send_command(3);
    if (!resp)
        return std::nullopt;
    // The current, then a unit code and a value per variable.
    if (traits_.live_variables > 1 && resp->data.size() < 4 + 5 * traits_.live_variables) {
        console_print("❌ Недостаточно данных в ответе на команду 3");
        unreadable_reply(QStringLiteral("ответ на команду 3: %1 байт данных, нужно %2")
                             .arg(resp->data.size())
                             .arg(4 + 5 * traits_.live_variables));
        return std::nullopt;
    }
    return decoded(resp, decode_live_values);
}

std::optional<CurrentAndPercent> BaseDevice::read_command_2()
{
    constexpr int current_and_percent_bytes = 8;
    const auto resp = send_command(2);
    if (!resp || resp->data.size() < current_and_percent_bytes)
        return std::nullopt;
    return CurrentAndPercent{decode_float_be(resp->data, 0), decode_float_be(resp->data, 4)};
}

std::optional<DeviceVariables> BaseDevice::read_command_9(const std::vector<int> &codes)
{
    if (codes.empty() || int(codes.size()) > MAX_VARIABLE_CODES)
        throw std::invalid_argument(
            QStringLiteral("Команда 9 читает от 1 до %1 переменных, задано %2").arg(MAX_VARIABLE_CODES).arg(codes.size())
                .toStdString());
    QByteArray data;
    for (const int code : codes) {
        if (code < 0 || code > 255)
            throw std::invalid_argument(
                QStringLiteral("Код переменной прибора %1 вне диапазона 0..255").arg(code).toStdString());
        data.append(low_byte(code));
    }
    return decoded(send_command(9, data), decode_device_variables);
}

std::optional<quint32> BaseDevice::read_final_assembly_number()
{
    return decoded(send_command(16), decode_final_assembly_number);
}

std::optional<LoopConfiguration> BaseDevice::read_polling_address()
{
    return decoded(send_command(7), decode_loop_configuration);
}

std::optional<Response> BaseDevice::write_polling_address(int polling_address, std::optional<bool> loop_current_enabled)
{
    if (polling_address < 0 || polling_address > HIGHEST_POLLING_ADDRESS)
        throw std::out_of_range(QStringLiteral("Адрес опроса %1 вне диапазона 0..%2")
                                    .arg(polling_address)
                                    .arg(HIGHEST_POLLING_ADDRESS)
                                    .toStdString());
    QByteArray data(1, low_byte(polling_address));
    if (loop_current_enabled)
        data.append(char(*loop_current_enabled ? 1 : 0));
    return send_command(6, data);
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
    RangeSettings settings = decode_range(d);
    if (!with_damping)
        settings.avg_damping.reset();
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

std::optional<Response> BaseDevice::write_command_47(int transfer_function)
{
    if (transfer_function < 0 || transfer_function > 255)
        throw std::out_of_range(
            QStringLiteral("Код передаточной функции %1 вне диапазона 0..255").arg(transfer_function).toStdString());
    return send_command(47, QByteArray(1, static_cast<char>(transfer_function)));
}

std::optional<TagRecord> BaseDevice::read_tag_record(bool with_date)
{
    const auto resp = send_command(13);
    if (!resp || resp->data.size() < reply_field::TAG_BYTES)
        return std::nullopt;
    const QByteArray &d = resp->data;
    TagRecord record;
    record.tag = clean_text(unpacked(d, 0, reply_field::TAG_BYTES));
    learn_tag(record.tag);
    if (d.size() >= reply_field::TAG_BYTES + reply_field::DESCRIPTOR_BYTES)
        record.descriptor = clean_text(unpacked(d, reply_field::TAG_BYTES, reply_field::DESCRIPTOR_BYTES));
    if (with_date && d.size() >= reply_minimum::TAG_BLOCK)
        record.date = decode_tag_block(d).date;
    return record;
}

std::optional<QString> BaseDevice::read_tag_text()
{
    const std::optional<TagRecord> record = read_tag_record(false);
    return record ? std::optional<QString>(record->tag) : std::nullopt;
}

std::optional<TagDescriptorDate> BaseDevice::read_tag_descriptor_date()
{
    const std::optional<TagBlock> block = decoded(send_command(13), [](const QByteArray &d) { return decode_tag_block(d); });
    if (!block)
        return std::nullopt;
    TagDescriptorDate record;
    record.tag = clean_text(block->tag);
    learn_tag(record.tag);
    record.descriptor = clean_text(block->descriptor);
    record.day = block->date.day;
    record.month = block->date.month;
    record.year = block->date.year;
    const bool valid = record.day >= 1 && record.day <= 31 && record.month >= 1 && record.month <= 12;
    record.date = valid ? date_text({record.day, record.month, record.year}) : dash();
    return record;
}

std::optional<Response> BaseDevice::write_tag_block(const QString &tag, const QString &descriptor,
                                                    const DayMonthYear &date)
{
    QByteArray data = hart_pack_packed_ascii(tag, reply_field::TAG_BYTES);
    data.append(hart_pack_packed_ascii(descriptor, reply_field::DESCRIPTOR_BYTES));
    data.append(low_byte(date.day));
    data.append(low_byte(date.month));
    data.append(static_cast<char>(std::clamp(date.year - reply_field::YEAR_BASE, 0, 255)));
    const std::optional<Response> resp = send_command(18, data);
    // The reply carries what the meter now holds.
    if (resp && resp->data.size() >= reply_field::TAG_BYTES && judge_write(resp).applied())
        learn_tag(clean_text(unpacked(resp->data, 0, reply_field::TAG_BYTES)));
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
    const std::optional<QString> message = decoded(send_command(12), [](const QByteArray &d) { return decode_message(d); });
    return message ? std::optional<QString>(clean_text(*message)) : std::nullopt;
}

std::optional<Response> BaseDevice::write_message(const std::optional<QString> &message)
{
    return send_command(17, hart_pack_packed_ascii(message.value_or(QString()), reply_field::MESSAGE_BYTES));
}

std::optional<QString> BaseDevice::read_long_tag()
{
    return decoded(send_command(20), [](const QByteArray &d) { return decode_long_tag(d); });
}

std::optional<Response> BaseDevice::write_long_tag(const std::optional<QString> &name)
{
    QByteArray data;
    for (const QChar c : name.value_or(QString())) {
        if (c.unicode() < 0x80 && data.size() < reply_field::LONG_TAG_BYTES)
            data.append(static_cast<char>(c.unicode()));
    }
    data.append(QByteArray(reply_field::LONG_TAG_BYTES - data.size(), ' '));
    return send_command(22, data);
}
