#pragma once

#include <QString>

// The absolute path of a resource file given by its relative path (for
// example "devices/hart_commands.json"). The build keeps the resources beside
// the executable; an installation keeps them in share/tarvolen beside the
// folder of the executable (/usr/bin/tarvolen, /usr/share/tarvolen/...).
QString resource_path(const QString &relative);

// The same rule for a program in `program_dir`: the file beside the program
// when it is there, otherwise its installed place, share/tarvolen next to the
// program's folder. When neither holds the file, the path beside the program.
QString resource_path_in(const QString &program_dir, const QString &relative);

// The user guide's page `page` ("index" for its contents) as an HTML file,
// found like any other resource: guide/PAGE.html.
QString guide_page_path(const QString &page = QStringLiteral("index"));
