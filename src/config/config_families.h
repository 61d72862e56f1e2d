#pragma once

#include "config/config_compare.h"
#include "config/config_meter.h"
#include "devices/builtin_families.h"
#include "devices/family_table.h"
#include "devices/range_write.h"
#include "devices/write_outcome.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// What the configuration layer knows of each meter family: its settings, how
// the service driver's full read gives them and how a restore writes them.
// A family's rows are written down in its own file (electromag_config.cpp,
// vortex_config.cpp) with the helpers of family_config_rows.h.

// The values one write sends, one per setting it carries, in the write's
// order: each the file's value, else the meter's as read.
class WriteValues {
public:
    explicit WriteValues(QList<ConfigRow> rows) : rows_(std::move(rows)) {}

    // The value sent for the write's setting `i`; nothing when neither the
    // file nor the meter has one.
    std::optional<ConfigValue> find(int i) const;
    // The same, required: throws "нет значения «{label}» ни в файле, ни в приборе".
    ConfigValue value(int i) const;
    QString text(int i) const { return std::get<QString>(value(i).value); }
    int code(int i) const { return std::get<int>(value(i).value); }
    double number(int i) const { return std::get<double>(value(i).value); }
    std::optional<int> unit(int i) const { return value(i).unit_code; }
    std::optional<DayMonthYear> date(int i) const;
    // What the meter held before the restore, as read.
    std::optional<ConfigValue> held(int i) const { return rows_.value(i).meter; }

private:
    QList<ConfigRow> rows_;
};

// What became of one write, as the restore tells it.
struct WriteReport {
    WriteOutcome outcome;   // judged from the meter's reply
    QString part;           // the part a failure or warning is told under when not the whole write
    QStringList notes;      // lines told after the write's own
};

// One write of a restore: the settings it carries (one, or those the meter
// takes together in one command or sequence) and how they are sent.
struct ConfigWrite {
    QString label;          // "Тег, дескриптор и дата", "Диапазон", or its one setting's label
    QList<int> settings;    // the family's settings it carries, by place in the file's order
    std::function<WriteReport(BaseDevice &driver, const WriteValues &values, const UnitChangeWait &wait)>
        write;
    // Set when the write before it in the family's order, made and refused,
    // keeps this one from being made: the reason told ("режим измерения не
    // записан, а единицы диапазона зависят от него").
    QString refused_after_previous;
};

// One family's row.
struct ConfigFamily {
    QList<ConfigSetting> settings;   // in the order of the file and the comparison
    QList<ConfigWrite> writes;       // in the order a restore makes them
    // Reads every setting with the service driver's full read.
    std::function<ConfigRead(BaseDevice &service_driver)> read;
    int read_steps = 0;              // the steps of that full read, for the progress
    // The tag alone, for naming a file; nothing when the meter gives none.
    std::function<std::optional<QString>(BaseDevice &service_driver)> read_tag;
};

// Each built-in family's row, written in its own file (electromag_config.cpp).
#define TARVOLEN_CONFIG_FAMILY_ROW(driver_class, name) ConfigFamily name##_config_family();
TARVOLEN_BUILTIN_FAMILIES(TARVOLEN_CONFIG_FAMILY_ROW)
#undef TARVOLEN_CONFIG_FAMILY_ROW

// The built-in families, and any family registered since.
FamilyTable<ConfigFamily> &config_families();
