#include "headless/monitor_csv_file.h"

#include "reports/report_file.h"

MonitorCsvFile::MonitorCsvFile(QString path, const QList<LiveColumn> &columns, std::optional<LiveValues> usual_units)
    : path_(std::move(path)), columns_(columns), usual_units_(usual_units), layout_(columns, usual_units)
{
}

bool MonitorCsvFile::begin()
{
    return rewrite(layout_.header());
}

bool MonitorCsvFile::add(const SampleStore &store, int index)
{
    const LiveSample sample = store.at(index);
    if (layout_.add(sample))
        return rewrite(monitor_csv(store, columns_, usual_units_));
    const QByteArray row = layout_.row(sample);
    if (file_.write(row) != row.size()) {
        error_ = file_.errorString();
        return false;
    }
    return true;
}

bool MonitorCsvFile::rewrite(const QByteArray &bytes)
{
    file_.close();
    const ReportSave saved = save_file(path_, bytes);
    if (!saved.saved) {
        error_ = saved.error;
        return false;
    }
    // Unbuffered: each row goes to the system as it is written.
    file_.setFileName(path_);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        error_ = file_.errorString();
        return false;
    }
    return true;
}
