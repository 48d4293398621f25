// Tests of the product settings, the portable mode's import and export, the installed test and the
// VirtualStore clean-up, all inside the test's own home folder.
#include "platform/RegistryStore.h"
#include "support/U_Settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using platform::RegistryStore;
using platform::RegistryType;
using platform::RegistryValue;

namespace {

// Another program holding the store's write lock, as a copy of the program in the middle of a long
// write would: a connection of its own with a write transaction open until Release().
class StoreLock {
public:
    // Opens a separate connection to the store file and runs BEGIN IMMEDIATE, which takes SQLite's
    // write lock at once rather than at the first write. Other connections can still read but none
    // can start writing. Held() reports whether the lock was taken.
    explicit StoreLock(const QString& path)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &m_db);
        m_held = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Release() runs first, so a test that leaves the scope without releasing still commits, and
    // the lock is dropped before the connection closes.
    ~StoreLock()
    {
        Release();
        sqlite3_close(m_db);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool Held() const { return m_held; }
    // Committing the empty transaction returns the write lock. m_held is cleared either way, so a
    // second call, such as the one from the destructor, does nothing.
    void Release()
    {
        if (m_held)
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        m_held = false;
    }

private:
    // Owned by this object: it is opened in the constructor and closed only in the destructor, and
    // copying is deleted so it is never closed twice.
    sqlite3* m_db = nullptr;
    bool m_held = false;
};

// A string value as it is in the file, read past this process's deferred writes; empty when missing.
QString InFile(const QString& path, const QString& name)
{
    sqlite3* db = nullptr;
    QString text;
    // A new read-only connection sees only what has reached the file. Values the store in this
    // process still keeps while it waits for a lock do not show here, which is the point of the
    // check.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        // Rows are matched on their case-folded name in the fold column, so "PicFormatIdx" and
        // "picformatidx" find the same row.
        sqlite3_prepare_v2(db, "SELECT data FROM vals WHERE fold = ?1", -1, &stmt, nullptr);
        const QByteArray folded = name.toCaseFolded().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at bind time, so the statement does not
        // rely on folded staying alive.
        sqlite3_bind_text(stmt, 1, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
        // Only the first matching row is read. When there is no row, text stays empty, the same
        // result as a missing value.
        if (sqlite3_step(stmt) == SQLITE_ROW)
            text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    // Closed outside the if because sqlite3_open_v2 can return a handle even when it fails.
    // Closing a null handle does nothing.
    sqlite3_close(db);
    return text;
}

// Makes a folder read-only while it lives: a read-only bind mount of it where the system allows one,
// else mode 0555 with the capabilities that let root ignore it dropped on this thread.
class ReadOnlyFolder {
public:
    // Tries a bind mount of the folder onto itself and then a read-only remount of that bind. Only
    // when both steps succeed is the mount path kept.
    explicit ReadOnlyFolder(const QString& path)
        : m_path(path)
    {
        m_mounted = QProcess::execute("mount", { "--bind", path, path }) == 0;
        if (m_mounted && QProcess::execute("mount", { "-o", "remount,ro,bind", path }) == 0)
            return;
        // A bind that could not be made read-only is undone, so the mode fallback does not end up
        // under a writable mount.
        if (m_mounted)
            QProcess::execute("umount", { path });
        m_mounted = false;
        ::chmod(QFile::encodeName(path).constData(), 0555);
        // Root passes permission bits through its capabilities, so for root the capabilities are
        // lowered on this thread. m_saved keeps the full sets for the destructor.
        if (::geteuid() == 0 && ::syscall(SYS_capget, &m_header, m_saved) == 0) {
            // Version 3 of the capability interface spreads the 64 capability bits over two 32-bit
            // data structs. The three capabilities cleared here all lie below bit 32, in the first
            // struct.
            __user_cap_data_struct reduced[2] = { m_saved[0], m_saved[1] };
            // Only the effective set is cut. The permitted set is left as it was, which lets the
            // destructor's capset raise them again.
            reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
            // m_dropped records success, so the destructor restores only what was actually
            // changed.
            m_dropped = ::syscall(SYS_capset, &m_header, reduced) == 0;
        }
    }
    // Undoes the constructor in reverse order: unmount, then restore capabilities. The mode is set
    // back to 0755 in every case, so cleanup() can delete the temporary tree.
    ~ReadOnlyFolder()
    {
        if (m_mounted)
            QProcess::execute("umount", { m_path });
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_saved);
        ::chmod(QFile::encodeName(m_path).constData(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    QString m_path;
    bool m_mounted = false;
    bool m_dropped = false;
    // Version 3 header with pid 0, which names the calling thread for both capget and capset.
    __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct m_saved[2] {};
};

// Key paths use backslashes. The product key sits directly under the maker key, and the tests
// check that the maker key is removed only when it becomes empty.
const QString kMaker = QStringLiteral("SOFTWARE\\Quillmoor");
const QString kProduct = QStringLiteral("SOFTWARE\\Quillmoor\\Brevlin");

// A missing or unreadable file reads as an empty array, so a comparison with expected contents
// fails instead of throwing.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first. A write shorter than the data counts as failure.
bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The values of a key as "name=s:text", "name=i:number" or "name=b:size", in the key's order.
QStringList Describe(const std::optional<QList<RegistryValue>>& values)
{
    if (!values)
        return { QStringLiteral("(no key)") };
    QStringList lines;
    for (const RegistryValue& value : *values) {
        switch (value.type) {
        case RegistryType::String: lines += value.name + QStringLiteral("=s:") + value.text; break;
        case RegistryType::Integer: lines += value.name + QStringLiteral("=i:") + QString::number(value.integer); break;
        // Only the size of a binary value is shown. For example, FillProductKey's four bytes
        // appear as "Blob=b:4".
        case RegistryType::Binary:
            lines += value.name + QStringLiteral("=b:") + QString::number(value.bytes.size());
            break;
        }
    }
    return lines;
}

// A new store object on each call, so the result reflects what the store answers at that moment.
QStringList ProductValues()
{
    return Describe(RegistryStore().Values(kProduct));
}

// The files below `folder`, as paths relative to it, sorted.
QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    const QDir root(folder);
    QStringList pending { folder };
    while (!pending.isEmpty()) {
        const QDir dir(pending.takeFirst());
        // Hidden is needed so that dot files such as ".hidden.Spk" are listed like any other file.
        for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (entry.isDir() && !entry.isSymLink())
                pending += entry.filePath();
            else
                files += root.relativeFilePath(entry.filePath());
        }
    }
    // Sorting makes the result independent of walk order and of the order the file system returns
    // entries in.
    files.sort();
    return files;
}

}  // namespace

// Each test gets HOME and every XDG folder pointed into a temporary folder that init() creates and
// cleanup() deletes. Every store, settings file and desktop entry a test touches therefore starts
// from nothing, and no state passes to the next test.
class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir* m_home = nullptr;
    // The portable settings file below the temporary home. init() creates its folder but never the
    // file, so the import tests can cover the missing-file case.
    QString m_ini;

    QString Home(const QString& path) const { return m_home->filePath(path); }

    // Encodes the path with the local file-name encoding, the same way the code under test decodes
    // it from the environment.
    void SetEnv(const char* name, const QString& value) const { qputenv(name, QFile::encodeName(value)); }

    // A product key as the program leaves it: two strings, the language, and a value of another type.
    void FillProductKey() const
    {
        RegistryStore store;
        QVERIFY(store.WriteString(kProduct, QStringLiteral("PicFormatIdx"), QStringLiteral("19")));
        QVERIFY(store.WriteBinary(kProduct, QStringLiteral("Blob"), QByteArray(4, '\1')));
        QVERIFY(store.WriteString(kProduct, QStringLiteral("DebugMode"), QStringLiteral("1")));
        QVERIFY(store.WriteInteger(kProduct, QStringLiteral("langue"), 3));
    }

private slots:
    void init()
    {
        // Everything the code under test reads or writes lies in the test's own folder, never in the home.
        m_home = new QTemporaryDir;
        // HOME is set too, because the state folder falls back to .local/state below it when
        // XDG_STATE_HOME is unset.
        SetEnv("HOME", m_home->path());
        SetEnv("XDG_CONFIG_HOME", Home(QStringLiteral("config")));
        SetEnv("XDG_DATA_HOME", Home(QStringLiteral("data")));
        // Two system data folders, joined with ':' in search order. Only share1 exists by default;
        // share2/applications is created only by tests that need it.
        SetEnv("XDG_DATA_DIRS", Home(QStringLiteral("share1")) + u':' + Home(QStringLiteral("share2")));
        SetEnv("XDG_STATE_HOME", Home(QStringLiteral("state")));
        m_ini = Home(QStringLiteral("program/settings.ini"));
        QVERIFY(QDir().mkpath(Home(QStringLiteral("program"))));
        // Reports of the tests before go nowhere.
        RegistryStore::SetReportHandler([](const QString&, bool) {});
        // The handler is then cleared with an empty function. Tests that count reports install
        // their own and clear it again before checking.
        RegistryStore::SetReportHandler({});
    }

    void cleanup()
    {
        // Deleting the QTemporaryDir removes the whole tree, including the store file and any
        // desktop entries.
        delete m_home;
        m_home = nullptr;
    }

    void productSettings()
    {
        // A value that was never written reads as an empty string.
        QCOMPARE(ReadProductSetting(QStringLiteral("PicFormatIdx")), QString());
        QVERIFY(RegistryStore().KeyExists(kProduct));  // reading opens the key, creating it
        // The store file exists only after the first access, at a path below XDG_CONFIG_HOME.
        QVERIFY(QFile::exists(Home(QStringLiteral("config/Quillmoor/registry.db"))));
        QVERIFY(WriteProductSetting(QStringLiteral("PicFormatIdx"), QStringLiteral("19")));
        // The name is read back in a different case and still matches, so value names are compared
        // without regard to case.
        QCOMPARE(ReadProductSetting(QStringLiteral("picformatidx")), QStringLiteral("19"));
        // The language is an integer: read as text it is not there.
        QVERIFY(
            RegistryStore().WriteInteger(QStringLiteral("Software\\Quillmoor\\Brevlin"), QStringLiteral("langue"), 3));
        QCOMPARE(ReadProductSetting(QStringLiteral("langue")), QString());
    }

    void productSettingInt_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("no format chosen") << -1 << "-1";
        QTest::newRow("zero") << 0 << "0";
        // The full 32-bit signed range round-trips as decimal text.
        QTest::newRow("largest") << 2147483647 << "2147483647";
        // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int before
        // negation.
        QTest::newRow("smallest") << -2147483647 - 1 << "-2147483648";
    }

    void productSettingInt()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        // The integer is stored as a string value of its decimal text: the key holds exactly one
        // entry, of type s, not i.
        QVERIFY(WriteProductSettingInt(QStringLiteral("PicFormatIdx"), value));
        QCOMPARE(ProductValues(), QStringList { "PicFormatIdx=s:" + text });
    }

    void makerKeyCleanUp_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("makerKeyStays");
        QTest::newRow("nothing else") << "" << false;
        QTest::newRow("another program's path") << "value" << true;
        QTest::newRow("another product") << "product" << true;
    }

    void makerKeyCleanUp()
    {
        QFETCH(QString, other);
        QFETCH(bool, makerKeyStays);
        // The program's path is stored in the maker key under the product's name and read back in
        // lower case.
        WriteMakerValue(QStringLiteral("Brevlin"), QStringLiteral("/media/usb/Brevlin/brevlin"));
        QCOMPARE(RegistryStore().ReadString(kMaker, QStringLiteral("brevlin")),
            QStringLiteral("/media/usb/Brevlin/brevlin"));
        QVERIFY(WriteProductSetting(QStringLiteral("PicFormatIdx"), QStringLiteral("4")));
        // A sub-key below the product key, so deleting the product key must also remove its
        // children for KeyExists to turn false.
        QVERIFY(RegistryStore().CreateKey(kProduct + QStringLiteral("\\Deeper")));
        if (other == QLatin1String("value"))
            WriteMakerValue(QStringLiteral("Other"), QStringLiteral("/opt/other"));
        if (other == QLatin1String("product"))
            QVERIFY(RegistryStore().WriteString(
                kMaker + QStringLiteral("\\Other"), QStringLiteral("x"), QStringLiteral("y")));

        // The maker key still holds the product key and the path value, so nothing is deleted.
        DeleteMakerKeyIfEmpty();  // not empty yet
        // An empty product name must delete nothing; the check after this line proves the product
        // key survives.
        DeleteProductKey(QString());  // would name the maker key itself
        QVERIFY(RegistryStore().KeyExists(kProduct));

        // The exit order: the product key, then the program's path, then the maker key if nothing
        // else is left in it.
        DeleteProductKey(QStringLiteral("Brevlin"));
        DeleteMakerValue(QStringLiteral("Brevlin"));
        DeleteMakerKeyIfEmpty();
        RegistryStore store;
        QVERIFY(!store.KeyExists(kProduct));
        QCOMPARE(store.ReadString(kMaker, QStringLiteral("Brevlin")), std::nullopt);
        // Only the "nothing else" row loses the maker key. Another program's value or another
        // product's key keeps it.
        QCOMPARE(store.KeyExists(kMaker), makerKeyStays);
        // The parent SOFTWARE key is never removed, even when the maker key goes.
        QVERIFY(store.KeyExists(QStringLiteral("SOFTWARE")));
    }

    void portableExitThenStart()
    {
        // Exit: the strings go to "Settings", the language to "Settings_DWORD", the raw value is skipped;
        // afterwards the registry holds nothing of the program.
        FillProductKey();
        WriteMakerValue(QStringLiteral("Brevlin"), Home(QStringLiteral("program/brevlin")));
        // Within each section the entries follow key order. Blob, a binary value, is written to
        // neither section.
        QVERIFY(ExportSettingsToIni(QStringLiteral("Brevlin"), m_ini));
        QCOMPARE(
            ReadAll(m_ini), QByteArray("[Settings]\nPicFormatIdx=19\nDebugMode=1\n\n[Settings_DWORD]\nlangue=3\n"));
        DeleteProductKey(QStringLiteral("Brevlin"));
        DeleteMakerValue(QStringLiteral("Brevlin"));
        DeleteMakerKeyIfEmpty();
        // With the product key and the path both gone, the maker key is empty and is deleted.
        QVERIFY(!RegistryStore().KeyExists(kMaker));

        // Next start: every setting is back with its type.
        ImportSettingsFromIni(QStringLiteral("Brevlin"), m_ini);
        // Strings come back as strings and langue as an integer. Blob is not restored, because the
        // export never wrote it.
        QCOMPARE(ProductValues(), (QStringList { "PicFormatIdx=s:19", "DebugMode=s:1", "langue=i:3" }));
        QCOMPARE(ReadProductSetting(QStringLiteral("DebugMode")), QStringLiteral("1"));
    }

    void exportUpdatesInPlace()
    {
        // An existing file with CRLF line ends, a comment line, a lower-case section name, an
        // unrelated key, a lower-case key name and an extra integer entry.
        QVERIFY(WriteAll(m_ini,
            "; Brevlin on a USB "
            "key\r\n[settings]\r\nOther=kept\r\npicformatidx=2\r\n\r\n[Settings_DWORD]\r\nold=1\r\n"));
        FillProductKey();
        QVERIFY(ExportSettingsToIni(QStringLiteral("Brevlin"), m_ini));
        // Comment, line ends, section spelling and unrelated keys are kept. picformatidx is
        // replaced in place under the store's spelling, DebugMode follows it, and langue is added
        // after old in Settings_DWORD.
        QCOMPARE(ReadAll(m_ini),
            QByteArray("; Brevlin on a USB key\r\n[settings]\r\nOther=kept\r\nPicFormatIdx=19\r\nDebugMode=1\r\n\r\n"
                       "[Settings_DWORD]\r\nold=1\r\nlangue=3\r\n"));
    }

    void exportFailureKeepsRegistry_data()
    {
        // We run as root, whom permission bits do not stop; these are the ways the export fails here. The
        // settings file or its folder without any write permission counts as read-only (the INI module
        // checks the bits itself); a folder that is a regular file, a file-size limit standing for a full
        // medium, and a settings file that is a folder or too large to read make the writing fail for real.
        QTest::addColumn<QString>("technique");
        QTest::newRow("read-only file") << "file mode";
        QTest::newRow("read-only folder") << "folder mode";
        QTest::newRow("folder is a file") << "parent file";
        QTest::newRow("medium full") << "size limit";
        QTest::newRow("settings file is a folder") << "folder";
        QTest::newRow("settings file too large") << "too large";
    }

    void exportFailureKeepsRegistry()
    {
        QFETCH(QString, technique);
        FillProductKey();
        QString ini = m_ini;
        // The file as it must still be after the failed export, compared byte for byte below.
        QByteArray before = "[Settings]\nPicFormatIdx=2\n";
        if (technique == QLatin1String("too large"))
            before += QByteArray(5 << 20, ';');
        QVERIFY(WriteAll(ini, before));
        const QString folder = Home(QStringLiteral("program"));
        bool exported = true;
        if (technique == QLatin1String("file mode")) {
            // Read bits for owner and group only, with no write bit set anywhere.
            QVERIFY(QFile::setPermissions(ini, QFile::ReadOwner | QFile::ReadGroup));
            exported = ExportSettingsToIni(QStringLiteral("Brevlin"), ini);
        } else if (technique == QLatin1String("folder mode")) {
            // The mode is restored right after the call, before any check can fail, so cleanup()
            // can still remove the folder.
            QCOMPARE(chmod(QFile::encodeName(folder).constData(), 0555), 0);
            exported = ExportSettingsToIni(QStringLiteral("Brevlin"), ini);
            chmod(QFile::encodeName(folder).constData(), 0755);
        } else if (technique == QLatin1String("parent file")) {
            // settings.ini is a regular file, so nothing can be created below it.
            ini = folder + QStringLiteral("/settings.ini/settings.ini");
            exported = ExportSettingsToIni(QStringLiteral("Brevlin"), ini);
        } else if (technique == QLatin1String("size limit")) {
            // A 100000-character value alone is larger than the 64 KiB limit set below, so the
            // export cannot be written whole.
            QVERIFY(RegistryStore().WriteString(kProduct, QStringLiteral("Long"), QString(100000, u'x')));
            // Writing past RLIMIT_FSIZE sends SIGXFSZ, which would end the test process. With the
            // signal ignored, the write fails with an error instead.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit saved {};
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit small = saved;
            small.rlim_cur = 64 * 1024;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            exported = ExportSettingsToIni(QStringLiteral("Brevlin"), ini);
            // The saved limit is restored at once, so later writes in the test run are not cut
            // short.
            setrlimit(RLIMIT_FSIZE, &saved);
        } else if (technique == QLatin1String("folder")) {
            // The settings path names a folder, which cannot be opened as a file.
            ini = folder + QStringLiteral("/settings.d");
            QVERIFY(QDir().mkpath(ini));
            exported = ExportSettingsToIni(QStringLiteral("Brevlin"), ini);
        } else {
            // The "too large" row exports to the normal path, whose file was padded above.
            exported = ExportSettingsToIni(QStringLiteral("Brevlin"), ini);
        }
        QVERIFY(!exported);
        // Checks m_ini even in rows where ini points elsewhere: the existing file must be left
        // byte for byte as it was.
        QCOMPARE(ReadAll(m_ini), before);
        // The exit sequence keeps the registry when the export fails: nothing is lost.
        QCOMPARE(ProductValues().mid(0, 4),
            (QStringList { "PicFormatIdx=s:19", "Blob=b:4", "DebugMode=s:1", "langue=i:3" }));
    }

    void exportStopsAtValueThatIsNoLine()
    {
        // A value with a line break cannot be an INI entry; those written before it stay in the file.
        RegistryStore store;
        QVERIFY(store.WriteString(kProduct, QStringLiteral("First"), QStringLiteral("1")));
        // Written as it is, its line breaks would open a Settings_DWORD section with its own
        // langue entry.
        QVERIFY(store.WriteString(kProduct, QStringLiteral("Bad"), QStringLiteral("x\n[Settings_DWORD]\nlangue=9")));
        QVERIFY(store.WriteString(kProduct, QStringLiteral("Last"), QStringLiteral("3")));
        QVERIFY(!ExportSettingsToIni(QStringLiteral("Brevlin"), m_ini));
        // First reaches the file. Bad and everything after it, including Last, do not, and no
        // partial line is left.
        QCOMPARE(ReadAll(m_ini), QByteArray("[Settings]\nFirst=1\n"));
    }

    void import_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QStringList>("expected");
        // The store's values before the import. They stay as they are whenever the file brings
        // nothing.
        const QStringList untouched { "Keep=s:old", "PicFormatIdx=s:2" };
        // A null array means no file is written at all, unlike the empty file in the next row.
        QTest::newRow("no settings file") << QByteArray() << untouched;
        QTest::newRow("empty file") << QByteArray("") << untouched;
        // Imported values are added after the existing ones, and an existing name keeps its place
        // but takes the new value. A Settings_DWORD entry that is not a number, such as "abc",
        // becomes 0.
        QTest::newRow("both sections")
            << QByteArray("[Settings]\nPicFormatIdx=19\nDebugMode=1\n[Settings_DWORD]\nlangue=-3\nbad=abc\n")
            << QStringList { "Keep=s:old", "PicFormatIdx=s:19", "DebugMode=s:1", "langue=i:-3", "bad=i:0" };
        // x appears in both sections. The key gets the integer 5, and the string from the later
        // section is not written.
        QTest::newRow("same name in both: the number wins")
            << QByteArray("[Settings_DWORD]\nx=5\n[Settings]\nx=text\n")
            << QStringList { "Keep=s:old", "PicFormatIdx=s:2", "x=i:5" };
        // Section and key names match without regard to case, and only the first of each counts,
        // so a=2 and the SETTINGS section with B are ignored.
        QTest::newRow("twin sections and keys: the first counts")
            << QByteArray("[Settings]\nA=1\na=2\n[SETTINGS]\nB=3\n")
            << QStringList { "Keep=s:old", "PicFormatIdx=s:2", "A=s:1" };
        // 4096 bytes that all have the top bit set, so none is a line break or a bracket, placed
        // around a valid section.
        QByteArray junk;
        for (int i = 0; i < 4096; ++i)
            junk += char(((i * 131) % 256) | 0x80);
        QTest::newRow("binary junk around") << junk + "\n[Settings]\nDebugMode=1\n" + junk
                                            << QStringList { "Keep=s:old", "PicFormatIdx=s:2", "DebugMode=s:1" };
        // Past the size limit the whole file is ignored, including its valid section.
        QTest::newRow("too large to be a settings file") << "[Settings]\nDebugMode=1\n" + QByteArray(5 << 20, ';')
                                                         << untouched;
    }

    void import()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QStringList, expected);
        QVERIFY(RegistryStore().WriteString(kProduct, QStringLiteral("Keep"), QStringLiteral("old")));
        QVERIFY(RegistryStore().WriteString(kProduct, QStringLiteral("PicFormatIdx"), QStringLiteral("2")));
        // A null row writes no file, so the import meets a missing settings file.
        if (!contents.isNull())
            QVERIFY(WriteAll(m_ini, contents));
        ImportSettingsFromIni(QStringLiteral("Brevlin"), m_ini);
        QCOMPARE(ProductValues(), expected);
    }

    void importWithoutFileMakesEmptyKey()
    {
        ImportSettingsFromIni(QStringLiteral("Brevlin"), m_ini);
        // With no file the product key is still created, empty: a missing key would show as "(no
        // key)".
        QCOMPARE(ProductValues(), QStringList());
        // Start-up then falls back to its default format.
        QCOMPARE(ReadProductSetting(QStringLiteral("PicFormatIdx")), QString());
    }

    void damagedStoreIsSetAsideAndReported()
    {
        // The damaged file is kept under another name, untouched, the log hears of it as an error, and the
        // program goes on with its defaults in a new store that keeps what is written from then on.
        QList<QPair<QString, bool>> reports;
        RegistryStore::SetReportHandler([&](const QString& message, bool error) {
            reports.append({ message, error });
        });
        const QString db = Home(QStringLiteral("config/Quillmoor/registry.db"));
        QByteArray junk;
        // 8192 bytes starting with a zero byte, which is not an SQLite database header.
        for (int i = 0; i < 8192; ++i)
            junk += char((i * 7919) % 253);
        // Written in place of the store before any access, so the first read meets the damaged
        // file.
        QVERIFY(WriteAll(db, junk));
        // The read still answers, with the empty string a missing value gives.
        QCOMPARE(ReadProductSetting(QStringLiteral("PicFormatIdx")), QString());
        RegistryStore::SetReportHandler({});
        // The damaged file is kept under a name starting with registry.db.damaged-. Exactly one
        // such file must exist, with the same bytes.
        const QStringList aside = QDir(Home(QStringLiteral("config/Quillmoor")))
                                      .entryList({ QStringLiteral("registry.db.damaged-*") }, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(ReadAll(Home(QStringLiteral("config/Quillmoor/")) + aside[0]), junk);
        // Exactly one report, flagged as an error, naming both the store's path and the new file
        // name.
        QCOMPARE(reports.size(), 1);
        QVERIFY(reports[0].second);
        QVERIFY2(reports[0].first.contains(db + QStringLiteral(" is damaged")) && reports[0].first.contains(aside[0]),
            qPrintable(reports[0].first));
        QVERIFY(WriteProductSetting(QStringLiteral("PicFormatIdx"), QStringLiteral("3")));
        QCOMPARE(ReadProductSetting(QStringLiteral("PicFormatIdx")), QStringLiteral("3"));
        // InFile reads past the process's own state, so this proves the new store writes to disk
        // and does not only keep the value in memory.
        QCOMPARE(InFile(db, QStringLiteral("PicFormatIdx")), QStringLiteral("3"));
    }

    void lockedStoreNeverHoldsTheWindow()
    {
        // While another program holds the store's write lock, reads answer at once and writes are kept:
        // the program reads back what it wrote, and the file gets it, in order, once the lock is gone.
        const QString db = Home(QStringLiteral("config/Quillmoor/registry.db"));
        QVERIFY(WriteProductSetting(QStringLiteral("PicFormatIdx"), QStringLiteral("19")));
        // The lock is taken only after the first write has created the file and its tables.
        StoreLock lock(db);
        QVERIFY(lock.Held());
        // Reads answer at once from this process while the file is locked.
        QCOMPARE(ReadProductSetting(QStringLiteral("PicFormatIdx")), QStringLiteral("19"));
        WriteMakerValue(QStringLiteral("Brevlin"), QStringLiteral("/opt/brevlin/brevlin"));
        QVERIFY(WriteProductSetting(QStringLiteral("PicFormatIdx"), QStringLiteral("4")));
        QVERIFY(WriteProductSettingInt(QStringLiteral("PicFormatIdx"), 5));
        QCOMPARE(ReadProductSetting(QStringLiteral("PicFormatIdx")), QStringLiteral("5"));
        // The file still holds the value from before the lock; the writes of 4 and 5 are only kept
        // so far.
        QCOMPARE(InFile(db, QStringLiteral("PicFormatIdx")), QStringLiteral("19"));
        // Three entries in write order: the product key path, then each of the two writes of
        // PicFormatIdx.
        QCOMPARE(RegistryStore::DeferredWrites(),
            (QStringList { "SOFTWARE\\Quillmoor\\Brevlin", "SOFTWARE\\Quillmoor\\Brevlin\\PicFormatIdx",
                "SOFTWARE\\Quillmoor\\Brevlin\\PicFormatIdx" }));
        // A portable exit meanwhile carries the kept values into settings.ini.
        QVERIFY(ExportSettingsToIni(QStringLiteral("Brevlin"), m_ini));
        // The key holds only a string, so only the Settings section is written, with the kept 5
        // rather than the 19 in the file.
        QCOMPARE(ReadAll(m_ini), QByteArray("[Settings]\nPicFormatIdx=5\n"));
        lock.Release();
        // The retry on the event loop finds the store free.
        QTRY_COMPARE(InFile(db, QStringLiteral("PicFormatIdx")), QStringLiteral("5"));
        QCOMPARE(InFile(db, QStringLiteral("Brevlin")), QStringLiteral("/opt/brevlin/brevlin"));
        QCOMPARE(RegistryStore::DeferredWrites(), QStringList());
        // Nothing is left to save, so the call succeeds even with a wait of zero.
        QVERIFY(SaveDeferredSettings(0));
    }

    void writesLeftAtTheEndAreReported()
    {
        // A store that stays locked to the end: the values that could not be saved are named as an error.
        QList<QPair<QString, bool>> reports;
        RegistryStore::SetReportHandler([&](const QString& message, bool error) {
            reports.append({ message, error });
        });
        const QString db = Home(QStringLiteral("config/Quillmoor/registry.db"));
        QVERIFY(WriteProductSetting(QStringLiteral("PicFormatIdx"), QStringLiteral("19")));
        {
            // The lock lives only in this scope. Its end releases it before the final save below.
            StoreLock lock(db);
            QVERIFY(WriteProductSetting(QStringLiteral("PicFormatIdx"), QStringLiteral("8")));
            // With the lock held for the whole wait of 50, the save fails and the reports below
            // are produced.
            QVERIFY(!SaveDeferredSettings(50));
        }
        RegistryStore::SetReportHandler({});
        // Two reports: first a non-error saying the store is locked, then an error naming the full
        // key path of the value that could not be saved.
        QCOMPARE(reports.size(), 2);
        QVERIFY(!reports[0].second);
        QVERIFY2(
            reports[0].first.contains(QStringLiteral("is locked by another program")), qPrintable(reports[0].first));
        QVERIFY(reports[1].second);
        QVERIFY2(
            reports[1].first.contains(QStringLiteral("SOFTWARE\\Quillmoor\\Brevlin\\PicFormatIdx could not be saved")),
            qPrintable(reports[1].first));
        // The lock is gone, so the save succeeds and the file holds the 8 written while locked.
        QVERIFY(SaveDeferredSettings(1000));
        QCOMPARE(InFile(db, QStringLiteral("PicFormatIdx")), QStringLiteral("8"));
    }

    void readOnlyStoreIsStillRead()
    {
        // The store on a read-only medium: the stored format comes back; a write says it failed.
        const QString folder = Home(QStringLiteral("config/Quillmoor"));
        QVERIFY(WriteProductSetting(QStringLiteral("PicFormatIdx"), QStringLiteral("7")));
        QVERIFY(RegistryStore().WriteInteger(kProduct, QStringLiteral("langue"), 0x40C));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/registry.db")));
        ReadOnlyFolder readOnly(folder);
        // If a probe file can be created, neither the mount nor the mode fallback took effect, and
        // the checks below would prove nothing.
        QVERIFY2(!QFile(folder + QStringLiteral("/probe")).open(QIODevice::WriteOnly), "the folder is still writable");
        QCOMPARE(ReadProductSetting(QStringLiteral("PicFormatIdx")), QStringLiteral("7"));
        QCOMPARE(RegistryStore().ReadInteger(kProduct, QStringLiteral("langue")), 0x40C);
        // The write reports failure.
        QVERIFY(!WriteProductSetting(QStringLiteral("PicFormatIdx"), QStringLiteral("8")));
        // The old value still reads back: a failed write is not served from memory.
        QCOMPARE(ReadProductSetting(QStringLiteral("PicFormatIdx")), QStringLiteral("7"));
    }

    void settingsFileImportedOnlyWhenNewer_data()
    {
        QTest::addColumn<int>("fileAgeSeconds");
        QTest::addColumn<QString>("expected");
        // A copy killed after it changed the format: the file holds the run before, the store the newer value.
        QTest::newRow("file older than the store") << 3600 << "4";
        // The file changed by hand after the store was last written: the file counts.
        QTest::newRow("file newer than the store") << -3600 << "19";
    }

    void settingsFileImportedOnlyWhenNewer()
    {
        QFETCH(int, fileAgeSeconds);
        QFETCH(QString, expected);
        // Written before the store, so at first the file's time is earlier than the store's last
        // write.
        QVERIFY(WriteAll(m_ini, "[Settings]\nPicFormatIdx=19\n[Settings_DWORD]\nlangue=1036\n"));
        QVERIFY(WriteProductSetting(QStringLiteral("PicFormatIdx"), QStringLiteral("4")));
        // setFileTime needs an open file. ReadWrite opens it without truncating, unlike WriteOnly.
        QFile file(m_ini);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // An age of 3600 puts the file an hour in the past, before the store's write; -3600 puts
        // it an hour ahead, after it.
        QVERIFY(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-fileAgeSeconds), QFileDevice::FileModificationTime));
        file.close();
        ImportSettingsFromIni(QStringLiteral("Brevlin"), m_ini);
        QCOMPARE(ReadProductSetting(QStringLiteral("PicFormatIdx")), expected);
        // After a clean exit the key is gone, and the file is all there is.
        DeleteProductKey(QStringLiteral("Brevlin"));
        // With no product key, the file is imported whatever its time.
        ImportSettingsFromIni(QStringLiteral("Brevlin"), m_ini);
        QCOMPARE(ReadProductSetting(QStringLiteral("PicFormatIdx")), QStringLiteral("19"));
    }

    void uninstallEntries()
    {
        QVERIFY(WriteAll(
            Home(QStringLiteral("data/applications/mine.desktop")), "[Desktop Entry]\nName=Quillmoor Brevlin\n"));
        const QString system = Home(QStringLiteral("share1/applications/"));
        QVERIFY(WriteAll(system + QStringLiteral("b.desktop"), "[Desktop Entry]\nType=Application\nExec=b\n"));
        // Name[de] is skipped, and the spaces around the plain key and its value are trimmed,
        // giving "Alpha".
        QVERIFY(WriteAll(system + QStringLiteral("a.desktop"), "[Desktop Entry]\nName[de]=Erstes\nName = Alpha \n"));
        // Only the [Desktop Entry] group counts, so c has no name there and is listed by its base
        // name, as are b, empty and junk.
        QVERIFY(WriteAll(system + QStringLiteral("c.desktop"), "[Desktop Action New]\nName=New Window\n"));
        QVERIFY(WriteAll(system + QStringLiteral("empty.desktop"), "[Desktop Entry]\nName=\n"));
        QByteArray junk(20000, '\0');
        for (int i = 0; i < junk.size(); ++i)
            junk[i] = char((i * 7919) % 256);
        QVERIFY(WriteAll(system + QStringLiteral("junk.desktop"), junk));
        // Neither readme.txt nor a file named only ".desktop" is listed: the first lacks the
        // suffix and the second has no base name.
        QVERIFY(WriteAll(system + QStringLiteral("readme.txt"), "Name=Not an entry\n"));
        QVERIFY(WriteAll(system + QStringLiteral(".desktop"), "Name=No base name\n"));
        QVERIFY(QDir().mkpath(system + QStringLiteral("folder.desktop")));
        // A folder and a FIFO both carry the suffix but cannot be read as entries. Each is
        // reported and not listed; a blocking open of the FIFO would hang the test.
        QCOMPARE(mkfifo(QFile::encodeName(system + QStringLiteral("pipe.desktop")).constData(), 0600), 0);

        // Both lists start with a stale item, to show that the call clears them before filling
        // them.
        QStringList names { "left over" };
        QStringList errors { "left over" };
        ListUninstallEntries(names, errors);
        const QString user = Home(QStringLiteral("data/applications/"));
        const QString missing = Home(QStringLiteral("share2/applications/"));
        // Each folder's path is followed by its entries' names, in file-name order, with the user
        // folder first and the system folders in XDG_DATA_DIRS order. share2 is still listed
        // although it does not exist.
        QCOMPARE(
            names, (QStringList { user, "Quillmoor Brevlin", system, "Alpha", "b", "c", "empty", "junk", missing }));
        QCOMPARE(errors,
            (QStringList { "Unable to open " + system + "folder.desktop", "Unable to open " + system + "pipe.desktop",
                "Unable to open " + missing }));
    }

    void userEntriesAreOptional_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("error");
        QTest::newRow("missing") << "none" << false << false;
        QTest::newRow("empty folder") << "folder" << true << false;
        QTest::newRow("a file in its place") << "file" << true << true;
    }

    void userEntriesAreOptional()
    {
        QFETCH(QString, kind);
        QFETCH(bool, listed);
        QFETCH(bool, error);
        const QString user = Home(QStringLiteral("data/applications/"));
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(user));
        if (kind == QLatin1String("file"))
            QVERIFY(WriteAll(Home(QStringLiteral("data/applications")), "not a folder"));
        // Both system folders exist, so the only possible error comes from the user folder.
        QVERIFY(QDir().mkpath(Home(QStringLiteral("share1/applications"))));
        QVERIFY(QDir().mkpath(Home(QStringLiteral("share2/applications"))));
        QStringList names;
        QStringList errors;
        ListUninstallEntries(names, errors);
        QCOMPARE(names.contains(user), listed);
        QCOMPARE(errors.contains("Unable to open " + user), error);
        // A missing user folder is neither listed nor an error, unlike a missing system folder in
        // uninstallEntries.
        QCOMPARE(errors.size(), error ? 1 : 0);
    }

    void isProductInstalled_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("installed");
        QTest::newRow("no entry: portable") << "" << QByteArray() << false;
        QTest::newRow("another program") << "other.desktop" << QByteArray("[Desktop Entry]\nName=Other\n") << false;
        // The product's name alone, without the full display name, does not match.
        QTest::newRow("product alone") << "b.desktop" << QByteArray("[Desktop Entry]\nName=Brevlin\n") << false;
        // Case is ignored, and text after the full name, here a version, still matches.
        QTest::newRow("lower case with version")
            << "b.desktop" << QByteArray("[Desktop Entry]\nName=quillmoor brevlin 1.0.0.1\n") << true;
        // The file's base name can match even when there is no Name line.
        QTest::newRow("matched by file name")
            << "Quillmoor Brevlin.desktop" << QByteArray("[Desktop Entry]\nExec=b\n") << true;
        // A Name in an action group does not count; only the [Desktop Entry] group is searched.
        QTest::newRow("name of an action only") << "b.desktop"
                                                << QByteArray("[Desktop Action x]\nName=Quillmoor Brevlin\n") << false;
        // Reads the desktop entry from the source tree, so the test fails if the installed entry
        // stops matching.
        QTest::newRow("the entry we install")
            << "brevlin.desktop" << ReadAll(QStringLiteral(BREVLIN_SOURCE_DIR "/data/brevlin.desktop")) << true;
    }

    void isProductInstalled()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, contents);
        QFETCH(bool, installed);
        // share2/applications exists in every row, so the "no entry" row tests an empty folder
        // rather than a missing one.
        QVERIFY(QDir().mkpath(Home(QStringLiteral("share2/applications"))));
        if (!fileName.isEmpty())
            QVERIFY(WriteAll(Home(QStringLiteral("share2/applications/")) + fileName, contents));
        QCOMPARE(IsProductInstalled(QStringLiteral("Quillmoor Brevlin")), installed);
    }

    void cleanVirtualStore_data()
    {
        QTest::addColumn<QString>("programFolder");
        QTest::addColumn<QStringList>("files");  // below VirtualStore/
        QTest::addColumn<QString>("cleaned");  // below the local data folder
        QTest::addColumn<QStringList>("remaining");
        // In the program's copy only .spk files in any case are removed: keep.txt stays, and so do
        // files in sub-folders whose names do not match, and the file beside the folder.
        QTest::newRow("language files and others")
            << "/opt/brevlin/"
            << QStringList { "opt/brevlin/BVN_00000409.SPK", "opt/brevlin/x.spk", "opt/brevlin/keep.txt",
                   "opt/brevlin/sub/BVN_0000040C.SPK", "opt/brevlin/only/.hidden.Spk", "opt/brevlin.SPK" }
            << "VirtualStore/opt/brevlin/"
            << QStringList { "opt/brevlin.SPK", "opt/brevlin/keep.txt", "opt/brevlin/only/.hidden.Spk",
                   "opt/brevlin/sub/BVN_0000040C.SPK" };
        // Without the trailing slash the cleaned path is the same, and b.SPK in sub stays because
        // sub does not match.
        QTest::newRow("only language files") << "/opt/brevlin"
                                             << QStringList { "opt/brevlin/a.SPK", "opt/brevlin/sub/b.SPK" }
                                             << "VirtualStore/opt/brevlin/" << QStringList { "opt/brevlin/sub/b.SPK" };
        // There is no copy of /opt/brevlin, so an empty string comes back and nothing is touched.
        QTest::newRow("no copy of this folder") << "/opt/brevlin/" << QStringList { "opt/other/a.SPK" } << ""
                                                << QStringList { "opt/other/a.SPK" };
        // The root folder maps to VirtualStore itself; opt/c.SPK stays because the folder opt does
        // not match.
        QTest::newRow("root folder") << "/" << QStringList { "a.SPK", "b.txt", "opt/c.SPK" } << "VirtualStore/"
                                     << QStringList { "b.txt", "opt/c.SPK" };
        // Only sub-folders whose names match are entered, as the file helpers do everywhere.
        QTest::newRow("matching sub-folder") << "/opt/brevlin" << QStringList { "opt/brevlin/old.SPK/a.SPK", "opt/brevlin/old.SPK/b.txt" }
                                             << "VirtualStore/opt/brevlin/" << QStringList { "opt/brevlin/old.SPK/b.txt" };
        // The path is normalized first, and a ".." above the root stays at the root, so the
        // cleaned folder is still opt/brevlin and opt/b.SPK stays.
        QTest::newRow("dot-dot stays inside") << "/opt/../../opt/brevlin/."
                                              << QStringList { "opt/brevlin/a.SPK", "opt/b.SPK" }
                                              << "VirtualStore/opt/brevlin/" << QStringList { "opt/b.SPK" };
    }

    void cleanVirtualStore()
    {
        QFETCH(QString, programFolder);
        QFETCH(QStringList, files);
        QFETCH(QString, cleaned);
        QFETCH(QStringList, remaining);
        const QString store = Home(QStringLiteral("state/VirtualStore/"));
        // Every file is written below state/VirtualStore/, the place the cleaner looks while
        // XDG_STATE_HOME points there.
        for (const QString& file : files)
            QVERIFY(WriteAll(store + file, "SPK"));
        // The result is the absolute cleaned folder below XDG_STATE_HOME, or an empty string when
        // there is no copy.
        QCOMPARE(
            CleanVirtualStore(programFolder), cleaned.isEmpty() ? QString() : Home(QStringLiteral("state/")) + cleaned);
        QCOMPARE(FilesBelow(store), remaining);
        // The cleaned folder goes when nothing is left in it.
        const QString inside = cleaned.mid(QStringLiteral("VirtualStore/").size());
        const bool kept = std::any_of(
            remaining.cbegin(), remaining.cend(), [&](const QString& file) { return file.startsWith(inside); });
        if (!cleaned.isEmpty())
            QCOMPARE(QFileInfo::exists(Home(QStringLiteral("state/")) + cleaned), kept);
    }

    void cleanVirtualStoreStaysInside()
    {
        // A linked folder inside the copy is not followed, and a missing local data folder cleans nothing.
        const QString outside = Home(QStringLiteral("elsewhere/"));
        QVERIFY(WriteAll(outside + QStringLiteral("BVN_00000409.SPK"), "SPK"));
        // A separate data folder named local, passed to the call directly instead of coming from
        // the environment.
        QVERIFY(WriteAll(Home(QStringLiteral("local/VirtualStore/opt/brevlin/a.SPK")), "SPK"));
        // A link inside the copy pointing to a folder outside, which holds a file the cleaner's
        // pattern would match.
        QVERIFY(QFile::link(outside, Home(QStringLiteral("local/VirtualStore/opt/brevlin/link"))));
        // An empty data folder cleans nothing and returns an empty string.
        QCOMPARE(CleanVirtualStore(QStringLiteral("/opt/brevlin/"), QString()), QString());
        QCOMPARE(CleanVirtualStore(QStringLiteral("/opt/brevlin/"), Home(QStringLiteral("local"))),
            Home(QStringLiteral("local/VirtualStore/opt/brevlin/")));
        QVERIFY(QFile::exists(outside + QStringLiteral("BVN_00000409.SPK")));
        // Only the link is left, listed as a file because FilesBelow does not enter links. a.SPK
        // was removed.
        QCOMPARE(FilesBelow(Home(QStringLiteral("local"))), QStringList { "VirtualStore/opt/brevlin/link" });
    }

    void cleanVirtualStoreDefaultFolder()
    {
        // Without XDG_STATE_HOME, the test expects the state folder to be .local/state below HOME.
        qunsetenv("XDG_STATE_HOME");
        QVERIFY(WriteAll(Home(QStringLiteral(".local/state/VirtualStore/opt/brevlin/a.SPK")), "SPK"));
        QCOMPARE(CleanVirtualStore(QStringLiteral("/opt/brevlin/")),
            Home(QStringLiteral(".local/state/VirtualStore/opt/brevlin/")));
        QVERIFY(!QFile::exists(Home(QStringLiteral(".local/state/VirtualStore/opt/brevlin/a.SPK"))));
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, which gives QTRY_COMPARE an event loop for the
// deferred-write retry.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
