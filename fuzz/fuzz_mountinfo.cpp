// Fuzz target: the mount table reader of the removable-drive finder. Any text gives well-formed entries,
// and the drives found on a fixed device tree are exactly the whole-file-system mounts of its two removable
// devices, with the label of the partition.
#include "FuzzSupport.h"

#include "platform/RemovableDrives.h"

using platform::DriveSources;
using platform::MountEntry;
using platform::RemovableDrive;

namespace {

// A disk sdb (8:16, removable) with a partition sdb1 (8:17) labelled "MY KEY", and a fixed disk sda (8:0).
DriveSources MakeDeviceTree()
{
    const QString root = fuzz::ScratchFolder() + QStringLiteral("/tree");
    QDir().mkpath(root + QStringLiteral("/devices/sda"));
    QDir().mkpath(root + QStringLiteral("/devices/sdb/sdb1"));
    QDir().mkpath(root + QStringLiteral("/block"));
    QDir().mkpath(root + QStringLiteral("/by-label"));
    const auto write = [&](const QString& path, const QByteArray& bytes) {
        QFile file(root + path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    };
    write(QStringLiteral("/devices/sda/removable"), "0\n");
    write(QStringLiteral("/devices/sdb/removable"), "1\n");
    write(QStringLiteral("/devices/sdb/sdb1/partition"), "1\n");
    QFile::link(root + QStringLiteral("/devices/sda"), root + QStringLiteral("/block/8:0"));
    QFile::link(root + QStringLiteral("/devices/sdb"), root + QStringLiteral("/block/8:16"));
    QFile::link(root + QStringLiteral("/devices/sdb/sdb1"), root + QStringLiteral("/block/8:17"));
    QFile::link(QStringLiteral("../../sdb1"), root + QStringLiteral("/by-label/MY\\x20KEY"));
    DriveSources sources;
    sources.mountInfo = fuzz::ScratchFolder() + QStringLiteral("/mountinfo");
    sources.sysBlock = root + QStringLiteral("/block");
    sources.byLabel = root + QStringLiteral("/by-label");
    return sources;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const DriveSources sources = MakeDeviceTree();
    const QByteArray text = fuzz::Bytes(data, size);
    const QList<MountEntry> entries = platform::ParseMountInfo(text);
    QList<RemovableDrive> expected;
    for (const MountEntry& entry : entries) {
        FUZZ_CHECK(entry.major >= 0 && entry.minor >= 0 && !entry.root.isEmpty() && !entry.mountPoint.isEmpty());
        if (entry.root != QLatin1String("/") || entry.major != 8 || (entry.minor != 16 && entry.minor != 17))
            continue;
        const bool partition = entry.minor == 17;
        expected.append({ partition ? QStringLiteral("sdb1") : QStringLiteral("sdb"),
            partition ? QStringLiteral("MY KEY") : QString(), entry.mountPoint });
    }

    fuzz::WriteScratch("mountinfo", data, size);
    FUZZ_CHECK(platform::RemovableDrives(sources) == expected);

    // A field without escapes decodes to its own text.
    for (const QByteArray& field : text.split(' ')) {
        if (!field.contains('\\'))
            FUZZ_CHECK(platform::DecodeMountField(field) == QString::fromUtf8(field));
    }
    return 0;
}
