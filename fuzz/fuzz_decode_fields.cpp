// The field codec on arbitrary layouts and data. The input's first byte gives
// the length of a layout part; the rest is the data to decode. The layout part
// is read twice: as a recipe for a field list, and as JSON text. Decoding and
// encoding either succeed or fail with CodecError; nothing else may escape and
// nothing is read out of bounds.
#include "devices/vortex_codec.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>

namespace {

const char *const TYPES[] = {"FLOAT", "ENUM", "BIT_ENUM", "FLOAT"};
const char *const NAMES[] = {"a", "b", "c", "d_unit"};

// Reads bytes of the recipe one by one, zero past the end.
class Recipe {
public:
    explicit Recipe(const QByteArray &bytes) : bytes_(bytes) {}
    bool done() const { return pos_ >= bytes_.size(); }
    quint8 next() { return done() ? 0 : quint8(bytes_[pos_++]); }

private:
    QByteArray bytes_;
    qsizetype pos_ = 0;
};

// Each entry takes up to four recipe bytes: kind and type, size (0..12, or
// none), and for a constant two bytes of value, scaled up now and then to go
// beyond its size.
QJsonArray field_list(const QByteArray &recipe_bytes)
{
    Recipe recipe(recipe_bytes);
    QJsonArray fields;
    while (!recipe.done()) {
        const quint8 kind = recipe.next();
        const quint8 size = recipe.next();
        QJsonObject entry;
        if (kind & 0x01) {
            qint64 value = (qint64(recipe.next()) << 8) | recipe.next();
            if (kind & 0x20)
                value <<= 40;
            if (kind & 0x40)
                value = -value;
            entry.insert("const", value);
        } else {
            entry.insert("var", NAMES[(kind >> 3) & 0x03]);
            entry.insert("type", TYPES[(kind >> 1) & 0x03]);
        }
        if (!(kind & 0x80))
            entry.insert("size", size % 13);
        fields.append(entry);
    }
    return fields;
}

// A value per name from the data: whole numbers, and doubles of any bit
// pattern (infinities and not-a-number included).
QVariantMap values_from(const QByteArray &data)
{
    QVariantMap values;
    for (int i = 0; i < 4; ++i) {
        const QByteArray chunk = data.mid(i * 8, 8);
        if (chunk.size() < 8)
            break;
        quint64 bits;
        std::memcpy(&bits, chunk.constData(), sizeof bits);
        if (bits & 1) {
            double d;
            std::memcpy(&d, &bits, sizeof d);
            values.insert(NAMES[i], d);
        } else {
            values.insert(NAMES[i], qint64(bits) >> (bits % 64));
        }
    }
    return values;
}

void exercise(const QJsonArray &fields, const QByteArray &data, const EnumTables &enums)
{
    try {
        const DecodeResult result = decode_fields(fields, data, enums);
        qsizetype taken = 0;
        for (const DecodedField &f : result.fields)
            taken += f.raw.size();
        if (taken + result.trailing.size() != data.size())
            __builtin_trap();
        const QVariantMap dict = result.as_dict();
        const QStringList keys = result.dict_keys();
        if (keys.size() != dict.size() || std::set<QString>(keys.begin(), keys.end()).size() != size_t(keys.size()))
            __builtin_trap();
        for (const QString &key : keys)
            if (!dict.contains(key))
                __builtin_trap();
    } catch (const CodecError &) {
    }
    try {
        encode_fields(fields, values_from(data), enums);
    } catch (const CodecError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype layout_size = qMin<qsizetype>(bytes[0], qsizetype(size) - 1);
    const QByteArray layout(reinterpret_cast<const char *>(bytes + 1), layout_size);
    const QByteArray data(reinterpret_cast<const char *>(bytes + 1 + layout_size),
                          qsizetype(size) - 1 - layout_size);

    static const EnumTables enums{
        {"a", {{0, "ноль"}, {1, "один"}}},
        {"d_unit", {{32, "°C"}}},
    };

    exercise(field_list(layout), data, enums);

    const QJsonDocument doc = QJsonDocument::fromJson(layout);
    if (doc.isArray())
        exercise(doc.array(), data, enums);
    return 0;
}
