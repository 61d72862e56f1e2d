#include "trial_family.h"

#include "app/screen_tables.h"
#include "config/config_families.h"
#include "devices/meter_families.h"
#include "guis/log_pane.h"
#include "monitor/live_families.h"

#include <QLabel>
#include <QVBoxLayout>

TrialScreen::TrialScreen(QWidget *parent, std::shared_ptr<TrialDevice> driver)
    : ReaderFrame(parent), driver_(std::move(driver)), log_(new LogPane(this)), message_(new QLabel(this))
{
    message_->setAccessibleName(QStringLiteral("Сообщение"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    layout->addWidget(log_);
}

void TrialScreen::read_all()
{
    const std::optional<QString> message = driver_->read_message();
    message_->setText(message.value_or(QStringLiteral("нет ответа")));
}

namespace {

// One setting, the message, read and written on its own.
ConfigFamily trial_config()
{
    ConfigFamily family;
    family.settings = {{QStringLiteral("message"), ConfigGroup::Configuration, QStringLiteral("Сообщение"),
                        ConfigSetting::Text, 32, TextCharset::PackedAscii, {}, {}, {}, nullptr}};
    family.writes = {{QStringLiteral("Сообщение"), {0},
                      [](BaseDevice &driver, const WriteValues &values, const UnitChangeWait &) {
                          auto &trial = dynamic_cast<TrialDevice &>(driver);
                          return WriteReport{judge_write(trial.write_message(values.text(0))), {}, {}};
                      },
                      {}}};
    family.read = [](BaseDevice &driver) {
        ConfigRead read;
        if (const std::optional<QString> message = dynamic_cast<TrialDevice &>(driver).read_message())
            read.config.values[QStringLiteral("message")] = {*message, std::nullopt};
        else
            read.errors << QStringLiteral("Сообщение: нет ответа");
        return read;
    };
    family.read_steps = 1;
    family.read_tag = [](BaseDevice &) { return std::optional<QString>(); };
    return family;
}

} // namespace

void register_trial_family()
{
    meter_families().add(TRIAL_FAMILY, {QStringLiteral("пробный расходомер"),
                                        {{QStringLiteral("7E01"), TRIAL_MODEL, QString()}},
                                        driver_maker<TrialDevice>(),
                                        driver_maker<TrialDevice>()});
    LiveValues units;
    units.pv_unit = 19;   // m³/h
    live_families().add(TRIAL_FAMILY, {{{QStringLiteral("Расход"), LiveVariable::Pv},
                                        {QStringLiteral("Ток"), LiveVariable::Current}},
                                       units});
    config_families().add(TRIAL_FAMILY, trial_config());
    screen_families().add(TRIAL_FAMILY, {user_screen<TrialDevice, TrialScreen>(),
                                         service_screen<TrialDevice, TrialScreen>()});
}
