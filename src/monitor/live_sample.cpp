#include "monitor/live_sample.h"

bool live_variable_sent(const LiveValues &values, LiveVariable variable)
{
    return variable == LiveVariable::Current || int(variable) <= values.variables;
}

std::optional<double> value_of(const LiveValues &values, LiveVariable variable)
{
    if (!live_variable_sent(values, variable))
        return std::nullopt;
    switch (variable) {
    case LiveVariable::Current: return values.current;
    case LiveVariable::Pv: return values.pv;
    case LiveVariable::Sv: return values.sv;
    case LiveVariable::Tv: return values.tv;
    case LiveVariable::Qv: return values.qv;
    }
    return std::nullopt;
}

std::optional<int> unit_of(const LiveValues &values, LiveVariable variable)
{
    if (!live_variable_sent(values, variable))
        return std::nullopt;
    switch (variable) {
    case LiveVariable::Current: return std::nullopt;
    case LiveVariable::Pv: return values.pv_unit;
    case LiveVariable::Sv: return values.sv_unit;
    case LiveVariable::Tv: return values.tv_unit;
    case LiveVariable::Qv: return values.qv_unit;
    }
    return std::nullopt;
}
