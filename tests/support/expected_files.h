#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The text of a file written by hand under tests/data/.
inline QString expected_text(const QString &name)
{
    QFile file(QStringLiteral(TARVOLEN_TEST_DATA_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing expected file %s", qPrintable(file.fileName()));
    return QString::fromUtf8(file.readAll());
}

// A full-read report in its parts: the line ahead of a fault (empty without
// one), the lines of its heading («[Полное чтение]» up to the blank line
// after it, that line left out), and the meter's values after it.
struct ReportParts {
    QString fault_line;
    QStringList heading;
    QString body;
};

inline ReportParts report_parts(const QString &report)
{
    ReportParts parts;
    QString rest = report;
    const auto take_line = [&rest] {
        const qsizetype end = rest.indexOf(QLatin1Char('\n'));
        const QString line = end < 0 ? rest : rest.left(end);
        rest = end < 0 ? QString() : rest.mid(end + 1);
        return line;
    };
    if (!rest.startsWith(QStringLiteral("[Полное чтение]")))
        parts.fault_line = take_line();
    while (!rest.isEmpty()) {
        const QString line = take_line();
        if (line.isEmpty())
            break;
        parts.heading << line;
    }
    parts.body = rest;
    return parts;
}

// The heading's line that begins with `name` ("Прибор: "), the name left out; empty without one.
inline QString heading_value(const ReportParts &parts, const QString &name)
{
    for (const QString &line : parts.heading)
        if (line.startsWith(name))
            return line.mid(name.size());
    return QString();
}
