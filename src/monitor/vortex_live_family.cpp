#include "monitor/live_families.h"

// The secondary variable is a share, in percent (HART unit code 57).
LiveFamily vortex_live_family()
{
    return {vortex_live_columns(), factory_flow_units(57)};
}
