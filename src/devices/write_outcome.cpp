#include "devices/write_outcome.h"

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

// A reply's response code judged, `text` being that code in words.
WriteOutcome judged_code(int rc, const QString &text)
{
    if (rc == 0)
        return {WriteOutcome::Done, QString()};
    return {carried_out(rc) ? WriteOutcome::DoneWithWarning : WriteOutcome::Failed, text};
}

} // namespace

WriteOutcome judge_write(const std::optional<Response> &response)
{
    return judge_write(response, {});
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
    return judged_code(rc, describe_response_code(rc, table));
}

WriteOutcome judge_command(const CommandResult &result)
{
    if (!result.response_code)
        return {WriteOutcome::Failed, result.response_text};
    return judged_code(*result.response_code, result.response_text);
}

std::optional<QString> refusal_text(std::optional<int> response_code)
{
    if (!response_code || carried_out(*response_code))
        return std::nullopt;
    return describe_response_code(*response_code, hart_response_codes());
}
