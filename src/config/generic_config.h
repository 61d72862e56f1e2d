#pragma once

#include "config/config_families.h"

// The settings of a HART device of no family the program knows, those its
// universal and common-practice commands read and write: tag, descriptor,
// date, message, long tag, the range with its unit, the damping.
ConfigFamily generic_config_family();
