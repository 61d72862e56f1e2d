#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QPushButton;

using PortLister = std::function<QStringList()>;

// The window's first row: the port box with the ports the system lists and
// «↺» to list them again, «Подключить» with «Искать все приборы на линии»
// beside it, the detected instruments with «▶» to open one's screen, and «?»
// with its menu: the user guide (F1) and About.
class PortRow : public QWidget {
    Q_OBJECT
public:
    explicit PortRow(PortLister list_ports, QWidget *parent = nullptr);

    // Puts a port name in the port box, as if typed (pseudo-terminals are not listed).
    void choose_port(const QString &port);
    QString chosen_port() const;
    // Lists the ports again, keeping the chosen one while it is listed.
    void refresh_ports();
    // Lists the detected instruments by name, the last one chosen.
    void list_devices(const QStringList &names);
    // The name of the instrument at `index` is now `name` (its tag changed).
    void rename_device(int index, const QString &name);

    QComboBox *com_selector;
    QPushButton *refresh_ports_btn;
    QPushButton *connect_btn;
    QPushButton *hartip_key_btn;   // «Ключ шлюза…», for a hartips:// or hartips+udp:// port
    QCheckBox *whole_loop_box;   // «Подключить» lists every instrument on the loop
    QComboBox *device_selector;
    QPushButton *open_gui_btn;
    QPushButton *help_btn;
    QAction *guide_action;   // «Руководство»
    QAction *about_action;   // «О программе»

private:
    // The list that opens shows every name whole.
    void fit_device_list();

    // The listed ports, the first chosen unless `keep_current`; "COM1" when the system lists none.
    void fill_port_list(bool keep_current);

    PortLister list_ports_;
};
