#pragma once

#include "monitor/monitor_csv.h"

#include <QFile>
#include <QString>

// A monitor's CSV (see monitor_csv) written as the samples come, so that a
// run cut short by a crash, a kill or a hang-up keeps what it sampled: the
// heading when the run starts, then each sample's row appended and handed to
// the system at once. The file reads as a whole CSV at any moment; when a
// sample brings a unit that adds a column, the file is written anew, whole or
// not at all. At the end of a run it is the file monitor_csv makes of the run.
class MonitorCsvFile {
public:
    MonitorCsvFile(QString path, const QList<LiveColumn> &columns, std::optional<LiveValues> usual_units);

    // Creates or replaces the file with the heading alone. False, with error(),
    // when it cannot.
    bool begin();
    // Writes the store's sample `index`, the last one taken. False, with
    // error(), when the file took it not.
    bool add(const SampleStore &store, int index);
    QString error() const { return error_; }

private:
    bool rewrite(const QByteArray &bytes);

    QString path_;
    QList<LiveColumn> columns_;
    std::optional<LiveValues> usual_units_;
    MonitorCsvLayout layout_;
    QFile file_;
    QString error_;
};
