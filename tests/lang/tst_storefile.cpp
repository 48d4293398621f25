// Tests of the record container of language files: its bytes on disk, walking and reading, appending,
// reading only, and damaged or cut-off files.
#include "lang/Lang_Storageobj.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const QByteArray kSignature("ZAV LANGUAGE FILE");

QByteArray Le32(qint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// One record as it lies in a file.
QByteArray Record(qint32 tag, const QByteArray& data)
{
    return Le32(qint32(data.size()) + 8) + Le32(tag) + data + Le32(qint32(data.size()) + 12);
}

QByteArray FileOf(const QList<QByteArray>& records, qint32 count = -1, const QByteArray& signature = kSignature)
{
    QByteArray bytes = signature + Le32(count < 0 ? qint32(records.size()) : count);
    for (const QByteArray& record : records)
        bytes += record;
    return bytes;
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Five records with tags 10 to 14 and texts "r0" to "r4", of growing length so that positions differ.
QList<QByteArray> FiveRecords()
{
    QList<QByteArray> records;
    for (int i = 0; i < 5; ++i)
        records.append(Record(10 + i, "r" + QByteArray::number(i) + QByteArray(i, '.')));
    return records;
}

// The tags of every record from the current one to the end.
QList<qint32> TagsToEnd(TStorefile& store)
{
    QList<qint32> tags;
    QByteArray text;
    while (!store.AtEnd())
        tags.append(store.ReadText(text, true));
    return tags;
}

// While it lives, the process cannot pass over file permissions, even when it runs as the administrator.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride()
    {
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = { m_saved[0], m_saved[1] };
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_active = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~WithoutPermissionOverride()
    {
        if (m_active)
            syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;
    bool Active() const { return m_active; }

private:
    __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct m_saved[2] {};
    bool m_active = false;
};

} // namespace

class TestStorefile : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void newFileLayout()
    {
        const QString path = m_dir.filePath("new.spk");
        {
            TStorefile store(kSignature, path);
            QVERIFY(store.Open());
            QCOMPARE(store.DataStart(), 21);
            QCOMPARE(store.EndPos(), 21);
            QVERIFY(store.AtEnd());
        }
        QCOMPARE(ReadBytes(path), kSignature + Le32(0));
        QCOMPARE(ReadBytes(path).size(), 21);
        {
            TStorefile store(kSignature, path);
            QVERIFY(store.Open());
            QCOMPARE(store.AppendText(1, "abc"), 1);
            QCOMPARE(store.AppendText(7, QByteArray()), 2);
            QCOMPARE(store.Index(), 2);
            QCOMPARE(store.Position(), store.EndPos());
        }
        {
            // Opened again, the reader stands at the first record, not at the end.
            TStorefile store(kSignature, path);
            QVERIFY(store.Open());
            QCOMPARE(store.AppendInt(9, -2), 0);
            QVERIFY(store.Last() && store.Next());
            QCOMPARE(store.AppendInt(9, -2), 3);
        }
        const QByteArray bytes = ReadBytes(path);
        QCOMPARE(bytes.mid(17, 4), Le32(3));
        QCOMPARE(bytes.mid(21, 15), QByteArray::fromHex("0B000000 01000000 616263 0F000000"));
        QCOMPARE(bytes.mid(36, 12), QByteArray::fromHex("08000000 07000000 0C000000"));
        QCOMPARE(bytes.mid(48), QByteArray::fromHex("0C000000 09000000 FEFFFFFF 10000000"));
    }

    void emptySignature()
    {
        const QString path = m_dir.filePath("plain.dat");
        {
            TStorefile store(QByteArray(), path);
            QVERIFY(store.Open());
            QCOMPARE(store.AppendText(5, "x"), 1);
        }
        QCOMPARE(ReadBytes(path), Le32(1) + Record(5, "x"));
        // No signature: any file of at least a count opens.
        WriteBytes(path, FileOf({ Record(3, "yz") }, 1, QByteArray()));
        TStorefile store(QByteArray(), path, true);
        QVERIFY(store.Open());
        QCOMPARE(store.DataStart(), 4);
        QByteArray text;
        QCOMPARE(store.ReadText(text, false), 3);
        QCOMPARE(text, QByteArray("yz"));
    }

    void foreignFilesStayClosedAndUntouched_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("last letter differs") << FileOf(FiveRecords()).replace(16, 1, "e");
        QTest::newRow("first letter differs") << FileOf(FiveRecords()).replace(0, 1, "z");
        QTest::newRow("shorter than the signature") << QByteArray("ZAV LANG");
        QTest::newRow("signature without a count") << kSignature + QByteArray("\x01\x00", 2);
        QTest::newRow("empty file") << QByteArray();
    }

    void foreignFilesStayClosedAndUntouched()
    {
        QFETCH(QByteArray, bytes);
        const QString path = m_dir.filePath("foreign.spk");
        WriteBytes(path, bytes);
        {
            TStorefile store(kSignature, path);
            QVERIFY(!store.Open());
            QVERIFY(!store.Active());
            QVERIFY(store.AtEnd());
            QCOMPARE(store.RecordCount(), 0);
            QByteArray text("left over");
            QCOMPARE(store.ReadText(text, true), 0);
            QVERIFY(text.isEmpty());
            QCOMPARE(store.AppendText(1, "x"), 0);
            QVERIFY(!store.First());
        }
        QCOMPARE(ReadBytes(path), bytes);
    }

    void openCreatesMissingFolders()
    {
        // Even a reader creates a missing file; it cannot write to it.
        const QString path = m_dir.filePath("a/b/c/BVN_0000040C.SPK");
        TStorefile store(kSignature, path, true);
        QVERIFY(store.Open());
        QCOMPARE(ReadBytes(path), kSignature + Le32(0));
        QVERIFY_THROWS_EXCEPTION(StorefileError, store.AppendText(1, "x"));
    }

    void nameWithoutFolderIsInTheCurrentFolder()
    {
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
        TStorefile store(kSignature, "here.spk");
        const bool opened = store.Open();
        QDir::setCurrent(previous);
        QVERIFY(opened);
        QCOMPARE(store.Filename(), QDir(m_dir.path()).canonicalPath() + "/here.spk");
        QVERIFY(QFile::exists(m_dir.filePath("here.spk")));
    }

    void readOnlyRefusesWrites()
    {
        const QString path = m_dir.filePath("ro.spk");
        const QByteArray bytes = FileOf(FiveRecords());
        WriteBytes(path, bytes);
        {
            TStorefile store(kSignature, path, true);
            QVERIFY(store.Open());
            QVERIFY(store.Last() && store.Next());
            try {
                store.AppendText(1, "x");
                QFAIL("no error");
            } catch (const StorefileError& error) {
                QCOMPARE(QByteArray(error.what()), QByteArray("Attempt to write a data while in ReadOnly mode"));
            }
            QVERIFY_THROWS_EXCEPTION(StorefileError, store.AppendInt(1, 2));
            QVERIFY_THROWS_EXCEPTION(StorefileError, store.Erase());
            QCOMPARE(store.RecordCount(), 5);
        }
        QCOMPARE(ReadBytes(path), bytes);
    }

    void forcedReadOnly()
    {
        // A file that may only be read opens for reading and refuses writes, although writing was asked for.
        const QString path = m_dir.filePath("locked.spk");
        const QByteArray bytes = FileOf(FiveRecords(), 0);
        WriteBytes(path, bytes);
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        {
            WithoutPermissionOverride guard;
            QVERIFY(guard.Active());
            TStorefile store(kSignature, path);
            QVERIFY(!store.ReadOnly());
            QVERIFY(store.Open());
            QVERIFY(store.ReadOnly());
            QCOMPARE(store.RecordCount(), 5);
            QVERIFY(store.Last() && store.Next());
            QVERIFY_THROWS_EXCEPTION(StorefileError, store.AppendText(1, "x"));
            QVERIFY_THROWS_EXCEPTION(StorefileError, store.Erase());
            QVERIFY(store.Close());
            QVERIFY(!store.ReadOnly());
        }
        // Not even the count was written.
        QCOMPARE(ReadBytes(path), bytes);
    }

    void walking()
    {
        const QString path = m_dir.filePath("walk.spk");
        const QList<QByteArray> records = FiveRecords();
        WriteBytes(path, FileOf(records));
        TStorefile store(kSignature, path, true);
        QVERIFY(store.Open());
        QCOMPARE(store.RecordCount(), 5);
        QCOMPARE(TagsToEnd(store), QList<qint32>({ 10, 11, 12, 13, 14 }));
        QVERIFY(!store.Next());
        QCOMPARE(store.Index(), 5);
        QVERIFY(store.Prior());
        QCOMPARE(store.Index(), 4);
        QVERIFY(store.Last());
        QCOMPARE(store.Index(), 4);
        QCOMPARE(store.Position(), store.EndPos() - records[4].size());
        QVERIFY(store.First());
        QCOMPARE(store.Position(), 21);
        QVERIFY(!store.Prior());
        QCOMPARE(store.Index(), 0);
        QCOMPARE(store.Position(), 21);
        QVERIFY(store.Next() && store.Next());
        QCOMPARE(store.Position(), 21 + records[0].size() + records[1].size());
        QVERIFY(store.Prior());
        QCOMPARE(store.Index(), 1);
        QCOMPARE(store.Position(), 21 + records[0].size());
    }

    void goTo_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("expected");
        QTest::newRow("forward from the first") << 0 << 1 << 1;
        QTest::newRow("back from the last") << 4 << 3 << 3;
        QTest::newRow("near the end from the start") << 0 << 4 << 4;
        QTest::newRow("near the start from the end") << 4 << 0 << 0;
        QTest::newRow("from the middle") << 2 << 3 << 3;
        QTest::newRow("from the end of the chain") << 5 << 2 << 2;
        QTest::newRow("same record") << 3 << 3 << 3;
        QTest::newRow("record count") << 2 << 5 << 2;
        QTest::newRow("negative") << 2 << -1 << 2;
    }

    void goTo()
    {
        QFETCH(int, from);
        QFETCH(int, index);
        QFETCH(int, expected);
        const QString path = m_dir.filePath("goto.spk");
        const QList<QByteArray> records = FiveRecords();
        WriteBytes(path, FileOf(records));
        TStorefile store(kSignature, path, true);
        QVERIFY(store.Open());
        for (int i = 0; i < from; ++i)
            QVERIFY(store.Next());
        store.GoTo(index);
        QCOMPARE(store.Index(), expected);
        qint64 position = 21;
        for (int i = 0; i < expected; ++i)
            position += records[i].size();
        QCOMPARE(store.Position(), position);
        QByteArray text;
        QCOMPARE(store.ReadText(text, false), expected < 5 ? 10 + expected : 0);
    }

    void readData_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("whole, negative length") << -1 << QByteArray("hello");
        QTest::newRow("whole, larger length") << 100 << QByteArray("hello");
        QTest::newRow("part") << 2 << QByteArray("he");
        QTest::newRow("nothing") << 0 << QByteArray();
    }

    void readData()
    {
        QFETCH(int, length);
        QFETCH(QByteArray, expected);
        const QString path = m_dir.filePath("data.spk");
        WriteBytes(path, FileOf({ Record(77, "hello"), Record(78, "x") }));
        TStorefile store(kSignature, path, true);
        QVERIFY(store.Open());
        QCOMPARE(store.DataSize(), 5);
        char buffer[100] = {};
        qint32 asked = length;
        QCOMPARE(store.ReadData(buffer, asked, false), 77);
        QCOMPARE(QByteArray(buffer, asked), expected);
        QCOMPARE(store.Index(), 0);
        asked = length;
        QCOMPARE(store.ReadData(buffer, asked, true), 77);
        QCOMPARE(store.Index(), 1);
        QCOMPARE(store.DataSize(), 1);
        QVERIFY(store.Next());
        asked = 10;
        QCOMPARE(store.ReadData(buffer, asked, true), 0);
        QCOMPARE(asked, 0);
        QCOMPARE(store.DataSize(), 0);
    }

    void readInt_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<qint32>("expected");
        // The value starts as 0x11223344: a shorter record replaces only its low bytes.
        QTest::newRow("four bytes") << QByteArray::fromHex("0C041000") << qint32(0x0010040C);
        QTest::newRow("more bytes") << QByteArray::fromHex("0100000002") << qint32(1);
        QTest::newRow("two bytes") << QByteArray::fromHex("0C04") << qint32(0x1122040C);
        QTest::newRow("no byte") << QByteArray() << qint32(0x11223344);
    }

    void readInt()
    {
        QFETCH(QByteArray, data);
        QFETCH(qint32, expected);
        const QString path = m_dir.filePath("int.spk");
        WriteBytes(path, FileOf({ Record(4, data) }));
        TStorefile store(kSignature, path, true);
        QVERIFY(store.Open());
        qint32 value = 0x11223344;
        QCOMPARE(store.ReadInt(value, true), 4);
        QCOMPARE(value, expected);
        QVERIFY(store.AtEnd());
    }

    void appendsOnlyAtTheEnd()
    {
        const QString path = m_dir.filePath("append.spk");
        WriteBytes(path, FileOf(FiveRecords()));
        {
            TStorefile store(kSignature, path);
            QVERIFY(store.Open());
            QCOMPARE(store.AppendText(1, "x"), 0);
            store.GoTo(4);
            QCOMPARE(store.AppendText(1, "x"), 0);
            QVERIFY(store.Next());
            QCOMPARE(store.AppendText(20, "new"), 6);
            QCOMPARE(store.RecordCount(), 6);
        }
        QCOMPARE(ReadBytes(path), FileOf(FiveRecords() << Record(20, "new")));
    }

    void closedContainer()
    {
        const QString path = m_dir.filePath("closed.spk");
        WriteBytes(path, FileOf(FiveRecords()));
        TStorefile store(kSignature, path);
        QVERIFY(store.Open());
        QVERIFY(store.Close());
        QVERIFY(store.Close());
        QCOMPARE(store.RecordCount(), 0);
        QVERIFY(store.AtEnd());
        QVERIFY(!store.Last());
        store.GoTo(1);
        QCOMPARE(store.Index(), 0);
        qint32 value = 5;
        QCOMPARE(store.ReadInt(value, true), 0);
        QCOMPARE(value, 5);
    }

    void erase()
    {
        const QString path = m_dir.filePath("erase.spk");
        WriteBytes(path, FileOf(FiveRecords()));
        {
            TStorefile store(kSignature, path);
            QVERIFY(store.Open());
            store.Erase();
            QVERIFY(store.Active());
            QCOMPARE(store.RecordCount(), 0);
            QCOMPARE(store.AppendText(2, "z"), 1);
        }
        QCOMPARE(ReadBytes(path), FileOf({ Record(2, "z") }));
        TStorefile closed(kSignature, path);
        closed.Erase();
        QVERIFY(!QFile::exists(path));
        QVERIFY(!closed.Active());
    }

    void sizeLimits_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("opens");
        const QByteArray empty = Record(0, {});
        QTest::newRow("as many records as a file may hold")
            << FileOf({ empty.repeated(kStorefileMaxRecords) }, kStorefileMaxRecords) << true;
        QTest::newRow("one record more") << FileOf({ empty.repeated(kStorefileMaxRecords + 1) }) << false;
        // Too many records are found whatever the header counts.
        QTest::newRow("one record more, counted as one")
            << FileOf({ empty.repeated(kStorefileMaxRecords + 1) }, 1) << false;
        const qint32 filling = qint32(kStorefileMaxBytes - kSignature.size() - 4 - 12);
        QTest::newRow("as many bytes as a file may hold") << FileOf({ Record(1, QByteArray(filling, 'x')) }) << true;
        QTest::newRow("one byte more") << FileOf({ Record(1, QByteArray(filling + 1, 'x')) }) << false;
    }

    void sizeLimits()
    {
        // A forged file of millions of records must not cost minutes and gigabytes: it is refused when opened,
        // and left as it was.
        QFETCH(QByteArray, bytes);
        QFETCH(bool, opens);
        const QString path = m_dir.filePath("large.spk");
        WriteBytes(path, bytes);
        {
            TStorefile store(kSignature, path, true);
            QCOMPARE(store.Open(), opens);
            QCOMPARE(store.TooLarge(), !opens);
            QCOMPARE(store.Active(), opens);
        }
        QCOMPARE(QFileInfo(path).size(), bytes.size());
        // Opened for writing, the same.
        TStorefile store(kSignature, path);
        QCOMPARE(store.Open(), opens);
        QCOMPARE(store.TooLarge(), !opens);
    }

    void appendStopsAtTheLimits()
    {
        // Nothing is written that could not be read again.
        const QString path = m_dir.filePath("at-the-limit.spk");
        WriteBytes(path, FileOf({ Record(0, {}).repeated(kStorefileMaxRecords - 1) }, kStorefileMaxRecords - 1));
        {
            TStorefile store(kSignature, path);
            QVERIFY(store.Open());
            QVERIFY(store.Last() && store.Next());
            QCOMPARE(store.AppendText(1, "last"), kStorefileMaxRecords);
            QCOMPARE(store.AppendText(1, "one too many"), 0);
        }
        TStorefile store(kSignature, path);
        QVERIFY(store.Open());
        QCOMPARE(store.RecordCount(), kStorefileMaxRecords);
        QVERIFY(!store.Damaged());

        const QString small = m_dir.filePath("one-large-record.spk");
        TStorefile big(kSignature, small);
        QVERIFY(big.Open());
        QCOMPARE(big.AppendText(1, QByteArray(int(kStorefileMaxBytes), 'x')), 0);
        QCOMPARE(big.AppendText(1, "fits"), 1);
    }

    void damagedFilesEndAtTheDamage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<qint32>>("tags");
        QTest::addColumn<bool>("soundChain"); // the records reach the end of the file: only the count is wrong
        const QByteArray good = Record(1, "one");
        const QByteArray other = Record(2, "two");
        QByteArray badLink = other;
        badLink.replace(badLink.size() - 4, 4, Le32(99));
        QTest::newRow("size below 8") << FileOf({ Le32(4) + Le32(1) + Le32(12) }) << QList<qint32> {} << false;
        QTest::newRow("negative size") << FileOf({ good, Le32(-20) + Le32(2) + Le32(12) }) << QList<qint32> { 1 }
                                       << false;
        QTest::newRow("record past the end")
            << FileOf({ good, Le32(0x7FFFFFF0) + Le32(2) + QByteArray(8, 'x') }) << QList<qint32> { 1 } << false;
        QTest::newRow("back link does not match") << FileOf({ good, badLink, good }) << QList<qint32> { 1 } << false;
        QTest::newRow("absurd count") << FileOf({ good, other }, 0x7FFFFFFF) << QList<qint32> { 1, 2 } << true;
        QTest::newRow("negative count") << FileOf({ good, other }, -5) << QList<qint32> { 1, 2 } << true;
        QTest::newRow("count of none") << FileOf({ good, other }, 0) << QList<qint32> { 1, 2 } << true;
        QTest::newRow("bytes after the last record")
            << FileOf({ good, other }) + "xyz" << QList<qint32> { 1, 2 } << false;
        QTest::newRow("record header cut off") << FileOf({ good }) + Le32(20) << QList<qint32> { 1 } << false;
    }

    void damagedFilesEndAtTheDamage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<qint32>, tags);
        QFETCH(bool, soundChain);
        const QString path = m_dir.filePath("damaged.spk");
        WriteBytes(path, bytes);
        {
            TStorefile store(kSignature, path);
            QVERIFY(store.Open());
            QCOMPARE(store.RecordCount(), tags.size());
            QCOMPARE(TagsToEnd(store), tags);
            // The damage reads as the end, however it is reached.
            QByteArray text("left over");
            QCOMPARE(store.ReadText(text, true), 0);
            QVERIFY(text.isEmpty());
            QCOMPARE(store.DataSize(), 0);
            QVERIFY(!store.Next());
            QVERIFY(store.Last());
            QCOMPARE(store.Index(), std::max<int>(0, tags.size() - 1));
            QCOMPARE(store.ReadText(text, false), tags.value(tags.size() - 1));
            store.GoTo(1000);
            store.GoTo(tags.size());
            QCOMPARE(store.Index(), std::max<int>(0, tags.size() - 1));
            QVERIFY(store.First());
            store.GoTo(tags.size() - 1);
            QCOMPARE(store.ReadText(text, false), tags.value(tags.size() - 1));
            QCOMPARE(store.Damaged(), !soundChain);
            // Nothing is written over damage; a sound chain takes the record at its end.
            while (store.Next()) { }
            QCOMPARE(store.AppendText(9, "x"), soundChain ? tags.size() + 1 : 0);
        }
        // Closing writes the count of the records; the rest of the file is left as it was.
        const QByteArray after = ReadBytes(path);
        QCOMPARE(after.mid(17, 4), Le32(qint32(tags.size() + (soundChain ? 1 : 0))));
        QCOMPARE(after.mid(21), bytes.mid(21) + (soundChain ? Record(9, "x") : QByteArray()));
    }

    void everyCutOfAFile()
    {
        QList<QByteArray> records = FiveRecords();
        records.insert(2, Record(-1, QByteArray()));
        const QByteArray whole = FileOf(records);
        const QString path = m_dir.filePath("cut.spk");
        for (qsizetype length = 0; length <= whole.size(); ++length) {
            WriteBytes(path, whole.left(length));
            // Only the records that lie whole in the cut file are there.
            QList<qint32> expected;
            qint64 end = 21;
            for (const QByteArray& record : records) {
                end += record.size();
                if (end <= length)
                    expected.append(qFromLittleEndian<qint32>(record.constData() + 4));
            }
            TStorefile store(kSignature, path, true);
            QCOMPARE(store.Open(), length >= 21);
            QCOMPARE(store.RecordCount(), expected.size());
            QCOMPARE(TagsToEnd(store), expected);
            int back = 0;
            while (store.Prior())
                ++back;
            QCOMPARE(back, expected.size());
        }
    }

    void failedWriteLeavesTheFileAsItWas()
    {
        // The file may grow by a few bytes only: a record that does not fit is not left half written.
        const QString path = m_dir.filePath("full.spk");
        TStorefile store(kSignature, path);
        QVERIFY(store.Open());
        QCOMPARE(store.AppendText(1, "first"), 1);
        const QByteArray before = ReadBytes(path);
        rlimit previous {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = previous;
        small.rlim_cur = static_cast<rlim_t>(before.size() + 10);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const qint32 written = store.AppendText(2, QByteArray(100, 'x'));
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
        QCOMPARE(written, 0);
        QCOMPARE(ReadBytes(path), before);
        QCOMPARE(store.AppendText(3, "next"), 2);
        QVERIFY(store.Close());
        QCOMPARE(ReadBytes(path), FileOf({ Record(1, "first"), Record(3, "next") }));
    }

    void readAllRecords()
    {
        const QString path = m_dir.filePath("all.spk");
        WriteBytes(path, FileOf({ Record(1, "a"), Record(-7, QByteArray("\0b", 2)) }));
        const auto records = ReadAllRecords(path, kSignature);
        QVERIFY(records);
        QCOMPARE(records->size(), 2);
        QCOMPARE(records->at(1).tag, -7);
        QCOMPARE(records->at(1).data, QByteArray("\0b", 2));
        QVERIFY(!ReadAllRecords(path, "OTHER"));
        QVERIFY(!ReadAllRecords(m_dir.filePath("missing.spk"), kSignature));
        QVERIFY(!QFile::exists(m_dir.filePath("missing.spk")));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestStorefile)
#include "tst_storefile.moc"
