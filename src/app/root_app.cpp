#include "app/root_app.h"

#include "app/about_window.h"
#include "config/config_file.h"
#include "config/config_operations.h"
#include "devices/detection.h"
#include "devices/range_write.h"
#include "guis/busy_cursor.h"
#include "guis/config_compare_window.h"
#include "guis/log_pane.h"
#include "guis/monitor_panel.h"
#include "guis/readings_block.h"
#include "guis/operation_bar.h"
#include "guis/read_sequence.h"
#include "utils/console.h"
#include "utils/resource_utils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QComboBox>
#include <QScopeGuard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>
#include <algorithm>
#include <iostream>
#include <typeinfo>

namespace {

// Detection polls the short addresses 0 to 15.
constexpr int POLL_ADDRESSES = 16;

// The width of `chars` digits in the widget's font.
int chars_wide(const QWidget *widget, int chars)
{
    return widget->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0')));
}

QPushButton *narrow_button(const QString &text, int chars, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFixedWidth(chars_wide(button, chars) + 2 * chars_wide(button, 1));
    return button;
}

// The window icon for the program and for this window; a missing or
// unreadable file leaves the platform's icon, without a word.
void set_program_icon(QWidget *window)
{
    const QString path = resource_path(QStringLiteral("icon.ico"));
    if (!QImageReader(path).canRead())
        return;
    const QIcon icon(path);
    QApplication::setWindowIcon(icon);
    window->setWindowIcon(icon);
}

// Says each line in the screen's log, kept in view.
LineSink log_sink(LogPane *log)
{
    return [log](const QString &line) {
        log->append_line(line);
        log->scroll_to_end();
    };
}

// "{family}_{tag or device id}_{yyyyMMdd_HHmmss}.json": the tag when the meter
// gives one, with what a file name cannot hold replaced by "_".
QString config_file_name(ConfigMeter &meter, const DeviceIdentity &identity)
{
    QString tag;
    try {
        tag = meter.read_tag().value_or(QString());
    } catch (const std::exception &) {
        // The device id names the file instead; the save itself says what fails.
    }
    QString who;
    for (const QChar c : tag.trimmed())
        who += c.isLetterOrNumber() || c == QLatin1Char('-') ? c : QLatin1Char('_');
    if (who.isEmpty())
        who = device_id_text(identity.serial_number);
    return QStringLiteral("%1_%2_%3.json")
        .arg(family_key(meter.family()), who,
             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

} // namespace

ServicePassword::Verdict check_stored_password(const QString &typed)
{
    QSettings settings;
    return ServicePassword(settings).check(typed);
}

RootApp::RootApp(RootAppParts parts, QWidget *parent) : QWidget(parent), parts_(std::move(parts))
{
    setWindowTitle(QStringLiteral("Tarvolen"));
    set_program_icon(this);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addLayout(build_port_row());
    root->addLayout(build_access_row());
    operation_bar = new OperationBar(this);
    root->addWidget(operation_bar);

    gui_frame_container = new QWidget(this);
    gui_frame_container->setAccessibleName(QStringLiteral("Экран прибора"));
    gui_layout_ = new QVBoxLayout(gui_frame_container);
    gui_layout_->setContentsMargins(10, 10, 10, 10);
    root->addWidget(gui_frame_container, 1);

    build_prelog_frame();
    auto *prelog_row = new QVBoxLayout;
    prelog_row->setContentsMargins(10, 0, 10, 10);
    prelog_row->addWidget(prelog_frame);
    root->addLayout(prelog_row);

    ask_config_save_path = json_save_dialog(this);
    ask_config_open_path = json_open_dialog(this);
    confirm_restore = [this](const ConfigComparison &comparison, const RestorePlan &plan) {
        return confirm_restore_in_window(this, comparison, plan);
    };
    wait_after_unit_change = wait_for_unit_change;

    fill_port_list(false);
}

RootApp::~RootApp()
{
    for (DeviceEntry &entry : devices)
        entry.session->close();
}

void RootApp::closeEvent(QCloseEvent *event)
{
    for (DeviceEntry &entry : devices)
        entry.session->close();
    QWidget::closeEvent(event);
}

QLayout *RootApp::build_port_row()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(0);

    auto *port_label = new QLabel(QStringLiteral("COM порт:"), this);
    com_selector = new QComboBox(this);
    com_selector->setEditable(true);
    com_selector->setMinimumContentsLength(8);
    com_selector->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    port_label->setBuddy(com_selector);
    // The box's own entry, where a port name is typed, is reached on its own too.
    com_selector->lineEdit()->setAccessibleName(port_label->text());
    refresh_ports_btn = narrow_button(QStringLiteral("↺"), 3, this);
    refresh_ports_btn->setAccessibleName(QStringLiteral("Обновить список портов"));
    connect_btn = new QPushButton(QStringLiteral("Подключить"), this);

    auto *devices_label = new QLabel(QStringLiteral("Приборы:"), this);
    device_selector = new QComboBox(this);
    device_selector->setMinimumContentsLength(20);
    device_selector->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    devices_label->setBuddy(device_selector);
    open_gui_btn = narrow_button(QStringLiteral("▶"), 3, this);
    open_gui_btn->setAccessibleName(QStringLiteral("Открыть экран прибора"));
    help_btn = narrow_button(QStringLiteral("?"), 3, this);
    help_btn->setAccessibleName(QStringLiteral("О программе"));

    row->addSpacing(10);
    row->addWidget(port_label);
    row->addSpacing(5);
    row->addWidget(com_selector);
    row->addSpacing(2);
    row->addWidget(refresh_ports_btn);
    row->addSpacing(8);
    row->addWidget(connect_btn);
    row->addSpacing(20);
    row->addWidget(devices_label);
    row->addSpacing(5);
    row->addWidget(device_selector);
    row->addSpacing(6);
    row->addWidget(open_gui_btn);
    row->addStretch(1);
    row->addSpacing(10);
    row->addWidget(help_btn);
    row->addSpacing(10);

    connect(refresh_ports_btn, &QPushButton::clicked, this, &RootApp::refresh_com_ports);
    connect(connect_btn, &QPushButton::clicked, this, &RootApp::connect_and_detect);
    connect(device_selector, qOverload<int>(&QComboBox::activated), this, &RootApp::on_device_selected);
    connect(open_gui_btn, &QPushButton::clicked, this, &RootApp::open_selected_device_gui);
    connect(help_btn, &QPushButton::clicked, this, &RootApp::show_about);
    return row;
}

QLayout *RootApp::build_access_row()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(10, 0, 10, 5);
    row->setSpacing(0);

    // The level choice with its spacings in a box of its own, so that hiding
    // it at the lock leaves no gap: the level label then stands where
    // "Уровень доступа:" stood.
    access_choice_ = new QWidget(this);
    auto *choice = new QHBoxLayout(access_choice_);
    choice->setContentsMargins(0, 0, 0, 0);
    choice->setSpacing(0);

    access_label = new QLabel(QStringLiteral("Уровень доступа:"), access_choice_);
    access_selector = new QComboBox(access_choice_);
    access_selector->addItems({ACCESS_USER, ACCESS_SERVICE});
    access_selector->setMinimumContentsLength(14);
    access_selector->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    access_label->setBuddy(access_selector);

    password_label = new QLabel(QStringLiteral("Пароль:"), access_choice_);
    password_entry = new QLineEdit(access_choice_);
    password_entry->setEchoMode(QLineEdit::Password);
    password_entry->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    password_entry->setFixedWidth(chars_wide(password_entry, 6) + 2 * chars_wide(password_entry, 1));
    password_entry->hide();
    password_label->setBuddy(password_entry);
    password_hint = new QLabel(QStringLiteral("пароль не требуется"), access_choice_);
    password_hint->setStyleSheet(QStringLiteral("color: grey;"));

    // A value label: read as its text, the level, with what it is in its description.
    access_level_label = new QLabel(this);
    QFont bold(QStringLiteral("Segoe UI"), 9);
    bold.setBold(true);
    access_level_label->setFont(bold);
    access_level_label->setAccessibleDescription(QStringLiteral("Уровень доступа"));
    access_level_label->setContentsMargins(10, 6, 5, 0);
    access_level_label->hide();

    read_all_save_btn = new QPushButton(QStringLiteral("Прочитать всё и сохранить"), this);
    read_all_save_btn->hide();
    save_config_btn = new QPushButton(QStringLiteral("Сохранить конфигурацию…"), this);
    compare_config_btn = new QPushButton(QStringLiteral("Сравнить с файлом…"), this);
    restore_config_btn = new QPushButton(QStringLiteral("Восстановить из файла…"), this);
    for (QPushButton *button : {save_config_btn, compare_config_btn, restore_config_btn})
        button->hide();

    choice->addSpacing(10);
    choice->addWidget(access_label);
    choice->addSpacing(5);
    choice->addWidget(access_selector);
    choice->addSpacing(15);
    choice->addWidget(password_label);
    choice->addSpacing(5);
    choice->addWidget(password_entry);
    choice->addWidget(password_hint);
    row->addWidget(access_choice_);
    row->addWidget(access_level_label);
    row->addStretch(1);
    for (QPushButton *button : {save_config_btn, compare_config_btn, restore_config_btn}) {
        row->addWidget(button);
        row->addSpacing(6);
    }
    row->addWidget(read_all_save_btn);
    row->addSpacing(10);

    connect(access_selector, qOverload<int>(&QComboBox::activated), this, &RootApp::_on_access_changed);
    connect(read_all_save_btn, &QPushButton::clicked, this, &RootApp::read_all_and_save);
    connect(save_config_btn, &QPushButton::clicked, this, &RootApp::save_config);
    connect(compare_config_btn, &QPushButton::clicked, this, &RootApp::compare_config);
    connect(restore_config_btn, &QPushButton::clicked, this, &RootApp::restore_config);
    return row;
}

void RootApp::build_prelog_frame()
{
    prelog_frame = new QGroupBox(QStringLiteral("Лог подключения"), this);
    auto *inner = new QVBoxLayout(prelog_frame);
    inner->setContentsMargins(6, 6, 6, 6);
    prelog_text = new LogPane(prelog_frame);
    prelog_text->setAccessibleName(QStringLiteral("Лог подключения"));
    const int lines = 8;
    prelog_text->setFixedHeight(prelog_text->fontMetrics().lineSpacing() * lines
                                + 2 * prelog_text->frameWidth()
                                + static_cast<int>(2 * prelog_text->document()->documentMargin()));
    inner->addWidget(prelog_text);
    prelog_frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    prelog_frame->hide();
}

// ---- Ports ---------------------------------------------------------------

void RootApp::fill_port_list(bool keep_current)
{
    const QString current = com_selector->currentText();
    QStringList ports = parts_.list_ports();
    QString chosen;
    if (ports.isEmpty()) {
        ports = QStringList{QStringLiteral("COM1")};
        chosen = ports.first();
    } else {
        chosen = keep_current && ports.contains(current) ? current : ports.first();
    }
    com_selector->clear();
    com_selector->addItems(ports);
    com_selector->setCurrentText(chosen);
}

void RootApp::choose_port(const QString &port)
{
    com_selector->setCurrentText(port);
}

void RootApp::refresh_com_ports()
{
    fill_port_list(true);
}

// ---- Connect and detect --------------------------------------------------

LogCallback RootApp::log_callback()
{
    return [this](const std::optional<QString> &sent, const QString &received) { log_response(sent, received); };
}

void RootApp::watch_session(PortSession *session)
{
    operation_bar->watch(session);
    connect(session, &PortSession::busy_changed, this, &RootApp::update_port_controls);
}

// A busy port takes no second exchange from the window: its screens' blocks
// and the actions on the shown meter wait; the log panes, the other ports'
// screens and the rest of the window go on.
void RootApp::update_port_controls()
{
    for (DeviceEntry &entry : devices) {
        if (entry.gui)
            entry.gui->set_exchanges_enabled(!entry.session->busy());
    }
    const auto shown = std::find_if(devices.begin(), devices.end(),
                                    [this](const DeviceEntry &e) { return e.gui && e.gui == current_frame; });
    const bool free = shown == devices.end() || !shown->session->busy();
    for (QPushButton *button : {read_all_save_btn, save_config_btn, compare_config_btn, restore_config_btn})
        button->setEnabled(free);
}

void RootApp::connect_and_detect()
{
    // One connect at a time; the rest of the window works meanwhile. The
    // button keeps its focus, so the keyboard goes on from where it was.
    if (connecting_)
        return;
    connecting_ = true;
    const auto connected = qScopeGuard([this] { connecting_ = false; });

    prelog_clear();
    prelog_hide();

    const QString port = com_selector->currentText();
    log_pre(QStringLiteral("🔌 Открываю порт %1 (1200, ODD)...").arg(port));

    std::shared_ptr<PortSession> session;
    try {
        session = PortSession::open(port, parts_.open_port);
    } catch (const std::exception &e) {
        const auto *refused = dynamic_cast<const PortOpenError *>(&e);
        const QString reason = refused ? refused->reason : QString::fromUtf8(e.what());
        console_print(QStringLiteral("[ERROR] Не удалось открыть %1: %2").arg(port, reason));
        log_pre(QStringLiteral("❌ Не удалось открыть %1").arg(port));
        log_pre(refused && refused->access_denied
                    ? QStringLiteral("❌ Причина: %1 (нет доступа к порту: его занимает другая программа, "
                                     "или пользователь не входит в группу dialout)")
                          .arg(reason)
                    : QStringLiteral("❌ Причина: %1").arg(reason));
        prelog_show();
        return;
    }
    log_pre(QStringLiteral("✅ Порт открыт"));
    watch_session(session.get());

    // Leaving without an entry gives the port up (the session closes it).
    std::optional<Detection> found;
    try {
        PortSession::Operation detecting(*session, QStringLiteral("Поиск прибора"), POLL_ADDRESSES);
        found = detect_instrument(session->link(), log_callback(), [&detecting](int address) {
            detecting.step(address, QStringLiteral("адрес опроса %1 (%2 из %3)")
                                        .arg(address)
                                        .arg(address + 1)
                                        .arg(POLL_ADDRESSES));
        });
    } catch (const OperationCancelled &) {
        log_pre(QStringLiteral("⚠️ Поиск прибора прерван"));
        prelog_show();
        return;
    }
    if (!found) {
        log_pre(QStringLiteral("❌ Прибор не отвечает (подключите прибор или выберите другой порт)"));
        prelog_show();
        return;
    }

    const DeviceIdentity &info = found->identity;
    std::optional<QString> type_switch_msg;
    if (found->driver_class != DriverClass::Electromag) {
        type_switch_msg = QStringLiteral("ℹ️ Подключен расходомер %1").arg(model_label(info.device_id));
        log_pre(*type_switch_msg);
        console_print(*type_switch_msg);
    }

    for (const DeviceEntry &entry : devices) {
        if (entry.device->address == found->address) {
            log_pre(QStringLiteral("⚠️ Прибор с адресом %1 уже добавлен").arg(info.long_addr_hex));
            prelog_show();
            return;
        }
    }

    std::shared_ptr<BaseDevice> device =
        make_driver(found->driver_class, this, found->address, session->link(), log_callback());
    devices.push_back(
        DeviceEntry{device->model_name(), found->driver_class, session, device, nullptr, info, type_switch_msg});
    QStringList names;
    for (const DeviceEntry &entry : devices)
        names << entry.name;
    device_selector->clear();
    device_selector->addItems(names);
    device_selector->setCurrentIndex(static_cast<int>(devices.size()) - 1);
    on_device_selected();

    prelog_clear();
    prelog_hide();
}

// ---- Screens -------------------------------------------------------------

void RootApp::on_device_selected()
{
    const int index = device_selector->currentIndex();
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
    gui_layout_->removeWidget(current_frame);
    current_frame->hide();
    current_frame = nullptr;
}

void RootApp::open_selected_device_gui()
{
    const int index = device_selector->currentIndex();
    console_print(QStringLiteral("[DEBUG] open_selected_device_gui: index=%1, total_devices=%2")
                      .arg(index)
                      .arg(devices.size()));
    if (index < 0 || index >= static_cast<int>(devices.size())) {
        console_print(QStringLiteral("[DEBUG] Invalid index, returning"));
        return;
    }
    if (!_check_expert_password()) {
        console_print(QStringLiteral("[DEBUG] Неверный пароль для уровня «сервисный» — GUI не открыт"));
        return;
    }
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

bool RootApp::service_mode() const
{
    if (_access_locked)
        return _locked_at_service;
    return access_var() == ACCESS_SERVICE
        && parts_.check_password(password_var()) == ServicePassword::Verdict::Match;
}

ReaderFrame *RootApp::_create_gui_for_device(int index)
{
    DeviceEntry &entry = devices.at(static_cast<std::size_t>(index));
    if (entry.gui)
        return entry.gui;

    const ScreenTable &table = service_mode() ? parts_.service_screens : parts_.user_screens;
    const auto maker = table.find(entry.driver_class);
    if (maker == table.end())
        throw std::runtime_error(QStringLiteral("для прибора «%1» на этом уровне доступа нет экрана")
                                     .arg(entry.name)
                                     .toStdString());
    ReaderFrame *screen = maker->second(gui_frame_container, entry.device);
    screen->hide();
    entry.gui = screen;
    screen->detected_info = entry.info;

    const bool service = service_mode();
    _lock_access_panel();
    if (screen->offers_read_all_and_save())
        _show_read_all_save_btn();
    save_config_btn->show();
    compare_config_btn->show();
    restore_config_btn->setVisible(service);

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

// ---- Connection log ------------------------------------------------------

void RootApp::log_pre(const QString &text)
{
    _prelog_buf << text;
    prelog_text->append_line(text);
}

void RootApp::prelog_show()
{
    prelog_frame->show();
}

void RootApp::prelog_hide()
{
    prelog_frame->hide();
}

void RootApp::prelog_clear()
{
    _prelog_buf.clear();
    prelog_text->clear();
}

bool RootApp::prelog_shown() const
{
    return !prelog_frame->isHidden();
}

void RootApp::log_response(const std::optional<QString> &sent, const QString &received)
{
    BaseDevice::_default_log(sent, received);
    if (prelog_shown()) {
        log_pre(QStringLiteral("📤 ") + sent.value_or(QString()));
        log_pre(QStringLiteral("📥 ") + received);
    }
}

// ---- Access levels -------------------------------------------------------

QString RootApp::access_var() const
{
    return access_selector->currentText();
}

QString RootApp::password_var() const
{
    return password_entry->text();
}

void RootApp::_on_access_changed()
{
    if (_access_locked)
        return;
    if (access_var() == ACCESS_SERVICE) {
        password_hint->hide();
        password_entry->show();
        password_entry->setFocus();
    } else {
        password_entry->hide();
        password_entry->clear();
        password_hint->show();
    }
}

bool RootApp::_check_expert_password()
{
    if (_access_locked || access_var() != ACCESS_SERVICE)
        return true;
    const ServicePassword::Verdict verdict = parts_.check_password(password_var());
    if (verdict == ServicePassword::Verdict::Match)
        return true;
    log_pre(QStringLiteral("❌ Неверный пароль для уровня «сервисный»"));
    if (verdict == ServicePassword::Verdict::NotSet)
        log_pre(QStringLiteral("ℹ️ Сервисный пароль не задан: задайте его командой «tarvolen --set-service-password»"));
    prelog_show();
    return false;
}

void RootApp::_lock_access_panel()
{
    if (_access_locked)
        return;
    _access_locked = true;
    _locked_at_service = access_var() == ACCESS_SERVICE;
    for (QWidget *widget : {static_cast<QWidget *>(access_label), static_cast<QWidget *>(access_selector),
                            static_cast<QWidget *>(password_label), static_cast<QWidget *>(password_entry),
                            static_cast<QWidget *>(password_hint), access_choice_})
        widget->hide();
    access_level_label->setText(access_var());
    access_level_label->show();
}

void RootApp::_show_read_all_save_btn()
{
    if (_read_all_save_shown)
        return;
    _read_all_save_shown = true;
    read_all_save_btn->show();
}

void RootApp::read_all_and_save()
{
    if (current_frame && current_frame->offers_read_all_and_save())
        current_frame->read_all_and_save();
}

// ---- Configuration ------------------------------------------------------

DeviceEntry *RootApp::entry_free_for_config()
{
    if (!current_frame || !current_frame->log())
        return nullptr;
    const auto entry = std::find_if(devices.begin(), devices.end(),
                                    [this](const DeviceEntry &e) { return e.gui == current_frame; });
    if (entry == devices.end())
        return nullptr;
    const ReadingsBlock *readings = current_frame->readings_block();
    if (const MonitorPanel *panel = readings ? readings->monitor() : nullptr; panel && panel->refuse_while_running())
        return nullptr;
    if (read_sequence_running(current_frame)) {
        log_sink(current_frame->log())(
            QStringLiteral("⚠️ Экран ещё читает прибор — с конфигурацией можно работать после этого"));
        return nullptr;
    }
    return &*entry;
}

std::optional<MeterConfig> RootApp::open_config_file(LogPane *log)
{
    const std::optional<QString> path = ask_config_open_path();
    if (!path)
        return std::nullopt;
    try {
        return load_config_file(*path);
    } catch (const ConfigFileError &e) {
        log_sink(log)(QStringLiteral("❌ Файл конфигурации не принят: %1").arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

DeviceEntry *RootApp::entry_with_config_file(std::optional<MeterConfig> &file)
{
    DeviceEntry *entry = entry_free_for_config();
    if (!entry)
        return nullptr;
    file = open_config_file(current_frame->log());
    return file ? entry : nullptr;
}

void RootApp::run_config_operation(DeviceEntry &entry, ConfigMeter &meter, const QString &title, int reads,
                                   const QString &cancelled, const std::function<void()> &operation)
{
    PortSession::Operation running(*entry.session, title, reads);
    int done = 0;
    meter.driver().on_step = [&running, &done](const QString &label) { running.step(done++, label); };
    const auto forget_steps = qScopeGuard([&meter] { meter.driver().on_step = nullptr; });
    BusyCursor busy;
    try {
        operation();
    } catch (const OperationCancelled &) {
        if (!cancelled.isEmpty())
            log_sink(entry.gui->log())(cancelled);
    }
}

namespace {

// The steps of the family's full read, by which a configuration is read.
int config_reads(const ConfigMeter &meter)
{
    return meter.read_steps();
}

} // namespace

void RootApp::save_config()
{
    DeviceEntry *entry = entry_free_for_config();
    if (!entry)
        return;
    ConfigMeter meter(entry->driver_class, entry->info, *entry->device);
    QString proposed;
    {
        BusyCursor busy;
        proposed = config_file_name(meter, entry->info);
    }
    const std::optional<QString> path = ask_config_save_path(proposed);
    if (!path)
        return;
    run_config_operation(*entry, meter, QStringLiteral("Сохранение конфигурации"), config_reads(meter),
                         QStringLiteral("⚠️ Сохранение конфигурации прервано: файл не записан"),
                         [&] { ::save_config(meter, *path, log_sink(entry->gui->log())); });
}

void RootApp::compare_config()
{
    std::optional<MeterConfig> file;
    DeviceEntry *entry = entry_with_config_file(file);
    if (!entry)
        return;
    ConfigMeter meter(entry->driver_class, entry->info, *entry->device);
    ConfigOutcome outcome;
    run_config_operation(*entry, meter, QStringLiteral("Сравнение с файлом"), config_reads(meter),
                         QStringLiteral("⚠️ Сравнение прервано"),
                         [&] { outcome = ::compare_config(meter, *file, log_sink(entry->gui->log())); });
    if (!outcome.comparison)
        return;
    if (comparison_window)
        comparison_window->close();
    comparison_window = new ConfigCompareWindow(*outcome.comparison, this);
    comparison_window->setAttribute(Qt::WA_DeleteOnClose);
    comparison_window->show();
}

void RootApp::restore_config()
{
    if (!service_mode())
        return;
    std::optional<MeterConfig> file;
    DeviceEntry *entry = entry_with_config_file(file);
    if (!entry)
        return;
    ConfigMeter meter(entry->driver_class, entry->info, *entry->device);
    bool writing = false;
    // Read before and after the writes; the restore itself says where a cancel stopped it.
    run_config_operation(*entry, meter, QStringLiteral("Восстановление из файла"), 2 * config_reads(meter), {}, [&] {
        ::restore_config(
            meter, *file, log_sink(entry->gui->log()),
            [&](const ConfigComparison &comparison, const RestorePlan &plan) {
                // The plan is read and answered with the ordinary cursor.
                QApplication::setOverrideCursor(Qt::ArrowCursor);
                writing = confirm_restore(comparison, plan);
                QApplication::restoreOverrideCursor();
                return writing;
            },
            wait_after_unit_change);
    });
    // The screen shows what the meter holds now.
    if (writing && entry->gui->offers_read_all())
        entry->gui->read_all();
}

// ---- About ---------------------------------------------------------------

void RootApp::show_about()
{
    QSettings settings;
    auto *about = new AboutWindow(AboutWindow::contacts_from(settings), this);
    about->show_over(this);
}
