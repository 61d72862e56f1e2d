/*
 * Shows journal records as a table whose rows are formatted beforehand. row_of() turns a record
 * into texts and a mark without touching a model object, so it can run before the rows reach the
 * GUI; set_rows() swaps in the finished list, and data() only looks values up. journal_fields()
 * must give its fields in the order of journal_field_names(), which heads the columns.
 */
#include "guis/journal_table_model.h"

#include "journal/journal_query.h"

#include <QBrush>
#include <QColor>

namespace {

const QColor FAILED_BACKGROUND(0xfb, 0xdc, 0xdc);
const QColor UNKNOWN_BACKGROUND(0xff, 0xf1, 0xcc);

} // namespace

JournalTableModel::Row JournalTableModel::row_of(const JournalRecord &record)
{
    Row row;
    row.fields = journal_fields(record);
    // The outcome has to be the last field, as its text is replaced here by the marked one; last()
    // also needs a non-empty list.
    row.fields.last() = marked_outcome_text(record);
    // An outcome that is present but not done is Failed; no outcome at all is Unknown.
    row.mark = outcome_done(record) ? Row::Mark::None : record.outcome ? Row::Mark::Failed : Row::Mark::Unknown;
    return row;
}

JournalTableModel::JournalTableModel(QObject *parent) : QAbstractTableModel(parent), names_(journal_field_names()) {}

void JournalTableModel::set_rows(QList<Row> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int JournalTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int JournalTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(names_.size());
}

QVariant JournalTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= names_.size())
        return {};
    const Row &row = rows_[index.row()];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return row.fields.value(index.column());
    if (role == Qt::BackgroundRole && row.mark != Row::Mark::None)
        return QBrush(row.mark == Row::Mark::Failed ? FAILED_BACKGROUND : UNKNOWN_BACKGROUND);
    // The marked backgrounds are light, so the text is set to black; a dark theme's light text
    // would be hard to read on them.
    if (role == Qt::ForegroundRole && row.mark != Row::Mark::None)
        return QBrush(Qt::black);
    return {};
}

QVariant JournalTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return names_.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
