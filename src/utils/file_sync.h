#pragma once

class QFile;

// Writes what the file's buffers hold through to the disk, so that a power
// cut or a crash after the call loses none of it. One implementation per
// system: file_sync_posix.cpp and file_sync_windows.cpp, chosen by Q_OS_WIN.
// False when the file is not open or the system refused.
bool sync_to_disk(QFile &file);
