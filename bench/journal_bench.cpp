/*
 * Times the journal code on two synthetic journals built in temporary folders that vanish when
 * each function returns. One benchmark has WriteJournal produce a single block of real lines,
 * appends that block until the file is large enough, then streams it through JournalReader and
 * compares peak memory before and after. The other writes its JSON lines directly, with time
 * stamps spread out, and times two queries and a CSV export over the same file. Both start from
 * the same sample intent.
 */
#include "journal_bench.h"

#include "journal/journal_csv.h"
#include "journal/journal_query.h"
#include "journal/journal_reader.h"
#include "journal/write_journal.h"

#include <QElapsedTimer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// A floor, not an exact size: whole blocks are appended until it is reached, so the file can
// overshoot by less than one block.
constexpr qint64 JOURNAL_BYTES = qint64(1) << 30;
constexpr int BLOCK_WRITES = 2000;

// The peak resident memory of the process, in kilobytes, as Linux keeps it.
qint64 peak_memory_kb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report a size of zero, so the loop relies on an empty readLine() to find
    // the end. A line such as "VmHWM:   20480 kB" loses its six-character label and the padding,
    // then gives 20480.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Starts the peak over from the memory in use now.
void reset_peak_memory()
{
    // Writing 5 makes Linux lower VmHWM to the current resident size. If the file can't be opened,
    // the old peak stays and later readings include it.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A write of the upper range, as the journal records it.
JournalIntent range_write()
{
    JournalIntent intent;
    intent.level = QStringLiteral("сервисный");
    intent.port = QStringLiteral("/dev/ttyUSB0");
    intent.meter = {QStringLiteral("electromag"), QStringLiteral("Сорвел-А"), QStringLiteral("0A1B2C"),
                    QStringLiteral("FT-101"), 0};
    intent.operation = QStringLiteral("Запись");
    intent.label = QStringLiteral("Макс. расход (20 мА)");
    intent.old_value = QStringLiteral("100.00 м³/ч");
    intent.new_value = QStringLiteral("120.00 м³/ч");
    intent.command = 35;
    return intent;
}

// A block of journal lines: the intents and outcomes of BLOCK_WRITES writes.
QByteArray record_block(const QString &path)
{
    WriteJournal journal(path);
    const JournalIntent intent = range_write();
    for (int i = 0; i < BLOCK_WRITES; ++i) {
        // The returned id ties the outcome to its intent. If either call fails, the whole block is
        // given up as empty, which the caller takes as failure.
        const std::optional<QString> id = journal.record_intent(intent);
        if (!id || !journal.record_outcome(*id, {JournalResult::Done, std::nullopt, {}}))
            return {};
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

bool report_journal_reading()
{
    // Declared before the files so that it is destroyed after them, once they are closed.
    QTemporaryDir dir;
    const QByteArray block = record_block(dir.filePath(QStringLiteral("block.jsonl")));
    QFile big(dir.filePath(QStringLiteral("journal.jsonl")));
    if (block.isEmpty() || !big.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "tarvolen-bench: the journal of changes could not be made in %s\n",
                     qPrintable(dir.path()));
        return false;
    }
    while (big.size() < JOURNAL_BYTES)
        if (big.write(block) != block.size()) {
            std::fprintf(stderr, "tarvolen-bench: the journal of changes could not be written: %s\n",
                         qPrintable(big.errorString()));
            return false;
        }
    // Flushes what is still buffered before the reader opens the file by name.
    big.close();

    // Must come after the block is built and the file written, or their peak would hide what the
    // reading adds. The block itself is still held, so it counts in the figure before reading.
    reset_peak_memory();
    const qint64 before_kb = peak_memory_kb();
    qint64 records = 0;
    QElapsedTimer timer;
    timer.start();
    JournalReader reader(big.fileName());
    const bool read = reader.read([&records](const JournalRecord &record) {
        // Adds 1 for a record with an outcome and 0 for one without, so intents left open are not
        // in the rate.
        records += record.outcome.has_value();
        return true;
    });
    const double seconds = timer.nsecsElapsed() / 1e9;
    const qint64 peak_kb = peak_memory_kb();
    if (!read || records == 0) {
        std::fprintf(stderr, "tarvolen-bench: the journal of changes was not read\n");
        return false;
    }
    std::printf("journal of changes, %.2f GB: %lld records in %.1f s, %.0f records/s; peak memory %.1f MB "
                "(%.1f MB before reading)\n",
                big.size() / double(JOURNAL_BYTES), static_cast<long long>(records), seconds, records / seconds,
                peak_kb / 1024.0, before_kb / 1024.0);
    return true;
}

void report_a_full_journal()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("journal.jsonl"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    JournalIntent intent = range_write();
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-365);
    int records = 0;
    // The size limit comes from a default WriteJournal, so this file follows any change to that
    // default.
    for (; file.size() < WriteJournal().rotate_at; ++records) {
        const QString id = QString::number(records);
        // Values cycle from 0 to 199, so the later search for 150 matches one record in 200:
        // numbers 150, 350, 550 and so on.
        intent.new_value = QStringLiteral("%1 м³/ч").arg(records % 200);
        file.write(QJsonDocument(intent_json(id, start.addSecs(records * 60), 10800, QStringLiteral("1.0"), intent))
                       .toJson(QJsonDocument::Compact)
                   + '\n');
        // Shares the intent's id and is stamped one second later: record 2 has its intent at 120 s
        // and its outcome at 121 s.
        file.write(QJsonDocument(outcome_json(id, start.addSecs(records * 60 + 1), 10800,
                                              {JournalResult::Done, std::nullopt, {}}))
                       .toJson(QJsonDocument::Compact)
                   + '\n');
    }
    file.close();
    QElapsedTimer timer;
    timer.start();
    const JournalSelection all = newest_matching(path, {}, 10000);
    const double all_ms = timer.nsecsElapsed() / 1e6;
    timer.restart();
    JournalQuery text;
    text.text = QStringLiteral("150 м³/ч");
    const JournalSelection found = newest_matching(path, text, 10000);
    const double text_ms = timer.nsecsElapsed() / 1e6;
    timer.restart();
    const JournalExport exported = export_journal_csv(path, {}, folder.filePath(QStringLiteral("journal.csv")));
    const double export_ms = timer.nsecsElapsed() / 1e6;
    std::printf("a journal of changes of %.1f MB (%d records): the newest 10000 of %lld read in %.0f ms, of the %lld "
                "holding a text in %.0f ms; exported as CSV (%lld records) in %.0f ms\n",
                double(QFileInfo(path).size()) / (1024 * 1024), records, static_cast<long long>(all.matched), all_ms,
                static_cast<long long>(found.matched), text_ms, static_cast<long long>(exported.records), export_ms);
}
