#include "sim_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

namespace sim {

namespace {
constexpr int LINK_WAIT_MS = 5000;
constexpr int STOP_WAIT_MS = 3000;
// The line tarvolen-sim prints once it serves its line.
const QString SERVING = QStringLiteral("tarvolen-sim: ");
} // namespace

SimulatorProcess::SimulatorProcess(const QStringList &arguments, const QString &bin_dir)
{
    link_path_ = dir_.filePath(QStringLiteral("meter"));
    start(arguments + QStringList{QStringLiteral("--link"), link_path_}, bin_dir);
}

SimulatorProcess::SimulatorProcess(const QStringList &arguments, const OnSerialPort &port, const QString &bin_dir)
{
    start(arguments + QStringList{QStringLiteral("--serial"), port.name}, bin_dir);
}

SimulatorProcess::SimulatorProcess(const QStringList &arguments, const OnHartIp &, const QString &bin_dir)
{
    start(arguments + QStringList{QStringLiteral("--hartip"), QStringLiteral("127.0.0.1:0")}, bin_dir);
}

void SimulatorProcess::start(const QStringList &arguments, const QString &bin_dir)
{
    process_.setStandardOutputFile(dir_.filePath(QStringLiteral("record.txt")));
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start((bin_dir.isEmpty() ? QCoreApplication::applicationDirPath() : bin_dir)
                       + QStringLiteral("/tarvolen-sim"),
                   arguments);
}

SimulatorProcess::~SimulatorProcess()
{
    stop();
}

void SimulatorProcess::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(STOP_WAIT_MS))
        process_.kill();
    process_.waitForFinished(STOP_WAIT_MS);
}

quint16 SimulatorProcess::hartip_port() const
{
    static const QRegularExpression serving(QStringLiteral("^tarvolen-sim: .* at hartip [0-9.]+:([0-9]+) \\("));
    const QRegularExpressionMatch match = serving.match(record().value(0));
    return match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
}

bool SimulatorProcess::wait_for_link()
{
    const QDeadlineTimer deadline(LINK_WAIT_MS);
    if (!process_.waitForStarted(LINK_WAIT_MS))
        return false;
    while (!record().value(0).startsWith(SERVING)) {
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(20);
    }
    return true;
}

QStringList SimulatorProcess::record() const
{
    QFile file(dir_.filePath(QStringLiteral("record.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace sim
