#include "devices/vortex_specific.h"

#include "hart/hart_frame.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace {

constexpr int READ_MEDIA = 144;
constexpr int WRITE_MEDIA = 149;
constexpr int READ_DISPLAY_SETTINGS = 164;
constexpr int WRITE_DISPLAY_SETTINGS = 165;
constexpr int WRITE_DISPLAY_MODE = 201;
constexpr int READ_DISPLAY_MODE = 202;
constexpr quint8 DISPLAY_MODE_MARK = 0x31;   // "1": the reply carries its constants

} // namespace

hart::Repeat vortex_command_repeat(int command)
{
    switch (command) {
    case READ_MEDIA:
    case READ_DISPLAY_SETTINGS:
    case READ_DISPLAY_MODE:
        return hart::Repeat::Read;
    case WRITE_MEDIA:
    case WRITE_DISPLAY_SETTINGS:
    case WRITE_DISPLAY_MODE:
        return hart::Repeat::Write;
    default:
        return hart::Repeat::Once;
    }
}

namespace {

const QString NO_REPLY = QStringLiteral("нет ответа / команда не найдена в кадре");

struct LoadedSpec {
    QString path;
    std::optional<Spec> layouts;
};

LoadedSpec &loaded_spec()
{
    static LoadedSpec loaded;
    return loaded;
}

// The reply layout without its leading response code and device status entries.
QJsonArray without_status(const QJsonArray &layout)
{
    QJsonArray out = layout;
    while (!out.isEmpty()) {
        const QString var = out.first().toObject().value("var").toString();
        if (var != QLatin1String("response_code") && var != QLatin1String("device_status"))
            break;
        out.removeFirst();
    }
    return out;
}

QJsonArray without_constants(const QJsonArray &layout)
{
    QJsonArray out;
    for (const QJsonValue &entry : layout) {
        if (!entry.toObject().contains("const"))
            out.append(entry);
    }
    return out;
}

QJsonArray field_list(const QJsonObject &object, const char *member, const QString &where)
{
    const QJsonValue value = object.value(QLatin1String(member));
    if (!value.isArray())
        throw SpecError(QStringLiteral("%1: нет списка полей «%2»").arg(where, QLatin1String(member)).toStdString());
    return value.toArray();
}

// A reply layout, checked whole before its request is sent, so that a
// malformed layout never costs a transaction.
QJsonArray reply_layout(const QJsonObject &object, const QString &where)
{
    const QJsonArray layout = without_status(field_list(object, "reply", where));
    check_fields(layout);
    return layout;
}

// The two-byte write key that leads every device-specific write.
QByteArray write_key(const Spec &layouts)
{
    if (layouts.key_prefix.size() != 2)
        throw SpecError(QStringLiteral("В %1 key_prefix должен состоять из двух байтов, а не из %2")
                            .arg(layouts.path)
                            .arg(layouts.key_prefix.size())
                            .toStdString());
    return layouts.key_prefix;
}

QJsonObject one_byte_constant(quint8 value) { return QJsonObject{{"const", value}}; }

// The only unit code the layout file permits for a unit field, if it names one.
std::optional<qint64> sole_unit_code(const Spec &layouts, const QString &name)
{
    if (!name.endsWith(QLatin1String("_unit")))
        return std::nullopt;
    const auto table = layouts.enums.find(name);
    if (table == layouts.enums.end() || table->second.size() != 1)
        return std::nullopt;
    return table->second.begin()->first;
}

QString value_text(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("—");
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return value.toString();
}

CommandResult no_reply_result(int command)
{
    CommandResult r;
    r.command = command;
    r.response_text = NO_REPLY;
    return r;
}

// Judges the transaction and, with response code 0, decodes the reply data.
CommandResult finish(int command, const QJsonArray &layout, const std::optional<Response> &resp)
{
    if (!resp)
        return no_reply_result(command);
    const Spec &layouts = vortex_spec();
    CommandResult r;
    r.command = command;
    r.raw_request = resp->raw_request;
    r.raw_response = resp->raw_response;
    if (resp->response_code)
        r.response_code = *resp->response_code;
    r.ok = r.response_code == 0;
    r.response_text = r.response_code ? describe_response_code(*r.response_code, layouts.response_codes)
                                      : QStringLiteral("нет кода ответа");
    if (resp->device_status) {
        r.device_status = *resp->device_status;
        r.device_status_flags = describe_device_status(*resp->device_status);
    }
    if (!r.ok)
        return r;

    const DecodeResult decoded = decode_fields(layout, resp->data, layouts.enums);
    r.parsed = decoded.as_dict();
    r.parsed_keys = decoded.dict_keys();
    r.problems = decoded.problems;
    r.trailing = decoded.trailing;
    for (const QString &name : r.parsed_keys) {
        const auto code = sole_unit_code(layouts, name);
        const QVariant value = r.parsed.value(name);
        if (!code || !value.isValid() || value.toLongLong() == *code)
            continue;
        r.problems << QStringLiteral("%1=%2 != единственного допустимого %3 (%4) — сверить с прибором")
                          .arg(name, value_text(value))
                          .arg(*code)
                          .arg(layouts.enums.at(name).begin()->second);
    }
    return r;
}

// The leading hexadecimal byte tokens of a frame template; the first token that
// is no byte (a placeholder such as "<mode>") ends them.
QByteArray frame_tokens(const QString &frame)
{
    QByteArray bytes;
    const QStringList tokens = QString(frame).replace('+', ' ').split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    for (QString token : tokens) {
        if (token.startsWith("0x", Qt::CaseInsensitive))
            token = token.mid(2);
        bool ok = false;
        const uint value = token.toUInt(&ok, 16);
        if (token.isEmpty() || !ok || value > 0xFF)
            break;
        bytes.append(static_cast<char>(value));
    }
    return bytes;
}

} // namespace

const Spec &vortex_spec()
{
    LoadedSpec &loaded = loaded_spec();
    if (!loaded.layouts)
        loaded.layouts = load_spec(loaded.path.isEmpty() ? SPEC_PATH() : loaded.path);
    return *loaded.layouts;
}

void use_vortex_spec_file(const QString &path)
{
    loaded_spec() = LoadedSpec{path, std::nullopt};
}

QString CommandResult::text() const
{
    QStringList lines;
    lines << QStringLiteral("CMD %1: %2 (rc=%3 %4)")
                 .arg(command)
                 .arg(ok ? "OK" : "FAIL", response_code ? hex_byte(*response_code) : QStringLiteral("??"), response_text);
    if (!device_status_flags.isEmpty())
        lines << QStringLiteral("  device_status %1: %2").arg(hex_byte(device_status.value_or(0)), device_status_flags.join(", "));
    for (const QString &key : parsed_keys)
        lines << QStringLiteral("  %1 = %2").arg(key, value_text(parsed.value(key)));
    for (const QString &p : problems)
        lines << QStringLiteral("  ! %1").arg(p);
    if (!trailing.isEmpty())
        lines << QStringLiteral("  ~ хвост кадра (%1 б): %2").arg(trailing.size()).arg(hart::hex_text(trailing));
    if (!raw_request.isEmpty())
        lines << QStringLiteral("  TX %1").arg(hart::hex_text(raw_request));
    if (!raw_response.isEmpty())
        lines << QStringLiteral("  RX %1").arg(hart::hex_text(raw_response));
    return lines.join('\n');
}

CommandResult VortexSpecificMixin::read_media_params(const QString &branch)
{
    int selector;
    if (branch == QLatin1String("liquid"))
        selector = 0;
    else if (branch == QLatin1String("gas"))
        selector = 1;
    else
        throw std::invalid_argument(QStringLiteral("cmd144: неизвестная ветвь «%1»: нужна liquid или gas")
                                        .arg(branch)
                                        .toStdString());
    const Spec &layouts = vortex_spec();
    const QJsonObject command = layouts.command(READ_MEDIA);
    for (const QJsonValue &item : command.value("transactions").toArray()) {
        const QJsonObject transaction = item.toObject();
        if (transaction.value("selector").toInteger(-1) != selector)
            continue;
        const QString where = QStringLiteral("cmd144 selector %1").arg(selector);
        QByteArray request = encode_fields(field_list(transaction, "request", where), {}, layouts.enums);
        if (CMD144_PREPEND_KEY)
            request.prepend(write_key(layouts));
        const QJsonArray reply = reply_layout(transaction, where);
        return finish(READ_MEDIA, reply, send_command(READ_MEDIA, request));
    }
    throw SpecError(QStringLiteral("cmd144: нет транзакции с selector %1").arg(selector).toStdString());
}

CommandResult VortexSpecificMixin::write_media_param(int subcode, const QVariantMap &values)
{
    const Spec &layouts = vortex_spec();
    const QJsonObject subcodes = layouts.command(WRITE_MEDIA).value("subcodes").toObject();
    std::optional<QJsonArray> fields;
    QStringList known;
    for (auto it = subcodes.begin(); it != subcodes.end(); ++it) {
        QString key = it.key();
        if (key.startsWith("0x", Qt::CaseInsensitive))
            key = key.mid(2);
        bool ok = false;
        const int code = key.toInt(&ok, 16);
        if (!ok)
            throw SpecError(QStringLiteral("cmd149: субкод «%1» не шестнадцатеричное число").arg(it.key()).toStdString());
        known << QStringLiteral("'%1'").arg(hex_byte(code));
        if (code == subcode)
            fields = field_list(subcodes, it.key().toUtf8().constData(), "cmd149");
    }
    if (!fields)
        throw SpecError(QStringLiteral("cmd149: субкод %1 неизвестен; есть [%2]")
                            .arg(hex_byte(subcode), known.join(", "))
                            .toStdString());

    QVariantMap filled = values;
    for (const QJsonValue &entry : *fields) {
        const QString name = entry.toObject().value("var").toString();
        if (filled.value(name).isValid())
            continue;
        if (const auto code = sole_unit_code(layouts, name))
            filled.insert(name, *code);
    }
    const QByteArray key = write_key(layouts);
    QByteArray body = key;
    body.append(static_cast<char>(subcode));
    body.append(encode_fields(*fields, filled, layouts.enums));
    if (body.size() < CMD149_PAD_TO)
        body.append(QByteArray(CMD149_PAD_TO - body.size(), '\0'));

    QJsonArray echo;
    for (const char key_byte : key)
        echo.append(one_byte_constant(static_cast<quint8>(key_byte)));
    echo.append(one_byte_constant(static_cast<quint8>(subcode)));
    for (const QJsonValue &entry : *fields)
        echo.append(entry);
    return finish(WRITE_MEDIA, echo, send_command(WRITE_MEDIA, body));
}

CommandResult VortexSpecificMixin::write_vortex_mode(int mode)
{
    return write_media_param(0x06, {{"vortex_mode", mode}});
}

CommandResult VortexSpecificMixin::write_medium_value(int subcode, const QString &name, double value,
                                                      std::optional<int> unit)
{
    QVariantMap values{{name, value}};
    if (unit)
        values.insert(name + QStringLiteral("_unit"), *unit);
    return write_media_param(subcode, values);
}

CommandResult VortexSpecificMixin::write_liquid_density(double density, std::optional<int> unit)
{
    return write_medium_value(0x08, QStringLiteral("vortex_liquid_density"), density, unit);
}

CommandResult VortexSpecificMixin::write_gas_density(double density, std::optional<int> unit)
{
    return write_medium_value(0x0B, QStringLiteral("vortex_gas_density"), density, unit);
}

CommandResult VortexSpecificMixin::write_gas_pressure(double pressure, std::optional<int> unit)
{
    return write_medium_value(0x0C, QStringLiteral("vortex_gas_press"), pressure, unit);
}

CommandResult VortexSpecificMixin::write_gas_temperature(double temperature, std::optional<int> unit)
{
    return write_medium_value(0x0D, QStringLiteral("vortex_gas_temperature"), temperature, unit);
}

CommandResult VortexSpecificMixin::read_display_settings()
{
    const QJsonArray reply = reply_layout(vortex_spec().command(READ_DISPLAY_SETTINGS), "cmd164");
    return finish(READ_DISPLAY_SETTINGS, reply, send_command(READ_DISPLAY_SETTINGS, {}));
}

CommandResult VortexSpecificMixin::write_display_settings(int vortex_display_three, int vortex_points)
{
    const Spec &layouts = vortex_spec();
    const QJsonArray request = field_list(layouts.command(WRITE_DISPLAY_SETTINGS), "request", "cmd165");
    const QByteArray body = encode_fields(
        request, {{"vortexDisplayThree", vortex_display_three}, {"vortexPoints", vortex_points}}, layouts.enums);
    return finish(WRITE_DISPLAY_SETTINGS, request, send_command(WRITE_DISPLAY_SETTINGS, body));
}

CommandResult VortexSpecificMixin::write_display_mode(int mode)
{
    const Spec &layouts = vortex_spec();
    const QByteArray tokens = frame_tokens(layouts.command(WRITE_DISPLAY_MODE).value("frame").toString());
    if (tokens.size() < 2 || tokens.left(2) != write_key(layouts)) {
        const QString shown = tokens.isEmpty() ? QStringLiteral("—") : QString::fromLatin1(tokens.left(2).toHex(' ').toUpper());
        throw SpecError(QStringLiteral("cmd201: ключ в frame %1 не совпадает с ключом записи").arg(shown).toStdString());
    }
    QByteArray body = tokens;
    body.append(static_cast<char>(mode & 0xFF));
    body.append(QByteArray(CMD201_ZERO_PAD, '\0'));

    QJsonArray echo;
    for (const char token : tokens)
        echo.append(one_byte_constant(static_cast<quint8>(token)));
    echo.append(QJsonObject{{"var", "vortexDisplayMode"}, {"type", "ENUM"}});
    return finish(WRITE_DISPLAY_MODE, echo, send_command(WRITE_DISPLAY_MODE, body));
}

CommandResult VortexSpecificMixin::read_display_mode()
{
    const QJsonObject command = vortex_spec().command(READ_DISPLAY_MODE);
    const QJsonValue request_bytes = command.value("request");
    const char *const not_bytes = "cmd202: request должен быть списком байтов 0..255";
    if (!request_bytes.isArray())
        throw SpecError(not_bytes);
    QByteArray request;
    for (const QJsonValue &value : request_bytes.toArray()) {
        const qint64 byte = value.toInteger(-1);
        if (byte < 0 || byte > 0xFF)
            throw SpecError(not_bytes);
        request.append(static_cast<char>(byte));
    }
    const QJsonArray layout = reply_layout(command, "cmd202");
    const auto resp = send_command(READ_DISPLAY_MODE, request);
    if (!resp)
        return no_reply_result(READ_DISPLAY_MODE);
    const bool marked = !resp->data.isEmpty() && static_cast<quint8>(resp->data[0]) == DISPLAY_MODE_MARK;
    return finish(READ_DISPLAY_MODE, marked ? layout : without_constants(layout), resp);
}
