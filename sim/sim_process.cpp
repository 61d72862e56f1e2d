#include "sim_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

namespace sim {

namespace {
constexpr int LINK_WAIT_MS = 5000;
constexpr int STOP_WAIT_MS = 3000;
} // namespace

SimulatorProcess::SimulatorProcess(const QStringList &arguments, const QString &bin_dir)
{
    link_path_ = dir_.filePath(QStringLiteral("meter"));
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start((bin_dir.isEmpty() ? QCoreApplication::applicationDirPath() : bin_dir)
                       + QStringLiteral("/tarvolen-sim"),
                   arguments + QStringList{QStringLiteral("--link"), link_path_});
}

SimulatorProcess::~SimulatorProcess()
{
    process_.terminate();
    if (!process_.waitForFinished(STOP_WAIT_MS))
        process_.kill();
    process_.waitForFinished(STOP_WAIT_MS);
}

bool SimulatorProcess::wait_for_link()
{
    const QDeadlineTimer deadline(LINK_WAIT_MS);
    if (!process_.waitForStarted(LINK_WAIT_MS))
        return false;
    while (!QFileInfo::exists(link_path_)) {
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace sim
