// TDataFolderClaim: a running copy's hold on the data folder, so that no copy deletes what another one uses.
#include "support/DataFolderClaim.h"

#include "support/U_ShellFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// How this works: the lock file holds two one-byte ranges, locked with open-file-description locks (they
// belong to the open file, not to the process, and the system drops them when the copy ends). Byte 0 is
// read-locked by every running copy; a copy that gets a write lock on it is alone, and keeps the others
// out while it cleans up. Byte 1 is write-locked by the copy that uses the working-copy name "<title>.jpg".
// Changing a lock between read and write is atomic, and a refused change keeps the lock held before.
namespace {

constexpr off_t kInUseByte = 0;
constexpr off_t kFirstNameByte = 1;
// A copy that is ending holds the folder alone for as long as it takes to empty it.
constexpr int kClaimAttempts = 100;
constexpr unsigned long kClaimPauseMs = 10;

bool Lock(int fd, short type, off_t byte)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// True when `fd` is still the file at `path`: a copy emptying the folder may have removed it meanwhile.
bool StillThere(int fd, const QString& path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

TDataFolderClaim::~TDataFolderClaim()
{
    Release();
}

QString TDataFolderClaim::LockFile() const
{
    return m_folder + m_title + QStringLiteral(".lock");
}

bool TDataFolderClaim::Take(const QString& folder, const QString& title)
{
    Release();
    m_folder = folder;
    m_title = title;
    const QByteArray lockFile = QFile::encodeName(LockFile());
    bool alone = false;
    for (int attempt = 0; attempt < kClaimAttempts && m_fd < 0; ++attempt) {
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
        const int fd = ::open(lockFile.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        alone = Lock(fd, F_WRLCK, kInUseByte);
        if ((alone || Lock(fd, F_RDLCK, kInUseByte)) && StillThere(fd, LockFile())) {
            m_fd = fd;
            break;
        }
        ::close(fd);
        QThread::msleep(kClaimPauseMs);
    }
    if (m_fd < 0)
        return false;
    if (alone) {
        RemoveLeftWorkingCopies();
        Lock(m_fd, F_RDLCK, kInUseByte);
    }
    m_firstName = Lock(m_fd, F_WRLCK, kFirstNameByte);
    return true;
}

QString TDataFolderClaim::WorkingCopy(const QString& folder, const QString& title) const
{
    if (m_fd < 0 || m_firstName)
        return folder + title + QStringLiteral(".jpg");
    return folder + title + u'-' + QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".jpg");
}

bool TDataFolderClaim::HoldAlone()
{
    return m_fd < 0 || Lock(m_fd, F_WRLCK, kInUseByte);
}

void TDataFolderClaim::RemoveLeftWorkingCopies()
{
    if (m_fd < 0)
        return;
    const QStringList names { m_title + QStringLiteral(".jpg"), m_title + QStringLiteral(".jpg.new"),
        m_title + QStringLiteral("-*.jpg"), m_title + QStringLiteral("-*.jpg.new") };
    for (const QFileInfo& entry : QDir(m_folder).entryInfoList(names, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(entry.filePath());
}

void TDataFolderClaim::DeleteFolder()
{
    if (m_fd < 0)
        return;
    // The lock file goes last: a copy starting now waits on it, then finds it gone and makes the folder anew.
    const QString lockName = m_title + QStringLiteral(".lock");
    for (const QFileInfo& entry :
        QDir(m_folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.fileName() == lockName)
            continue;
        if (entry.isDir() && !entry.isSymLink())
            DeleteFilesByExtension(entry.filePath(), QStringLiteral("*"));
        else
            QFile::remove(entry.filePath());
    }
    QFile::remove(LockFile());
    ::rmdir(QFile::encodeName(m_folder).constData());
    Release();
}

void TDataFolderClaim::Release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_firstName = false;
}
