#pragma once

#include "config/config_restore.h"

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QTableWidget;

// A meter's configuration beside a file's, value by value, grouped as the
// screens group them. A value that differs is marked "≠" in bold on a soft
// background; one the meter did not give is grey, "не прочитано".
// In its plan form it lists what a restore would write and asks
// "Записать" / "Отмена".
class ConfigCompareWindow : public QDialog {
    Q_OBJECT
public:
    // The comparison: every value of the file, the summary line of the log.
    ConfigCompareWindow(const ConfigComparison &comparison, QWidget *parent = nullptr);
    // The plan of a restore: the values to be written.
    ConfigCompareWindow(const ConfigComparison &comparison, const RestorePlan &plan, QWidget *parent = nullptr);

    QLabel *summary() const { return summary_; }
    QTableWidget *table() const { return table_; }
    QDialogButtonBox *buttons() const { return buttons_; }

    // The mark of a value that differs, in the first column.
    static inline const QString DIFFERS_MARK = QStringLiteral("≠ ");
    static inline const QString NOT_READ = QStringLiteral("не прочитано");

private:
    void build(const QString &summary, const QList<ConfigRow> &rows, bool plan);
    void add_group_row(const QString &title);
    void add_value_row(const ConfigRow &row);

    QLabel *summary_;
    QTableWidget *table_;
    QDialogButtonBox *buttons_;
};

// Shows the plan of a restore over `parent` and says whether the user chose "Записать".
bool confirm_restore_in_window(QWidget *parent, const ConfigComparison &comparison, const RestorePlan &plan);
