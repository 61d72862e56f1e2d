#include "devices/full_read_result.h"

QVariantMap live_values_record(const LiveValues &v)
{
    return {{"current", v.current}, {"pv_unit", v.pv_unit}, {"pv", v.pv},
            {"sv_unit", v.sv_unit}, {"sv", v.sv},           {"tv_unit", v.tv_unit},
            {"tv", v.tv},           {"qv_unit", v.qv_unit}, {"qv", v.qv}};
}
