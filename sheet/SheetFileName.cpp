// Names of saved sheets.
#include "sheet/SheetFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

// Beyond this many sheets of one picture and size the last name is proposed, and the user is asked before
// it is replaced.
constexpr int kMaxNumber = 100000;

bool Taken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

std::filesystem::path NativePath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace

QString PhotoSizeName(const PhotoSize& size)
{
    // The shortest decimal form, with a point whatever the user's language: 1.5 stays "1.5", 2 is "2".
    return QString::number(size.width) + QLatin1Char('x') + QString::number(size.height)
        + QLatin1String(size.inches ? "in" : "mm");
}

QString ProposedSheetFile(const QString& picture, const PhotoSize& size)
{
    const QFileInfo info(picture);
    const QString name = info.completeBaseName();
    const QString stem = info.dir().filePath(
        (name.isEmpty() ? QString() : name + QLatin1Char('-')) + QStringLiteral("sheet-") + PhotoSizeName(size));
    QString candidate = stem + QStringLiteral(".jpg");
    for (int number = 2; number <= kMaxNumber && Taken(candidate); ++number)
        candidate = stem + QLatin1Char('-') + QString::number(number) + QStringLiteral(".jpg");
    return candidate;
}

bool SameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    // The device and inode of both: a link or a hard link to the picture is the picture.
    std::error_code error;
    const bool same = std::filesystem::equivalent(NativePath(a), NativePath(b), error);
    if (!error)
        return same;
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}
