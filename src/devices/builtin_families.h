#pragma once

// The meter families built into the program, one line each: the family's
// DriverClass and the name its rows go by. Each layer's table declares from
// this list one row function per family and starts with their rows; the
// family writes each function in a file of its own:
//
//   <name>_meter_family()    devices/<name>_meter_family.cpp    MeterFamily
//   <name>_report_family()   reports/<name>_report_family.cpp   ReportMaker
//   <name>_live_family()     monitor/<name>_live_family.cpp     LiveFamily
//   <name>_config_family()   config/<name>_config.cpp           ConfigFamily
//   <name>_screen_family()   app/<name>_screen_family.cpp       FamilyScreens
//
// A family outside the program (the tests' own) adds its rows with the
// tables' add() instead.
#define TARVOLEN_BUILTIN_FAMILIES(FAMILY) \
    FAMILY(Electromag, electromag)        \
    FAMILY(Vortex, vortex)                \
    FAMILY(Generic, generic)
