#include "devices/write_outcome.h"

#include "devices/base_device.h"

bool is_warning_code(int response_code)
{
    switch (response_code) {
    case 8:
    case 14:
    case 24:
    case 25:
    case 26:
    case 27:
    case 30:
    case 31:
        return true;
    default:
        return response_code >= 96 && response_code <= 111;
    }
}

namespace {

// A warning leaves the command carried out; a communication error (bit 7) never does.
bool carried_out(int rc)
{
    return rc == 0 || ((rc & 0x80) == 0 && is_warning_code(rc));
}

} // namespace

WriteOutcome judge_response_code(int rc, const QString &text)
{
    if (rc == 0)
        return {WriteOutcome::Done, QString()};
    if (carried_out(rc))
        return {WriteOutcome::DoneWithWarning, text};
    return {WriteOutcome::Failed, text, true};
}

std::optional<WriteOutcome> lost_port_write(const BaseDevice &device)
{
    const std::optional<TransactionOutcome> &last = device.last_transaction();
    if (!last || !last->port_lost())
        return std::nullopt;
    return WriteOutcome{last->request_sent ? WriteOutcome::Unknown : WriteOutcome::NotSent, lost_port_words(*last)};
}

WriteOutcome judge_write(const std::optional<Response> &response)
{
    return judge_write(response, CodeTexts{});
}

WriteOutcome judge_write(const std::optional<Response> &response, const CodeTexts &command_texts)
{
    if (!response)
        return {WriteOutcome::Failed, QStringLiteral("прибор не ответил")};
    if (!response->response_code)
        return {WriteOutcome::Failed, QStringLiteral("в ответе нет кода ответа")};
    const int rc = *response->response_code;
    CodeTexts table = command_texts;
    table.insert(hart_response_codes().begin(), hart_response_codes().end());
    return judge_response_code(rc, describe_response_code(rc, table));
}

WriteOutcome judge_write(const std::optional<Response> &response, const BaseDevice &device,
                         const CodeTexts &command_texts)
{
    if (!response)
        if (const std::optional<WriteOutcome> lost = lost_port_write(device))
            return *lost;
    return judge_write(response, command_texts);
}

std::optional<QString> refusal_text(std::optional<int> response_code)
{
    if (!response_code || carried_out(*response_code))
        return std::nullopt;
    return describe_response_code(*response_code, hart_response_codes());
}
