#pragma once

#include "devices/response_codes.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

// The command layout file of the vortex meter and the field codec that turns its
// field lists into request bytes and reply bytes into named values.

// The layout file cannot be used: missing, unreadable, not JSON, or of the wrong shape.
class SpecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A field list cannot be encoded or decoded: a malformed entry or a value that
// does not fit its field.
class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Code to label, per variable name.
using EnumTables = std::map<QString, std::map<qint64, QString>>;

// devices/hart_commands.json beside the program.
QString SPEC_PATH();

// The loaded layout file.
struct Spec {
    QString path;            // where it was read from, for messages
    QJsonObject raw;         // the whole document
    QByteArray key_prefix;   // the write key
    EnumTables enums;
    CodeTexts response_codes;

    // The entry of `commands` under the decimal text of the number. Throws
    // SpecError when the file has no usable `commands` or no such command.
    QJsonObject command(qint64 number) const;
    QJsonObject command(const QString &number) const;
};

// Reads and checks the layout file; every failure throws SpecError.
Spec load_spec(const QString &path = SPEC_PATH());

struct DecodedField {
    QString name;                   // "<const>" for a constant
    QByteArray raw;                 // the bytes taken (fewer than the size when truncated)
    QVariant value;                 // double for a 4-byte FLOAT, qulonglong otherwise; invalid when truncated
    std::optional<QString> label;   // the enumeration label of the value
    bool ok = true;                 // false when truncated or a constant did not match
    QString note;                   // "truncated", "want {hex}" or empty
};

struct DecodeResult {
    std::vector<DecodedField> fields;
    QByteArray trailing;            // the input beyond the last entry
    QStringList problems;

    // Variable name to value, plus "{name}_label" to the label where there is
    // one; constants are left out, a truncated variable is present without value.
    QVariantMap as_dict() const;
    // The keys of as_dict() in the order the fields first give them.
    QStringList dict_keys() const;
};

// Throws CodecError, as decode_fields would, when an entry of the list is malformed.
void check_fields(const QJsonArray &fields);

// Decodes `raw` with a field list. Short or mismatched data become problems;
// only a malformed entry throws CodecError.
DecodeResult decode_fields(const QJsonArray &fields, const QByteArray &raw,
                           const EnumTables &enums = {});

// Encodes a field list with numeric values by variable name (an invalid QVariant
// counts as no value). `enums` is not consulted: values are numbers, never labels.
// Throws CodecError on a malformed entry, a missing value or a value that does not fit.
QByteArray encode_fields(const QJsonArray &fields, const QVariantMap &values,
                         const EnumTables &enums = {});
