#pragma once

#include "devices/base_device.h"
#include "devices/driver_class.h"
#include "guis/reader_frame.h"

class LogPane;
class QLabel;

// A third meter family that lives in the tests only: a meter that answers
// the universal commands, with a model of its own. Registering it adds its
// row to each layer's family table, as a new family of the program would.
inline constexpr DriverClass TRIAL_FAMILY{"trial"};

// Its device type code (command 0) and model label.
inline const QByteArray TRIAL_TYPE_CODE = QByteArray::fromHex("7E01");
inline const QString TRIAL_MODEL = QStringLiteral("Проба-1");

class TrialDevice : public BaseDevice {
public:
    TrialDevice(std::optional<QByteArray> address, std::shared_ptr<HartLink> link,
                LogCallback log = {})
        : BaseDevice({TRIAL_FAMILY, [](int) { return hart::Repeat::Once; }}, std::move(address),
                     std::move(link), std::move(log))
    {
    }

    QString model_name() const override { return QStringLiteral("Проба"); }
    const UnitGroups &unit_groups() const override { return electromag_unit_groups(); }

    using BaseDevice::read_message;
    using BaseDevice::write_message;
};

// Its one screen, at both levels: the meter's message, read by read_all().
class TrialScreen : public ReaderFrame {
    Q_OBJECT
public:
    TrialScreen(QWidget *parent, std::shared_ptr<TrialDevice> driver);
    LogPane *log() const override { return log_; }
    bool offers_read_all() const override { return true; }
    void read_all() override;

    QLabel *message() const { return message_; }

private:
    std::shared_ptr<TrialDevice> driver_;
    LogPane *log_;
    QLabel *message_;
};

// Adds the family to every table; a second call changes nothing.
void register_trial_family();
