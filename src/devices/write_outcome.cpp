#include "devices/write_outcome.h"

const CodeTexts &hart_response_codes()
{
    static const CodeTexts table{
        {0, "Success"},
        {1, "Undefined"},
        {2, "Invalid selection"},
        {3, "Passed parameter too large"},
        {4, "Passed parameter too small"},
        {5, "Too few data bytes received"},
        {6, "Device-specific command error"},
        {7, "In write protect mode"},
        {8, "Warning: set to nearest possible value"},
        {9, "Lower range value too high"},
        {10, "Lower range value too low"},
        {11, "Upper range value too high"},
        {12, "Upper range value too low"},
        {13, "Upper and lower range values out of limits"},
        {14, "Warning: span too small"},
        {16, "Access restricted"},
        {32, "Device is busy"},
        {64, "Command not implemented"},
    };
    return table;
}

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

WriteOutcome judge_write(const std::optional<Response> &response)
{
    if (!response)
        return {WriteOutcome::Failed, QStringLiteral("прибор не ответил")};
    if (!response->response_code)
        return {WriteOutcome::Failed, QStringLiteral("в ответе нет кода ответа")};
    const int rc = *response->response_code;
    if (rc == 0)
        return {WriteOutcome::Done, QString()};
    const QString text = describe_response_code(rc, hart_response_codes());
    if ((rc & 0x80) == 0 && is_warning_code(rc))
        return {WriteOutcome::DoneWithWarning, text};
    return {WriteOutcome::Failed, text};
}
