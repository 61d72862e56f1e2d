#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Two pseudo-terminals joined like two serial ports on a null-modem cable,
// made by socat (installed by `make deps`): what one end writes, the other
// reads. The simulator answers on one end as on a real serial port, the
// program opens the other.
class NullModemPair {
public:
    NullModemPair();
    ~NullModemPair();
    NullModemPair(const NullModemPair &) = delete;
    NullModemPair &operator=(const NullModemPair &) = delete;

    // Waits (at most a few seconds) until both ends are in place; on failure
    // error() says why.
    bool wait_until_ready();
    QString error() const { return error_; }

    QString simulator_end() const { return dir_.filePath(QStringLiteral("sim-end")); }
    QString program_end() const { return dir_.filePath(QStringLiteral("program-end")); }

private:
    QTemporaryDir dir_;
    QProcess socat_;
    QString error_;
};
