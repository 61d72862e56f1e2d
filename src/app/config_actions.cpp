#include "app/config_actions.h"

#include "config/config_file.h"
#include "config/config_file_name.h"
#include "config/config_operations.h"
#include "devices/range_write.h"
#include "guis/config_compare_window.h"
#include "guis/log_pane.h"
#include "guis/monitor_panel.h"
#include "guis/port_job.h"
#include "guis/reader_frame.h"
#include "guis/screen_sink.h"
#include "utils/main_thread.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScopeGuard>

namespace {

// Says each line in the screen's log, kept in view.
LineSink screen_log_sink(LogPane *log)
{
    return [log = ScreenSink(log)](const QString &line) { log.say(line); };
}

// The meter's tag, empty when it has none or does not say.
QString read_config_tag(ConfigMeter &meter)
{
    try {
        return meter.read_tag().value_or(QString());
    } catch (const std::exception &) {
        // The device id names the file instead; the save itself says what fails.
    }
    return {};
}

} // namespace

ConfigActions::ConfigActions(std::function<DeviceEntry *()> shown_entry, std::function<bool()> service_level,
                             QWidget *parent)
    : QWidget(parent), shown_entry_(std::move(shown_entry)), service_level_(std::move(service_level))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    save_btn = new QPushButton(QStringLiteral("Сохранить конфигурацию…"), this);
    compare_btn = new QPushButton(QStringLiteral("Сравнить с файлом…"), this);
    restore_btn = new QPushButton(QStringLiteral("Восстановить из файла…"), this);
    for (QPushButton *button : {save_btn, compare_btn, restore_btn}) {
        button->hide();
        row->addWidget(button);
        row->addSpacing(6);
    }
    connect(save_btn, &QPushButton::clicked, this, &ConfigActions::save);
    connect(compare_btn, &QPushButton::clicked, this, &ConfigActions::compare);
    connect(restore_btn, &QPushButton::clicked, this, &ConfigActions::restore);

    // The dialogs and the windows come over the main window.
    ask_save_path = json_save_dialog(parent);
    ask_open_path = json_open_dialog(parent);
    confirm_restore = [this](const ConfigComparison &comparison, const RestorePlan &plan) {
        return confirm_restore_in_window(window(), comparison, plan);
    };
    wait_after_unit_change = wait_for_unit_change;
}

void ConfigActions::show_buttons(bool service)
{
    save_btn->show();
    compare_btn->show();
    restore_btn->setVisible(service);
}

void ConfigActions::set_buttons_enabled(bool enabled)
{
    for (QPushButton *button : {save_btn, compare_btn, restore_btn})
        button->setEnabled(enabled);
}

DeviceEntry *ConfigActions::entry_free()
{
    DeviceEntry *entry = shown_entry_();
    if (!entry || !entry->gui->log())
        return nullptr;
    switch (entry->gui->reading()) {
    case ReaderFrame::Reading::Nothing:
        return entry;
    case ReaderFrame::Reading::Continuous:
        screen_log_sink(entry->gui->log())(MONITOR_RUNNING_REFUSAL);
        return nullptr;
    case ReaderFrame::Reading::Blocks:
        screen_log_sink(entry->gui->log())(
            QStringLiteral("⚠️ Экран ещё читает прибор — с конфигурацией можно работать после этого"));
        return nullptr;
    }
    return nullptr;
}

std::optional<MeterConfig> ConfigActions::open_file(LogPane *log)
{
    const std::optional<QString> path = ask_open_path();
    if (!path)
        return std::nullopt;
    try {
        return load_config_file(*path);
    } catch (const ConfigFileError &e) {
        screen_log_sink(log)(QStringLiteral("❌ Файл конфигурации не принят: %1").arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

DeviceEntry *ConfigActions::entry_with_file(std::optional<MeterConfig> &file)
{
    DeviceEntry *entry = entry_free();
    if (!entry)
        return nullptr;
    file = open_file(entry->gui->log());
    return file ? entry : nullptr;
}

void ConfigActions::run_operation(DeviceEntry &entry, const std::shared_ptr<ConfigMeter> &meter, const QString &title,
                                  int reads, const QString &cancelled, std::function<void()> operation,
                                  std::function<void()> then)
{
    auto running = std::make_shared<PortSession::Operation>(*entry.session, title, reads);
    const ScreenSink log(entry.gui->log());
    start_job(
        this, meter->driver(),
        [meter, running, operation = std::move(operation)] {
            int done = 0;
            meter->driver().on_step = [&running, &done](const QString &label) { running->step(done++, label); };
            const auto forget_steps = qScopeGuard([&meter] { meter->driver().on_step = nullptr; });
            operation();
        },
        [running, log, cancelled, then = std::move(then)](std::exception_ptr error) {
            if (!error) {
                if (then)
                    then();
                return;
            }
            // A step's failure is said by the operation itself: only a cancel comes here.
            if (!cancelled.isEmpty())
                log.say(cancelled);
        });
}

void ConfigActions::save()
{
    DeviceEntry *entry = entry_free();
    if (!entry)
        return;
    auto meter = std::make_shared<ConfigMeter>(entry->driver_class, entry->info, *entry->device);
    auto tag = std::make_shared<QString>();
    // The file's name carries the meter's tag: read first, then the name asked.
    start_job(this, meter->driver(), [meter, tag] { *tag = read_config_tag(*meter); },
              [this, entry, meter, tag] {
                  const std::optional<QString> path = ask_save_path(config_file_name(
                      meter->family(), *tag, entry->info.serial_number, QDateTime::currentDateTime()));
                  if (!path)
                      return;
                  const LineSink log = screen_log_sink(entry->gui->log());
                  run_operation(*entry, meter, QStringLiteral("Сохранение конфигурации"), meter->read_steps(),
                                QStringLiteral("⚠️ Сохранение конфигурации прервано: файл не записан"),
                                [meter, path = *path, log] { save_config(*meter, path, log); });
              });
}

void ConfigActions::compare()
{
    std::optional<MeterConfig> file;
    DeviceEntry *entry = entry_with_file(file);
    if (!entry)
        return;
    auto meter = std::make_shared<ConfigMeter>(entry->driver_class, entry->info, *entry->device);
    auto outcome = std::make_shared<ConfigOutcome>();
    const LineSink log = screen_log_sink(entry->gui->log());
    run_operation(
        *entry, meter, QStringLiteral("Сравнение с файлом"), meter->read_steps(), QStringLiteral("⚠️ Сравнение прервано"),
        [meter, file = *file, log, outcome] { *outcome = compare_config(*meter, file, log); },
        [this, outcome] {
            if (!outcome->comparison)
                return;
            if (comparison_window)
                comparison_window->close();
            comparison_window = new ConfigCompareWindow(*outcome->comparison, window());
            comparison_window->setAttribute(Qt::WA_DeleteOnClose);
            comparison_window->show();
        });
}

void ConfigActions::restore()
{
    if (!service_level_())
        return;
    std::optional<MeterConfig> file;
    DeviceEntry *entry = entry_with_file(file);
    if (!entry)
        return;
    auto meter = std::make_shared<ConfigMeter>(entry->driver_class, entry->info, *entry->device);
    auto writing = std::make_shared<bool>(false);
    const LineSink log = screen_log_sink(entry->gui->log());
    // The plan is shown between the reads and the writes: the port's thread
    // waits for the answer, the window goes on meanwhile.
    const auto confirm = [window = QPointer<ConfigActions>(this), writing](const ConfigComparison &comparison,
                                                                           const RestorePlan &plan) {
        const auto ask = [&] {
            if (!window)
                return;
            // The plan is read and answered with the ordinary cursor.
            QApplication::setOverrideCursor(Qt::ArrowCursor);
            *writing = window->confirm_restore(comparison, plan);
            QApplication::restoreOverrideCursor();
        };
        wait_on_main_thread(ask);
        return *writing;
    };
    // Read before and after the writes; the restore itself says where a cancel stopped it.
    run_operation(
        *entry, meter, QStringLiteral("Восстановление из файла"), 2 * meter->read_steps(), {},
        [meter, file = *file, log, confirm, wait = wait_after_unit_change] {
            restore_config(*meter, file, log, confirm, wait);
        },
        [gui = QPointer<ReaderFrame>(entry->gui), writing] {
            // The screen shows what the meter holds now.
            if (*writing && gui && gui->offers_read_all())
                gui->read_all();
        });
}
