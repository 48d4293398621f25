// Opening the files users name as pictures: only regular files, and never by blocking on a pipe or device.
#pragma once

#include <QFile>
#include <QString>

namespace platform {

// Opens `path` for reading when it is a regular file (a symbolic link to one will do). A named pipe, a
// device such as /dev/zero, a socket or a folder is refused without being read, and opening never waits
// for a writer on a pipe. Returns an empty text on success, with `file` open; otherwise one sentence that
// names `path`, with `file` left closed.
QString OpenRegularFile(const QString& path, QFile& file);

// Reads `size` bytes at `offset` of the open `file` into `into`, without moving its position, so that several
// threads may read one file at once. False unless all of them were read.
bool ReadAt(const QFile& file, qint64 offset, void* into, qint64 size);

}  // namespace platform
