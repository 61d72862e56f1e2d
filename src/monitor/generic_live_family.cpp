#include "monitor/live_families.h"

// Its units are whatever the device says: none is assumed.
LiveFamily generic_live_family()
{
    return {generic_live_columns(), LiveValues{}};
}
