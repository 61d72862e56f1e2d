#pragma once

#include "app/access_panel.h"
#include "app/config_actions.h"
#include "app/connection_log.h"
#include "app/device_entry.h"
#include "app/hartip_key_dialog.h"
#include "app/open_and_detect.h"
#include "app/port_row.h"
#include "app/screen_tables.h"
#include "app/user_guide.h"
#include "journal/write_journal.h"
#include "hart/link_opener.h"
#include "hart/qserialport_link.h"

#include <QDesktopServices>
#include <QPointer>
#include <QWidget>
#include <deque>

class JournalWindow;
class OperationBar;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// What the main window is built on; the defaults are the real ones.
struct RootAppParts {
    LinkOpener open_port = open_link;
    PortLister list_ports = list_serial_ports;
    ScreenTable user_screens = GUI_CLASS_BY_DEVICE();
    ScreenTable service_screens = SERVICE_SCREEN_BY_DEVICE();
    PasswordCheck check_password = check_stored_password;
    // Where every write to a meter is recorded.
    std::shared_ptr<WriteJournal> journal = std::make_shared<WriteJournal>();
    GuideOpener open_guide = [](const QUrl &page) { return QDesktopServices::openUrl(page); };
    // Asks the gateway's pre-shared key and keeps it; whether it was kept.
    std::function<bool(const HartIpAddress &gateway, QWidget *owner)> ask_hartip_key = ask_hartip_key_in_dialog;
};

// The program's main window: the port row (port_row.*) with the list of
// detected instruments, the access level (access_panel.*) and the actions on
// the shown meter's configuration (config_actions.*), the screen area, and
// the connection log (connection_log.*). Here: connecting (the search itself
// in open_and_detect.*), the device list and which screen is shown.
class RootApp : public QWidget {
    Q_OBJECT
public:
    explicit RootApp(RootAppParts parts = {}, QWidget *parent = nullptr);
    ~RootApp() override;

    // The device list and the screens.
    // «Подключить»: the port opened and searched on its own thread; returns
    // at once, and the instruments found are listed once the search ends.
    void connect_and_detect();
    bool connecting() const { return connecting_; }
    void on_device_selected();
    void open_selected_device_gui();
    void show_device_gui(int index);
    void grow_to_fit();
    void _hide_current_gui();
    ReaderFrame *_create_gui_for_device(int index);
    void _auto_read_on_open(int index);

    // «Прочитать всё и сохранить», shown with the first screen that offers it.
    void read_all_and_save();
    void show_about();
    // The user guide's page of `window`: for the main window, the shown
    // screen's page, or the main window's own when no screen is shown.
    void show_guide(QWidget *window);
    // «Журнал изменений…»: the journal's window, on the meter chosen in the device list.
    void show_journal();
    // «Ключ шлюза…»: the key of the secured gateway in the port box, at the
    // service level only, its password judged as «▶» judges it.
    void ask_hartip_key();

    // A deque: an entry stays where it is while others are added, as they may
    // be while an operation on it waits for its port.
    std::deque<DeviceEntry> devices;
    ReaderFrame *current_frame = nullptr;

    // Row 1.
    PortRow *port_row;
    // Row 2.
    AccessPanel *access_panel;
    ConfigActions *config_actions;
    QPushButton *read_all_save_btn;
    QLineEdit *engineer_entry;   // «Инженер:», kept as the setting engineer/name
    QPushButton *journal_btn;
    QPointer<JournalWindow> journal_window;
    // Below row 2, while a long operation runs on a port.
    OperationBar *operation_bar;
    // Rows 3 and 4.
    QWidget *gui_frame_container;
    ConnectionLog *prelog;

protected:
    // Closes every port, each after the transaction under way.
    void closeEvent(QCloseEvent *event) override;

private:
    QLayout *build_access_row();
    // The entry's screen made once, shown and read, the level allowed.
    void open_device_gui(int index);
    // The instruments connecting to `port` found, listed unless listed already.
    void list_found(const QString &port, const FoundInstruments &found);
    // The entry whose screen is shown; nothing when none is.
    DeviceEntry *shown_entry();
    // The progress of the session's operations, and its port's controls
    // disabled while it is busy.
    void watch_session(PortSession *session);
    void update_port_controls();
    // The meter whose drivers share `context` is named anew: its tag changed.
    void rename_meter(const JournalContext &context);

    RootAppParts parts_;
    bool connecting_ = false;
    QVBoxLayout *gui_layout_;
};
