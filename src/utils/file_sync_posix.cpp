#include <QtGlobal>

#ifndef Q_OS_WIN

#include "utils/file_sync.h"

#include <QFile>
#include <unistd.h>

bool sync_to_disk(QFile &file)
{
    return file.isOpen() && file.flush() && ::fsync(file.handle()) == 0;
}

#endif
