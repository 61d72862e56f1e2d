#pragma once

#include "devices/code_tables.h"

// The vortex meter's measuring modes: code to label, in code order. Codes 0
// and 1 measure a liquid; every other code a gas or steam.
const CodeTable &vortex_mode_labels();
