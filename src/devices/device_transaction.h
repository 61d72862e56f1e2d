#pragma once

#include "devices/device_journal.h"
#include "devices/device_records.h"
#include "devices/transaction_outcome.h"
#include "hart/hart_link.h"
#include "hart/retry_rule.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// The log callback: the frame sent and the bytes received as hexadecimal text,
// or, with `sent` absent, a message line in `received`.
using LogCallback = std::function<void(const std::optional<QString> &sent, const QString &received)>;

// A device-specific command (128–253) asked of a device whose family claims
// none: it is not sent (the transaction never starts, nothing is journaled).
struct WithheldCommand : std::runtime_error {
    explicit WithheldCommand(int command);
    int command;
};

// A driver's part that frames its requests and makes each transaction with
// the instrument at its long address: the tries the retry rule allows, the
// frames in the log, what became of the transaction, a lost port within a
// StopAtLostPort scope, the field device status of the replies. Each write
// is recorded in the journal of changes as it goes out and as it ends.
class DeviceTransaction : public DeviceJournal {
public:
    QByteArray build_command(int command, const QByteArray &data = {}) const;
    static quint8 calculate_checksum(const QByteArray &data);
    std::optional<Response> send_command(int command, const QByteArray &data = {});
    static void _default_log(const std::optional<QString> &sent, const QString &received);

    // What became of the last transaction; nothing when none was made since
    // the last command was asked for (its frame could not be built). A
    // reference to the driver's own record, so a judgement given it together
    // with a command's result reads it once the command is done.
    const std::optional<TransactionOutcome> &last_transaction() const { return last_transaction_; }
    // Forgets it, before a step that may make no transaction.
    void forget_last_transaction() { last_transaction_.reset(); }

    // Within its scope a lost port ends the operation under way (a full read,
    // a configuration's save, comparison or restore, a loop test without a
    // window): once a transaction found the port lost, the later ones are
    // not sent (a write is journaled as not sent) and fail at once with
    // PortLost. Scopes nest; the outermost begins with the port as it is.
    class StopAtLostPort {
    public:
        explicit StopAtLostPort(DeviceTransaction &device);
        ~StopAtLostPort();
        StopAtLostPort(const StopAtLostPort &) = delete;
        StopAtLostPort &operator=(const StopAtLostPort &) = delete;

    private:
        DeviceTransaction &device_;
    };
    // Whether the operation under way has stopped at a lost port.
    bool stopped_at_lost_port() const { return stop_scopes_ > 0 && port_lost_; }

    // The field device status byte of the last reply that carried one
    // (devices/device_status.h says it in words).
    std::optional<quint8> last_device_status() const { return last_device_status_; }
    // Told the field device status byte of every reply that carries one.
    std::function<void(quint8 status)> on_device_status;

    // Told the line that says a transaction is tried again and why; without
    // it the line goes to standard output.
    std::function<void(const QString &line)> on_retry;

    std::optional<QByteArray> address;
    std::shared_ptr<HartLink> serial;
    LogCallback log;

protected:
    // `device_specific_repeat`: what repeating a device-specific command (128
    // and up) does; nothing: the family claims no such command, and none is sent.
    DeviceTransaction(hart::Repeat (*device_specific_repeat)(int command), std::optional<QByteArray> address,
                      std::shared_ptr<HartLink> serial_conn, LogCallback log_callback);
    ~DeviceTransaction() = default;

    // Writes the bytes as they are, reads one reply and logs both; every frame
    // of every transaction goes through here. A failed try is repeated as the
    // retry rule says (hart/retry_rule.h) and the reply of the last try
    // returned. A lost port reaches the caller as PortLost. What became of
    // the transaction is kept for last_transaction().
    LinkReply send_raw(const QByteArray &data_bytes);
    // send_raw's work; `silence_is_final` for the scan of polling addresses.
    LinkReply exchange(const QByteArray &request, bool silence_is_final);

    // A message line through the log callback. After an answered transaction
    // it is also why that reply's data could not be read (its `unreadable`).
    void report(const QString &message);
    // Why the answered reply of the last transaction could not be read, kept
    // with its outcome without a line of its own (the first reason stays).
    void unreadable_reply(const QString &why);

private:
    // What sending the request again would do to the meter.
    hart::Repeat repeat_of(const QByteArray &request) const;
    void say_retry(const QByteArray &request, const hart::RetryNotice &notice) const;

    hart::Repeat (*device_specific_repeat_)(int command);
    std::optional<TransactionOutcome> last_transaction_;
    int stop_scopes_ = 0;
    bool port_lost_ = false;   // a transaction found the port lost within the scopes
    QString lost_port_text_;   // the link's words then
    std::optional<quint8> last_device_status_;
};
