#pragma once

#include "config/config_families.h"

// The electromagnetic family's settings, their reads and their writes.
ConfigFamily electromag_config_family();
