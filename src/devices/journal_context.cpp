#include "devices/journal_context.h"

#include "devices/base_device.h"
#include "devices/device_map.h"
#include "devices/write_outcome.h"
#include "hart/hart_frame.h"
#include "hart/port_session.h"
#include "utils/engineer_name.h"

QString journal_failure_line(const QString &why)
{
    return QStringLiteral("⚠️ Журнал изменений не записан: %1").arg(why);
}

namespace {

const QString write_operation = QStringLiteral("Запись");

} // namespace

QString journal_label(JournalLabel label)
{
    switch (label) {
    case JournalLabel::Tag: return QStringLiteral("Тег");
    case JournalLabel::TagAndDescriptor: return QStringLiteral("Тег и дескриптор");
    case JournalLabel::LongTag: return QStringLiteral("Длинная метка");
    case JournalLabel::Message: return QStringLiteral("Сообщение");
    case JournalLabel::KFactor: return QStringLiteral("К-фактор");
    case JournalLabel::Range: return QStringLiteral("Диапазон");
    case JournalLabel::Damping: return QStringLiteral("Демпфирование");
    case JournalLabel::TransferFunction: return QStringLiteral("Передаточная функция");
    case JournalLabel::PulseWeight: return QStringLiteral("Цена импульса");
    case JournalLabel::FlowDirection: return QStringLiteral("Направление потока");
    case JournalLabel::LowFlowCutoff: return QStringLiteral("Отсечка малых расходов");
    case JournalLabel::EmptyPipeDiagnostics: return QStringLiteral("Диагностика пустой трубы");
    case JournalLabel::MeasuringMode: return QStringLiteral("Режим измерения");
    case JournalLabel::ConfigurationChangedFlag: return QStringLiteral("Флаг «конфигурация изменена»");
    case JournalLabel::FixedCurrent: return QStringLiteral("Фиксированный ток");
    case JournalLabel::TrimZero: return QStringLiteral("Подстройка нуля тока (4 мА)");
    case JournalLabel::TrimGain: return QStringLiteral("Подстройка усиления тока (20 мА)");
    }
    return QString();
}

QList<JournalLabel> every_journal_label()
{
    QList<JournalLabel> labels;
    for (int i = 0; i <= int(JournalLabel::TrimGain); ++i)
        labels << JournalLabel(i);
    return labels;
}

JournalNote write_note(const QString &label, std::optional<QString> old_value, const QString &new_value)
{
    return {write_operation, label, std::move(old_value), new_value};
}

JournalNote write_note(JournalLabel label, std::optional<QString> old_value, const QString &new_value)
{
    return write_note(journal_label(label), std::move(old_value), new_value);
}

std::optional<JournalOutcome> journal_outcome_of(const TransactionOutcome &transaction)
{
    switch (transaction.kind) {
    case TransactionOutcome::Answered:
        if (!transaction.response_code)
            break;
        return JournalOutcome{JournalResult::Done, std::nullopt,
                              judge_write(Response{{}, transaction.response_code, std::nullopt, {}, {}}).reason};
    case TransactionOutcome::Refused:
    case TransactionOutcome::Busy:
        return JournalOutcome{JournalResult::Refused, transaction.response_code, transaction.text};
    case TransactionOutcome::NoReply:
    case TransactionOutcome::BrokenReply:
        break;
    case TransactionOutcome::Cancelled:
        return JournalOutcome{JournalResult::Cancelled, std::nullopt, {}};
    case TransactionOutcome::LostPort:
        if (transaction.request_sent)
            return std::nullopt;
        return JournalOutcome{JournalResult::NotSent, std::nullopt, transaction.text};
    }
    return JournalOutcome{JournalResult::NoReply, std::nullopt,
                          transaction.text.isEmpty() ? QStringLiteral("прибор не ответил") : transaction.text};
}

std::shared_ptr<JournalContext> journal_context(std::shared_ptr<WriteJournal> journal, const QString &level,
                                                const QString &port, DriverClass family,
                                                const DeviceIdentity &identity)
{
    auto context = std::make_shared<JournalContext>();
    context->journal = std::move(journal);
    context->level = level;
    context->port = port;
    context->meter = {family.key(), identity.model, device_id_text(identity.serial_number), QString(),
                      identity.polling_addr};
    return context;
}

std::optional<QString> BaseDevice::journal_intent(const QByteArray &request)
{
    const std::optional<JournalNote> &note = journal_note;
    if (!journal || !journal->journal)
        return std::nullopt;
    const int command = hart::request_command(request).value_or(-1);
    JournalIntent intent;
    intent.level = journal->level;
    intent.engineer = engineer_name();
    intent.port = journal->port;
    intent.meter = journal->meter;
    intent.command = command;
    if (note) {
        intent.operation = note->operation;
        intent.label = note->label;
        intent.old_value = note->old_value;
        intent.new_value = note->new_value;
    } else {
        intent.operation = write_operation;
        intent.label = QStringLiteral("команда %1").arg(command);
        intent.new_value = hart::hex_text(hart::request_data(request)).toUpper();
    }
    const std::optional<QString> id = journal->journal->record_intent(intent);
    if (!id && journal->warn)
        journal->warn(journal_failure_line(journal->journal->error()));
    return id;
}

void BaseDevice::journal_outcome(const std::optional<QString> &id, const TransactionOutcome &transaction)
{
    const std::optional<JournalOutcome> outcome = journal_outcome_of(transaction);
    if (!id || !outcome || !journal || !journal->journal)
        return;
    if (!journal->journal->record_outcome(*id, *outcome) && journal->warn)
        journal->warn(journal_failure_line(journal->journal->error()));
}
