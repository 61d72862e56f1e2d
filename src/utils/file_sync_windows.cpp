#include <QtGlobal>

#ifdef Q_OS_WIN

#include "utils/file_sync.h"

#include <QFile>
#include <io.h>
#include <windows.h>

bool sync_to_disk(QFile &file)
{
    if (!file.isOpen() || !file.flush())
        return false;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

#endif
