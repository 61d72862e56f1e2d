/*
 * Turns the field device status byte and the reply to command 48 into Russian text for the
 * operator. The device status goes through a fault mask and a table of things to check, while
 * words for its bits come from describe_device_status. The command 48 reply takes two steps:
 * decode_additional_status cuts it into optional bytes, and additional_status_lines runs each
 * standard byte through its bit table, showing hexadecimal where no words are known. The functions
 * keep no state, so they can be called in any order.
 */
#include "devices/device_status.h"

#include "devices/response_codes.h"

namespace {

// One bit of a status byte and its words. Table order is also the order of the words in the
// finished line.
struct BitText {
    quint8 mask;
    const char *text;
};

const BitText EXTENDED_STATUS_BITS[] = {
    {0x01, "требуется обслуживание"},
    {0x02, "тревога переменной прибора"},
    {0x04, "критический сбой питания"},
    {0x08, "отказ"},
    {0x10, "вне технических условий"},
    {0x20, "проверка функций"},
};

const BitText STANDARDIZED_0_BITS[] = {
    {0x01, "включена имитация"},
    {0x02, "неисправна энергонезависимая память"},
    {0x04, "неисправна оперативная память"},
    {0x08, "был сброс сторожевым таймером"},
    {0x10, "питание вне допустимых пределов"},
    {0x20, "условия среды вне допустимых пределов"},
    {0x40, "неисправность электроники"},
    {0x80, "конфигурация заблокирована"},
};

// Bits 0x08 and up have no words here, so bits_line reports them together as one hexadecimal
// remainder.
const BitText STANDARDIZED_1_BITS[] = {
    {0x01, "включена имитация состояния"},
    {0x02, "включена имитация дискретной переменной"},
    {0x04, "переполнение очереди событий"},
};

const BitText STANDARDIZED_2_BITS[] = {
    {0x01, "изменился список подчинённых приборов"},
    {0x02, "обнаружен второй ведущий с тем же адресом"},
    {0x04, "подчинённый прибор не совпадает"},
    {0x08, "подчинённые приборы с одинаковыми идентификаторами"},
    {0x10, "данные устарели"},
};

// 0x02 is left out of this table, so it shows up among the other bits in hexadecimal.
const BitText STANDARDIZED_3_BITS[] = {
    {0x01, "отказано в пропускной способности"},
    {0x04, "ожидается выделение пропускной способности"},
    {0x08, "ожидается блочная передача"},
    {0x10, "отказ радиомодуля"},
};

// What to check for each fault bit of the field device status.
const BitText FAULT_CHECKS[] = {
    {device_status::MALFUNCTION, "электронику и подключение датчика"},
    {device_status::CURRENT_SATURATED, "диапазон токового выхода 4–20 мА"},
    {device_status::NON_PRIMARY_OUT_OF_LIMITS, "пределы неосновных переменных"},
    {device_status::PRIMARY_OUT_OF_LIMITS, "расход и пределы датчика"},
};

// "{title}: {set bits in words}", unknown bits in hexadecimal; nothing for a clear byte.
template <std::size_t N>
std::optional<QString> bits_line(const QString &title, std::optional<quint8> byte, const BitText (&bits)[N])
{
    // A byte the meter did not send and a byte of zero are both silent, so the text does not tell
    // them apart.
    if (!byte || *byte == 0)
        return std::nullopt;
    QStringList words;
    quint8 known = 0;
    for (const BitText &bit : bits) {
        // Gathered before the test, so that known ends up holding the whole table's masks and not
        // just those of the set bits.
        known |= bit.mask;
        if (*byte & bit.mask)
            words << QString::fromUtf8(bit.text);
    }
    // For 0x0A against STANDARDIZED_3_BITS, known is 0x1D: 0x08 gets its words and 0x0A & ~0x1D
    // leaves 0x02 for the hexadecimal part. ~known is an int with its high bits set, but the AND
    // with the byte brings it back to eight bits.
    if (*byte & ~known)
        words << QStringLiteral("прочие биты %1").arg(hex_byte(*byte & ~known));
    return QStringLiteral("%1: %2").arg(title, words.join(QStringLiteral(", ")));
}

// The analog channels whose bits are set: "канал 1, канал 3".
std::optional<QString> channels_line(const QString &title, std::optional<quint8> byte)
{
    if (!byte || *byte == 0)
        return std::nullopt;
    QStringList channels;
    // Bit 0 stands for channel 1, so 0x05 gives channels 1 and 3.
    for (int bit = 0; bit < 8; ++bit)
        if (*byte & (1 << bit))
            channels << QStringLiteral("канал %1").arg(bit + 1);
    return QStringLiteral("%1: %2").arg(title, channels.join(QStringLiteral(", ")));
}

std::optional<quint8> byte_of(const QByteArray &data, int index)
{
    // A short reply is not an error: a byte past its end is simply absent, which lets the decoder
    // go without a length check.
    if (index >= data.size())
        return std::nullopt;
    // char may be signed, so the cast keeps a byte such as 0x80 at 128.
    return static_cast<quint8>(data[index]);
}

} // namespace

quint8 status_fault_bits(quint8 status)
{
    // FAULTS is 0x87, so 0xC1 becomes 0x81: the configuration-changed note is dropped, the
    // malfunction and primary variable bits stay.
    return status & device_status::FAULTS;
}

bool status_reports_fault(quint8 status)
{
    return status_fault_bits(status) != 0;
}

QString fault_words(quint8 status)
{
    return describe_device_status(status_fault_bits(status)).join(QStringLiteral(", "));
}

QString device_status_line(quint8 status)
{
    // Tests the whole byte and not just the faults: a status with notes alone, such as 0x40, still
    // gets a warning line, but without anything to check.
    if (status == 0)
        return QStringLiteral("✅ Неисправностей нет");
    QString line = QStringLiteral("%1 Состояние прибора: %2")
                       .arg(status & device_status::MALFUNCTION ? QStringLiteral("❌") : QStringLiteral("⚠️"),
                            describe_device_status(status).join(QStringLiteral(", ")));
    QStringList checks;
    // Example: 0x41 gets the warning sign, both bits in words, and the advice for 0x01 alone,
    // since 0x40 has no row in FAULT_CHECKS.
    for (const BitText &bit : FAULT_CHECKS)
        if (status & bit.mask)
            checks << QString::fromUtf8(bit.text);
    if (!checks.isEmpty())
        line += QStringLiteral(" — проверьте ") + checks.join(QStringLiteral("; "));
    return line;
}

QString report_with_faults(const QString &report, quint8 faults)
{
    // The mask is applied here too, so note bits in faults leave the report unchanged.
    if (!status_reports_fault(faults))
        return report;
    // Both values go into one arg call, which substitutes them in a single pass; with chained
    // calls a "%1" inside the words could be taken for a placeholder.
    return QStringLiteral("Состояние прибора во время чтения: %1 — значения отчёта могут быть недостоверны\n%2")
        .arg(fault_words(faults), report);
}

// Accepts a reply of any length, since left and mid clamp to the data and byte_of answers with
// nothing past the end. A 9-byte reply fills six device-specific bytes, the extended status, the
// operating mode and standardized[0]; the other fields stay absent.
AdditionalStatus decode_additional_status(const QByteArray &data)
{
    AdditionalStatus status;
    // Bytes beyond the 25 of HART 7 are none of the layout's.
    status.device_specific = data.left(6) + data.mid(14, 11);
    status.extended_status = byte_of(data, 6);
    status.operating_mode = byte_of(data, 7);
    // The fourth standardized byte is byte 12, because byte 11 between them holds the saturated
    // analog channels.
    status.standardized = {byte_of(data, 8), byte_of(data, 9), byte_of(data, 10), byte_of(data, 12)};
    status.analog_saturated = byte_of(data, 11);
    status.analog_fixed = byte_of(data, 13);
    return status;
}

QStringList additional_status_lines(const AdditionalStatus &status)
{
    QStringList lines;
    const auto add = [&lines](const std::optional<QString> &line) {
        if (line)
            lines << QStringLiteral("   • ") + *line;
    };
    add(bits_line(QStringLiteral("Расширенное состояние"), status.extended_status, EXTENDED_STATUS_BITS));
    // The mode has no bit table, so a non-zero value is shown as a number.
    if (status.operating_mode && *status.operating_mode != 0)
        add(QStringLiteral("Режим работы: %1").arg(hex_byte(*status.operating_mode)));
    add(bits_line(QStringLiteral("Стандартное состояние 0"), status.standardized[0], STANDARDIZED_0_BITS));
    add(bits_line(QStringLiteral("Стандартное состояние 1"), status.standardized[1], STANDARDIZED_1_BITS));
    add(bits_line(QStringLiteral("Стандартное состояние 2"), status.standardized[2], STANDARDIZED_2_BITS));
    add(bits_line(QStringLiteral("Стандартное состояние 3"), status.standardized[3], STANDARDIZED_3_BITS));
    add(channels_line(QStringLiteral("Аналоговый выход в насыщении"), status.analog_saturated));
    add(channels_line(QStringLiteral("Аналоговый выход зафиксирован"), status.analog_fixed));
    // Silent when the bytes are all zero or there are none (0 == 0). One non-zero byte prints the
    // whole run, zeros included, so a byte's position can still be counted; byte 14 follows byte 5
    // directly.
    if (status.device_specific.count('\0') != status.device_specific.size())
        add(QStringLiteral("Состояние, специфичное для прибора: %1")
                .arg(QString::fromLatin1(status.device_specific.toHex(' ').toUpper())));
    // Has to be tested before the heading is prepended, after which the list is no longer empty.
    if (lines.isEmpty())
        return {QStringLiteral("ℹ️ Дополнительное состояние: замечаний нет")};
    lines.prepend(QStringLiteral("ℹ️ Дополнительное состояние:"));
    return lines;
}

QString additional_status_unread_line()
{
    return QStringLiteral("❌ Дополнительное состояние не прочитано (команда 48)");
}
