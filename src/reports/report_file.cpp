#include "reports/report_file.h"

#include <QSaveFile>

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

ReportSave save_report(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {false, file.errorString()};
    const QByteArray bytes = report_file_bytes(text);
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return {false, error};
    }
    if (!file.commit())
        return {false, file.errorString()};
    return {true, {}};
}
