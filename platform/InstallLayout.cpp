// Where an installed copy and a copy run from its build or unpacked folder find the files shipped with them.
#include "platform/InstallLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Both come from the installation's folders at build time: the name of the programs' folder and the way from
// there to the shipped files, such as "bin" and "../share/brevlin".
constexpr const char* kProgramFolderName = BREVLIN_INSTALL_BINDIR_NAME;
constexpr const char* kShippedFromProgram = BREVLIN_SHIPPED_FROM_BINDIR;

QString InstalledFilesFolder(const QString& programFile)
{
    const QFileInfo program(programFile);
    if (program.absoluteDir().dirName() != QLatin1String(kProgramFolderName))
        return QString();
    const QString folder
        = QDir::cleanPath(program.absolutePath() + QLatin1Char('/') + QLatin1String(kShippedFromProgram));
    return QFileInfo(folder).isDir() ? folder + QLatin1Char('/') : QString();
}

// "help-<code>.htm" in `folder` when it is a file there; else empty.
QString ExistingHelpPage(const QString& folder, const QString& code)
{
    const QString page = folder + QStringLiteral("help-") + code + QStringLiteral(".htm");
    return QFileInfo(page).isFile() ? page : QString();
}

} // namespace

namespace platform {

bool IsInstalledLayout(const QString& programFile)
{
    return !InstalledFilesFolder(programFile).isEmpty();
}

QString ShippedFilesFolder(const QString& programFile)
{
    const QString installed = InstalledFilesFolder(programFile);
    if (!installed.isEmpty())
        return installed;
    return QFileInfo(programFile).absolutePath() + QLatin1Char('/');
}

QString HelpPageFor(const QString& folder, const QString& code)
{
    // A language, then an optional territory or variant: never a path.
    static const QRegularExpression language(QStringLiteral("^([a-z]{2,3})(_[A-Za-z0-9]+)?$"));
    if (const QRegularExpressionMatch match = language.match(code); match.hasMatch()) {
        QString page = ExistingHelpPage(folder, code);
        if (page.isEmpty() && match.hasCaptured(2))
            page = ExistingHelpPage(folder, match.captured(1));
        if (!page.isEmpty())
            return page;
    }
    return folder + QStringLiteral("help.htm");
}

} // namespace platform
