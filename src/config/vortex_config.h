#pragma once

#include "config/config_families.h"

// The vortex family's settings, their reads and their writes.
ConfigFamily vortex_config_family();
