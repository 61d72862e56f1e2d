#include "devices/base_device.h"

#include "devices/device_map.h"
#include "hart/hart_frame.h"
#include "utils/error_text.h"

BaseDevice::BaseDevice(Traits traits, std::optional<QByteArray> address_, std::shared_ptr<HartLink> serial_conn,
                       LogCallback log_callback)
    : DeviceTransaction(traits.device_specific_repeat, std::move(address_), std::move(serial_conn),
                        std::move(log_callback)),
      traits_(traits)
{
}

BaseDevice::~BaseDevice() = default;

QStringList BaseDevice::get_unit_names(const QString &group) const
{
    return unit_names(unit_groups(), group);
}

BaseDevice::PollOutcome BaseDevice::poll_command_0(int poll_address)
{
    PollOutcome outcome;
    outcome.frame = hart::short_frame_command_0(poll_address);
    const QByteArray &frame = outcome.frame;
    LinkReply reply;
    try {
        reply = exchange(frame, true);
    } catch (const std::exception &e) {
        outcome.kind = PollOutcome::Failed;
        outcome.error = error_text(e);
        return outcome;
    }
    if (reply.bytes.isEmpty())
        return outcome;
    const hart::ParsedReply &parsed = reply.parsed;
    if (parsed.status == hart::ReplyStatus::NotFound) {
        outcome.kind = PollOutcome::NoReplyFrame;
        return outcome;
    }
    if (parsed.status != hart::ReplyStatus::Ok) {
        outcome.kind = PollOutcome::Failed;
        outcome.error = hart::describe_failure(parsed.status, 0);
        return outcome;
    }
    const QByteArray &d = parsed.data;
    DeviceIdentity id;
    try {
        id = decode_identity(d);
    } catch (const ShortReply &) {
        outcome.kind = PollOutcome::ShortPayload;
        outcome.payload_size = d.size();
        return outcome;
    }
    id.polling_addr = poll_address;
    id.model = model_label(id.device_id);
    address = identity_long_address(d);
    outcome.kind = PollOutcome::Found;
    outcome.identity = id;
    return outcome;
}

std::optional<DeviceIdentity> BaseDevice::identify_device()
{
    return poll_addresses({});
}

std::optional<DeviceIdentity> BaseDevice::poll_address(int poll_address)
{
    const PollOutcome outcome = poll_command_0(poll_address);
    if (outcome.kind == PollOutcome::Failed) {
        const QString line = traits_.poll_errors_name_address
                                 ? QStringLiteral("❌ Ошибка на адресе %1: %2").arg(poll_address).arg(outcome.error)
                                 : QStringLiteral("❌ Ошибка: %1").arg(outcome.error);
        log(hart::hex_text(outcome.frame), line);
    }
    return outcome.identity;
}

std::optional<DeviceIdentity> BaseDevice::poll_addresses(const std::function<void(int address)> &before_poll)
{
    for (int p = 0; p <= 15; ++p) {
        if (before_poll)
            before_poll(p);
        if (std::optional<DeviceIdentity> identity = poll_address(p))
            return identity;
    }
    return std::nullopt;
}
