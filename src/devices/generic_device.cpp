/*
 * Reads and describes an instrument known only by its universal commands. A full read runs its
 * steps one after another through read_step, so a failed step leaves its fields empty, adds a line
 * to the errors and does not keep the next ones from running; only a lost port stops the rest from
 * being sent.
 */
#include "devices/generic_device.h"

GenericDevice::GenericDevice(std::optional<QByteArray> address, std::shared_ptr<HartLink> serial_conn,
                             LogCallback log_callback)
    // No device-specific command: the family claims none of them.
    : BaseDevice({DriverClass::Generic, nullptr, false, true, true}, std::move(address), std::move(serial_conn),
                 std::move(log_callback))
{
}

const UnitGroups &GenericDevice::unit_groups() const
{
    // The device's units are whatever it says; the program offers no list of its own.
    static const UnitGroups none;
    // A reference is returned, so the empty object has to be static; all generic drivers share it.
    return none;
}

GenericFullRead GenericDevice::read_all_data(StepWords)
{
    // An unknown revision (0) is treated differently by the two optional steps: the long tag is
    // tried, but command 9 is not sent. So revision 0 makes 5 steps, revision 5 makes 4 and
    // revision 7 all 6, which is the FULL_READ_STEPS limit.
    const bool device_variables = universal_revision >= 6;
    // Has to live until the last step: guarded_step asks the device whether it has stopped at a
    // lost port before it sends each one.
    const StopAtLostPort stop(*this);
    GenericFullRead result;
    QStringList &errors = result.errors;
    GenericFullData::DeviceInfo &info = result.data.device_info;
    GenericFullData::Outputs &outputs = result.data.outputs;
    read_step(errors, *this, QStringLiteral("Тег, дескриптор и дата"), [&] { return read_tag(); },
              [&](const TagRecord &r) {
                  info.tag = r.tag;
                  info.descriptor = r.descriptor;
                  info.date = r.date;
              });
    if (has_long_tag())
        read_step(errors, *this, QStringLiteral("Длинная метка"), [&] { return read_long_tag(); },
                  [&](const QString &r) { info.long_tag = r; });
    read_step(errors, *this, QStringLiteral("Сообщение"), [&] { return read_message(); },
              [&](const QString &r) { info.message = r; });
    read_step(errors, *this, QStringLiteral("Диапазон"), [&] { return read_settings(); },
              [&](const RangeSettings &r) { outputs = generic_outputs(r); });
    read_step(errors, *this, QStringLiteral("Показания прибора"), [&] { return read_command_3(); },
              [&](const LiveValues &r) { result.data.current_values = live_readings(r); });
    if (device_variables)
        read_step(errors, *this, QStringLiteral("Переменные прибора"), [&] { return read_command_9({0, 1, 2, 3}); },
                  [&](const DeviceVariables &r) { result.data.device_variables = r.variables; });
    return result;
}
