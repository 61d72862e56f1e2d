#pragma once

#include <QString>

// The program's version, as the build names it: "1.0".
QString program_version();

// The version with the Qt the program runs on, for --version and the About
// window: "1.0 (Qt 6.4.2)".
QString version_text();
