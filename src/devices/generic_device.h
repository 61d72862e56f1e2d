#pragma once

#include "devices/base_device.h"
#include "devices/full_read_result.h"

// A HART device of no family the program knows: another maker's transmitter,
// valve or flowmeter on the loop. It is asked and set by universal and
// common-practice commands only; a device-specific command (128–253) is
// never sent to it, whatever asks for one. One driver serves both access
// levels.
class GenericDevice : public BaseDevice {
public:
    GenericDevice(QObject *app, std::optional<QByteArray> address, std::shared_ptr<HartLink> serial_conn,
                  LogCallback log_callback = {});

    QString model_name() const override { return QStringLiteral("Прибор HART"); }
    const UnitGroups &unit_groups() const override;

    // Tag, descriptor and, when the reply holds it, the date (command 13).
    std::optional<TagRecord> read_tag() { return read_tag_record(true); }
    using BaseDevice::read_long_tag;
    using BaseDevice::read_message;
    using BaseDevice::write_long_tag;
    using BaseDevice::write_message;
    using BaseDevice::write_tag_serial;
    using BaseDevice::write_command_47;
    std::optional<Response> write_damping(double seconds) { return send_damping(seconds); }

    // Whether the device may hold a long tag (commands 20 and 22, HART 6 on);
    // it is asked when its revision is not known.
    bool has_long_tag() const { return universal_revision == 0 || universal_revision >= 6; }

    // Tag block, long tag, message, range and live values, and for a device
    // of HART 6 or 7 the device variables 0 to 3 (command 9), each step
    // guarded on its own; the steps have one name in both `words`. A device
    // without a long tag (has_long_tag) is not asked it.
    GenericFullRead read_all_data(StepWords words = StepWords::FullRead);
    // The steps that read makes at most.
    static constexpr int FULL_READ_STEPS = 6;
};
