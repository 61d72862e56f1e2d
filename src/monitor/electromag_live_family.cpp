#include "monitor/live_families.h"

// The secondary variable is a volume, in m³ (HART unit code 43).
LiveFamily electromag_live_family()
{
    return {electromag_live_columns(), factory_flow_units(43)};
}
