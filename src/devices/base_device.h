#pragma once

#include "devices/code_tables.h"
#include "devices/device_records.h"
#include "devices/driver_class.h"
#include "devices/device_transaction.h"
#include "devices/universal_replies.h"
#include "hart/hart_frame.h"
#include "hart/retry_rule.h"
#include "hart/slot_payload.h"
#include "utils/unit_utils.h"

#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What every driver shares: detection and the commands both meters answer,
// on the transaction with the instrument (devices/device_transaction.h),
// which records the writes in the journal of changes (devices/device_journal.h).
// Operations that only some drivers offer are protected here and published by
// those drivers with using-declarations, so each behaviour is written once.
class BaseDevice : public DeviceTransaction, public std::enable_shared_from_this<BaseDevice> {
public:
    virtual ~BaseDevice();

    virtual QString model_name() const = 0;
    virtual const UnitGroups &unit_groups() const = 0;
    QStringList get_unit_names(const QString &group) const;

    // Polls short addresses 0 to 15 with command 0; on success stores the long address.
    virtual std::optional<DeviceIdentity> identify_device();
    // The same, calling `before_poll` with each address before it is polled.
    std::optional<DeviceIdentity> poll_addresses(const std::function<void(int address)> &before_poll);
    // Polls one short address (0 to 63); on success stores the long address.
    // A failure goes to the log.
    std::optional<DeviceIdentity> poll_address(int poll_address);
    // The tag alone (command 13); nothing when the meter gave none.
    std::optional<QString> read_tag_text();

    // Universal commands both meters answer.
    std::optional<LiveValues> read_command_3();
    // Command 2: the loop current and the percent of range; nothing without a
    // reply or with one too short to hold both.
    std::optional<CurrentAndPercent> read_command_2();
    // Command 9 (HART 6 and 7): the device variables of `codes` with their
    // status. One to four codes of 0..255 (four slots fill a reply frame the
    // link takes); others throw std::invalid_argument and nothing is sent.
    std::optional<DeviceVariables> read_command_9(const std::vector<int> &codes);
    // Command 16.
    std::optional<quint32> read_final_assembly_number();
    // Command 7 (HART 6 and 7): the polling address and the loop current mode.
    std::optional<LoopConfiguration> read_polling_address();
    // Command 6: a polling address of 0..63 (else std::out_of_range, nothing
    // sent); from HART 6 on with the loop current mode. The reply's data say
    // what the device took (decode_polling_address).
    std::optional<Response> write_polling_address(int polling_address,
                                                  std::optional<bool> loop_current_enabled = std::nullopt);
    // Throws when the long address is missing; every other failure gives nothing.
    std::optional<RangeSettings> read_settings();
    // Throws std::out_of_range for a unit code outside 0..255, std::range_error
    // for a range value single precision cannot hold; nothing is sent then.
    std::optional<Response> write_command_35(int unit_code, double upper_range, double lower_range = 0.0);
    std::optional<Response> write_command_44(int unit_code);

    // Status and the current output, commands both meters take.
    // Command 38: clears the "configuration changed" bit. A HART 7 device
    // may be sent the configuration change counter it gave (command 0); its
    // reply then echoes it (decode_reset_configuration_changed). A counter
    // outside 0..65535 throws std::out_of_range; nothing is sent then.
    std::optional<Response> write_command_38(std::optional<int> change_counter = std::nullopt);
    // Command 40: fixes the loop current at `milliamperes`; 0 returns it to
    // the measured value. The reply's data carry the current the meter set.
    std::optional<Response> write_command_40(double milliamperes);
    // Commands 45 and 46: trims the output at 4 mA (zero) and 20 mA (gain) by
    // the current a reference ammeter measured. Only in fixed current mode;
    // never repeated.
    std::optional<Response> write_command_45(double measured_milliamperes);
    std::optional<Response> write_command_46(double measured_milliamperes);
    // Command 48: the additional device status bytes; nothing without a
    // reply, or with one refused or too short.
    std::optional<QByteArray> read_command_48();

    // Told the label of each step of a full read as the step begins.
    std::function<void(const QString &label)> on_step;
    // The HART revision the device gave at detection (command 0): 5, 6, 7;
    // 0 when not known. What a revision lacks is then not asked.
    int universal_revision = 0;

    // The family the driver belongs to.
    DriverClass family() const { return traits_.family; }

protected:
    // Where the families' drivers differ in what both meters answer.
    struct Traits {
        DriverClass family;
        // What repeating a device-specific command (128 and up) does;
        // nothing: the family claims no such command, and none is sent.
        hart::Repeat (*device_specific_repeat)(int command);
        bool texts_padded_with_at = false;      // '@' and spaces end the texts the meter sends
        bool poll_errors_name_address = false;  // "❌ Ошибка на адресе {p}: …"
        bool range_carries_damping = false;     // command 15's reply is read up to the damping
        // The dynamic variables every command-3 reply of the family carries;
        // HART lets a device stop after the primary one.
        int live_variables = 1;
    };
    // What repeating a command of the byte and float slots (128 and up) does.
    static hart::Repeat slot_command_repeat(int command);

    BaseDevice(Traits traits, std::optional<QByteArray> address, std::shared_ptr<HartLink> serial_conn,
               LogCallback log_callback);

    // One polling address of detection.
    struct PollOutcome {
        enum Kind { Found, Silent, NoReplyFrame, Failed, ShortPayload } kind = Silent;
        QByteArray frame;       // the command-0 request sent
        std::optional<DeviceIdentity> identity;
        QString error;          // Failed: what went wrong
        int payload_size = 0;   // ShortPayload: data bytes received
    };
    PollOutcome poll_command_0(int poll_address);

    // Damping in seconds, command 34 (published as write_command_34 or write_damping).
    std::optional<Response> send_damping(double seconds);
    // The transfer function of the 4–20 mA output, command 47 (0 linear, 1 square
    // root; HART's table has more). A code outside 0..255 throws
    // std::out_of_range; nothing is sent then.
    std::optional<Response> write_command_47(int transfer_function);

    std::optional<TagRecord> read_tag_record(bool with_date);
    std::optional<TagDescriptorDate> read_tag_descriptor_date();
    std::optional<Response> write_tag_serial(const QString &tag, const QString &serial,
                                             std::optional<DayMonthYear> dt = std::nullopt);
    // Throws std::invalid_argument when the day is given but the month or year is not.
    std::optional<Response> write_tag_descriptor_date(const std::optional<QString> &tag,
                                                      const std::optional<QString> &descriptor,
                                                      std::optional<PartialDate> dt = std::nullopt);
    std::optional<QString> read_message();
    std::optional<Response> write_message(const std::optional<QString> &message);
    std::optional<QString> read_long_tag();
    std::optional<Response> write_long_tag(const std::optional<QString> &name);

    // Byte slots (128/129) and float slots (132/133).
    std::optional<ByteSlotRecord> read_damping_time();
    ByteSlotWrite write_damping_time(int code);
    std::optional<int> read_flow_direction();
    std::optional<Response> write_flow_direction(int value);
    std::optional<ByteSlotRecord> read_pulse_price();
    ByteSlotWrite write_pulse_price(int code);
    std::optional<int> read_empty_pipe_diag();
    ByteSlotWrite write_empty_pipe_diag(bool enabled);
    std::optional<ByteSlotRecord> read_dn();
    std::optional<FloatSlot> read_sensor_coeff();
    // `value` may be a number or a text; throws std::range_error when single
    // precision cannot hold it.
    std::optional<Response> write_sensor_coeff(const QVariant &value, std::optional<int> units = std::nullopt);
    std::optional<FloatSlot> read_low_flow_cutoff();
    std::optional<Response> write_low_flow_cutoff(const QVariant &value);

    // The reply's data decoded, or nothing without a reply. A reply too short
    // for its command is refused with a line in the log, unless its response
    // code refused the command (the frames say so already).
    template <typename Decode>
    auto decoded(const std::optional<Response> &response, Decode decode)
        -> std::optional<decltype(decode(QByteArray()))>
    {
        if (!response)
            return std::nullopt;
        try {
            return decode(response->data);
        } catch (const ShortReply &e) {
            report_short_reply(*response, e);
            return std::nullopt;
        }
    }

private:
    std::optional<ByteSlotRecord> read_coded_byte_slot(int slot, const CodeTable &table);
    std::optional<int> read_checked_byte_slot(int slot);
    std::optional<Response> write_tag_block(const QString &tag, const QString &descriptor,
                                            const DayMonthYear &date);
    QString clean_text(QString text) const;
    void report_short_reply(const Response &response, const ShortReply &refused);

    Traits traits_;
};
