#include "monitor/live_sample.h"

double value_of(const LiveValues &values, LiveVariable variable)
{
    switch (variable) {
    case LiveVariable::Current: return values.current;
    case LiveVariable::Pv: return values.pv;
    case LiveVariable::Sv: return values.sv;
    case LiveVariable::Tv: return values.tv;
    case LiveVariable::Qv: return values.qv;
    }
    return 0;
}

std::optional<int> unit_of(const LiveValues &values, LiveVariable variable)
{
    switch (variable) {
    case LiveVariable::Current: return std::nullopt;
    case LiveVariable::Pv: return values.pv_unit;
    case LiveVariable::Sv: return values.sv_unit;
    case LiveVariable::Tv: return values.tv_unit;
    case LiveVariable::Qv: return values.qv_unit;
    }
    return std::nullopt;
}
