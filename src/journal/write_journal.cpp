#include "journal/write_journal.h"

#include "utils/file_sync.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutex>
#include <QStandardPaths>
#include <QUuid>

namespace {

// The journal's own name without ".jsonl", which the rotated files begin with.
QString base_name(const QString &path)
{
    return QFileInfo(path).completeBaseName();
}

} // namespace

WriteJournal::WriteJournal(QString path) : path_(path.isEmpty() ? default_journal_path() : std::move(path)) {}

QString WriteJournal::default_journal_path()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("journal.jsonl"));
}

std::optional<QString> WriteJournal::record_intent(const JournalIntent &intent)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QDateTime now = QDateTime::currentDateTime();
    if (!append(intent_json(id, now.toUTC(), now.offsetFromUtc(), QCoreApplication::applicationVersion(), intent)))
        return std::nullopt;
    return id;
}

bool WriteJournal::record_outcome(const QString &id, const JournalOutcome &outcome)
{
    const QDateTime now = QDateTime::currentDateTime();
    return append(outcome_json(id, now.toUTC(), now.offsetFromUtc(), outcome));
}

bool WriteJournal::rotate_if_full()
{
    const QFileInfo info(path_);
    if (!info.exists() || info.size() < rotate_at)
        return true;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString rotated;
    for (int n = 0;; ++n) {
        rotated = info.dir().filePath(
            QStringLiteral("%1-%2-%3.jsonl").arg(base_name(path_), stamp).arg(n, 3, 10, QLatin1Char('0')));
        if (!QFileInfo::exists(rotated))
            break;
    }
    if (!QFile::rename(path_, rotated)) {
        error_ = QStringLiteral("не удалось переименовать %1 в %2").arg(path_, rotated);
        return false;
    }
    return true;
}

bool WriteJournal::append(const QJsonObject &record)
{
    // The drivers of two ports may write from their sessions' threads at once.
    static QMutex appending;
    const QMutexLocker lock(&appending);
    error_.clear();
    const QDir folder = QFileInfo(path_).dir();
    if (!folder.exists() && !folder.mkpath(QStringLiteral("."))) {
        error_ = QStringLiteral("не удалось создать папку %1").arg(folder.path());
        return false;
    }
    if (!rotate_if_full())
        return false;
    QFile file(path_);
    if (!file.open(QIODevice::ReadWrite)) {
        error_ = QStringLiteral("%1: %2").arg(path_, file.errorString());
        return false;
    }
    QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
    // A line cut short by a crash is ended first, so the new record stands on a line of its own.
    if (file.size() > 0) {
        file.seek(file.size() - 1);
        if (file.read(1) != "\n")
            line.prepend('\n');
    }
    file.seek(file.size());
    if (file.write(line) != line.size() || !sync_to_disk(file)) {
        error_ = QStringLiteral("%1: %2").arg(path_, file.errorString());
        return false;
    }
    return true;
}

QStringList journal_files(const QString &path)
{
    const QFileInfo info(path);
    QStringList files;
    const QStringList rotated = info.dir().entryList({base_name(path) + QStringLiteral("-*.jsonl")}, QDir::Files,
                                                     QDir::Name);
    for (const QString &name : rotated)
        files << info.dir().filePath(name);
    if (info.exists())
        files << path;
    return files;
}
