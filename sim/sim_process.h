#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace sim {

// The serial port tarvolen-sim is to answer on (--serial), for SimulatorProcess.
struct OnSerialPort {
    QString name;
};

// tarvolen-sim as a HART-IP gateway on 127.0.0.1 at a free port, for SimulatorProcess.
struct OnHartIp {
};

// tarvolen-sim run as its own process, by default serving a pseudo-terminal
// linked in a temporary folder: how the end-to-end tests and the benchmark
// reach a real serial device. The executable is looked for beside the running
// program. Its record of the exchanges is kept in the temporary folder.
class SimulatorProcess {
public:
    // Runs tarvolen-sim from `bin_dir`, by default the folder of this program.
    explicit SimulatorProcess(const QStringList &arguments, const QString &bin_dir = QString());
    // The same on a serial port, e.g. one end of a null-modem pair.
    SimulatorProcess(const QStringList &arguments, const OnSerialPort &port, const QString &bin_dir = QString());
    // The same behind HART-IP (--hartip); hartip_port() says where once it serves.
    SimulatorProcess(const QStringList &arguments, const OnHartIp &, const QString &bin_dir = QString());
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess &) = delete;
    SimulatorProcess &operator=(const SimulatorProcess &) = delete;

    // Waits (at most a few seconds) until the simulator serves its line: the
    // pseudo-terminal's link is in place, or the serial port is open. False
    // when it never does.
    bool wait_for_link();
    // The path of the pseudo-terminal's link; empty on a serial port.
    QString link_path() const { return link_path_; }
    // The port the HART-IP gateway listens on, from the line that says it
    // serves; 0 before that or on a line.
    quint16 hartip_port() const;
    // Stops the simulator as Ctrl-C would and waits for it to end: what it
    // writes (its record, a capture file) is complete afterwards.
    void stop();
    // What the simulator printed so far: a line when it started serving, then
    // "<- …" for each request and "-> …" for each reply or "(no answer)".
    QStringList record() const;

private:
    void start(const QStringList &arguments, const QString &bin_dir);

    QTemporaryDir dir_;
    QString link_path_;
    QProcess process_;
};

} // namespace sim
