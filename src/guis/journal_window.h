#pragma once

#include "guis/journal_table_model.h"
#include "guis/report_save_dialog.h"
#include "journal/journal_query.h"

#include <QDialog>
#include <atomic>
#include <memory>

class LogPane;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

// A meter the journal's window offers to choose: as the device list names it.
struct JournalMeterChoice {
    QString label;       // "Сорвел-А, ID 001234"
    QString device_id;   // six hexadecimal digits, as the journal has it
};

// The journal of changes in a window of its own, beside the main window: the
// records of one meter or of all («Все приборы»), newest first, filtered by
// date and by a text found in any field, with the failures marked; «Экспорт
// CSV…» writes every record that matches, not only those shown. The journal
// is read off the GUI thread, again on each change of a filter, while a bar
// says it is being read; at most the newest `SHOWN_AT_MOST` records are held.
// The reader's warnings (once while they stay the same) and the export's
// outcome go to its log.
class JournalWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int SHOWN_AT_MOST = 10000;

    // `chosen`: the device id of the meter chosen in the main window; empty: all.
    JournalWindow(QString journal_path, const QList<JournalMeterChoice> &meters, const QString &chosen,
                  QWidget *parent = nullptr);
    ~JournalWindow() override;

    // The records as the filters ask for them now.
    JournalQuery query() const;
    // Reads the journal again.
    void reload();
    // Asks where to save and writes the CSV of every matching record.
    void export_csv();
    // Whether the journal is being read or exported.
    bool busy() const { return reading_ || exporting_; }

    QComboBox *meter_box() const { return meter_box_; }
    QDateEdit *from_edit() const { return from_edit_; }
    QDateEdit *to_edit() const { return to_edit_; }
    QLineEdit *text_edit() const { return text_edit_; }
    QTableView *table() const { return table_; }
    QLabel *summary() const { return summary_; }
    QPushButton *export_button() const { return export_button_; }
    LogPane *log() const { return log_; }

    // Where «Экспорт CSV…» saves; the toolkit's save dialog, tests put their own.
    ReportSaveDialog ask_csv_path;

private:
    void start_reading();
    void show_selection(const JournalSelection &selection, const QList<JournalTableModel::Row> &rows);
    void show_busy();

    QString journal_path_;
    JournalTableModel *model_;
    QComboBox *meter_box_;
    QDateEdit *from_edit_;
    QDateEdit *to_edit_;
    QLineEdit *text_edit_;
    QTimer *typing_;
    QTableView *table_;
    QLabel *summary_;
    QProgressBar *busy_bar_;
    QPushButton *export_button_;
    LogPane *log_;
    bool reading_ = false;
    bool read_again_ = false;
    bool exporting_ = false;
    QStringList warnings_said_;   // the reader's warnings last put in the log
    // Tells the reading under way to stop: its result is no longer wanted.
    std::shared_ptr<std::atomic_bool> stop_reading_;
};
