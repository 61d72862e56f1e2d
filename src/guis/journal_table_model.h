#pragma once

#include "journal/journal_record.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

// The records of the journal of changes as a table, a record a row, its
// fields under `journal_field_names()`. A write that did not go through is
// marked in two ways: the outcome's sign ("❌", "⚠️ результат неизвестен")
// and the row's colour (red for a failure, amber for an unknown result).
class JournalTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // A record as the table shows it, made where the records are read.
    struct Row {
        enum class Mark { None, Failed, Unknown };
        QStringList fields;
        Mark mark = Mark::None;
    };
    static Row row_of(const JournalRecord &record);

    explicit JournalTableModel(QObject *parent = nullptr);

    void set_rows(QList<Row> rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList names_;
    QList<Row> rows_;
};
