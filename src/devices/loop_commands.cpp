#include "devices/base_device.h"

#include "devices/write_outcome.h"
#include "hart/wire_float.h"

#include <QtEndian>

namespace {
constexpr int RESET_CONFIGURATION_CHANGED = 38;
constexpr int FIX_LOOP_CURRENT = 40;
constexpr int TRIM_CURRENT_ZERO = 45;
constexpr int TRIM_CURRENT_GAIN = 46;
constexpr int READ_ADDITIONAL_STATUS = 48;
} // namespace

std::optional<Response> BaseDevice::write_command_38(std::optional<int> change_counter)
{
    QByteArray data;
    if (change_counter) {
        if (*change_counter < 0 || *change_counter > 0xFFFF)
            throw std::out_of_range(QStringLiteral("Счётчик изменений конфигурации %1 вне диапазона 0..65535")
                                        .arg(*change_counter)
                                        .toStdString());
        data.resize(2);
        qToBigEndian(quint16(*change_counter), data.data());
    }
    return send_command(RESET_CONFIGURATION_CHANGED, data);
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
    if (response->data.size() < reply_minimum::ADDITIONAL_STATUS) {
        report_short_reply(*response,
                           ShortReply(READ_ADDITIONAL_STATUS, int(response->data.size()), reply_minimum::ADDITIONAL_STATUS));
        return std::nullopt;
    }
    return response->data;
}
