#include "reports/report_file.h"

#include "utils/system_error.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

QString report_file_name(const QString &prefix, const QDateTime &local_time)
{
    return prefix + QLatin1Char('_') + local_time.toString(QStringLiteral("yyyyMMdd_HHmmss"))
           + QStringLiteral(".txt");
}

QByteArray platform_line_end()
{
#ifdef Q_OS_WIN
    return QByteArrayLiteral("\r\n");
#else
    return QByteArrayLiteral("\n");
#endif
}

QByteArray report_file_bytes(const QString &text, const QByteArray &line_end)
{
    return text.toUtf8().replace('\n', line_end);
}

QString report_path_problem(const QString &path)
{
    const QFileInfo file(path);
    const QDir folder = file.absoluteDir();
    const QString folder_name = QDir::toNativeSeparators(folder.path());
    if (!folder.exists())
        return QStringLiteral("папки для отчёта нет: %1").arg(folder_name);
    if (file.isDir())
        return QStringLiteral("%1 — это папка, а не файл отчёта").arg(QDir::toNativeSeparators(path));
    // Making a file there is the one test that holds on every system (access
    // control lists, read-only mounts).
    QTemporaryFile probe(folder.filePath(QStringLiteral(".tarvolen-XXXXXX")));
    if (!probe.open())
        return QStringLiteral("в папку %1 нельзя записать отчёт: %2").arg(folder_name, russian_error_text(probe.errorString()));
    return {};
}

ReportSave save_report(const QString &path, const QString &text)
{
    return save_file(path, report_file_bytes(text));
}

ReportSave save_file(const QString &path, const QByteArray &bytes)
{
    // Unbuffered, so a write the disk refuses fails here: a buffered write
    // would only fail when the buffer is flushed at commit, which then
    // replaces the file with the part that fitted.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {false, russian_error_text(file.errorString())};
    // A short write says nothing of why; the next one fails with the reason.
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            const QString error = russian_error_text(file.errorString());
            file.cancelWriting();
            return {false, error};
        }
        done += written;
    }
    if (!file.commit())
        return {false, russian_error_text(file.errorString())};
    return {true, {}};
}
