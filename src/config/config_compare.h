#pragma once

#include "config/meter_config.h"

#include <QList>
#include <QStringList>

// One value of a configuration file beside what the meter holds.
struct ConfigRow {
    enum State {
        Same,       // the meter holds the file's value
        Differs,    // it holds another
        NotRead,    // the file has a value, the meter gave none
        NotInFile,  // the file has none
    };
    const ConfigSetting *setting = nullptr;
    std::optional<ConfigValue> file;
    std::optional<ConfigValue> meter;
    State state = NotInFile;

    // The file's and the meter's value in words, "—" for none.
    QString file_text() const;
    QString meter_text() const;
};

struct ConfigComparison {
    QList<ConfigRow> rows;   // every value of the family, in the file's order

    int count(ConfigRow::State state) const;
    int differences() const { return count(ConfigRow::Differs); }
    QList<ConfigRow> rows_in(ConfigRow::State state) const;
    // The rows of NotInFile that the meter (or the second file) gives a value for.
    QList<ConfigRow> meter_only() const;
};

// The two files a comparison of files names, as the user gave them.
struct ComparedFiles {
    QString first;    // the file compared, in the place of "в файле"
    QString second;   // the one it is compared with, in the place of "в приборе"
};

// Compares a file's configuration with the meter's, value by value.
ConfigComparison compare_configs(const MeterConfig &file, const MeterConfig &meter);

// The comparison in log lines: first a line for the values the meter did not
// give, then "✅ Конфигурация совпадает с файлом" ("ℹ️ Остальные значения
// совпадают с файлом" when some were not given) or "⚠️ Отличий от файла: N"
// with a line per difference. Of two files (`files`): a line for the values
// each lacks, then "✅ Файлы A и B совпадают" ("ℹ️ Остальные значения файлов
// совпадают") or "⚠️ Отличий между файлами: N" with "   • Тег: в файле A
// «…», в файле B «…»".
QStringList comparison_lines(const ConfigComparison &comparison, const std::optional<ComparedFiles> &files = {});

// Why a file of one family is no use for a meter of another: "файл снят с …,
// а подключён …"; nothing when the families agree.
std::optional<QString> family_refusal(const MeterConfig &file, DriverClass meter);
// The same for two files: "файл A снят с прибора «…» (…), а файл B — с «…» (…)".
std::optional<QString> family_refusal(const MeterConfig &first, const MeterConfig &second, const ComparedFiles &files);
