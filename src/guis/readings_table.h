#pragma once

#include <QTreeWidget>

// The live readings: two columns headed "Параметр" and "Значение", a given
// number of rows high (higher while it holds more), empty until read.
class ReadingsTable : public QTreeWidget {
    Q_OBJECT
public:
    ReadingsTable(int rows_high, QWidget *parent = nullptr);

    void add_row(const QString &parameter, const QString &value);
    // Empties the table; it is as high as given again.
    void clear_rows();

    // The shown rows as "parameter: value", for whoever needs them as text.
    QStringList rows() const;

    QSize sizeHint() const override;

private:
    int rows_high_;
};
