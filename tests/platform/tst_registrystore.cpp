// Tests of the per-user registry store: names, types, order, deletion, damaged files, and two processes.
#include "platform/RegistryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <cstdio>
#include <optional>

using platform::RegistryStore;
using platform::RegistryType;
using platform::RegistryValue;

namespace {

// Most tests write under this product key; namesIgnoreCase reads it back under another spelling of
// "SOFTWARE".
const QString kProduct = QStringLiteral("SOFTWARE\\Quillmoor\\Brevlin");
// The churn child makes its keys K<i> below this key, and killedWriterLeavesStoreWhole reads them
// back after killing it.
const QString kChurn = QStringLiteral("Software\\Churn");

// Keeps the order in which Values returned the values, so creationOrder can compare that order and
// not just the set of names.
QStringList Names(const QList<RegistryValue>& values)
{
    QStringList names;
    for (const RegistryValue& value : values)
        names += value.name;
    return names;
}

// A file that cannot be opened gives an empty array, the same as an empty file. The damage tests
// use this to prove that the store left the bytes on disk unchanged.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets an environment variable for one scope; a null value unsets it.
class ScopedEnv {
public:
    // Records whether the variable was set, and its old value, before changing it, so the
    // destructor can restore it. A null QByteArray unsets the variable, while an empty but
    // non-null one sets it to the empty string.
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name)
        , m_wasSet(qEnvironmentVariableIsSet(name))
        , m_saved(qgetenv(name))
    {
        Set(value, !value.isNull());
    }
    // A variable that was unset beforehand is unset again, not set to the empty string held in
    // m_saved.
    ~ScopedEnv() { Set(m_saved, m_wasSet); }
    // Copying is deleted so that the old value is restored only once, by the one object that saved
    // it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Set(const QByteArray& value, bool set) const
    {
        if (set)
            qputenv(m_name, value);
        else
            qunsetenv(m_name);
    }

    // Only the pointer is kept, so the name must outlive the object; every caller passes a string
    // literal.
    const char* m_name;
    bool m_wasSet;
    QByteArray m_saved;
};

// SQLite's own full check of the file, independent of the store.
QString IntegrityCheck(const QString& path)
{
    // The file is opened read-only, so the check never creates the file and never changes it.
    // "cannot open" is the answer when opening fails.
    sqlite3* db = nullptr;
    QString result = QStringLiteral("cannot open");
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
        // For an intact file the first row of integrity_check is the text "ok". Any other row
        // text, or SQLite's error message, makes the comparison with "ok" fail.
        result = sqlite3_step(stmt) == SQLITE_ROW
            ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)))
            : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
    }
    // Called even when opening failed, because SQLite can hand back a handle on a failed open.
    sqlite3_close(db);
    return result;
}

// A store with enough values to fill several pages of the file.
void FillStore(const QString& path)
{
    // 300 values of 100 characters each come to 30000 characters of text. The page-damage cases
    // write at offset 4096*3+8, which falls inside the file only because the data spans that many
    // pages.
    RegistryStore store(path);
    QList<RegistryValue> values;
    for (int i = 0; i < 300; ++i)
        values += RegistryValue::String(QStringLiteral("Value%1").arg(i), QString(100, u'x'));
    // QVERIFY returns from this helper only. The calling test keeps running, but the failure is
    // still recorded.
    QVERIFY(store.WriteValues(kProduct, values));
}

// The helper processes of the tests: this executable started again with "--child".
// "writer <db> <prefix> <count>": writes <count> values named <prefix><i> and one key of its own; fails
// when any write fails. "churn <db> <start>": without end, creates key K<i> with two values in one write,
// deletes K<i-5>, and prints i after each step.
int ChildMain(const QStringList& args)
{
    // QStringList::value gives an empty string for a missing argument, so a short command line
    // does not index out of range.
    RegistryStore store(args.value(1));
    if (args.value(0) == QLatin1String("writer")) {
        const QString prefix = args.value(2);
        const int count = args.value(3).toInt();
        for (int i = 0; i < count; ++i) {
            // Each pass writes a value under kProduct and an integer n under kProduct\<prefix>.
            // After count passes, n holds count-1, which is 149 in twoWritersLoseNothing. The
            // first failed write prints the store's error text for the parent to show and ends the
            // child with exit code 1.
            if (!store.WriteString(kProduct, prefix + QString::number(i), QString::number(i))
                || !store.WriteInteger(kProduct + u'\\' + prefix, QStringLiteral("n"), i)) {
                std::fprintf(stderr, "%s\n", qPrintable(store.ErrorText()));
                return 1;
            }
        }
        return 0;
    }
    if (args.value(0) == QLatin1String("churn")) {
        // The loop has no exit and runs until the parent kills the process. The start number
        // differs in each round, so the key names of different rounds never clash.
        for (int i = args.value(2).toInt();; ++i) {
            const QString key = kChurn + QStringLiteral("\\K%1\\Sub").arg(i);
            // Both values go in one WriteValues call. The parent uses them as an all-or-nothing
            // check: every K<i>\Sub it finds must hold both. The results are ignored, so the loop
            // keeps going whatever happens.
            store.WriteValues(key,
                { RegistryValue::Integer(QStringLiteral("n"), i),
                    RegistryValue::String(QStringLiteral("check"), QStringLiteral("%1-done").arg(i)) });
            // After step i of one run, K<i-4> through K<i> remain. In the first five steps the key
            // to delete does not exist, and DeleteKey accepts a missing key.
            store.DeleteKey(kChurn + QStringLiteral("\\K%1").arg(i - 5));
            // The number is flushed at once because stdout to a pipe is buffered. Without the
            // flush the parent could wait for lines that never arrive before the kill.
            std::printf("%d\n", i);
            std::fflush(stdout);
        }
    }
    // An unknown command ends with 2; the churn branch never returns.
    return 2;
}

}  // namespace

// Each test works on a store file in its own temporary folder, and some tests also start copies of
// this executable as writers.
class TestRegistryStore : public QObject {
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;
    // The "Quillmoor" folder in this path does not exist when init runs, so the store has to make
    // it.
    QString m_path;

    // Starts this same executable with "--child" and the given arguments, which main sends to
    // ChildMain. A failed start is recorded and ends this helper only.
    void StartChild(QProcess& child, const QStringList& args)
    {
        child.start(QCoreApplication::applicationFilePath(), QStringList { QStringLiteral("--child") } + args);
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    }

private slots:
    // Runs before every test function and every data row, so each starts with an empty folder and
    // no store file.
    void init()
    {
        m_dir = new QTemporaryDir;
        m_path = m_dir->filePath(QStringLiteral("Quillmoor/registry.db"));
    }

    // Deleting the QTemporaryDir removes the folder with the store and any SQLite side files in
    // it.
    void cleanup()
    {
        delete m_dir;
        m_dir = nullptr;
    }

    void typedValues()
    {
        RegistryStore store(m_path);
        QVERIFY2(store.IsOpen(), qPrintable(store.ErrorText()));
        QVERIFY(store.WriteString(kProduct, QStringLiteral("PicFormatIdx"), QStringLiteral("19")));
        // -2147483647 - 1 is the lowest 32-bit int, written this way because the literal
        // 2147483648 does not fit in an int.
        QVERIFY(store.WriteInteger(kProduct, QStringLiteral("langue"), -2147483647 - 1));
        // The explicit size of 3 keeps the embedded zero bytes in the value.
        QVERIFY(store.WriteBinary(kProduct, QStringLiteral("Blob"), QByteArray("\0\1\2", 3)));
        // A null string is stored as a present, empty value: it reads back as a string, not as
        // nullopt.
        QVERIFY(store.WriteString(kProduct, QStringLiteral("Empty"), QString()));
        QCOMPARE(store.ReadString(kProduct, QStringLiteral("PicFormatIdx")), QStringLiteral("19"));
        QCOMPARE(store.ReadInteger(kProduct, QStringLiteral("langue")), -2147483647 - 1);
        QCOMPARE(store.Value(kProduct, QStringLiteral("Blob"))->bytes, QByteArray("\0\1\2", 3));
        QCOMPARE(store.ReadString(kProduct, QStringLiteral("Empty")), QString());
        // A value read as the wrong type is not there for that reader.
        QCOMPARE(store.ReadString(kProduct, QStringLiteral("langue")), std::nullopt);
        QCOMPARE(store.ReadInteger(kProduct, QStringLiteral("PicFormatIdx")), std::nullopt);
        QCOMPARE(store.ReadString(kProduct, QStringLiteral("Blob")), std::nullopt);
        QCOMPARE(store.ReadString(kProduct, QStringLiteral("Missing")), std::nullopt);
        QCOMPARE(store.ReadString(QStringLiteral("SOFTWARE\\Nobody"), QStringLiteral("x")), std::nullopt);
        // Rewriting with another type replaces the type.
        QVERIFY(store.WriteInteger(kProduct, QStringLiteral("PicFormatIdx"), 5));
        QCOMPARE(store.ReadInteger(kProduct, QStringLiteral("PicFormatIdx")), 5);
        // What one instance wrote, the next one reads.
        RegistryStore again(m_path);
        QCOMPARE(again.ReadInteger(kProduct, QStringLiteral("langue")), -2147483647 - 1);
    }

    void namesIgnoreCase_data()
    {
        QTest::addColumn<QString>("writeKey");
        QTest::addColumn<QString>("writeName");
        QTest::addColumn<QString>("readKey");
        QTest::addColumn<QString>("readName");
        QTest::newRow("as written") << kProduct << "PicFormatIdx" << kProduct << "PicFormatIdx";
        // The key differs only in case, "SOFTWARE" against "Software", and so does the name.
        QTest::newRow("language list's spelling") << kProduct << "langue" << "Software\\Quillmoor\\Brevlin" << "LANGUE";
        // Leading, trailing and doubled backslashes must all reduce to the same key path.
        QTest::newRow("stray backslashes") << kProduct << "x" << "\\SOFTWARE\\\\Quillmoor\\Brevlin\\" << "X";
        // É and é, ö and Ö must match, while ß stays as it is on both sides.
        QTest::newRow("beyond ASCII") << "Software\\Émile" << "Größe" << "SOFTWARE\\éMILE" << "GRÖßE";
    }

    void namesIgnoreCase()
    {
        QFETCH(QString, writeKey);
        QFETCH(QString, writeName);
        QFETCH(QString, readKey);
        QFETCH(QString, readName);
        RegistryStore store(m_path);
        QVERIFY(store.WriteString(writeKey, writeName, QStringLiteral("first")));
        QCOMPARE(store.ReadString(readKey, readName), QStringLiteral("first"));
        // Writing under the other spelling changes the same value, which keeps its first spelling.
        QVERIFY(store.WriteString(readKey, readName, QStringLiteral("second")));
        // A single value after both writes shows that the second write hit the first value instead
        // of adding a new one.
        const QList<RegistryValue> values = *store.Values(writeKey);
        QCOMPARE(values.size(), 1);
        QCOMPARE(values[0].name, writeName);
        QCOMPARE(values[0].text, QStringLiteral("second"));
    }

    void creationOrder()
    {
        RegistryStore store(m_path);
        for (const char* name : { "zeta", "Alpha", "mid" })
            QVERIFY(store.WriteString(kProduct, QString::fromLatin1(name), QStringLiteral("1")));
        // Rewriting with another case and another type keeps the value in its first position.
        QVERIFY(store.WriteInteger(kProduct, QStringLiteral("ZETA"), 2));  // keeps its place
        QCOMPARE(Names(*store.Values(kProduct)), (QStringList { "zeta", "Alpha", "mid" }));
        for (const char* key : { "Zulu", "alpha", "Bravo" })
            QVERIFY(store.CreateKey(kProduct + u'\\' + QString::fromLatin1(key)));
        // Creating an existing key under another spelling adds no fourth sub-key.
        QVERIFY(store.CreateKey(kProduct + QStringLiteral("\\ALPHA")));
        QCOMPARE(*store.SubKeyNames(kProduct), (QStringList { "Zulu", "alpha", "Bravo" }));
        // A value deleted and written again goes to the end.
        QVERIFY(store.DeleteValue(kProduct, QStringLiteral("zeta")));
        QVERIFY(store.WriteString(kProduct, QStringLiteral("Zeta"), QStringLiteral("3")));
        QCOMPARE(Names(*store.Values(kProduct)), (QStringList { "Alpha", "mid", "Zeta" }));
    }

    void deleteKeyTakesEverythingBelow()
    {
        RegistryStore store(m_path);
        // A value named "Brevlin" beside the sub-key of the same name: deleting the parent must
        // remove both.
        QVERIFY(store.WriteString(
            QStringLiteral("SOFTWARE\\Quillmoor"), QStringLiteral("Brevlin"), QStringLiteral("/opt")));
        QVERIFY(store.WriteString(kProduct, QStringLiteral("a"), QStringLiteral("1")));
        QVERIFY(store.WriteInteger(kProduct + QStringLiteral("\\Deep\\Deeper"), QStringLiteral("b"), 2));
        // "Quillmoor2" starts with the text of the deleted key. It survives only if deletion
        // matches whole path parts, not string prefixes.
        QVERIFY(store.WriteString(QStringLiteral("SOFTWARE\\Quillmoor2"), QStringLiteral("c"), QStringLiteral("3")));
        QVERIFY(store.DeleteKey(QStringLiteral("software\\quillmoor")));
        QVERIFY(!store.KeyExists(QStringLiteral("SOFTWARE\\Quillmoor")));
        QVERIFY(!store.KeyExists(kProduct + QStringLiteral("\\Deep\\Deeper")));
        QCOMPARE(store.ReadString(QStringLiteral("SOFTWARE\\Quillmoor2"), QStringLiteral("c")), QStringLiteral("3"));
        // Deleting a key removes that key only, and its parent "SOFTWARE" stays.
        QCOMPARE(*store.SubKeyNames(QStringLiteral("SOFTWARE")), QStringList { "Quillmoor2" });
        // Nothing is left behind in the file: a key made again under the old name is empty.
        QVERIFY(store.CreateKey(kProduct + QStringLiteral("\\Deep\\Deeper")));
        QCOMPARE(store.Values(kProduct + QStringLiteral("\\Deep\\Deeper"))->size(), 0);
        QCOMPARE(store.Values(kProduct)->size(), 0);
        // Deleting a key that does not exist counts as success.
        QVERIFY(store.DeleteKey(QStringLiteral("SOFTWARE\\Missing")));
        QVERIFY(!store.DeleteKey(QStringLiteral("\\")));
        QVERIFY(store.KeyExists(QStringLiteral("SOFTWARE\\Quillmoor2")));
    }

    void deleteKeyIfEmpty_data()
    {
        QTest::addColumn<bool>("withValue");
        QTest::addColumn<bool>("withSubKey");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("empty") << false << false << true;
        QTest::newRow("a value") << true << false << false;
        QTest::newRow("a sub-key") << false << true << false;
    }

    void deleteKeyIfEmpty()
    {
        QFETCH(bool, withValue);
        QFETCH(bool, withSubKey);
        QFETCH(bool, deleted);
        RegistryStore store(m_path);
        const QString maker = QStringLiteral("SOFTWARE\\Quillmoor");
        QVERIFY(store.CreateKey(maker));
        if (withValue)
            QVERIFY(store.WriteString(maker, QStringLiteral("Other"), QStringLiteral("x")));
        if (withSubKey)
            QVERIFY(store.CreateKey(maker + QStringLiteral("\\Other")));
        // A key is deleted only when it has no values and no sub-keys.
        QCOMPARE(store.DeleteKeyIfEmpty(maker), deleted);
        QCOMPARE(store.KeyExists(maker), !deleted);
        QVERIFY(store.KeyExists(QStringLiteral("SOFTWARE")));
        // Unlike DeleteKey, this call reports false for a missing key.
        QVERIFY(!store.DeleteKeyIfEmpty(QStringLiteral("SOFTWARE\\Missing")));
    }

    void removeIfEmpty_data()
    {
        QTest::addColumn<QString>("content"); // "keys", "value", "binary value", "open elsewhere", "missing"
        QTest::addColumn<bool>("removed");
        QTest::newRow("keys without values") << "keys" << true;
        QTest::newRow("missing") << "missing" << true;
        QTest::newRow("a value") << "value" << false;
        QTest::newRow("a value of another type") << "binary value" << false;
        QTest::newRow("open in another connection") << "open elsewhere" << false;
    }

    void removeIfEmpty()
    {
        QFETCH(QString, content);
        QFETCH(bool, removed);
        std::optional<RegistryStore> other;
        if (content != QLatin1String("missing")) {
            // Creating kProduct and then deleting it leaves its parent keys with no values, which
            // is the "keys" case. The store is closed at the end of this block, before
            // RemoveIfEmpty runs.
            RegistryStore store(m_path);
            QVERIFY(store.CreateKey(kProduct));
            QVERIFY(store.DeleteKey(kProduct));
            if (content == QLatin1String("value"))
                QVERIFY(store.WriteString(kProduct, QStringLiteral("PicFormatIdx"), QStringLiteral("19")));
            if (content == QLatin1String("binary value"))
                QVERIFY(store.WriteBinary(kProduct, QStringLiteral("Blob"), QByteArray("\1", 1)));
        }
        // Another copy of the program with the store open, between two of its operations.
        if (content == QLatin1String("open elsewhere"))
            other.emplace(m_path);
        QCOMPARE(RegistryStore::RemoveIfEmpty(m_path), removed);
        // The file exists afterwards only when it was kept; in the "missing" row it never existed.
        QCOMPARE(QFile::exists(m_path), !removed && content != QLatin1String("missing"));
        if (removed) {
            // The write-ahead log and shared-memory side files of SQLite must be gone as well.
            QVERIFY(!QFile::exists(m_path + QStringLiteral("-wal")));
            QVERIFY(!QFile::exists(m_path + QStringLiteral("-shm")));
            return;
        }
        // What stays is whole and still in use: the other connection writes, a new one reads it back.
        if (!other)
            other.emplace(m_path);
        // Writes to a key no earlier step made. Reading it back through a separate, new store
        // shows that the kept file still works for both connections.
        QVERIFY(other->WriteString(kChurn, QStringLiteral("after"), QStringLiteral("yes")));
        QCOMPARE(RegistryStore(m_path).ReadString(kChurn, QStringLiteral("after")), QString("yes"));
    }

    void defaultPathFollowsXdg_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("expected");
        // An absolute XDG_CONFIG_HOME is used as the folder for Quillmoor/registry.db.
        QTest::newRow("set") << QByteArray("/srv/cfg") << "/srv/cfg/Quillmoor/registry.db";
        QTest::newRow("unset") << QByteArray() << "HOME/.config/Quillmoor/registry.db";
        // A relative XDG_CONFIG_HOME is ignored, as the XDG base-directory rules require, and
        // HOME/.config is used instead.
        QTest::newRow("relative") << QByteArray("cfg") << "HOME/.config/Quillmoor/registry.db";
    }

    void defaultPathFollowsXdg()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, expected);
        // HOME points to the temporary folder, so the expected path does not depend on the
        // machine. The two ScopedEnv objects restore the variables in reverse order when the test
        // ends.
        const ScopedEnv home("HOME", QFile::encodeName(m_dir->path()));
        const ScopedEnv xdg("XDG_CONFIG_HOME", config);
        const QString path = RegistryStore::DefaultPath();
        QCOMPARE(path, expected.replace(QStringLiteral("HOME"), m_dir->path()));
    }

    void damagedFile_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not a database") << "junk";
        QTest::newRow("cut in half") << "truncate";
        QTest::newRow("page overwritten") << "page";
        QTest::newRow("made by a later version") << "version";
        QTest::newRow("a folder in its place") << "folder";
        QTest::newRow("folder cannot be made") << "parent";
    }

    void damagedFile()
    {
        // Every operation fails plainly, and the file stays exactly as it was for whoever can repair it.
        QFETCH(QString, damage);
        QVERIFY(QDir().mkpath(QFileInfo(m_path).path()));
        if (damage == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(m_path));
        } else if (damage == QLatin1String("parent")) {
            QFile::remove(m_path);
            QVERIFY(QDir(QFileInfo(m_path).path()).removeRecursively());
            QFile blocker(QFileInfo(m_path).path());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else if (damage == QLatin1String("junk")) {
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 5000 bytes of a fixed arithmetic pattern, the same on every run, that is not a
            // database file.
            for (int i = 0; i < 5000; ++i)
                file.putChar(char((i * 7919) % 251));
        } else {
            FillStore(m_path);
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (damage == QLatin1String("truncate")) {
                // Cuts the filled store to half its size.
                QVERIFY(file.resize(file.size() / 2));
            } else if (damage == QLatin1String("page")) {
                // Overwrites 200 bytes with 0xff at this offset, inside the filled store.
                file.seek(4096 * 3 + 8);
                file.write(QByteArray(200, '\xff'));
            } else {
                // The store makes the file, then SQLite sets user_version directly, which this row
                // uses as a store made by a later version.
                RegistryStore(m_path).CreateKey(QStringLiteral("x"));
                sqlite3* db = nullptr;
                sqlite3_open(QFile::encodeName(m_path).constData(), &db);
                QCOMPARE(sqlite3_exec(db, "PRAGMA user_version = 7", nullptr, nullptr, nullptr), SQLITE_OK);
                sqlite3_close(db);
            }
        }
        const QByteArray before = ReadAll(m_path);

        RegistryStore store(m_path);
        QVERIFY(!store.IsOpen());
        QVERIFY2(store.ErrorText().contains(m_path), qPrintable(store.ErrorText()));
        QCOMPARE(store.ReadString(kProduct, QStringLiteral("Value1")), std::nullopt);
        QCOMPARE(store.Values(kProduct), std::nullopt);
        QCOMPARE(store.SubKeyNames(QStringLiteral("SOFTWARE")), std::nullopt);
        QVERIFY(!store.KeyExists(kProduct));
        QVERIFY(!store.CreateKey(kProduct));
        QVERIFY(!store.WriteString(kProduct, QStringLiteral("PicFormatIdx"), QStringLiteral("3")));
        QVERIFY(!store.WriteInteger(kProduct, QStringLiteral("langue"), 3));
        QVERIFY(!store.DeleteValue(kProduct, QStringLiteral("Value1")));
        QVERIFY(!store.DeleteKey(kProduct));
        QVERIFY(!store.ErrorText().isEmpty());
        QCOMPARE(ReadAll(m_path), before);
    }

    void damagedFileSetAsideForTheWindow_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("setAside");
        QTest::newRow("not a database") << "junk" << true;
        QTest::newRow("page overwritten") << "page" << true;
        // Not damage: a store of a later version is left for that version, whole.
        QTest::newRow("made by a later version") << "version" << false;
    }

    void damagedFileSetAsideForTheWindow()
    {
        // The window's store renames a damaged file aside, byte for byte, and starts a new one; anything else
        // it cannot use stays where it is.
        QFETCH(QString, damage);
        QFETCH(bool, setAside);
        QVERIFY(QDir().mkpath(QFileInfo(m_path).path()));
        if (damage == QLatin1String("junk")) {
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (int i = 0; i < 5000; ++i)
                file.putChar(char((i * 7919) % 251));
        } else {
            FillStore(m_path);
            sqlite3* db = nullptr;
            sqlite3_open(QFile::encodeName(m_path).constData(), &db);
            // Switching to DELETE journal mode copies any write-ahead log into the main file. The
            // byte damage and the byte comparison then cover the whole store.
            QCOMPARE(sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
            if (damage == QLatin1String("version"))
                QCOMPARE(sqlite3_exec(db, "PRAGMA user_version = 7", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
            if (damage == QLatin1String("page")) {
                QFile file(m_path);
                QVERIFY(file.open(QIODevice::ReadWrite));
                file.seek(4096 * 3 + 8);
                file.write(QByteArray(200, '\xff'));
            }
        }
        const QByteArray before = ReadAll(m_path);
        QStringList reports;
        // QVERIFY inside the handler returns from the handler only, but a non-error report still
        // fails the test.
        RegistryStore::SetReportHandler([&](const QString& message, bool error) {
            QVERIFY(error);
            reports += message;
        });
        RegistryStore store(m_path, platform::StoreUse::Interactive);
        // Cleared right after construction, so no later store calls the handler, which holds a
        // reference to the local reports.
        RegistryStore::SetReportHandler({});
        // Files set aside are named registry.db.damaged-* next to the store.
        const QStringList aside
            = QDir(QFileInfo(m_path).path()).entryList({ QStringLiteral("registry.db.damaged-*") }, QDir::Files);
        if (!setAside) {
            QVERIFY(!store.IsOpen());
            QCOMPARE(aside, QStringList());
            QCOMPARE(reports, QStringList());
            QCOMPARE(ReadAll(m_path), before);
            return;
        }
        QVERIFY2(store.IsOpen(), qPrintable(store.ErrorText()));
        QCOMPARE(aside.size(), 1);
        // The file set aside holds exactly the bytes the damaged file had.
        QCOMPARE(ReadAll(QFileInfo(m_path).path() + u'/' + aside[0]), before);
        QCOMPARE(reports.size(), 1);
        // The single report names the file set aside.
        QVERIFY2(reports[0].contains(aside[0]), qPrintable(reports[0]));
        // The new store starts empty, holding none of the old keys.
        QCOMPARE(store.Values(kProduct), std::nullopt);
        QVERIFY(store.WriteString(kProduct, QStringLiteral("PicFormatIdx"), QStringLiteral("3")));
        // SQLite's full check must pass on the new file right after the first write.
        QCOMPARE(IntegrityCheck(m_path), QStringLiteral("ok"));
    }

    void lastWriteTime()
    {
        // A store of the version before keeps no time: its keys have none until a value is written again.
        QVERIFY(RegistryStore(m_path).WriteString(kProduct, QStringLiteral("PicFormatIdx"), QStringLiteral("3")));
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(m_path).constData(), &db);
        // Dropping the "written" column from the keys table makes the file look like one from
        // before times were kept.
        QCOMPARE(sqlite3_exec(db, "ALTER TABLE keys DROP COLUMN written", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        RegistryStore store(m_path);
        QCOMPARE(store.LastWriteTime(kProduct), std::nullopt);
        // One millisecond earlier, so a time recorded in the same millisecond still passes the
        // check.
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
        QVERIFY(store.WriteInteger(kProduct, QStringLiteral("langue"), 3));
        const std::optional<QDateTime> written = store.LastWriteTime(kProduct);
        QVERIFY(written.has_value());
        QVERIFY(*written >= before && *written <= QDateTime::currentDateTime());
        // The parent key existed before the write but was not written again, so it still has no
        // time.
        QCOMPARE(store.LastWriteTime(QStringLiteral("SOFTWARE\\Quillmoor")), std::nullopt);
        // The value written before the column was dropped is still readable.
        QCOMPARE(store.ReadString(kProduct, QStringLiteral("PicFormatIdx")), QStringLiteral("3"));
    }

    void twoWritersLoseNothing()
    {
        // Two processes write into the same key at the same time; each waits for the other's transactions.
        RegistryStore(m_path).WriteString(kProduct, QStringLiteral("PicFormatIdx"), QStringLiteral("7"));
        QProcess first;
        QProcess second;
        StartChild(first, { QStringLiteral("writer"), m_path, QStringLiteral("A"), QStringLiteral("150") });
        StartChild(second, { QStringLiteral("writer"), m_path, QStringLiteral("B"), QStringLiteral("150") });
        for (QProcess* child : { &first, &second }) {
            // Waits up to two minutes for each child.
            QVERIFY(child->waitForFinished(120000));
            QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0,
                child->readAllStandardError().constData());
        }
        RegistryStore store(m_path);
        const QList<RegistryValue> values = *store.Values(kProduct);
        // 301 is 150 values from each writer plus PicFormatIdx.
        QCOMPARE(values.size(), 301);
        for (int i = 0; i < 150; ++i) {
            QCOMPARE(store.ReadString(kProduct, QStringLiteral("A%1").arg(i)), QString::number(i));
            QCOMPARE(store.ReadString(kProduct, QStringLiteral("B%1").arg(i)), QString::number(i));
        }
        // Each writer's last integer is 149, the last i of its 150 passes.
        QCOMPARE(store.ReadInteger(kProduct + QStringLiteral("\\A"), QStringLiteral("n")), 149);
        QCOMPARE(store.ReadInteger(kProduct + QStringLiteral("\\B"), QStringLiteral("n")), 149);
        QCOMPARE(store.ReadString(kProduct, QStringLiteral("PicFormatIdx")), QStringLiteral("7"));
        QCOMPARE(IntegrityCheck(m_path), QStringLiteral("ok"));
    }

    void killedWriterLeavesStoreWhole()
    {
        // A writer killed at whatever point of its work: each key it made has both its values or does not
        // exist, what it did not touch is untouched, and the file passes SQLite's full check.
        RegistryStore(m_path).WriteString(kProduct, QStringLiteral("PicFormatIdx"), QStringLiteral("7"));
        for (int round = 0; round < 12; ++round) {
            QProcess child;
            // Round r starts at r*1000, so the keys left by earlier rounds are never deleted by
            // later ones.
            StartChild(child, { QStringLiteral("churn"), m_path, QString::number(round * 1000) });
            int steps = 0;
            // Lets 1 to 5 steps finish, depending on the round, so the kill lands after different
            // amounts of work. One read can bring several lines at once.
            while (steps < 1 + round % 5 && child.waitForReadyRead(30000))
                steps += int(child.readAllStandardOutput().count('\n'));
            QVERIFY(steps > 0);
            child.kill();
            QVERIFY(child.waitForFinished(30000));
            // A killed process ends with CrashExit, so a child that stopped on its own would fail
            // here.
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            QCOMPARE(IntegrityCheck(m_path), QStringLiteral("ok"));
            RegistryStore store(m_path);
            QVERIFY2(store.IsOpen(), qPrintable(store.ErrorText()));
            QCOMPARE(store.ReadString(kProduct, QStringLiteral("PicFormatIdx")), QStringLiteral("7"));
            // The keys of earlier rounds remain, so the list is never empty once a step has
            // finished.
            const QStringList keys = *store.SubKeyNames(kChurn);
            QVERIFY(!keys.isEmpty());
            for (const QString& key : keys) {
                // mid(1) drops the leading "K" to get the number the key's values must carry.
                const int number = key.mid(1).toInt();
                QCOMPARE(*store.SubKeyNames(kChurn + u'\\' + key), QStringList { "Sub" });
                const QString sub = kChurn + u'\\' + key + QStringLiteral("\\Sub");
                QCOMPARE(store.ReadInteger(sub, QStringLiteral("n")), number);
                QCOMPARE(store.ReadString(sub, QStringLiteral("check")), QStringLiteral("%1-done").arg(number));
            }
        }
    }
};

int main(int argc, char** argv)
{
    // Child mode is checked before QCoreApplication and QTest start, so a helper process runs its
    // command and no tests.
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0) {
        QStringList args;
        for (int i = 2; i < argc; ++i)
            args += QString::fromLocal8Bit(argv[i]);
        return ChildMain(args);
    }
    QCoreApplication app(argc, argv);
    TestRegistryStore test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_registrystore.moc"
