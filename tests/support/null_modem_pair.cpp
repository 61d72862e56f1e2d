#include "null_modem_pair.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

namespace {
constexpr int READY_WAIT_MS = 5000;
constexpr int STOP_WAIT_MS = 3000;

QString pty_end(const QString &link)
{
    return QStringLiteral("pty,raw,echo=0,link=%1").arg(link);
}
} // namespace

NullModemPair::NullModemPair()
{
    socat_.setProcessChannelMode(QProcess::ForwardedChannels);
    socat_.start(QStringLiteral("socat"), {pty_end(simulator_end()), pty_end(program_end())});
}

NullModemPair::~NullModemPair()
{
    socat_.terminate();
    if (!socat_.waitForFinished(STOP_WAIT_MS))
        socat_.kill();
    socat_.waitForFinished(STOP_WAIT_MS);
}

bool NullModemPair::wait_until_ready()
{
    if (!socat_.waitForStarted(READY_WAIT_MS)) {
        error_ = QStringLiteral("socat did not start (make deps installs it): %1").arg(socat_.errorString());
        return false;
    }
    const QDeadlineTimer deadline(READY_WAIT_MS);
    while (!QFileInfo::exists(simulator_end()) || !QFileInfo::exists(program_end())) {
        if (deadline.hasExpired() || socat_.state() == QProcess::NotRunning) {
            error_ = QStringLiteral("socat made no pair of linked pseudo-terminals");
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}
