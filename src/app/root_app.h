#pragma once

#include "app/screen_tables.h"
#include "headless/service_password.h"
#include "config/config_restore.h"
#include "devices/base_device.h"
#include "devices/device_records.h"
#include "guis/report_save_dialog.h"
#include "hart/link_opener.h"
#include "hart/port_session.h"
#include "hart/qserialport_link.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <deque>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ConfigCompareWindow;
class LogPane;
class OperationBar;

using PortLister = std::function<QStringList()>;
// Judges the typed service password against the stored one.
using PasswordCheck = std::function<ServicePassword::Verdict(const QString &typed)>;

// The password kept in the application's settings.
ServicePassword::Verdict check_stored_password(const QString &typed);

// What the main window is built on; the defaults are the real ones.
struct RootAppParts {
    LinkOpener open_port = open_link;
    PortLister list_ports = list_serial_ports;
    ScreenTable user_screens = GUI_CLASS_BY_DEVICE;
    ScreenTable service_screens = SERVICE_SCREEN_BY_DEVICE;
    PasswordCheck check_password = check_stored_password;
};

// One detected instrument in the device list.
struct DeviceEntry {
    QString name;                          // the driver's model name, as listed
    DriverClass driver_class;
    std::shared_ptr<PortSession> session;  // the entry's port, on a thread of its own
    std::shared_ptr<BaseDevice> device;    // the user-level driver, on the session's link
    ReaderFrame *gui = nullptr;            // made on the first "▶", kept for the run
    DeviceIdentity info;
    std::optional<QString> type_switch_msg;
};

inline const QString ACCESS_USER = QStringLiteral("пользователь");
inline const QString ACCESS_SERVICE = QStringLiteral("сервисный");

// The program's main window: port choice, connection and detection, the list
// of detected instruments, the access level, the screen area and the
// connection log.
class RootApp : public QWidget {
    Q_OBJECT
public:
    explicit RootApp(RootAppParts parts = {}, QWidget *parent = nullptr);
    ~RootApp() override;

    // Puts a port name in the port box, as if typed (pseudo-terminals are not listed).
    void choose_port(const QString &port);

    // The device list.
    void refresh_com_ports();
    void connect_and_detect();
    void on_device_selected();
    void open_selected_device_gui();
    void show_device_gui(int index);
    void grow_to_fit();
    void _hide_current_gui();
    ReaderFrame *_create_gui_for_device(int index);
    void _auto_read_on_open(int index);

    // The connection log.
    void log_pre(const QString &text);
    void prelog_show();
    void prelog_hide();
    void prelog_clear();
    bool prelog_shown() const;
    void log_response(const std::optional<QString> &sent, const QString &received);

    // Access levels.
    void _on_access_changed();
    bool _check_expert_password();
    void _lock_access_panel();
    void _show_read_all_save_btn();
    void read_all_and_save();

    // The configuration of the meter whose screen is shown: saved to a file,
    // compared with one, restored from one (service level). Lines go to the
    // screen's log; refused while the screen reads the meter.
    void save_config();
    void compare_config();
    void restore_config();

    void show_about();

    QString access_var() const;
    QString password_var() const;

    // A deque: an entry stays where it is while others are added, as they may
    // be while an operation on it waits for its port.
    std::deque<DeviceEntry> devices;
    ReaderFrame *current_frame = nullptr;
    QStringList _prelog_buf;
    bool _access_locked = false;
    bool _locked_at_service = false;   // the level fixed by _access_locked
    bool _read_all_save_shown = false;

    // Where a configuration is saved ("{family}_{tag or device id}_{yyyyMMdd_HHmmss}.json"
    // proposed) and which file is compared or restored: the toolkit's dialogs, replaced in tests.
    ReportSaveDialog ask_config_save_path;
    FileOpenDialog ask_config_open_path;
    // Shown the comparison and the plan of a restore, says whether to write:
    // the plan in a ConfigCompareWindow by default.
    std::function<bool(const ConfigComparison &, const RestorePlan &)> confirm_restore;
    // The pause between a new range unit and the range in it.
    std::function<void()> wait_after_unit_change;
    // The window of the last comparison, while it is open.
    QPointer<ConfigCompareWindow> comparison_window;

    // Row 1.
    QComboBox *com_selector;
    QPushButton *refresh_ports_btn;
    QPushButton *connect_btn;
    QComboBox *device_selector;
    QPushButton *open_gui_btn;
    QPushButton *help_btn;
    // Row 2.
    QLabel *access_label;
    QComboBox *access_selector;
    QLabel *password_label;
    QLineEdit *password_entry;
    QLabel *password_hint;
    QLabel *access_level_label;
    QPushButton *read_all_save_btn;
    QPushButton *save_config_btn;
    QPushButton *compare_config_btn;
    QPushButton *restore_config_btn;   // service level only
    // Below row 2, while a long operation runs on a port.
    OperationBar *operation_bar;
    // Rows 3 and 4.
    QWidget *gui_frame_container;
    QGroupBox *prelog_frame;
    LogPane *prelog_text;

protected:
    // Closes every port, each after the transaction under way.
    void closeEvent(QCloseEvent *event) override;

private:
    QLayout *build_port_row();
    QLayout *build_access_row();
    void build_prelog_frame();
    void fill_port_list(bool keep_current);
    // The level is the locked one from the first screen on.
    bool service_mode() const;
    LogCallback log_callback();
    // The progress of the session's operations, and its port's controls
    // disabled while it is busy.
    void watch_session(PortSession *session);
    void update_port_controls();
    // Runs a configuration operation on the entry's port as one operation of
    // its session, its progress the steps of the service driver's full read
    // (`reads` of them); a cancel is said with `cancelled` unless empty.
    void run_config_operation(DeviceEntry &entry, ConfigMeter &meter, const QString &title, int reads,
                              const QString &cancelled, const std::function<void()> &operation);
    // The entry whose screen is shown, unless its screen reads the meter now
    // (then the screen's log says why nothing is done).
    DeviceEntry *entry_free_for_config();
    // The file the user chose, loaded; nothing when cancelled or refused (told in `log`).
    std::optional<MeterConfig> open_config_file(LogPane *log);
    // Both: the entry, with `file` loaded; nothing when either is not there.
    DeviceEntry *entry_with_config_file(std::optional<MeterConfig> &file);

    RootAppParts parts_;
    bool connecting_ = false;
    QVBoxLayout *gui_layout_;
    QWidget *access_choice_;   // the level choice and the password, until the lock
};
