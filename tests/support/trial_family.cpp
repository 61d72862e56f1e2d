#include "trial_family.h"

#include "devices/meter_families.h"
#include "monitor/live_families.h"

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
}
