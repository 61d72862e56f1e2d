#include "devices/vortex_codec.h"

#include "hart/hart_frame.h"
#include "hart/wire_float.h"
#include "utils/resource_utils.h"
#include "utils/system_error.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>
#include <limits>
#include <set>

namespace {

// Every entry is at most this wide: a whole number of up to 8 bytes fits quint64.
constexpr int MAX_FIELD_SIZE = 8;
constexpr int JSON_TEXT_LIMIT = 60;

const char *const CONST_NAME = "<const>";

// A JSON value as it stands in the file, shortened for a message.
QString json_text(const QJsonValue &value)
{
    QString text = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    text = text.mid(1, text.size() - 2);
    if (text.size() > JSON_TEXT_LIMIT)
        text = text.left(JSON_TEXT_LIMIT) + QStringLiteral("…");
    return text;
}

// A JSON number that is a whole number representable as qint64.
std::optional<qint64> whole_number(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger falls back to its default unless the number is whole and fits:
    // two different defaults tell the fallback apart from a real value.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    if (a != b)
        return std::nullopt;
    return a;
}

std::optional<qint64> decimal_number(const QString &text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return n;
}

quint64 max_value(int size)
{
    return size >= 8 ? std::numeric_limits<quint64>::max() : (quint64(1) << (8 * size)) - 1;
}

QByteArray big_endian(quint64 value, int size)
{
    QByteArray out(size, '\0');
    for (int i = size - 1; i >= 0; --i) {
        out[i] = char(value & 0xFF);
        value >>= 8;
    }
    return out;
}

quint64 unsigned_big_endian(const QByteArray &bytes)
{
    quint64 value = 0;
    for (const char c : bytes)
        value = (value << 8) | quint8(c);
    return value;
}

// One entry of a field list, checked.
struct FieldEntry {
    bool is_const = false;
    QByteArray expected;     // a constant's bytes
    QString name;            // a variable's name
    bool is_float = false;
    int size = 1;
};

FieldEntry parse_entry(const QJsonValue &value, int position)
{
    const QString where = QStringLiteral("Поле %1").arg(position);
    if (!value.isObject())
        throw CodecError((where + QStringLiteral(": описание поля должно быть объектом JSON, а не %1")
                              .arg(json_text(value))).toStdString());
    const QJsonObject obj = value.toObject();

    FieldEntry entry;
    entry.is_const = obj.contains(QLatin1String("const"));
    QString who = where;
    if (!entry.is_const) {
        const QJsonValue var = obj.value(QLatin1String("var"));
        if (var.isUndefined())
            throw CodecError((where + QStringLiteral(": нет var")).toStdString());
        if (!var.isString())
            throw CodecError((where + QStringLiteral(": var=%1 должно быть текстом").arg(json_text(var)))
                                 .toStdString());
        entry.name = var.toString();
        who = QStringLiteral("%1 (%2)").arg(where, entry.name);
        const QJsonValue type = obj.value(QLatin1String("type"));
        if (type.isUndefined())
            throw CodecError((who + QStringLiteral(": нет type")).toStdString());
        if (!type.isString())
            throw CodecError((who + QStringLiteral(": type=%1 должно быть текстом").arg(json_text(type)))
                                 .toStdString());
        entry.is_float = type.toString() == QLatin1String("FLOAT");
    }

    if (obj.contains(QLatin1String("size"))) {
        const QJsonValue size = obj.value(QLatin1String("size"));
        const std::optional<qint64> n = whole_number(size);
        if (!n || *n < 1 || *n > MAX_FIELD_SIZE)
            throw CodecError((who + QStringLiteral(": size=%1, поддерживается целое от 1 до %2")
                                        .arg(json_text(size)).arg(MAX_FIELD_SIZE)).toStdString());
        entry.size = int(*n);
    }

    if (entry.is_const) {
        const QJsonValue constant = obj.value(QLatin1String("const"));
        const std::optional<qint64> c = whole_number(constant);
        if (!c)
            throw CodecError((who + QStringLiteral(": const=%1 должно быть целым числом")
                                        .arg(json_text(constant))).toStdString());
        if (*c < 0 || quint64(*c) > max_value(entry.size))
            throw CodecError((who + QStringLiteral(": const=%1 не влезает в %2 байт").arg(*c).arg(entry.size))
                                 .toStdString());
        entry.expected = big_endian(quint64(*c), entry.size);
    }
    return entry;
}

std::vector<FieldEntry> parse_entries(const QJsonArray &fields)
{
    std::vector<FieldEntry> entries;
    entries.reserve(size_t(fields.size()));
    for (int i = 0; i < fields.size(); ++i)
        entries.push_back(parse_entry(fields.at(i), i + 1));
    return entries;
}

// The whole number to write for a variable: an integer value as it is, a
// fractional one cut toward zero. Throws when it is no finite number or does not fit.
quint64 whole_value(const QString &name, const QVariant &value, int size)
{
    const auto too_large = [&](const QString &text) {
        return CodecError(QStringLiteral("%1=%2 не влезает в %3 байт").arg(name, text).arg(size).toStdString());
    };
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong: {
        const qint64 v = value.toLongLong();
        if (v < 0 || quint64(v) > max_value(size))
            throw too_large(QString::number(v));
        return quint64(v);
    }
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const quint64 v = value.toULongLong();
        if (v > max_value(size))
            throw too_large(QString::number(v));
        return v;
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        const double v = value.toDouble();
        if (!std::isfinite(v))
            throw CodecError(QStringLiteral("%1=%2 не является конечным числом")
                                 .arg(name, QString::number(v)).toStdString());
        const double whole = std::trunc(v);
        if (whole < 0 || whole >= std::ldexp(1.0, 8 * size))
            throw too_large(QString::number(whole, 'f', 0));
        return quint64(whole);
    }
    default:
        throw CodecError(QStringLiteral("%1: значение «%2» не является числом")
                             .arg(name, value.toString()).toStdString());
    }
}

double float_value(const QString &name, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return value.toDouble();
    default:
        throw CodecError(QStringLiteral("%1: значение «%2» не является числом")
                             .arg(name, value.toString()).toStdString());
    }
}

[[noreturn]] void spec_fail(const QString &message)
{
    throw SpecError(message.toStdString());
}

// A table "decimal code → text" from the file; `what` names it in messages.
std::map<qint64, QString> code_table(const QString &path, const QString &what, const QJsonValue &value)
{
    if (!value.isObject())
        spec_fail(QStringLiteral("В %1 %2 должен быть объектом «код → текст», а не %3")
                      .arg(path, what, json_text(value)));
    std::map<qint64, QString> table;
    const QJsonObject obj = value.toObject();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const std::optional<qint64> code = decimal_number(it.key());
        if (!code)
            spec_fail(QStringLiteral("В %1 %2: код «%3» не является десятичным числом")
                          .arg(path, what, it.key()));
        if (!it.value().isString())
            spec_fail(QStringLiteral("В %1 %2.%3: текст должен быть строкой, а не %4")
                          .arg(path, what, it.key(), json_text(it.value())));
        table[*code] = it.value().toString();
    }
    return table;
}

QByteArray key_bytes(const QString &path, const QJsonValue &key_prefix)
{
    const QJsonValue bytes = key_prefix.toObject().value(QLatin1String("bytes"));
    const QString wrong = QStringLiteral("В %1 key_prefix.bytes должен быть массивом целых чисел от 0 до 255").arg(path);
    if (!key_prefix.isObject() || !bytes.isArray())
        spec_fail(wrong);
    QByteArray key;
    for (const QJsonValue &b : bytes.toArray()) {
        const std::optional<qint64> n = whole_number(b);
        if (!n || *n < 0 || *n > 255)
            spec_fail(wrong + QStringLiteral(" (есть %1)").arg(json_text(b)));
        key.append(char(*n));
    }
    return key;
}

} // namespace

QString SPEC_PATH()
{
    return resource_path(QStringLiteral("devices/hart_commands.json"));
}

QJsonObject Spec::command(qint64 number) const
{
    const QJsonValue commands = raw.value(QLatin1String("commands"));
    if (commands.isUndefined() || commands.isNull())
        spec_fail(QStringLiteral("В %1 нет commands").arg(path));
    if (!commands.isObject())
        spec_fail(QStringLiteral("В %1 commands должен быть объектом").arg(path));
    const QJsonValue entry = commands.toObject().value(QString::number(number));
    if (entry.isUndefined())
        spec_fail(QStringLiteral("В %1 нет команды %2").arg(path).arg(number));
    if (!entry.isObject())
        spec_fail(QStringLiteral("В %1 команда %2 описана не объектом").arg(path).arg(number));
    return entry.toObject();
}

QJsonObject Spec::command(const QString &number) const
{
    const std::optional<qint64> n = decimal_number(number);
    if (!n)
        spec_fail(QStringLiteral("Номер команды «%1» не является десятичным числом").arg(number));
    return command(*n);
}

Spec load_spec(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        spec_fail(QStringLiteral("Файл описания команд не найден: %1").arg(path));
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        spec_fail(QStringLiteral("Не удалось прочитать файл описания команд %1: %2")
                      .arg(path, info.isDir() ? QStringLiteral("это папка") : russian_error_text(file.errorString())));
    QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        spec_fail(QStringLiteral("Не удалось прочитать файл описания команд %1: %2").arg(path, russian_error_text(file.errorString())));
    if (text.startsWith("\xEF\xBB\xBF"))   // byte-order mark of editors that add one
        text.remove(0, 3);

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        spec_fail(QStringLiteral("Ошибка JSON в %1: %2 (смещение %3)").arg(path, error.errorString()).arg(error.offset));
    if (!doc.isObject())
        spec_fail(QStringLiteral("В %1 верхний уровень должен быть объектом JSON").arg(path));

    Spec layouts;
    layouts.path = path;
    layouts.raw = doc.object();

    const QJsonValue key_prefix = layouts.raw.value(QLatin1String("key_prefix"));
    if (key_prefix.isUndefined() || key_prefix.isNull())
        spec_fail(QStringLiteral("В %1 нет key_prefix").arg(path));
    layouts.key_prefix = key_bytes(path, key_prefix);

    const QJsonValue enums = layouts.raw.value(QLatin1String("enums"));
    if (!enums.isUndefined() && !enums.isNull()) {
        if (!enums.isObject())
            spec_fail(QStringLiteral("В %1 enums должен быть объектом").arg(path));
        const QJsonObject tables = enums.toObject();
        for (auto it = tables.begin(); it != tables.end(); ++it)
            layouts.enums[it.key()] = code_table(path, QStringLiteral("enums.") + it.key(), it.value());
    }

    const QJsonValue codes = layouts.raw.value(QLatin1String("response_codes"));
    if (!codes.isUndefined() && !codes.isNull())
        layouts.response_codes = code_table(path, QStringLiteral("response_codes"), codes);
    return layouts;
}

QVariantMap DecodeResult::as_dict() const
{
    QVariantMap out;
    for (const DecodedField &f : fields) {
        if (f.name.startsWith(QLatin1Char('<')))
            continue;
        out.insert(f.name, f.value);
        if (f.label)
            out.insert(f.name + QStringLiteral("_label"), *f.label);
    }
    return out;
}

QStringList DecodeResult::dict_keys() const
{
    QStringList keys;
    std::set<QString> seen;
    const auto add = [&](const QString &key) {
        if (seen.insert(key).second)
            keys.append(key);
    };
    for (const DecodedField &f : fields) {
        if (f.name.startsWith(QLatin1Char('<')))
            continue;
        add(f.name);
        if (f.label)
            add(f.name + QStringLiteral("_label"));
    }
    return keys;
}

void check_fields(const QJsonArray &fields)
{
    parse_entries(fields);
}

DecodeResult decode_fields(const QJsonArray &fields, const QByteArray &raw, const EnumTables &enums)
{
    const std::vector<FieldEntry> entries = parse_entries(fields);
    DecodeResult result;
    int p = 0;
    for (const FieldEntry &entry : entries) {
        const int n = entry.size;
        const QByteArray chunk = raw.mid(p, n);
        DecodedField field;
        field.name = entry.is_const ? QString::fromLatin1(CONST_NAME) : entry.name;
        field.raw = chunk;

        if (chunk.size() < n) {
            const int missing = n - int(chunk.size());
            if (entry.is_const)
                result.problems.append(QStringLiteral("%1: не хватает %2 байт (ожидалось %3)")
                                           .arg(field.name).arg(missing)
                                           .arg(QString::fromLatin1(entry.expected.toHex())));
            else
                result.problems.append(QStringLiteral("%1: не хватает %2 байт (есть %3/%4)")
                                           .arg(field.name).arg(missing).arg(chunk.size()).arg(n));
            field.ok = false;
            field.note = QStringLiteral("truncated");
            p += int(chunk.size());
            result.fields.push_back(field);
            continue;
        }

        if (entry.is_const) {
            field.ok = chunk == entry.expected;
            field.value = QVariant::fromValue<qulonglong>(unsigned_big_endian(chunk));
            if (!field.ok) {
                result.problems.append(QStringLiteral("%1: ожидалось %2, получено %3")
                                           .arg(field.name, hart::hex_text(entry.expected), hart::hex_text(chunk)));
                field.note = QStringLiteral("want ") + QString::fromLatin1(entry.expected.toHex());
            }
        } else if (entry.is_float && n == 4) {
            field.value = decode_float_be(chunk, 0);
        } else {
            if (entry.is_float)
                result.problems.append(QStringLiteral("%1: FLOAT size=%2, ожидалось 4").arg(field.name).arg(n));
            const quint64 value = unsigned_big_endian(chunk);
            field.value = QVariant::fromValue<qulonglong>(value);
            const auto table = enums.find(field.name);
            if (!entry.is_float && table != enums.end()
                && value <= quint64(std::numeric_limits<qint64>::max())) {
                const auto label = table->second.find(qint64(value));
                if (label != table->second.end())
                    field.label = label->second;
            }
        }
        p += n;
        result.fields.push_back(field);
    }
    result.trailing = raw.mid(p);
    return result;
}

QByteArray encode_fields(const QJsonArray &fields, const QVariantMap &values, const EnumTables &)
{
    const std::vector<FieldEntry> entries = parse_entries(fields);
    QByteArray out;
    for (const FieldEntry &entry : entries) {
        if (entry.is_const) {
            out.append(entry.expected);
            continue;
        }
        const QVariant value = values.value(entry.name);
        if (!value.isValid() || value.isNull())
            throw CodecError(QStringLiteral("encode_fields: нет значения для поля '%1'").arg(entry.name).toStdString());
        if (entry.is_float) {
            if (entry.size != 4)
                throw CodecError(QStringLiteral("%1: FLOAT size=%2, поддерживается только 4")
                                     .arg(entry.name).arg(entry.size).toStdString());
            try {
                out.append(encode_float_be(float_value(entry.name, value)));
            } catch (const std::range_error &e) {
                throw CodecError((entry.name + QStringLiteral(": ") + QString::fromUtf8(e.what())).toStdString());
            }
        } else {
            out.append(big_endian(whole_value(entry.name, value, entry.size), entry.size));
        }
    }
    return out;
}
