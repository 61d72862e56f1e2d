#include "app/root_app.h"

#include "app/about_window.h"
#include "app/program_icon.h"
#include "app/window_journal.h"
#include "devices/meter_title.h"
#include "guis/char_width.h"
#include "guis/guide_page.h"
#include "guis/log_pane.h"
#include "guis/operation_bar.h"
#include "guis/reader_frame.h"
#include "utils/console.h"
#include "utils/engineer_name.h"
#include "utils/main_thread.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>
#include <algorithm>
#include <iostream>
#include <typeinfo>

RootApp::RootApp(RootAppParts parts, QWidget *parent) : QWidget(parent), parts_(std::move(parts))
{
    setWindowTitle(QStringLiteral("Tarvolen"));
    set_program_icon(this);
    set_guide_page(this, QStringLiteral("main_window"));
    qApp->installEventFilter(new GuideKey([this](QWidget *window) { show_guide(window); }, this));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    port_row = new PortRow(parts_.list_ports, this);
    root->addWidget(port_row);
    root->addLayout(build_access_row());
    operation_bar = new OperationBar(this);
    root->addWidget(operation_bar);

    gui_frame_container = new QWidget(this);
    gui_frame_container->setAccessibleName(QStringLiteral("Экран прибора"));
    gui_layout_ = new QVBoxLayout(gui_frame_container);
    gui_layout_->setContentsMargins(10, 10, 10, 10);
    root->addWidget(gui_frame_container, 1);

    prelog = new ConnectionLog(this);
    auto *prelog_row = new QVBoxLayout;
    prelog_row->setContentsMargins(10, 0, 10, 10);
    prelog_row->addWidget(prelog);
    root->addLayout(prelog_row);

    connect(port_row->connect_btn, &QPushButton::clicked, this, &RootApp::connect_and_detect);
    connect(port_row->hartip_key_btn, &QPushButton::clicked, this, &RootApp::ask_hartip_key);
    connect(port_row->device_selector, qOverload<int>(&QComboBox::activated), this, &RootApp::on_device_selected);
    connect(port_row->open_gui_btn, &QPushButton::clicked, this, &RootApp::open_selected_device_gui);
    connect(port_row->guide_action, &QAction::triggered, this, [this] { show_guide(this); });
    connect(port_row->about_action, &QAction::triggered, this, &RootApp::show_about);
}

RootApp::~RootApp()
{
    // The screens go after this body, and may hand their ports a last job
    // (a fixed current's return): the window hears no more of the ports.
    for (DeviceEntry &entry : devices) {
        QObject::disconnect(entry.session.get(), nullptr, this, nullptr);
        entry.session->close();
    }
}

void RootApp::closeEvent(QCloseEvent *event)
{
    // A meter left with a fixed current is returned to the measurement
    // first: each port is closed once what was handed to it before has run.
    for (DeviceEntry &entry : devices)
        if (entry.gui)
            entry.gui->end_fixed_current();
    for (DeviceEntry &entry : devices)
        entry.session->close_after_work();
    QWidget::closeEvent(event);
}

QLayout *RootApp::build_access_row()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(10, 0, 10, 5);
    row->setSpacing(0);
    access_panel = new AccessPanel(parts_.check_password, this);
    connect(access_panel, &AccessPanel::busy_changed, port_row->open_gui_btn,
            [this](bool busy) { port_row->open_gui_btn->setEnabled(!busy); });
    config_actions = new ConfigActions([this] { return shown_entry(); },
                                       [this] { return access_panel->service_level(); }, this);
    read_all_save_btn = new QPushButton(QStringLiteral("Прочитать всё и сохранить"), this);
    read_all_save_btn->hide();
    row->addWidget(access_panel);
    // Who works: the journal records the name with every write, the report carries it.
    auto *engineer_label = new QLabel(QStringLiteral("Инженер:"), this);
    engineer_entry = new QLineEdit(engineer_name(), this);
    engineer_entry->setMaxLength(60);
    set_width_in_chars(engineer_entry, 18);
    engineer_entry->setPlaceholderText(QStringLiteral("фамилия и инициалы"));
    engineer_label->setBuddy(engineer_entry);
    connect(engineer_entry, &QLineEdit::editingFinished, this,
            [this] { remember_engineer_name(engineer_entry->text()); });
    row->addSpacing(20);
    row->addWidget(engineer_label);
    row->addSpacing(5);
    row->addWidget(engineer_entry);
    row->addSpacing(10);
    row->addStretch(1);
    row->addWidget(config_actions);
    row->addWidget(read_all_save_btn);
    journal_btn = new QPushButton(QStringLiteral("Журнал изменений…"), this);
    row->addSpacing(6);
    row->addWidget(journal_btn);
    row->addSpacing(10);
    connect(read_all_save_btn, &QPushButton::clicked, this, &RootApp::read_all_and_save);
    connect(journal_btn, &QPushButton::clicked, this, &RootApp::show_journal);
    return row;
}

void RootApp::watch_session(PortSession *session)
{
    operation_bar->watch(session);
    connect(session, &PortSession::busy_changed, this, &RootApp::update_port_controls);
}

DeviceEntry *RootApp::shown_entry()
{
    const auto shown = std::find_if(devices.begin(), devices.end(),
                                    [this](const DeviceEntry &e) { return e.gui && e.gui == current_frame; });
    return shown == devices.end() ? nullptr : &*shown;
}

// A busy port takes no second exchange from the window: its screens' blocks
// and the actions on the shown meter wait; the log panes, the other ports'
// screens and the rest of the window go on. The actions on the shown meter
// are there to press only while a meter's screen is shown.
void RootApp::update_port_controls()
{
    for (DeviceEntry &entry : devices) {
        if (entry.gui)
            entry.gui->set_exchanges_enabled(!entry.session->busy());
    }
    const DeviceEntry *shown = shown_entry();
    const bool can_act = shown && !shown->session->busy();
    read_all_save_btn->setEnabled(can_act && shown->gui->offers_read_all_and_save());
    config_actions->set_buttons_enabled(can_act);
}

void RootApp::connect_and_detect()
{
    // One connect at a time; the rest of the window works meanwhile. The
    // button keeps its focus, so the keyboard goes on from where it was.
    if (connecting_)
        return;
    connecting_ = true;

    prelog->clear();
    // Leaving without an entry gives the port up (the session closes it).
    const LoopSearch search{port_row->whole_loop_box->isChecked(), highest_poll_address(QSettings())};
    const QString port = port_row->chosen_port();
    const auto listed_on_port = std::find_if(devices.begin(), devices.end(),
                                             [&port](const DeviceEntry &entry) { return entry.session->port() == port; });
    open_and_detect(
        port, parts_.open_port, *prelog, [this](PortSession *session) { watch_session(session); }, search,
        listed_on_port == devices.end() ? nullptr : listed_on_port->session,
        [window = QPointer<RootApp>(this), port](std::optional<FoundInstruments> found) {
            if (!window)
                return;
            window->connecting_ = false;
            if (found)
                window->list_found(port, *found);
        });
}

void RootApp::list_found(const QString &port, const FoundInstruments &found)
{
    bool added = false;
    for (const FoundInstrument &instrument : found.instruments) {
        const Detection &detection = instrument.detection;
        const bool known = std::any_of(devices.begin(), devices.end(), [&detection](const DeviceEntry &entry) {
            return entry.device->address == detection.address;
        });
        if (known) {
            prelog->tell({QStringLiteral("⚠️ Прибор с адресом %1 уже добавлен").arg(detection.identity.long_addr_hex)});
            continue;
        }
        std::shared_ptr<BaseDevice> device = make_driver(detection.driver_class, detection.address,
                                                         found.session->link(), prelog->frames_callback());
        device->universal_revision = detection.identity.universal_revision;
        device->journal = window_journal(
            parts_.journal, port, detection,
            [this] { return current_frame ? current_frame->log() : nullptr; },
            [this](const QString &line) { prelog->tell({line}); });
        device->journal->meter.tag = instrument.tag.value_or(QString());
        // Told on the port's thread when a driver reads or writes another tag.
        device->journal->tag_changed = [window = QPointer<RootApp>(this), context = device->journal.get()] {
            on_main_thread([window, context] {
                if (window)
                    window->rename_meter(*context);
            });
        };
        devices.push_back(DeviceEntry{meter_title(*device->journal), detection.driver_class, found.session, device,
                                      nullptr, detection.identity,
                                      driver_switch_line(detection.driver_class, detection.identity)});
        added = true;
    }
    if (!added)
        return;
    QStringList names;
    for (const DeviceEntry &entry : devices)
        names << entry.name;
    port_row->list_devices(names);
    on_device_selected();
    prelog->clear();
}

void RootApp::rename_meter(const JournalContext &context)
{
    for (std::size_t i = 0; i < devices.size(); ++i) {
        DeviceEntry &entry = devices[i];
        if (entry.device->journal.get() != &context)
            continue;
        entry.name = meter_title(context);
        port_row->rename_device(int(i), entry.name);
        if (entry.gui)
            entry.gui->show_title(entry.name);
    }
}

void RootApp::on_device_selected()
{
    const int index = port_row->device_selector->currentIndex();
    if (index < 0 || index >= static_cast<int>(devices.size()) || !devices[index].gui)
        _hide_current_gui();
    else
        show_device_gui(index);
}

void RootApp::show_device_gui(int index)
{
    if (index < 0 || index >= static_cast<int>(devices.size()) || !devices[index].gui)
        return;
    _hide_current_gui();
    current_frame = devices[index].gui;
    gui_layout_->addWidget(current_frame);
    current_frame->show();
    // The screen's blocks take the height; «Показать» brings the log back.
    prelog->fold(true);
    update_port_controls();
    grow_to_fit();
}

// As large as the window's contents ask, within the screen it is on; the
// screen's blocks scroll in what is left. A window the user made larger
// stays so.
void RootApp::grow_to_fit()
{
    QSize wanted = sizeHint();
    if (const QScreen *on = screen()) {
        const QSize decoration = frameGeometry().size() - geometry().size();
        wanted = wanted.boundedTo(on->availableGeometry().size() - decoration);
    }
    resize(size().expandedTo(wanted));
}

void RootApp::_hide_current_gui()
{
    if (!current_frame)
        return;
    current_frame->end_fixed_current();
    gui_layout_->removeWidget(current_frame);
    current_frame->hide();
    current_frame = nullptr;
    update_port_controls();
}

void RootApp::open_selected_device_gui()
{
    const int index = port_row->device_selector->currentIndex();
    console_print(QStringLiteral("[DEBUG] open_selected_device_gui: index=%1, total_devices=%2")
                      .arg(index)
                      .arg(devices.size()));
    if (index < 0 || index >= static_cast<int>(devices.size())) {
        console_print(QStringLiteral("[DEBUG] Invalid index, returning"));
        return;
    }
    access_panel->_check_expert_password([this, index](const QStringList &refusal) {
        if (refusal.isEmpty()) {
            open_device_gui(index);
            return;
        }
        prelog->tell(refusal);
        console_print(QStringLiteral("[DEBUG] Неверный пароль для уровня «сервисный» — GUI не открыт"));
    });
}

void RootApp::open_device_gui(int index)
{
    try {
        console_print(QStringLiteral("[DEBUG] Creating GUI for device %1").arg(index));
        const bool made_now = devices[index].gui == nullptr;
        _create_gui_for_device(index);
        console_print(QStringLiteral("[DEBUG] GUI created, now showing"));
        show_device_gui(index);
        console_print(QStringLiteral("[DEBUG] GUI shown successfully"));
        if (made_now)
            _auto_read_on_open(index);
    } catch (const std::exception &e) {
        console_print(QStringLiteral("[ERROR] Failed to open GUI: %1").arg(QString::fromUtf8(e.what())));
        std::cerr << "Failed to open GUI for device " << index << ": " << typeid(e).name() << ": " << e.what()
                  << std::endl;
    }
}

ReaderFrame *RootApp::_create_gui_for_device(int index)
{
    DeviceEntry &entry = devices.at(static_cast<std::size_t>(index));
    if (entry.gui)
        return entry.gui;

    const bool service = access_panel->service_level();
    const ScreenTable &table = service ? parts_.service_screens : parts_.user_screens;
    const auto maker = table.find(entry.driver_class);
    if (maker == table.end())
        throw std::runtime_error(QStringLiteral("для прибора «%1» на этом уровне доступа нет экрана")
                                     .arg(entry.device->model_name())
                                     .toStdString());
    ReaderFrame *screen = maker->second(gui_frame_container, entry.device);
    screen->hide();
    entry.gui = screen;
    screen->detected_info = entry.info;
    screen->show_title(entry.name);

    access_panel->lock();
    entry.device->journal->level = access_panel->service_level() ? ACCESS_SERVICE : ACCESS_USER;
    if (screen->offers_read_all_and_save())
        read_all_save_btn->show();
    config_actions->show_buttons(service);

    if (entry.type_switch_msg && screen->log()) {
        screen->log()->append_line(*entry.type_switch_msg);
        screen->log()->scroll_to_end();
    }
    return screen;
}

void RootApp::_auto_read_on_open(int index)
{
    ReaderFrame *screen = devices.at(static_cast<std::size_t>(index)).gui;
    try {
        if (screen->offers_read_all())
            screen->read_all();
        else if (screen->offers_read_device_info())
            screen->read_device_info();
    } catch (const std::exception &e) {
        console_print(QStringLiteral("[WARNING] Auto-read on open failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

void RootApp::read_all_and_save()
{
    if (current_frame && current_frame->offers_read_all_and_save())
        current_frame->read_all_and_save();
}

void RootApp::show_about()
{
    QSettings settings;
    auto *about = new AboutWindow(AboutWindow::contacts_from(settings), this);
    about->show_over(this);
}

void RootApp::show_guide(QWidget *window)
{
    const QString page = window == this && current_frame ? guide_page_of(current_frame) : guide_page_of(window);
    if (const std::optional<QString> problem = open_guide_page(parts_.open_guide, page))
        prelog->tell({*problem});
}

void RootApp::ask_hartip_key()
{
    HartIpAddress gateway;
    try {
        gateway = parse_hartip_address(port_row->chosen_port());
    } catch (const std::exception &e) {
        prelog->tell({QStringLiteral("❌ %1").arg(QString::fromUtf8(e.what()))});
        return;
    }
    if (!gateway.secure) {
        prelog->tell({QStringLiteral("ℹ️ Шлюз %1 работает без ключа: ключ нужен для hartips:// и hartips+udp://")
                          .arg(gateway.text())});
        return;
    }
    if (access_panel->chosen_level() != AccessPanel::Level::Service) {
        prelog->tell({QStringLiteral("ℹ️ Ключ шлюза HART-IP задаётся на уровне «сервисный»: выберите его и "
                                     "введите сервисный пароль")});
        return;
    }
    if (access_panel->busy())
        return;
    access_panel->_check_expert_password([this, gateway](const QStringList &refusal) {
        if (!refusal.isEmpty()) {
            prelog->tell(refusal);
            return;
        }
        if (parts_.ask_hartip_key(gateway, this))
            prelog->tell({QStringLiteral("✅ Ключ шлюза HART-IP %1 сохранён").arg(gateway.text())});
    });
}

void RootApp::show_journal()
{
    const int index = port_row->device_selector->currentIndex();
    const QList<JournalMeterChoice> meters = journal_meter_choices(devices);
    if (journal_window)
        journal_window->close();
    journal_window = new JournalWindow(parts_.journal->path(), meters,
                                       index >= 0 && index < meters.size() ? meters[index].device_id : QString(), this);
    journal_window->setAttribute(Qt::WA_DeleteOnClose);
    journal_window->show();
}
