#include "devices/response_codes.h"

namespace {

const struct { int mask; const char *text; } COMM_ERROR_BITS[] = {
    {0x40, "ошибка вертикальной чётности"},
    {0x20, "переполнение приёмника"},
    {0x10, "ошибка кадра"},
    {0x08, "ошибка продольной чётности"},
    {0x04, "(резерв)"},
    {0x02, "переполнение буфера"},
    {0x01, "(резерв)"},
};

const struct { int mask; const char *text; } DEVICE_STATUS_BITS[] = {
    {0x80, "неисправность прибора"},
    {0x40, "конфигурация изменена"},
    {0x20, "холодный старт"},
    {0x10, "есть дополнительный статус"},
    {0x08, "ток петли зафиксирован"},
    {0x04, "ток петли в насыщении"},
    {0x02, "неосновная переменная вне пределов"},
    {0x01, "основная переменная вне пределов"},
};

} // namespace

QString hex_byte(qint64 value)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

const CodeTexts &hart_response_codes()
{
    static const CodeTexts table{
        {0, "успешно"},
        {1, "не определено"},
        {2, "недопустимый выбор"},
        {3, "переданный параметр слишком велик"},
        {4, "переданный параметр слишком мал"},
        {5, "получено слишком мало байт данных"},
        {6, "ошибка команды, специфичной для прибора"},
        {7, "защита от записи"},
        {8, "предупреждение: установлено ближайшее допустимое значение"},
        {9, "нижняя граница диапазона слишком велика"},
        {10, "нижняя граница диапазона слишком мала"},
        {11, "верхняя граница диапазона слишком велика"},
        {12, "верхняя граница диапазона слишком мала"},
        {13, "обе границы диапазона вне допустимых пределов"},
        {14, "предупреждение: диапазон слишком узок"},
        {16, "доступ ограничен"},
        {32, "прибор занят"},
        {33, "отложенный ответ начат"},
        {34, "отложенный ответ выполняется"},
        {35, "отложенный ответ не состоялся"},
        {36, "конфликт отложенных ответов"},
        {64, "команда не поддерживается"},
    };
    return table;
}

QString describe_response_code(int rc, const CodeTexts &table)
{
    if (rc & 0x80) {
        QStringList errors;
        for (const auto &bit : COMM_ERROR_BITS)
            if (rc & bit.mask)
                errors.append(QString::fromUtf8(bit.text));
        return QStringLiteral("ошибка связи: %1 (код %2)")
            .arg(errors.isEmpty() ? QStringLiteral("без уточнения") : errors.join(QStringLiteral(", ")), hex_byte(rc));
    }
    const auto it = table.find(rc);
    return QStringLiteral("%1 (код %2)")
        .arg(it != table.end() ? it->second : QStringLiteral("неизвестный код ответа"), QString::number(rc));
}

QStringList describe_device_status(int ds)
{
    QStringList flags;
    for (const auto &bit : DEVICE_STATUS_BITS)
        if (ds & bit.mask)
            flags.append(QString::fromUtf8(bit.text));
    return flags;
}
