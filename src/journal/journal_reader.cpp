#include "journal/journal_reader.h"

#include "journal/write_journal.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <deque>

namespace {

// No record comes near this; a longer line is damage.
constexpr qint64 LONGEST_LINE = 64 * 1024;

// The next line of `file`, its line end kept, or the first LONGEST_LINE bytes
// of a longer one, in `buffer`: one buffer for every line, not one each.
QByteArray next_line(QFile &file, QByteArray &buffer)
{
    buffer.resize(LONGEST_LINE + 1);   // readLine keeps a byte for its terminating zero
    const qint64 read = file.readLine(buffer.data(), buffer.size());
    return QByteArray::fromRawData(buffer.constData(), read > 0 ? read : 0);
}

int offset_seconds(const QString &text)
{
    if (text.size() != 6)
        return 0;
    const int seconds = text.mid(1, 2).toInt() * 3600 + text.mid(4, 2).toInt() * 60;
    return text.startsWith(QLatin1Char('-')) ? -seconds : seconds;
}

std::optional<JournalRecord> intent_of(const QJsonObject &o)
{
    JournalRecord r;
    r.id = o.value(QStringLiteral("id")).toString();
    r.time = QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    if (r.id.isEmpty() || !r.time.isValid())
        return std::nullopt;
    r.utc_offset_s = offset_seconds(o.value(QStringLiteral("utc_offset")).toString());
    r.program_version = o.value(QStringLiteral("version")).toString();
    JournalIntent &i = r.intent;
    i.level = o.value(QStringLiteral("level")).toString();
    i.engineer = o.value(QStringLiteral("engineer")).toString();   // absent in older journals
    i.port = o.value(QStringLiteral("port")).toString();
    const QJsonObject m = o.value(QStringLiteral("meter")).toObject();
    i.meter = {m.value(QStringLiteral("family")).toString(), m.value(QStringLiteral("model")).toString(),
               m.value(QStringLiteral("device_id")).toString(), m.value(QStringLiteral("tag")).toString(),
               m.value(QStringLiteral("polling_address")).toInt()};
    i.operation = o.value(QStringLiteral("operation")).toString();
    i.label = o.value(QStringLiteral("label")).toString();
    if (o.value(QStringLiteral("old")).isString())
        i.old_value = o.value(QStringLiteral("old")).toString();
    i.new_value = o.value(QStringLiteral("new")).toString();
    i.command = o.value(QStringLiteral("command")).toInt();
    return r;
}

JournalOutcome outcome_of(const QJsonObject &o)
{
    const QString result = o.value(QStringLiteral("result")).toString();
    JournalOutcome out;
    out.result = result == QLatin1String("done")        ? JournalResult::Done
                 : result == QLatin1String("refused")   ? JournalResult::Refused
                 : result == QLatin1String("cancelled") ? JournalResult::Cancelled
                 : result == QLatin1String("not_sent")  ? JournalResult::NotSent
                                                        : JournalResult::NoReply;
    if (o.value(QStringLiteral("code")).isDouble())
        out.code = o.value(QStringLiteral("code")).toInt();
    out.text = o.value(QStringLiteral("text")).toString();
    return out;
}

// The intents read and not yet handed on, in order, each with the line it was read at.
struct Pending {
    JournalRecord record;
    qint64 line = 0;
    bool complete = false;
};

} // namespace

JournalReader::JournalReader(QString path) : path_(std::move(path)) {}

bool JournalReader::read(const std::function<bool(const JournalRecord &)> &take)
{
    warnings_.clear();
    std::deque<Pending> pending;
    qint64 line_number = 0;   // over every file
    bool going = true;
    // Hands on the intents at the front that are complete, or whose outcome can no longer come.
    const auto hand_on = [&](bool at_end) {
        while (going && !pending.empty()
               && (pending.front().complete || at_end || line_number - pending.front().line > OUTCOME_WINDOW)) {
            going = take(pending.front().record);
            pending.pop_front();
        }
    };

    bool opened_all = true;
    for (const QString &name : journal_files(path_)) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            warnings_ << QStringLiteral("⚠️ Журнал изменений: не удалось открыть %1: %2").arg(name, file.errorString());
            opened_all = false;
            continue;
        }
        int damaged = 0;
        QByteArray buffer;
        while (going && !file.atEnd()) {
            const QByteArray line = next_line(file, buffer);
            ++line_number;
            if (!line.endsWith('\n') && !file.atEnd()) {
                // Too long to be a record: skip to its end.
                while (!file.atEnd() && !next_line(file, buffer).endsWith('\n')) {
                }
                ++damaged;
                continue;
            }
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            const QString type = o.value(QStringLiteral("type")).toString();
            if (type == QLatin1String("intent")) {
                if (std::optional<JournalRecord> record = intent_of(o)) {
                    pending.push_back({std::move(*record), line_number, false});
                    hand_on(false);
                    continue;
                }
            } else if (type == QLatin1String("outcome")) {
                const QString id = o.value(QStringLiteral("id")).toString();
                for (Pending &p : pending)
                    if (p.record.id == id && !p.complete) {
                        p.record.outcome = outcome_of(o);
                        p.complete = true;
                        break;
                    }
                hand_on(false);
                continue;
            }
            ++damaged;
        }
        if (damaged > 0)
            warnings_ << QStringLiteral("⚠️ Журнал изменений: в %1 пропущено повреждённых строк: %2").arg(name).arg(damaged);
    }
    hand_on(true);
    return opened_all;
}
