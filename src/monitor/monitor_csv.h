#pragma once

#include "monitor/sample_store.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include "utils/csv_text.h"

// One column of the live readings: its caption and the value it shows.
struct LiveColumn {
    QString caption;
    LiveVariable variable;
};

// The live readings of each meter, in the order its screens show them.
QList<LiveColumn> electromag_live_columns();
QList<LiveColumn> vortex_live_columns();
// A device of no family the program knows: PV, SV, TV, QV and the loop current.
QList<LiveColumn> generic_live_columns();

// Every sample as a file a spreadsheet in the Russian locale opens as numbers:
// UTF-8 with a byte-order mark, ';' between fields, CR LF line ends. The first
// line names the columns: "Время", then each value's caption with its unit
// ("Текущий расход, м³/ч"; the loop current is in "мА"). Each sample is one
// line: the local time in ISO 8601 with milliseconds and the offset from UTC
// ("2025-03-14T10:15:30.250+03:00"), then each value with a decimal comma, as
// many digits as the instrument's single-precision value needs. A sample
// without a reply keeps its time and leaves every value empty, as does a value
// that is no finite number. Should a variable's unit change during the run,
// the values in the new unit get a column of their own beside the first.
// The last column, "Состояние прибора", holds the reply's field device status
// byte ("0x00"; empty without a reply).
// A variable no sample brought is headed with its unit in `usual_units` when
// given, else with its caption alone.
QByteArray monitor_csv(const SampleStore &store, const QList<LiveColumn> &columns,
                       std::optional<LiveValues> usual_units = std::nullopt);

// The columns of that file as the samples come, so that it can be written a
// line at a time: the heading, then a row per sample. Its bytes, heading and
// rows, are the file monitor_csv makes of the same samples as long as no
// sample brings a unit that adds a column.
class MonitorCsvLayout {
public:
    explicit MonitorCsvLayout(QList<LiveColumn> columns, std::optional<LiveValues> usual_units = std::nullopt);

    // Takes the sample's units; true when one of them adds a column, which
    // changes the heading and the rows before.
    bool add(const LiveSample &sample);
    // The byte-order mark and the line naming the columns.
    QByteArray header() const;
    // The sample's line, in the columns taken so far.
    QByteArray row(const LiveSample &sample) const;

private:
    // A column of the file: a caption's variable in one unit.
    struct FileColumn {
        LiveVariable variable;
        std::optional<int> unit;   // nothing: the loop current, or a variable that never came
        QString header;
    };
    QList<FileColumn> file_columns() const;

    QList<LiveColumn> columns_;
    std::optional<LiveValues> usual_units_;
    QList<QList<int>> units_;   // per caption, the units its values came in, in the order they first came
    QList<FileColumn> file_;
};

// The value as the CSV writes it: "12,5", "0,1", "1000000", "-3,25".
QString csv_number(float value);

