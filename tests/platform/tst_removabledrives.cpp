// Tests of the removable-drive finder on fixture trees shaped like /proc, /sys and /dev/disk/by-label.
#include "platform/RemovableDrives.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using platform::DriveSources;
using platform::MountEntry;
using platform::RemovableDrive;
using Drives = QList<RemovableDrive>;

namespace platform {

// How a drive shows in a failed comparison.
char* toString(const RemovableDrive& drive)
{
    return QTest::toString(QStringLiteral("{%1, \"%2\", %3}").arg(drive.device, drive.label, drive.root));
}

} // namespace platform

namespace {

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool Link(const QString& target, const QString& link)
{
    QDir().mkpath(QFileInfo(link).path());
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// One line of a mount table: a whole file system (or the sub-folder `root` of it) of device M:m.
QByteArray Mount(const char* device, const char* mountPoint, const char* root = "/")
{
    return QByteArray("36 25 ") + device + ' ' + root + ' ' + mountPoint
        + " rw,nosuid,nodev shared:7 - vfat /dev/whatever rw,fmask=0022\n";
}

// A system with these block devices, as sysfs shows them (relative links from dev/block to the folders):
//   sda   8:0   not removable, partition sda1 8:1
//   sdb   8:16  removable, partitions sdb1 8:17 (label "  KEY ", with udev's escapes) and sdb2 8:18 (no label)
//   sdc   8:32  removable, a file system on the whole disk (label "Фото Ü", unescaped UTF-8 as udev keeps it)
//   sdd   8:48  no removable flag at all, partition sdd1 8:49
//   sde   8:64  a removable flag that cannot be read (a folder), partition sde1 8:65
// and a stale label link to a device that is gone.
class Fixture {
public:
    Fixture()
    {
        Disk("sda", "0", { { "sda1", "8:1" } }, "8:0");
        Disk("sdb", "1\n", { { "sdb1", "8:17" }, { "sdb2", "8:18" } }, "8:16");
        Disk("sdc", "1\n", {}, "8:32");
        Disk("sdd", QByteArray(), { { "sdd1", "8:49" } }, "8:48");
        Disk("sde", QByteArray(), { { "sde1", "8:65" } }, "8:64");
        QDir().mkpath(Sys("devices/pci0000:00/usb1/block/sde/removable"));
        Link("../../sdb1", Path("dev/disk/by-label/\\x20\\x20KEY\\x20"));
        Link("../../sdc", Path("dev/disk/by-label/Фото\\x20Ü"));
        Link("../../sdz1", Path("dev/disk/by-label/STALE"));
        m_sources.mountInfo = Path("proc/self/mountinfo");
        m_sources.sysBlock = Path("sys/dev/block");
        m_sources.byLabel = Path("dev/disk/by-label");
    }

    QString Path(const QString& relative) const { return m_dir.filePath(relative); }
    const DriveSources& Sources() const { return m_sources; }
    bool SetMountTable(const QByteArray& text) const { return WriteFile(m_sources.mountInfo, text); }

private:
    QString Sys(const QString& relative) const { return Path("sys/" + relative); }

    // A disk (`removable` empty: no flag file) with its partitions, each linked from sys/dev/block.
    void Disk(const QString& name, const QByteArray& removable, const QList<QPair<QString, QString>>& partitions,
        const QString& number)
    {
        const QString folder = "devices/pci0000:00/usb1/block/" + name;
        QDir().mkpath(Sys(folder));
        if (!removable.isNull())
            WriteFile(Sys(folder + "/removable"), removable);
        Link("../../" + folder, Sys("dev/block/" + number));
        for (const auto& [partition, partitionNumber] : partitions) {
            WriteFile(Sys(folder + "/" + partition + "/partition"), "1\n");
            // A partition folder has a "removable" file of its own on no kernel; this one must be ignored.
            WriteFile(Sys(folder + "/" + partition + "/removable"), "1\n");
            Link("../../" + folder + "/" + partition, Sys("dev/block/" + partitionNumber));
        }
    }

    QTemporaryDir m_dir;
    DriveSources m_sources;
};

} // namespace

class TestRemovableDrives : public QObject {
    Q_OBJECT

private slots:
    void decodeMountField_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("plain") << QByteArray("/media/user/KEY") << "/media/user/KEY";
        QTest::newRow("blank") << QByteArray("/media/user/MY\\040KEY") << "/media/user/MY KEY";
        QTest::newRow("tab, newline, backslash")
            << QByteArray("/mnt/a\\011b\\012c\\134d") << QString("/mnt/a\tb\nc\\d");
        QTest::newRow("UTF-8 bytes") << QByteArray("/media/\xd0\xa4\xd0\xbe\\040x") << QString("/media/Фо x");
        QTest::newRow("not an escape") << QByteArray("/mnt/a\\09b\\") << "/mnt/a\\09b\\";
        QTest::newRow("escape at the very end") << QByteArray("/mnt/x\\040") << "/mnt/x ";
    }

    void decodeMountField()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, decoded);
        QCOMPARE(platform::DecodeMountField(field), decoded);
    }

    void decodeLabelName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("plain") << "KEY"
                               << "KEY";
        QTest::newRow("blanks") << "\\x20\\x20MY\\x20KEY\\x20"
                                << "  MY KEY ";
        QTest::newRow("slash and upper-case hex") << "A\\x2FB\\x2fC"
                                                  << "A/B/C";
        QTest::newRow("escaped UTF-8 bytes") << "\\xc3\\x9c"
                                             << "Ü";
        QTest::newRow("UTF-8 kept as it is") << "Фото"
                                             << "Фото";
        QTest::newRow("not an escape") << "A\\xZ1\\x2"
                                       << "A\\xZ1\\x2";
    }

    void decodeLabelName()
    {
        QFETCH(QString, name);
        QFETCH(QString, decoded);
        QCOMPARE(platform::DecodeLabelName(name), decoded);
    }

    void parseMountInfo()
    {
        const QByteArray text = "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
                                "\n"
                                "99 27 8:17 / /media/u/MY\\040KEY rw shared:1 master:2 - vfat /dev/sdb1 rw\n"
                                "too short line\n"
                                "40 27 x:1 / /mnt rw - ext4 /dev/x rw\n" // not a device number
                                "41 27 8:1 / /mnt rw no separator ext4 /dev/sda1 rw\n"
                                "42 27 8:2 /sub /srv/x rw - ext4 /dev/sda2\n"; // no super options: still whole
        const QList<MountEntry> entries = platform::ParseMountInfo(text);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0], (MountEntry { 0, 20, "/", "/proc", "proc", "proc" }));
        QCOMPARE(entries[1], (MountEntry { 8, 17, "/", "/media/u/MY KEY", "vfat", "/dev/sdb1" }));
        QCOMPARE(entries[2], (MountEntry { 8, 2, "/sub", "/srv/x", "ext4", "/dev/sda2" }));
    }

    void drives_data()
    {
        QTest::addColumn<QByteArray>("mountTable");
        QTest::addColumn<Drives>("drives");
        const RemovableDrive key { "sdb1", "  KEY ", "/media/u/KEY" };
        const RemovableDrive second { "sdb2", "", "/media/u/sdb2" };
        const RemovableDrive card { "sdc", "Фото Ü", "/media/u/Фото Ü" };
        const QByteArray system = Mount("0:20", "/proc") + Mount("254:1", "/") + Mount("0:23", "/dev/shm");

        QTest::newRow("none mounted") << system << Drives {};
        QTest::newRow("labelled partition") << system + Mount("8:17", "/media/u/KEY") << Drives { key };
        QTest::newRow("partition without label") << Mount("8:18", "/media/u/sdb2") << Drives { second };
        QTest::newRow("file system on the whole disk, escaped mount point")
            << Mount("8:32", "/media/u/\xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe\\040\xc3\x9c") << Drives { card };
        QTest::newRow("two drives, in mount order")
            << Mount("8:32", "/media/u/\xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe\\040\xc3\x9c") + Mount("8:17", "/media/u/KEY")
            << Drives { card, key };
        QTest::newRow("fixed disk skipped") << Mount("8:1", "/home") + Mount("8:0", "/srv") << Drives {};
        QTest::newRow("no removable flag skipped") << Mount("8:49", "/media/u/d") << Drives {};
        QTest::newRow("unreadable removable flag skipped") << Mount("8:65", "/media/u/e") << Drives {};
        QTest::newRow("unknown device skipped") << Mount("8:99", "/media/u/gone") << Drives {};
        QTest::newRow("bind mount of a sub-folder skipped")
            << Mount("8:17", "/media/u/KEY") + Mount("8:17", "/srv/photos", "/photos") << Drives { key };
        QTest::newRow("damaged lines skipped")
            << QByteArray("garbage\n\xff\xfe\n36 25 8:17\n") + Mount("8:18", "/media/u/sdb2") << Drives { second };
    }

    void drives()
    {
        QFETCH(QByteArray, mountTable);
        QFETCH(Drives, drives);
        const Fixture fixture;
        QVERIFY(fixture.SetMountTable(mountTable));
        QCOMPARE(platform::RemovableDrives(fixture.Sources()), drives);
    }

    void missingPlacesGiveNoDrives()
    {
        Fixture fixture;
        QVERIFY(fixture.SetMountTable(Mount("8:17", "/media/u/KEY")));
        DriveSources sources = fixture.Sources();

        sources.byLabel = fixture.Path("no/such/folder");
        QCOMPARE(platform::RemovableDrives(sources), (Drives { { "sdb1", "", "/media/u/KEY" } }));

        sources.sysBlock = fixture.Path("no/such/folder");
        QCOMPARE(platform::RemovableDrives(sources), Drives {});

        sources = fixture.Sources();
        sources.mountInfo = fixture.Path("no/such/mountinfo");
        QCOMPARE(platform::RemovableDrives(sources), Drives {});
        // A mount table that cannot be read as a file.
        sources.mountInfo = fixture.Path("sys");
        QCOMPARE(platform::RemovableDrives(sources), Drives {});
    }

    void systemTableIsReadable()
    {
        // This machine's own tables: whatever is mounted, every drive found must have a device and a root.
        for (const RemovableDrive& drive : platform::RemovableDrives()) {
            QVERIFY(!drive.device.isEmpty());
            QVERIFY(drive.root.startsWith('/'));
        }
        QVERIFY(!platform::ParseMountInfo([] {
            QFile file(DriveSources {}.mountInfo);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }())
                     .isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRemovableDrives)
#include "tst_removabledrives.moc"
