// Tests of the shell and file helpers: special folders and the data folder under a private home, clearing
// and listing folders, file queries and versions, opening through a recording launcher, text functions.
#include "support/DataFolderClaim.h"
#include "support/U_ShellFile.h"
#include "tests/platform/VersionImages.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <QCoreApplication>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The variables that decide where the special folders lie; initTestCase saves them and
// cleanupTestCase restores them in this same order, so the position of a name here is its index
// into m_savedEnvironment.
const char* const kVariables[] = { "HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME" };

// Makes the missing parent folders first, so a nested path such as "data/sub/deeper/Brevlin.jpg"
// needs no folder entries of its own. Returns true only if the file opened and every byte was
// written; empty bytes write nothing and still succeed, which leaves an empty file.
bool WriteFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The target is not checked, so this also makes dangling links; it fails if `link` already exists.
bool Link(const QString& target, const QString& link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// Follows links, as stat does, and keeps the permission bits together with setuid, setgid and
// sticky, so a result of 0700 means exactly owner-only; a path that cannot be stat'ed gives 0.
unsigned Mode(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return unsigned(info.st_mode & 07777);
}

// Every path below `root`, relative to it, sorted; folders end with "/".
QStringList Tree(const QString& root)
{
    QStringList paths;
    // Without QDirIterator::FollowSymlinks the walk never enters a linked folder, so a link loop
    // below `root` ends and a link is listed once under its own name.
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Only real folders get the "/", so "data/sub" becomes "data/sub/" while a link to a
        // folder stays "data/folder-link".
        paths.append(QDir(root).relativeFilePath(info.filePath()) + (info.isDir() && !info.isSymLink() ? "/" : ""));
    }
    // Sorting makes the result independent of the order the file system returns entries in, so it
    // can be compared to a fixed list.
    paths.sort();
    return paths;
}

// Creates the entries of `layout` below `root`: names ending in "/" are folders, others one-byte files.
void Make(const QString& root, const QStringList& layout)
{
    // Return values are ignored; a wrong layout shows up later as a failed comparison of the tree.
    for (const QString& entry : layout) {
        if (entry.endsWith(QLatin1Char('/')))
            QDir().mkpath(root + QLatin1Char('/') + entry);
        else
            WriteFile(root + QLatin1Char('/') + entry);
    }
}

// `paths` is taken by value and returned relative and sorted, so the listing functions may append
// in any order.
QStringList Relative(const QString& root, QStringList paths)
{
    for (QString& path : paths)
        path = QDir(root).relativeFilePath(path);
    paths.sort();
    return paths;
}

}  // namespace

// Qt Test runs initTestCase once, then init, one test function and cleanup for each slot, then
// cleanupTestCase; every test relies on init for a fresh home and clean XDG variables.
class TestShellFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // An unset variable is stored as nullopt rather than an empty value, so the restore can
        // tell "unset" from "set but empty".
        for (const char* name : kVariables)
            m_savedEnvironment.append(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        // With umask 022 a folder made without an explicit mode comes out 0755, so any 0700 the
        // tests see was set by the code under test.
        m_savedDirectory = QDir::currentPath();
        ::umask(022);
    }

    void cleanupTestCase()
    {
        // Restores only the environment; the current folder is put back per test in cleanup.
        for (int i = 0; i < int(std::size(kVariables)); ++i) {
            if (m_savedEnvironment[i])
                qputenv(kVariables[i], *m_savedEnvironment[i]);
            else
                qunsetenv(kVariables[i]);
        }
    }

    // Uses a temporary folder of its own instead of m_root, and passes the folder with a trailing
    // "/" because WorkingCopy's result is compared with folder plus file name.
    void copiesShareTheDataFolder()
    {
        // Two copies at once (two claims count as two copies: each opens the lock file of its own): the first
        // finds what crashed copies left and clears it, each has its own working copy, and only the last one
        // may empty the folder.
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/Brevlin/");
        // "Brevlin.jpg", "Brevlin-4242.jpg" and the ".new" file play what crashed copies leave;
        // the log and the saved picture play files that must survive.
        Make(dir.path(),
            { "Brevlin/Brevlin.log", "Brevlin/Brevlin.jpg", "Brevlin/Brevlin-4242.jpg", "Brevlin/Brevlin-4242.jpg.new",
                "Brevlin/Brevlin_save.jpg" });
        TDataFolderClaim first;
        QVERIFY(first.Take(folder, QStringLiteral("Brevlin")));
        // After the first claim, only the lock file it opened and the two kept files remain; every
        // leftover working copy is gone.
        QCOMPARE(
            QDir(folder).entryList(QDir::Files), (QStringList { "Brevlin.lock", "Brevlin.log", "Brevlin_save.jpg" }));
        // The first copy gets the plain working copy name.
        QCOMPARE(first.WorkingCopy(folder, QStringLiteral("Brevlin")), folder + QStringLiteral("Brevlin.jpg"));

        TDataFolderClaim second;
        QVERIFY(second.Take(folder, QStringLiteral("Brevlin")));
        const QString secondCopy = second.WorkingCopy(folder, QStringLiteral("Brevlin"));
        // Both claims run in this one process, so the second copy's name carries this process's id
        // rather than 4242.
        QCOMPARE(secondCopy, folder + QStringLiteral("Brevlin-%1.jpg").arg(QCoreApplication::applicationPid()));
        // Both working copies are written so that RemoveLeftWorkingCopies has real files to
        // delete.
        WriteFile(folder + QStringLiteral("Brevlin.jpg"));
        WriteFile(secondCopy);
        // Neither is alone; a refused try keeps the claim as it was.
        QVERIFY(!first.HoldAlone());
        QVERIFY(!second.HoldAlone());
        // Asking the first claim again shows the earlier refusal did not change its state.
        QVERIFY(!first.HoldAlone());

        first.Release();
        QVERIFY(second.HoldAlone());
        // Holding the folder alone keeps a copy that starts meanwhile out until it is let go.
        TDataFolderClaim third;
        QVERIFY(!third.Take(folder, QStringLiteral("Brevlin")));
        // Removes both "Brevlin.jpg" and the pid-named copy, leaving the same three files as after
        // the first claim.
        second.RemoveLeftWorkingCopies();
        QCOMPARE(
            QDir(folder).entryList(QDir::Files), (QStringList { "Brevlin.lock", "Brevlin.log", "Brevlin_save.jpg" }));
        second.DeleteFolder();
        QVERIFY(!QFileInfo::exists(folder));
        // Deleting the folder also ends the claim, so `second` no longer holds it.
        QVERIFY(!second.Held());

        // A copy that comes after makes the folder again, owner only.
        QVERIFY(third.Take(folder, QStringLiteral("Brevlin")));
        // Only the read bits of group and others are checked; both must be clear on the recreated
        // folder.
        QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        // With the folder made anew and no other claim, the third copy is first again and gets the
        // plain name.
        QCOMPARE(third.WorkingCopy(folder, QStringLiteral("Brevlin")), folder + QStringLiteral("Brevlin.jpg"));
    }

    // Each test gets its own home below a fresh temporary folder; the XDG variables are unset.
    void init()
    {
        // Resetting destroys the previous test's QTemporaryDir, which removes its whole tree
        // before the new one is made.
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_root = m_dir->path();
        QDir().mkpath(m_root + "/home");
        // HOME points into the test folder, so the default locations ".local/share",
        // ".local/state", ".config" and "Desktop" all land below m_root.
        qputenv("HOME", QFile::encodeName(m_root + "/home"));
        for (const char* name : kVariables)
            if (qstrcmp(name, "HOME") != 0)
                qunsetenv(name);
    }

    void cleanup()
    {
        // The current folder goes back first because some tests change into m_root, which is
        // removed on the next line.
        QDir::setCurrent(m_savedDirectory);
        m_dir.reset();
    }

    // --- Special folders and the data folder -------------------------------------------------------

    void specialFolders_data()
    {
        // The "{}" placeholder is replaced by m_root in both the values and `expected`, so the
        // rows can name paths before the test folder exists.
        QTest::addColumn<QStringList>("environment"); // VAR=value ("{}" is the test folder), or VAR to unset
        QTest::addColumn<QByteArray>("userDirs"); // the content of $XDG_CONFIG_HOME/user-dirs.dirs
        QTest::addColumn<int>("folder");
        QTest::addColumn<QString>("expected");
        const QStringList none;
        // The trailing "/" of the variable does not reach the result, which is "{}/data".
        QTest::newRow("roaming data from XDG_DATA_HOME")
            << QStringList { "XDG_DATA_HOME={}/data/" } << QByteArray() << kFolderRoamingAppData << "{}/data";
        QTest::newRow("roaming data by default")
            << none << QByteArray() << kFolderRoamingAppData << "{}/home/.local/share";
        // A value that is not an absolute path is ignored and the default below HOME is used
        // instead.
        QTest::newRow("relative XDG_DATA_HOME is ignored")
            << QStringList { "XDG_DATA_HOME=data" } << QByteArray() << kFolderRoamingAppData << "{}/home/.local/share";
        QTest::newRow("local data from XDG_STATE_HOME")
            << QStringList { "XDG_STATE_HOME={}/state" } << QByteArray() << kFolderLocalAppData << "{}/state";
        QTest::newRow("local data by default") << none << QByteArray() << kFolderLocalAppData << "{}/home/.local/state";
        QTest::newRow("desktop by default") << none << QByteArray() << kFolderDesktop << "{}/home/Desktop";
        // "$HOME" in the user-dirs file is replaced by the home, giving "{}/home/Schreibtisch";
        // the comment line in the file is skipped.
        QTest::newRow("desktop of user-dirs below home")
            << QStringList { "XDG_CONFIG_HOME={}/config" }
            << QByteArray("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n")
            << kFolderDesktop << "{}/home/Schreibtisch";
        // XDG_CONFIG_HOME is unset here, so the file goes to the default ".config" below home; the
        // download entry is ignored and only the desktop entry counts.
        QTest::newRow("desktop of user-dirs elsewhere")
            << none << QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"/srv/desk\"\n")
            << kFolderDesktop << "/srv/desk";
        // With HOME unset and no XDG variable, no path can be formed and the result is empty.
        QTest::newRow("no home") << QStringList { "HOME" } << QByteArray() << kFolderRoamingAppData << "";
        QTest::newRow("no home, but XDG_DATA_HOME")
            << QStringList { "HOME", "XDG_DATA_HOME={}/data" } << QByteArray() << kFolderRoamingAppData << "{}/data";
        // A folder number the helper does not handle gives an empty path.
        QTest::newRow("unknown folder") << none << QByteArray() << 0x05 << "";
    }

    void specialFolders()
    {
        QFETCH(QStringList, environment);
        QFETCH(QByteArray, userDirs);
        QFETCH(int, folder);
        QFETCH(QString, expected);
        for (const QString& setting : environment) {
            // For a bare name without "=", section 0 is the whole entry and the variable is unset.
            const QString name = setting.section(QLatin1Char('='), 0, 0);
            if (setting.contains(QLatin1Char('=')))
                qputenv(name.toUtf8().constData(), setting.section(QLatin1Char('='), 1).replace("{}", m_root).toUtf8());
            else
                qunsetenv(name.toUtf8().constData());
        }
        if (!userDirs.isEmpty()) {
            // Writes the file where the code under test is expected to read it: XDG_CONFIG_HOME if
            // the row set it, else "home/.config".
            const QString config = qEnvironmentVariableIsSet("XDG_CONFIG_HOME")
                ? qEnvironmentVariable("XDG_CONFIG_HOME")
                : m_root + "/home/.config";
            QVERIFY(WriteFile(config + "/user-dirs.dirs", userDirs));
        }
        QCOMPARE(SpecialFolderPath(folder), expected.replace("{}", m_root));
    }

    void dataFolderIsMadeOwnerOnly()
    {
        // None of "new-account", "share" or the folders below exist yet, so the call must create
        // the whole chain.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_root + "/new-account/share"));
        const QString program = m_root + "/program/brevlin";
        const DataFolder first = LocateDataFolder(program, "Brevlin");
        QCOMPARE(first.path, m_root + "/new-account/share/Quillmoor/Brevlin/");
        QVERIFY(!first.isProgramFolder);
        // Every level created on the way must be 0700, not just the last; with umask 022 a plain
        // mkpath would give 0755.
        QCOMPARE(Mode(first.path), 0700u);
        QCOMPARE(Mode(m_root + "/new-account/share"), 0700u);
        QCOMPARE(Mode(m_root + "/new-account"), 0700u);

        // A second call finds the same folder and creates nothing.
        const QStringList before = Tree(m_root);
        QCOMPARE(GetDataFolder(program, "Brevlin"), first.path);
        QCOMPARE(Tree(m_root), before);
    }

    void openDataFolderBecomesOwnerOnly()
    {
        const QString folder = m_root + "/home/.local/share/Quillmoor/Brevlin";
        QVERIFY(QDir().mkpath(folder));
        // Widened on purpose so the call must narrow an already existing folder to owner only.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        QCOMPARE(GetDataFolder(m_root + "/program/brevlin", "Brevlin"), folder + "/");
        QCOMPARE(Mode(folder), 0700u);
    }

    // Each row puts a regular file where a folder of the data path should be (root may write anywhere, so
    // permission bits could not stop it), or takes the home away.
    void dataFolderFallsBackToTheProgramFolder_data()
    {
        // The path is relative to m_root; WriteFile creates its parents as folders and only the
        // last part becomes a file.
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<bool>("noHome");
        QTest::newRow("roaming data is a file") << "home/.local/share" << false;
        QTest::newRow("a folder above the roaming data is a file") << "home/.local" << false;
        QTest::newRow("maker folder is a file") << "home/.local/share/Quillmoor" << false;
        QTest::newRow("data folder is a file") << "home/.local/share/Quillmoor/Brevlin" << false;
        // With HOME unset and init having unset XDG_DATA_HOME, no roaming data folder can be found
        // at all.
        QTest::newRow("no roaming data at all") << "" << true;
    }

    void dataFolderFallsBackToTheProgramFolder()
    {
        QFETCH(QString, blocker);
        QFETCH(bool, noHome);
        if (!blocker.isEmpty())
            QVERIFY(WriteFile(m_root + "/" + blocker));
        if (noHome)
            qunsetenv("HOME");
        const DataFolder folder = LocateDataFolder(m_root + "/program/brevlin", "Brevlin");
        // The fallback is the folder of the program path, with a trailing "/"; the program file
        // itself need not exist.
        QCOMPARE(folder.path, m_root + "/program/");
        QVERIFY(folder.isProgramFolder);
        QCOMPARE(GetDataFolder(m_root + "/program/brevlin", "Brevlin"), m_root + "/program/");
    }

    void removeEmptyMakerDataFolder_data()
    {
        QTest::addColumn<QStringList>("content");
        QTest::addColumn<bool>("roamingKnown");
        QTest::addColumn<bool>("removed");
        QTest::newRow("empty") << QStringList() << true << true;
        QTest::newRow("with a data folder") << QStringList { "Brevlin/" } << true << false;
        QTest::newRow("with a file") << QStringList { "notes.txt" } << true << false;
        QTest::newRow("roaming data unknown") << QStringList() << false << false;
    }

    void removeEmptyMakerDataFolder()
    {
        QFETCH(QStringList, content);
        QFETCH(bool, roamingKnown);
        QFETCH(bool, removed);
        const QString maker = m_root + "/data/Quillmoor";
        QVERIFY(QDir().mkpath(maker));
        Make(maker, content);
        // XDG_DATA_HOME makes "{}/data" the roaming folder; otherwise HOME is unset too, so the
        // helper cannot find the maker folder and must leave it.
        if (roamingKnown)
            qputenv("XDG_DATA_HOME", QFile::encodeName(m_root + "/data"));
        else
            qunsetenv("HOME");
        RemoveEmptyMakerDataFolder();
        QCOMPARE(QFileInfo::exists(maker), !removed);
        // Only the maker folder may go; the roaming folder above it always stays.
        QVERIFY(QFileInfo::exists(m_root + "/data"));
    }

    // --- Clearing and creating folders ------------------------------------------------------------

    void deleteFilesByExtension_data()
    {
        QTest::addColumn<QStringList>("layout");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QStringList>("left"); // what remains below the test folder
        // With "*" everything goes, hidden files and nested folders included, and then the folder
        // itself, so nothing below "data" is left.
        QTest::newRow("everything of a folder, then the folder") << QStringList { "data/Brevlin.log", "data/.hidden",
            "data/sub/deeper/Brevlin.jpg", "data/empty/" } << "*" << QStringList();
        // The extension is given without a dot and matches case-insensitively ("a.SPK", "b.spk");
        // a file named "spk" has no such extension and stays; "other/" is not searched, so "z.SPK"
        // stays; the matching folder "lang.spk" loses "x.SPK" but keeps "y.txt" and so remains.
        QTest::newRow("language files only")
            << QStringList { "data/a.SPK", "data/b.spk", "data/c.txt", "data/lang.spk/x.SPK", "data/lang.spk/y.txt",
                   "data/other/z.SPK", "data/spk" }
            << "SPK"
            << QStringList { "data/", "data/c.txt", "data/lang.spk/", "data/lang.spk/y.txt", "data/other/",
                   "data/other/z.SPK", "data/spk" };
        // A folder matching the extension is emptied of matching files and, once empty, removed;
        // "data" itself stays.
        QTest::newRow("matching folder emptied and removed") << QStringList { "data/keep.txt", "data/lang.spk/x.spk" }
                                                             << "spk" << QStringList { "data/", "data/keep.txt" };
    }

    void deleteFilesByExtension()
    {
        QFETCH(QStringList, layout);
        QFETCH(QString, extension);
        QFETCH(QStringList, left);
        Make(m_root, layout);
        QVERIFY(DeleteFilesByExtension(m_root + "/data", extension));
        // The filter drops "home/..." that init made, leaving only what is below "data".
        QCOMPARE(Tree(m_root).filter(QRegularExpression("^data")), left);
    }

    void deleteFilesByExtensionOfAReadOnlyFile()
    {
        QVERIFY(WriteFile(m_root + "/data/photo.jpg"));
        // Read-only only for the file; deleting it depends on the folder's write permission, so it
        // must still go.
        QVERIFY(::chmod(QFile::encodeName(m_root + "/data/photo.jpg").constData(), 0444) == 0);
        // The trailing "/" must be accepted and still remove the folder itself.
        QVERIFY(DeleteFilesByExtension(m_root + "/data/", "*"));
        QVERIFY(!QFileInfo::exists(m_root + "/data"));
    }

    void deleteFilesByExtensionKeepsWhatLinksPointAt()
    {
        Make(m_root, { "elsewhere/precious.jpg", "elsewhere/inner/also.jpg", "data/Brevlin.jpg" });
        QVERIFY(Link(m_root + "/elsewhere", m_root + "/data/folder-link"));
        QVERIFY(Link(m_root + "/elsewhere/precious.jpg", m_root + "/data/file-link.jpg"));
        QVERIFY(DeleteFilesByExtension(m_root + "/data", "*"));
        QVERIFY(!QFileInfo::exists(m_root + "/data"));
        // The links are removed as links: neither the linked folder's contents nor the linked file
        // are touched.
        QCOMPARE(Tree(m_root + "/elsewhere"), QStringList({ "inner/", "inner/also.jpg", "precious.jpg" }));
    }

    void deleteFilesByExtensionOfNoFolderDeletesNothing()
    {
        // An empty folder name must not turn into the current folder or the root.
        Make(m_root, { "cwd/a.spk", "cwd/b.txt" });
        // Changing into "cwd" makes an empty name that fell back to the current folder delete
        // "a.spk" and "b.txt", which the check would catch.
        QVERIFY(QDir::setCurrent(m_root + "/cwd"));
        // Both calls succeed yet delete nothing.
        QVERIFY(DeleteFilesByExtension("", "*"));
        QVERIFY(DeleteFilesByExtension("", "spk"));
        QCOMPARE(Tree(m_root + "/cwd"), QStringList({ "a.spk", "b.txt" }));
    }

    void createFolderLongPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("created");
        // True only when a new folder is made: an existing folder, a missing parent, a file in the
        // path or an empty name all give false.
        QTest::newRow("new folder") << "{}/new" << true;
        QTest::newRow("existing folder") << "{}/home" << false;
        QTest::newRow("parent missing") << "{}/missing/new" << false;
        QTest::newRow("below a file") << "{}/file/new" << false;
        QTest::newRow("no name") << "" << false;
    }

    void createFolderLongPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, created);
        // "file" is the regular file that the "below a file" row tries to create a folder under.
        QVERIFY(WriteFile(m_root + "/file"));
        path.replace("{}", m_root);
        QCOMPARE(CreateFolderLongPath(path, 0700), created);
        if (created)
            QCOMPARE(Mode(path), 0700u);
    }

    // --- File queries -----------------------------------------------------------------------------

    void fileQueries_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isFile");
        QTest::addColumn<bool>("isFolder");
        QTest::addColumn<quint64>("size");
        // Size is expected to be 0 whenever the path is not an existing file, folders included.
        QTest::newRow("file") << "{}/files/three" << true << false << quint64(3);
        QTest::newRow("empty file") << "{}/files/empty" << true << false << quint64(0);
        QTest::newRow("folder") << "{}/files" << false << true << quint64(0);
        QTest::newRow("folder with delimiter") << "{}/files/" << false << true << quint64(0);
        QTest::newRow("missing") << "{}/files/missing" << false << false << quint64(0);
        // A trailing "/" after a file name makes it neither a file nor a folder.
        QTest::newRow("file with delimiter") << "{}/files/three/" << false << false << quint64(0);
        // Links are followed: a link to a file reports the target's kind and size.
        QTest::newRow("link to a file") << "{}/files/link-three" << true << false << quint64(3);
        QTest::newRow("link to a folder") << "{}/files/link-folder" << false << true << quint64(0);
        QTest::newRow("dangling link") << "{}/files/link-missing" << false << false << quint64(0);
        QTest::newRow("no name") << "" << false << false << quint64(0);
    }

    void fileQueries()
    {
        QFETCH(QString, path);
        QFETCH(bool, isFile);
        QFETCH(bool, isFolder);
        QFETCH(quint64, size);
        // Built before the path is resolved so every row sees the same set of files and links.
        QVERIFY(WriteFile(m_root + "/files/three", "abc"));
        QVERIFY(WriteFile(m_root + "/files/empty", ""));
        QVERIFY(Link(m_root + "/files/three", m_root + "/files/link-three"));
        QVERIFY(Link(m_root + "/home", m_root + "/files/link-folder"));
        QVERIFY(Link(m_root + "/files/missing", m_root + "/files/link-missing"));
        path.replace("{}", m_root);
        QCOMPARE(IsExistingFile(path), isFile);
        QCOMPARE(IsExistingFolder(path), isFolder);
        QCOMPARE(FileSize64(path), uint64_t(size));
        // Non-empty means an existing file with at least one byte, so empty files, folders and
        // missing paths are false.
        QCOMPARE(IsNonEmptyFile(path), isFile && size > 0);
    }

    void sizeAboveFourGigabytes()
    {
        // A sparse file: its size passes 32 bits without using the disk.
        QFile file(m_root + "/big");
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 4294967297 is 2^32 + 1, so a size cut to 32 bits would read as 1 instead of the full
        // value.
        QVERIFY(file.resize(4294967297LL));
        file.close();
        QCOMPARE(FileSize64(m_root + "/big"), uint64_t(4294967297ULL));
        QVERIFY(IsNonEmptyFile(m_root + "/big"));
    }

    void fileVersionText_data()
    {
        using namespace testimages;
        QTest::addColumn<QString>("name");
        // Rows with empty content write no file, so "missing" does not exist and "." resolves to
        // m_root, a folder; both give "File not found".
        QTest::addColumn<QByteArray>("content"); // written to the name unless the name is "missing" or "."
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing file") << "missing" << QByteArray() << "File not found";
        QTest::newRow("folder") << "." << QByteArray() << "File not found";
        // An existing file without any version resource gives empty text, not the "File not found"
        // message.
        QTest::newRow("no version resource") << "notes.txt" << QByteArray("no executable\n") << "";
        QTest::newRow("PE file") << "tool.exe" << PeImage(SampleBlock("2.1.0.57")) << "2.1.0.57";
        // The ELF image carries the version block in a section named ".brevlin_version".
        QTest::newRow("ELF file") << "tool" << ElfImage(SampleBlock("3.4.7.120"), ".brevlin_version") << "3.4.7.120";
        QByteArray noFixedPart = PeImage(SampleBlock());
        noFixedPart[PeLayout::block + 40] = 0; // the signature of the fixed part
        // A PE image whose fixed part is broken gives the same empty text as a file with no
        // version resource.
        QTest::newRow("no fixed part") << "damaged.exe" << noFixedPart << "";
    }

    void fileVersionText()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        const QString path = m_root + "/" + name;
        if (!content.isEmpty())
            QVERIFY(WriteFile(path, content));
        QCOMPARE(FileVersionText(path), expected);
    }

    void dragQueryFileWide()
    {
        const QList<QUrl> drop { QUrl::fromLocalFile("/photos/Brevlin portrait.jpg"), QUrl("https://example.org/a.jpg"),
            QUrl::fromLocalFile("/b.jpg") };
        // Index 0xFFFFFFFF asks for the count, which counts every entry of the drop, the web
        // address included.
        QCOMPARE(DragQueryFileWide(drop, 0xFFFFFFFFu), 3u);
        QString name;
        // The result is the length of the local path in characters: "/photos/" 8 + "Brevlin" 7 +
        // blank 1 + "portrait" 8 + ".jpg" 4 = 28.
        QCOMPARE(DragQueryFileWide(drop, 0, &name), 28u);
        QCOMPARE(name, QStringLiteral("/photos/Brevlin portrait.jpg"));
        // The name pointer is optional; without it the length ("/b.jpg", 6) is still returned.
        QCOMPARE(DragQueryFileWide(drop, 2), 6u);
        name.clear();
        // A non-local address and an index past the end both give 0 and leave the name untouched,
        // so it stays empty.
        QCOMPARE(DragQueryFileWide(drop, 1, &name), 0u);
        QCOMPARE(DragQueryFileWide(drop, 3, &name), 0u);
        QVERIFY(name.isEmpty());
    }

    // --- Folder listings --------------------------------------------------------------------------

    void listings_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QStringList>("expected");
        // Matches the extension case-insensitively in every subfolder, hidden files and links to
        // files included, but does not enter "link-to-sub" or "loop", so "d.Spk" appears once.
        QTest::newRow("files by extension, descending")
            << "ListFilesByExtension"
            << ".spk"
            << QStringList { ".hidden.spk", "A.SPK", "b.spk", "file-link.spk", "sub/d.Spk", "sub/deeper/e.spk" };
        // An empty extension lists files with no extension at all, so ".hidden.spk" and
        // "Readme.TXT" are left out.
        QTest::newRow("files without extension") << "ListFilesByExtension"
                                                 << "" << QStringList { "noext" };
        // Only files directly in the folder, hidden ones and links to files included; folders and
        // links to folders are left out.
        QTest::newRow("files") << "ListFiles"
                               << ""
                               << QStringList { ".hidden.spk", "A.SPK", "Readme.TXT", "b.spk", "c.txt", "file-link.spk",
                                      "noext" };
        // Only the top level, with links to folders counting as folders.
        QTest::newRow("folders") << "ListFolders"
                                 << "" << QStringList { "link-to-sub", "loop", "sub" };
        QTest::newRow("files named") << "ListFilesNamed"
                                     << "readme.txt" << QStringList { "Readme.TXT" };
        // The name matches case-insensitively but only files are listed, so the folder "sub" gives
        // nothing.
        QTest::newRow("files named, not folders") << "ListFilesNamed"
                                                  << "SUB" << QStringList();
        // The descending search finds "Readme.TXT" and "sub/readme.txt" once each, again not
        // through the links.
        QTest::newRow("files named, descending") << "FindFilesNamed"
                                                 << "README.txt" << QStringList { "Readme.TXT", "sub/readme.txt" };
    }

    void listings()
    {
        QFETCH(QString, listing);
        QFETCH(QString, argument);
        QFETCH(QStringList, expected);
        const QString root = m_root + "/tree";
        Make(root,
            { "A.SPK", "b.spk", "c.txt", ".hidden.spk", "noext", "Readme.TXT", "sub/d.Spk", "sub/readme.txt",
                "sub/deeper/e.spk" });
        QVERIFY(Link(root + "/sub", root + "/link-to-sub"));
        // "loop" points back at root, so a listing that entered linked folders would never finish.
        QVERIFY(Link(root, root + "/loop")); // a walk that followed it would never end
        QVERIFY(Link(root + "/A.SPK", root + "/file-link.spk"));

        // Each listing runs with and without a trailing "/"; both must give the same paths, with
        // no "//" in them.
        for (const QString& folder : { root, root + "/" }) {
            // The list starts non-empty to check that the functions append and do not clear.
            QStringList list { "earlier entry" };
            if (listing == "ListFilesByExtension")
                ListFilesByExtension(folder, argument, list);
            else if (listing == "ListFiles")
                ListFiles(folder, list);
            else if (listing == "ListFolders")
                ListFolders(folder, list);
            else if (listing == "ListFilesNamed")
                ListFilesNamed(folder, argument, list);
            else
                FindFilesNamed(folder, argument, list);
            // The earlier entry is taken off before the checks, so the rest must be exactly the
            // listing's own paths.
            QCOMPARE(list.takeFirst(), QStringLiteral("earlier entry"));
            for (const QString& path : list)
                QVERIFY2(path.startsWith(root + "/") && !path.contains("//"), qPrintable(path));
            // Relative sorts, so only the set of paths is compared, not the order the walk
            // produced.
            QCOMPARE(Relative(root, list), expected);
        }
    }

    void listingOfAMissingFolder()
    {
        QStringList list;
        // A missing folder adds nothing and does not fail.
        ListFilesByExtension(m_root + "/missing", ".spk", list);
        ListFiles(m_root + "/missing", list);
        ListFolders(m_root + "/missing", list);
        FindFilesNamed(m_root + "/missing", "a", list);
        QVERIFY(list.isEmpty());
    }

    // --- Shell ------------------------------------------------------------------------------------

    void runShell_data()
    {
        QTest::addColumn<QString>("file");
        // An empty value means the launcher must receive no address and the call must return
        // false.
        QTest::addColumn<QString>("expected"); // the address the launcher gets ("{}" is the test folder); empty: none
        QTest::newRow("document") << "{}/help.htm"
                                  << "file://{}/help.htm";
        QTest::newRow("folder") << "{}/drive"
                                << "file://{}/drive";
        // Resolved against the current folder, which runShell sets to m_root.
        QTest::newRow("relative document") << "help.htm"
                                           << "file://{}/help.htm";
        QTest::newRow("document given as address") << "file://{}/help.htm"
                                                   << "file://{}/help.htm";
        // Addresses that are not file addresses are passed through without any check on disk.
        QTest::newRow("web page") << "https://example.org/forum"
                                  << "https://example.org/forum";
        QTest::newRow("mail") << "mailto:support@example.org"
                              << "mailto:support@example.org";
        // A document that does not exist is never handed to the launcher, whether given as path,
        // file address or relative name.
        QTest::newRow("missing document") << "{}/Brevlin.log"
                                          << "";
        QTest::newRow("missing document given as address") << "file://{}/Brevlin.log"
                                                           << "";
        QTest::newRow("missing relative document") << "Brevlin.log"
                                                   << "";
        QTest::newRow("nothing") << ""
                                 << "";
    }

    void runShell()
    {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QVERIFY(WriteFile(m_root + "/help.htm"));
        QVERIFY(QDir().mkpath(m_root + "/drive"));
        QVERIFY(QDir::setCurrent(m_root));
        file.replace("{}", m_root);
        // Builds the one expected address, or none for the rows that must open nothing.
        const QList<QUrl> opened
            = expected.isEmpty() ? QList<QUrl>() : QList<QUrl> { QUrl(expected.replace("{}", m_root)) };

        // RunShell and ShellOpen must behave alike; each gets its own recording launcher, so one
        // does not see what the other opened.
        for (const auto open : { &RunShell, &ShellOpen }) {
            platform::RecordingLauncher launcher;
            // The result must be true exactly when the launcher received an address.
            QCOMPARE(open(launcher, file), !opened.isEmpty());
            QCOMPARE(launcher.Opened(), opened);
            // A launcher that refuses makes the call fail.
            launcher.SetAccept(false);
            QVERIFY(!open(launcher, file));
        }
    }

    void desktopLauncherWithoutAWindowSystem()
    {
        // This test runs without a QGuiApplication, like the headless tool: opening fails instead of crashing.
        QVERIFY(WriteFile(m_root + "/help.htm"));
        // The real launcher is used here because the application object made by QTEST_GUILESS_MAIN
        // is not a QGuiApplication.
        platform::DesktopLauncher launcher;
        QVERIFY(!RunShell(launcher, m_root + "/help.htm"));
    }

    // --- Text -------------------------------------------------------------------------------------

    void textFunctions_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        // Rows for functions that need only some inputs pass "" for b and 0 for n.
        const auto row
            = [](const char* name, const char* function, const QString& a, const QString& b, int n,
                  const QString& expected) { QTest::newRow(name) << QString(function) << a << b << n << expected; };
        // The first argument is what is sought and the second the text searched, so "UNKNOWN" is
        // found in "(unknown-lab)".
        row("contains, any case", "TextContains", "UNKNOWN", "5.3.0 (unknown-lab)", 0, "true");
        row("contains not", "TextContains", "lab-x", "5.3.0 (unknown-lab)", 0, "false");
        row("starts with, any case", "TextStartsWith", "HTTPS://example.org", "https", 0, "true");
        // A prefix longer than the text never matches.
        row("starts with a longer prefix", "TextStartsWith", "ab", "abc", 0, "false");
        row("ends with, any case", "TextEndsWith", "photo.JPG", ".jpg", 0, "true");
        row("ends with not", "TextEndsWith", "photo.jpeg", ".jpg", 0, "false");
        row("starts with exactly", "StartsWithExact", "https://a", "https", 0, "true");
        row("starts with other case", "StartsWithExact", "Https://a", "https", 0, "false");
        row("strip prefix, any case", "StripPrefix", "HTTPS://host/path", "https", 0, "://host/path");
        row("strip absent prefix", "StripPrefix", "http://host", "https", 0, "http://host");
        // Case differs between ".spk" and ".SPK", yet the suffix is removed.
        row("strip suffix, any case", "StripSuffix", "BVN_0000040C.SPK", ".spk", 0, "BVN_0000040C");
        row("strip absent suffix", "StripSuffix", "notes.txt", ".spk", 0, "notes.txt");
        row("left part", "LeftPart", "abcdef", "", 3, "abc");
        // A count below 0 gives empty text and one past the end the whole text, for both LeftPart
        // and RightPart.
        row("left part below 0", "LeftPart", "abcdef", "", -1, "");
        row("left part past the end", "LeftPart", "abcdef", "", 10, "abcdef");
        row("right part", "RightPart", "abcdef", "", 2, "ef");
        row("right part below 0", "RightPart", "abcdef", "", -5, "");
        row("right part past the end", "RightPart", "abcdef", "", 99, "abcdef");
        // Empty text has no fields, while "a" has one.
        row("fields of nothing", "FieldCount", "", ",", 0, "0");
        row("one field", "FieldCount", "a", ",", 0, "1");
        // Empty fields count, so "a,,b" has 3.
        row("fields with an empty one", "FieldCount", "a,,b", ",", 0, "3");
        // Each character of the separator text separates on its own, so " ;" splits "a b;c" at
        // both.
        row("fields of two separators", "FieldCount", "a b;c", " ;", 0, "3");
        // Fields count from 0; an index past the last or below 0 gives empty text.
        row("empty field between separators", "FieldAt", "a,,b", ",", 1, "");
        row("field after an empty one", "FieldAt", "a,,b", ",", 2, "b");
        row("field past the last", "FieldAt", "a,,b", ",", 3, "");
        row("field below 0", "FieldAt", "a,,b", ",", -1, "");
        row("field of two separators", "FieldAt", "a b;c", " ;", 2, "c");
        row("after first", "AfterFirst", "key=value=x", "=", 0, "value=x");
        // When the separator is absent, AfterFirst and BeforeFirst both return the whole text.
        row("after absent part", "AfterFirst", "novalue", "=", 0, "novalue");
        row("before first", "BeforeFirst", "key=value=x", "=", 0, "key");
        row("before absent part", "BeforeFirst", "novalue", "=", 0, "novalue");
        // Only the last extension goes, and a dot in a folder name ("b.c") is ignored.
        row("base name drops the last extension", "FileBaseName", "/a/b/photo.sheet.jpg", "", 0, "photo.sheet");
        row("base name without extension", "FileBaseName", "/a/b.c/README", "", 0, "README");
        row("base name without folder", "FileBaseName", "name.exe", "", 0, "name");
        row("url encode nothing", "UrlEncode", "", "", 0, "");
        // Letters, digits, "-", "." and "_" are the only bytes kept as they are.
        row("url encode safe bytes", "UrlEncode", "AZaz09-._", "", 0, "AZaz09-._");
        // A blank becomes "%20", not "+".
        row("url encode blanks", "UrlEncode", "Brevlin Quillmoor", "", 0, "Brevlin%20Quillmoor");
        // "~" is encoded as well, and hex digits are upper case.
        row("url encode other bytes", "UrlEncode", "~+&=/%", "", 0, "%7E%2B%26%3D%2F%25");
        // Encoding works on UTF-8 bytes: "è" is C3 A8.
        row("url encode UTF-8", "UrlEncode", QString::fromUtf8("Modèle"), "", 0, "Mod%C3%A8le");
        row("url encode control", "UrlEncode", QString("a\tb"), "", 0, "a%09b");
        // Strips the trailing run of http or https addresses, in any case, with the blanks or tabs
        // before them.
        row("strip one address", "StripTrailingUrls", "Quillmoor http://quillmoor.example", "", 0, "Quillmoor");
        row("strip two addresses", "StripTrailingUrls", "Quillmoor Soft https://a.example http://b.example", "", 0,
            "Quillmoor Soft");
        row("strip address in capitals", "StripTrailingUrls", "Maker HTTP://upper.example", "", 0, "Maker");
        row("strip after two blanks", "StripTrailingUrls", "Maker  http://x.example", "", 0, "Maker");
        row("strip after a tab", "StripTrailingUrls", "Maker\t https://x.example", "", 0, "Maker");
        // An address with nothing before it is kept, as is one followed by a word.
        row("keep a lone address", "StripTrailingUrls", "http://only.example", "", 0, "http://only.example");
        row("keep an address before a word", "StripTrailingUrls", "Maker http://x.example Ltd", "", 0,
            "Maker http://x.example Ltd");
        // The a column carries the second number as text; MaxOf(3, -4) gives 3.
        row("max, first larger", "MaxOf", "-4", "", 3, "3");
        row("max, second larger", "MaxOf", "-1", "", -2, "-1");
    }

    void textFunctions()
    {
        QFETCH(QString, function);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, n);
        QFETCH(QString, expected);
        // Booleans become "true" or "false" so every row compares as text.
        const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
        QString result;
        if (function == "TextContains")
            result = flag(TextContains(a, b));
        else if (function == "TextStartsWith")
            result = flag(TextStartsWith(a, b));
        else if (function == "TextEndsWith")
            result = flag(TextEndsWith(a, b));
        else if (function == "StartsWithExact")
            result = flag(StartsWithExact(a, b));
        else if (function == "StripPrefix")
            result = StripPrefix(a, b);
        else if (function == "StripSuffix")
            result = StripSuffix(a, b);
        else if (function == "LeftPart")
            result = LeftPart(a, n);
        else if (function == "RightPart")
            result = RightPart(a, n);
        else if (function == "FieldCount")
            result = QString::number(FieldCount(a, b));
        else if (function == "FieldAt")
            result = FieldAt(a, n, b);
        else if (function == "AfterFirst")
            result = AfterFirst(a, b);
        else if (function == "BeforeFirst")
            result = BeforeFirst(a, b);
        else if (function == "FileBaseName")
            result = FileBaseName(a);
        else if (function == "UrlEncode")
            result = UrlEncode(a);
        else if (function == "StripTrailingUrls")
            result = StripTrailingUrls(a);
        else if (function == "MaxOf")
            result = QString::number(MaxOf(n, a.toInt()));
        else
            QFAIL("unknown function");
        QCOMPARE(result, expected);
    }

private:
    // One entry per kVariables in the same order, filled once by initTestCase.
    QList<std::optional<QByteArray>> m_savedEnvironment;
    // The current folder at start, restored after each test.
    QString m_savedDirectory;
    // Owns the test's temporary folder; destroying it removes the tree below m_root.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The path of m_dir, which every "{}" in the rows stands for.
    QString m_root;
};

// Creates only a QCoreApplication, which gives the process id used by the second copy's name and
// the windowless setting the desktop launcher test depends on.
QTEST_GUILESS_MAIN(TestShellFile)
#include "tst_shellfile.moc"
