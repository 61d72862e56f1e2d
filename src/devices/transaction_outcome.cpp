/*
 * Turns the end of a transaction into one record, and that record into words. One builder takes a
 * reply, the other a lost port; both carry the command and whether it changes the meter. The
 * wording functions work from the record alone, so they can be called long after the exchange is
 * over.
 */
#include "devices/transaction_outcome.h"

#include "devices/response_codes.h"
#include "devices/write_outcome.h"
#include "hart/retry_rule.h"

namespace {
constexpr int BUSY_CODE = 32;
} // namespace

// Judges in order: first whether a whole reply came, then whether its response code refuses the
// command. Only a whole reply sets response_code.
TransactionOutcome outcome_of_reply(int command, bool changes_meter, const LinkReply &reply)
{
    TransactionOutcome outcome;
    outcome.command = command;
    outcome.changes_meter = changes_meter;
    const hart::ParsedReply &parsed = reply.parsed;
    if (parsed.status != hart::ReplyStatus::Ok) {
        if (hart::judge_try(reply) == hart::TryResult::Silent) {
            outcome.kind = TransactionOutcome::NoReply;
        } else {
            outcome.kind = TransactionOutcome::BrokenReply;
            outcome.text = hart::describe_failure(parsed.status, command);
            // Lowered because the text is used inside a longer sentence; indexing the first letter
            // requires a non-empty description.
            outcome.text[0] = outcome.text[0].toLower();
        }
        return outcome;
    }
    outcome.response_code = parsed.response_code;
    const std::optional<QString> refusal = refusal_text(parsed.response_code);
    // A code that refusal_text does not count as a refusal, a warning for instance, is still
    // Answered, with the code kept in the record.
    if (!refusal) {
        outcome.kind = TransactionOutcome::Answered;
        return outcome;
    }
    outcome.kind = *parsed.response_code == BUSY_CODE ? TransactionOutcome::Busy : TransactionOutcome::Refused;
    outcome.text = *refusal;
    return outcome;
}

TransactionOutcome lost_port_outcome(int command, bool changes_meter, const PortLost &lost)
{
    TransactionOutcome outcome;
    outcome.kind = TransactionOutcome::LostPort;
    outcome.command = command;
    outcome.changes_meter = changes_meter;
    outcome.text = QString::fromUtf8(lost.what());
    // This flag separates a request that never left from one whose result is unknown.
    outcome.request_sent = lost.request_sent;
    return outcome;
}

QString not_sent_words()
{
    return QStringLiteral("не отправлено: порт пропал");
}

// The order goes from the surest case down. A read whose port was lost after sending is neither
// unsent nor of unknown result, as it changes nothing, so it gets the plain words.
QString lost_port_words(const TransactionOutcome &outcome)
{
    if (outcome.not_sent())
        return not_sent_words();
    if (outcome.result_unknown())
        return QStringLiteral("результат неизвестен — порт пропал после отправки");
    return QStringLiteral("порт пропал");
}

QString refusal_words(const QString &code_text)
{
    return QStringLiteral("отказ: %1").arg(code_text);
}

QString outcome_words(const TransactionOutcome &outcome)
{
    // There is no default, so a compiler that checks switches over enums can point out a Kind
    // added without words.
    switch (outcome.kind) {
    case TransactionOutcome::Answered:
        break;
    case TransactionOutcome::Refused:
    case TransactionOutcome::Busy:
        return refusal_words(outcome.text);
    case TransactionOutcome::NoReply:
        return QStringLiteral("нет ответа");
    case TransactionOutcome::BrokenReply:
        return outcome.text;
    case TransactionOutcome::LostPort:
        return lost_port_words(outcome);
    case TransactionOutcome::Cancelled:
        return QStringLiteral("отменено");
    }
    return {};
}

QString reason_of_line(const QString &line)
{
    QString reason = line.trimmed();
    // The warning sign with its variation selector comes before the bare one; the other way round,
    // the selector would stay at the front of the text. One sign at most is removed.
    for (const QString &sign : {QStringLiteral("❌"), QStringLiteral("⚠️"), QStringLiteral("⚠")}) {
        if (reason.startsWith(sign)) {
            reason = reason.mid(sign.size()).trimmed();
            break;
        }
    }
    // Only a Cyrillic letter is lowered, so a reason starting with "Cmd132" keeps its capital.
    if (!reason.isEmpty() && reason[0].script() == QChar::Script_Cyrillic)
        reason[0] = reason[0].toLower();
    return reason;
}
