#pragma once

#include "headless/service_password.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

// The program built beside the test, run to its end.
struct Run {
    int exit_code = -1;   // -1: it crashed or did not end within two minutes
    QStringList out;
    QStringList err;
};

// `input` goes to its standard input; with `config_home` its settings are
// kept there (XDG_CONFIG_HOME), with `data_home` its data, the journal of
// changes among them (XDG_DATA_HOME).
inline Run run_program(const QStringList &arguments, const QByteArray &input = {}, const QString &config_home = {},
                       const QString &data_home = {})
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!config_home.isEmpty())
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config_home);
    if (!data_home.isEmpty())
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data_home);
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationDirPath() + "/tarvolen", arguments);
    program.write(input);
    program.closeWriteChannel();
    Run run;
    if (!program.waitForFinished(120000))
        return run;
    run.exit_code = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.out = QString::fromUtf8(program.readAllStandardOutput()).split('\n');
    if (run.out.last().isEmpty())
        run.out.removeLast();   // after the last line end
    run.err = QString::fromUtf8(program.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    return run;
}

// A folder for the program's settings with the service password `password`
// stored, none when empty.
struct ProgramSettings {
    QTemporaryDir home;

    explicit ProgramSettings(const QString &password = QStringLiteral("2468"))
    {
        QSettings settings(home.path() + "/Tarvolen/tarvolen.conf", QSettings::IniFormat);
        if (!password.isEmpty())
            ServicePassword(settings).store(password);
    }
    QString path() const { return home.path(); }
};
