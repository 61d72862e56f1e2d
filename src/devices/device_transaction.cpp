/*
 * Builds long-address HART frames, carries out each transaction over the shared link and keeps
 * what became of it. send_command builds a frame and passes it through send_raw to exchange, where
 * the command is screened, journaled if it may change the meter, tried as often as the retry rule
 * allows and given an outcome. That outcome, the last device status and the lost-port flag are the
 * driver's state between calls. Failures leave exchange as exceptions, and send_command turns
 * standard ones into a log line and an empty result.
 */
#include "devices/device_transaction.h"

#include "devices/response_codes.h"
#include "hart/hart_frame.h"
#include "hart/port_session.h"
#include "utils/console.h"
#include "utils/error_text.h"

namespace {
constexpr int LONG_ADDRESS_LENGTH = 5;
constexpr int FIRST_DEVICE_SPECIFIC_COMMAND = 128;
// exchange withholds by both bounds, repeat_of looks at the lower one alone, so 254 and 255 are
// not withheld from a family without commands of its own.
constexpr int LAST_DEVICE_SPECIFIC_COMMAND = 253;
const char *const NO_ADDRESS = "Адрес прибора не задан или некорректен";

} // namespace

// Being a runtime_error, it ends up in send_command's handler as an ordinary error line; a caller
// of exchange or send_raw gets the exception itself.
WithheldCommand::WithheldCommand(int command)
    : std::runtime_error(QStringLiteral("команда %1 не отправлена: команды 128–253 у каждого изготовителя свои, а "
                                        "этот прибор программа знает только по универсальным командам")
                             .arg(command)
                             .toStdString()),
      command(command)
{
}

// An empty callback is replaced by the default one, so log can be called without a test. The
// address is not checked here: a driver may exist without one, and build_command refuses to frame
// until it is set.
DeviceTransaction::DeviceTransaction(hart::Repeat (*device_specific_repeat)(int command),
                                     std::optional<QByteArray> address_, std::shared_ptr<HartLink> serial_conn,
                                     LogCallback log_callback)
    : address(std::move(address_)), serial(std::move(serial_conn)),
      log(log_callback ? std::move(log_callback) : LogCallback(&DeviceTransaction::_default_log)),
      device_specific_repeat_(device_specific_repeat)
{
}

QByteArray DeviceTransaction::build_command(int command, const QByteArray &data) const
{
    if (!address || address->size() != LONG_ADDRESS_LENGTH)
        throw std::invalid_argument(NO_ADDRESS);
    // Checked before the narrowing cast below, which would turn 256 into command 0.
    if (command < 0 || command > 255)
        throw std::invalid_argument("Номер команды вне диапазона 0..255: " + std::to_string(command));
    // A HART frame states its data length in one byte.
    if (data.size() > 255)
        throw std::invalid_argument("Данных команды больше 255 байт: " + std::to_string(data.size()));
    return hart::long_frame(*address, static_cast<quint8>(command), data);
}

quint8 DeviceTransaction::calculate_checksum(const QByteArray &data)
{
    return hart::checksum(data);
}

std::optional<Response> DeviceTransaction::send_command(int command, const QByteArray &data)
{
    QByteArray frame;
    LinkReply reply;
    // Reset before the frame is built: if build_command throws, the record stays empty, and report
    // below cannot pin its message on the previous command's reply.
    last_transaction_.reset();
    try {
        frame = build_command(command, data);
        reply = send_raw(frame);
    } catch (const std::exception &e) {
        report(QStringLiteral("❌ Ошибка при отправке команды %1: %2").arg(command).arg(error_text(e)));
        return std::nullopt;
    }
    const hart::ParsedReply &parsed = reply.parsed;
    // Ok speaks of the frame, not of the meter's consent: the response code is handed on in
    // Response for the caller to judge.
    if (parsed.status != hart::ReplyStatus::Ok) {
        report("❌ " + hart::describe_failure(parsed.status, command));
        return std::nullopt;
    }
    return Response{parsed.data, parsed.response_code, parsed.device_status, frame, reply.bytes};
}

void DeviceTransaction::_default_log(const std::optional<QString> &sent, const QString &received)
{
    console_print_log(sent, received);
}

void DeviceTransaction::report(const QString &message)
{
    log(std::nullopt, message);
    unreadable_reply(message);
}

void DeviceTransaction::unreadable_reply(const QString &why)
{
    // A reason belongs to an answered transaction only, and the first one is kept, so a later,
    // more general message does not replace it.
    if (last_transaction_ && last_transaction_->kind == TransactionOutcome::Answered
        && last_transaction_->unreadable.isEmpty())
        last_transaction_->unreadable = reason_of_line(why);
}

LinkReply DeviceTransaction::send_raw(const QByteArray &data_bytes)
{
    return exchange(data_bytes, false);
}

// The order matters: screening comes before the journal, so a withheld command leaves no entry and
// no outcome, and the journal's intent comes before the link is used, so a change is on record
// before it can reach the meter.
LinkReply DeviceTransaction::exchange(const QByteArray &request, bool silence_is_final)
{
    last_transaction_.reset();
    // Each maker numbers its device-specific commands its own way: one of
    // ours may mean anything to another maker's device, a write among them.
    // It goes only to a device whose family claims such commands.
    if (const std::optional<quint8> asked = hart::request_command(request);
        asked && *asked >= FIRST_DEVICE_SPECIFIC_COMMAND && *asked <= LAST_DEVICE_SPECIFIC_COMMAND
        && !device_specific_repeat_)
        throw WithheldCommand(*asked);
    const hart::Transaction transaction{request, repeat_of(request), silence_is_final};
    const int command = hart::request_command(request).value_or(-1);
    // Whatever is not a plain read counts as a change. A request whose command cannot be read gets
    // Once from repeat_of, so it is journaled as well, with command -1 in its outcome.
    const bool changes_meter = transaction.repeat != hart::Repeat::Read;
    const std::optional<QString> journal_id = changes_meter ? journal_intent(request) : std::nullopt;
    // Closes the record and the journal entry together. The journal is given last_transaction_
    // because outcome has been moved from by then.
    const auto ended = [&](TransactionOutcome outcome) {
        last_transaction_ = std::move(outcome);
        journal_outcome(journal_id, *last_transaction_);
    };
    // Placed after journal_intent so that a write skipped for a lost port still gets its entry and
    // its ending. The text is that of the loss found earlier, as the port is not tried again.
    if (stopped_at_lost_port()) {
        const PortLost unsent(lost_port_text_.toStdString(), false);
        ended(lost_port_outcome(command, changes_meter, unsent));
        throw unsent;
    }
    LinkReply reply;
    try {
        // The first callback logs request and received bytes per try, so a repeated request shows
        // up in the log once for each attempt.
        reply = hart::transact(
            *serial, transaction,
            [this, &request](const LinkReply &tried) { log(hart::hex_text(request), hart::hex_text(tried.bytes)); },
            [this, &request](const hart::RetryNotice &notice) { say_retry(request, notice); });
    } catch (const OperationCancelled &) {
        ended({TransactionOutcome::Cancelled, command, changes_meter, std::nullopt, {}, false, {}});
        throw;
    } catch (const PortLost &e) {
        // Set outside a StopAtLostPort scope too, but without effect there: stopped_at_lost_port
        // also needs an open scope, and the outermost scope clears the flag as it opens.
        port_lost_ = true;
        lost_port_text_ = error_text(e);
        ended(lost_port_outcome(command, changes_meter, e));
        throw;
    } catch (const std::exception &e) {
        ended({TransactionOutcome::NoReply, command, changes_meter, std::nullopt, error_text(e), true, {}});
        throw;
    }
    // Recorded before on_device_status is called, so a listener already sees this transaction's
    // outcome.
    ended(outcome_of_reply(command, changes_meter, reply));
    // A reply that reports a communication error carries no device status.
    const hart::ParsedReply &parsed = reply.parsed;
    if (parsed.status == hart::ReplyStatus::Ok && parsed.device_status && parsed.response_code
        && !(*parsed.response_code & 0x80)) {
        // A reply without a usable status leaves the previous value standing, so this may be older
        // than the last transaction.
        last_device_status_ = *parsed.device_status;
        if (on_device_status)
            on_device_status(*last_device_status_);
    }
    return reply;
}

DeviceTransaction::StopAtLostPort::StopAtLostPort(DeviceTransaction &device) : device_(device)
{
    // The old count is tested, so only the outermost scope clears the flag. A scope opened inside
    // another keeps a loss already found, and the enclosing operation stays stopped.
    if (device_.stop_scopes_++ == 0)
        device_.port_lost_ = false;
}

DeviceTransaction::StopAtLostPort::~StopAtLostPort()
{
    if (--device_.stop_scopes_ == 0)
        device_.port_lost_ = false;
}

hart::Repeat DeviceTransaction::repeat_of(const QByteArray &request) const
{
    const std::optional<quint8> command = hart::request_command(request);
    // Without a command number nothing shows that repeating is harmless, hence Once.
    if (!command)
        return hart::Repeat::Once;
    // The null test also guards the call below: with no function given, 254 and 255 take the
    // standard rule.
    if (*command < FIRST_DEVICE_SPECIFIC_COMMAND || !device_specific_repeat_)
        return hart::standard_repeat(*command);
    return device_specific_repeat_(*command);
}

// "🔁 Повтор 1 из 2: нет ответа на команду 3", one line in the style of the frame lines.
void DeviceTransaction::say_retry(const QByteArray &request, const hart::RetryNotice &notice) const
{
    const int command = hart::request_command(request).value_or(0);
    const hart::ParsedReply &parsed = notice.reply.parsed;
    QString reason;
    switch (notice.result) {
    case hart::TryResult::Silent:
        reason = QStringLiteral("нет ответа на команду %1").arg(command);
        break;
    case hart::TryResult::Broken:
        reason = hart::describe_failure(parsed.status, command);
        // The text follows a colon in the finished line, so it starts in lower case.
        reason[0] = reason[0].toLower();
        break;
    // The remaining results are explained by the reply's response code, with 0 standing in when
    // there is none.
    default:
        reason = QStringLiteral("команда %1: %2")
                     .arg(command)
                     .arg(describe_response_code(parsed.response_code.value_or(0), hart_response_codes()));
        break;
    }
    // A retry number of 0 marks a delayed response being asked for again, which is shown without a
    // count.
    const QString what = notice.retry > 0 ? QStringLiteral("Повтор %1 из %2").arg(notice.retry).arg(notice.retries)
                                          : QStringLiteral("Отложенный ответ, запрос снова");
    QString line = QStringLiteral("🔁 %1: %2").arg(what, reason);
    // Microseconds become whole milliseconds by integer division: 250000 prints 250, and 1500
    // prints 1.
    if (notice.pause_us > 0)
        line += QStringLiteral("; пауза %1 мс").arg(notice.pause_us / 1000);
    if (on_retry)
        on_retry(line);
    else
        console_print(line);
}
