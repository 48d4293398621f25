// Opening only regular files, without blocking.
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QString KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a plain file");
}

}  // namespace

QString OpenRegularFile(const QString& path, QFile& file)
{
    // O_NONBLOCK: opening a named pipe for reading would otherwise wait for a writer, for ever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return QStringLiteral("The picture file %1 cannot be opened: %2.").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat status {};
    const bool known = ::fstat(fd, &status) == 0;
    if (!known || !S_ISREG(status.st_mode)) {
        const QString kind = known ? KindOf(status.st_mode) : QStringLiteral("unreadable");
        ::close(fd);
        return QStringLiteral("%1 is not a picture file: it is %2.").arg(path, kind);
    }
    // Reads of a regular file never block; clear the flag anyway so the descriptor behaves as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QStringLiteral("The picture file %1 cannot be opened: %2.").arg(path, file.errorString());
    }
    return {};
}

bool ReadAt(const QFile& file, qint64 offset, void* into, qint64 size)
{
    const int descriptor = file.handle();
    if (descriptor < 0 || offset < 0 || size < 0)
        return false;
    auto* at = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t read = pread(descriptor, at, size_t(size), off_t(offset));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return false;
        at += read;
        offset += read;
        size -= read;
    }
    return true;
}

}  // namespace platform
