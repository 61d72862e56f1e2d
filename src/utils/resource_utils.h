#pragma once

#include <QString>

// The absolute path of a resource file given relative to the program's folder
// (for example "devices/hart_commands.json"): the build and an installation
// both keep the resources beside the executable.
QString resource_path(const QString &relative);
