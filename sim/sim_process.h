#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace sim {

// tarvolen-sim run as its own process, serving a pseudo-terminal linked in a
// temporary folder: how the end-to-end tests and the benchmark reach a real
// serial device. The executable is looked for beside the running program.
class SimulatorProcess {
public:
    // Runs tarvolen-sim from `bin_dir`, by default the folder of this program.
    explicit SimulatorProcess(const QStringList &arguments, const QString &bin_dir = QString());
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess &) = delete;
    SimulatorProcess &operator=(const SimulatorProcess &) = delete;

    // Waits (at most a few seconds) until the simulator has put its link in
    // place; false when it never does.
    bool wait_for_link();
    QString link_path() const { return link_path_; }

private:
    QTemporaryDir dir_;
    QString link_path_;
    QProcess process_;
};

} // namespace sim
