#include "devices/vortex_outcome.h"

WriteOutcome judge_command(const CommandResult &result)
{
    if (!result.response_code)
        return {WriteOutcome::Failed, result.response_text};
    return judge_response_code(*result.response_code, result.response_text);
}

WriteOutcome judge_command(const CommandResult &result, const BaseDevice &device)
{
    if (!result.response_code)
        if (const std::optional<WriteOutcome> lost = lost_port_write(device))
            return *lost;
    return judge_command(result);
}
