#include "devices/base_device.h"

#include "devices/write_outcome.h"
#include "hart/wire_float.h"

namespace {
constexpr int RESET_CONFIGURATION_CHANGED = 38;
constexpr int FIX_LOOP_CURRENT = 40;
constexpr int TRIM_CURRENT_ZERO = 45;
constexpr int TRIM_CURRENT_GAIN = 46;
constexpr int READ_ADDITIONAL_STATUS = 48;
} // namespace

std::optional<Response> BaseDevice::write_command_38()
{
    return send_command(RESET_CONFIGURATION_CHANGED);
}

std::optional<Response> BaseDevice::write_command_40(double milliamperes)
{
    return send_command(FIX_LOOP_CURRENT, encode_float_be(milliamperes));
}

std::optional<Response> BaseDevice::write_command_45(double measured_milliamperes)
{
    return send_command(TRIM_CURRENT_ZERO, encode_float_be(measured_milliamperes));
}

std::optional<Response> BaseDevice::write_command_46(double measured_milliamperes)
{
    return send_command(TRIM_CURRENT_GAIN, encode_float_be(measured_milliamperes));
}

std::optional<QByteArray> BaseDevice::read_command_48()
{
    const std::optional<Response> response = send_command(READ_ADDITIONAL_STATUS);
    if (!response || !response->response_code || refusal_text(*response->response_code))
        return std::nullopt;
    return response->data;
}
