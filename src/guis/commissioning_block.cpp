#include "guis/commissioning_block.h"

#include "devices/base_device.h"
#include "devices/device_status.h"
#include "devices/journal_context.h"
#include "devices/write_outcome.h"
#include "guis/log_pane.h"
#include "guis/loop_test_dialog.h"
#include "guis/port_job.h"
#include "guis/screen_sink.h"
#include "guis/trim_dialog.h"

#include <QPushButton>

CommissioningBlock::CommissioningBlock(std::shared_ptr<BaseDevice> device, LogPane *log, QWidget *parent)
    : BlockFrame(QStringLiteral("Пуско-наладка"), HeaderButtons{}, parent), device_(std::move(device)), log_(log)
{
    connect(add_button(QStringLiteral("Проверка токовой петли")), &QPushButton::clicked, this,
            &CommissioningBlock::open_loop_test);
    connect(add_button(QStringLiteral("Подстройка тока 4–20 мА")), &QPushButton::clicked, this,
            &CommissioningBlock::open_trim);
    connect(add_button(QStringLiteral("Сбросить флаг \"конфигурация изменена\"")), &QPushButton::clicked, this,
            &CommissioningBlock::reset_configuration_changed);
}

void CommissioningBlock::open_loop_test()
{
    open(new LoopTestDialog(device_, log_, this));
}

void CommissioningBlock::open_trim()
{
    open(new TrimDialog(device_, log_, this));
}

void CommissioningBlock::open(FixedCurrentDialog *dialog)
{
    if (dialog_)
        dialog_->reject();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog_ = dialog;
    dialog->open();
}

void CommissioningBlock::end_fixed_current()
{
    if (dialog_)
        dialog_->reject();
}

void CommissioningBlock::reset_configuration_changed()
{
    const ScreenSink log(log_, this);
    start_job(this, *device_, [&device = *device_, log] {
        const auto flag_text = [](bool set) { return set ? QStringLiteral("установлен") : QStringLiteral("сброшен"); };
        const std::optional<quint8> status = device.last_device_status();
        const JournalNoteScope noted(
            device.journal_note,
            write_note(JournalLabel::ConfigurationChangedFlag,
                       status ? std::optional<QString>(flag_text(*status & device_status::CONFIGURATION_CHANGED))
                              : std::nullopt,
                       flag_text(false)));
        const WriteOutcome outcome = judge_write(device.write_command_38(), device);
        if (outcome.kind == WriteOutcome::Done)
            log.say(QStringLiteral("✅ Флаг «конфигурация изменена» сброшен"));
        else if (outcome.applied())
            log.say(QStringLiteral("⚠️ Флаг «конфигурация изменена» сброшен: %1").arg(outcome.reason));
        else
            log.say(QStringLiteral("❌ Флаг «конфигурация изменена» не сброшен: %1").arg(outcome.reason));
    });
}
