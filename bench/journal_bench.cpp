#include "journal_bench.h"

#include "journal/journal_reader.h"
#include "journal/write_journal.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr qint64 JOURNAL_BYTES = qint64(1) << 30;
constexpr int BLOCK_WRITES = 2000;

// The peak resident memory of the process, in kilobytes, as Linux keeps it.
qint64 peak_memory_kb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Starts the peak over from the memory in use now.
void reset_peak_memory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A block of journal lines: the intents and outcomes of BLOCK_WRITES writes.
QByteArray record_block(const QString &path)
{
    WriteJournal journal(path);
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
    for (int i = 0; i < BLOCK_WRITES; ++i) {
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
    big.close();

    reset_peak_memory();
    const qint64 before_kb = peak_memory_kb();
    qint64 records = 0;
    QElapsedTimer timer;
    timer.start();
    JournalReader reader(big.fileName());
    const bool read = reader.read([&records](const JournalRecord &record) {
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
