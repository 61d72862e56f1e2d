#pragma once

#include "app/device_entry.h"
#include "config/config_restore.h"
#include "devices/range_write.h"
#include "guis/report_save_dialog.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class ConfigCompareWindow;
class ConfigMeter;
class LogPane;
class QPushButton;

// The configuration of the meter whose screen is shown: «Сохранить
// конфигурацию…» to a file, «Сравнить с файлом…» and, at the service level,
// «Восстановить из файла…». Lines go to the screen's log; refused while the
// screen reads the meter.
class ConfigActions : public QWidget {
    Q_OBJECT
public:
    // `shown_entry` gives the entry whose screen is shown, nothing when none
    // is; `service_level` whether the restore is allowed.
    ConfigActions(std::function<DeviceEntry *()> shown_entry, std::function<bool()> service_level,
                  QWidget *parent = nullptr);

    // The buttons come with the first screen; the restore at the service level only.
    void show_buttons(bool service);
    void set_buttons_enabled(bool enabled);

    void save();
    void compare();
    void restore();

    // Where a configuration is saved (a config_file_name() proposed) and
    // which file is compared or restored: the toolkit's dialogs, replaced in tests.
    ReportSaveDialog ask_save_path;
    FileOpenDialog ask_open_path;
    // Shown the comparison and the plan of a restore, says whether to write:
    // the plan in a ConfigCompareWindow by default.
    std::function<bool(const ConfigComparison &, const RestorePlan &)> confirm_restore;
    // The pause between a new range unit and the range in it.
    UnitChangeWait wait_after_unit_change;
    // The window of the last comparison, while it is open.
    QPointer<ConfigCompareWindow> comparison_window;

    QPushButton *save_btn;
    QPushButton *compare_btn;
    QPushButton *restore_btn;   // service level only

private:
    // The entry whose screen is shown, unless its screen reads the meter now
    // (then the screen's log says why nothing is done).
    DeviceEntry *entry_free();
    // The file the user chose, loaded; nothing when cancelled or refused (told in `log`).
    std::optional<MeterConfig> open_file(LogPane *log);
    // Both: the entry, with `file` loaded; nothing when either is not there.
    DeviceEntry *entry_with_file(std::optional<MeterConfig> &file);
    // Runs `operation` on the entry's port as one job and one operation of
    // its session, its progress the steps of the service driver's full read
    // (`reads` of them); a cancel is said with `cancelled` unless empty, and
    // `then` runs on the GUI thread once the operation has run to its end.
    void run_operation(DeviceEntry &entry, const std::shared_ptr<ConfigMeter> &meter, const QString &title, int reads,
                       const QString &cancelled, std::function<void()> operation, std::function<void()> then = {});

    std::function<DeviceEntry *()> shown_entry_;
    std::function<bool()> service_level_;
};
