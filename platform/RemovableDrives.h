// The removable drives mounted now: memory keys and cards, with their volume labels and mount points.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

// One mounted file system of a removable block device.
struct RemovableDrive {
    QString device; // the kernel's name of the block device, such as "sdb1"
    QString label; // the volume label as the file system carries it, blanks included; empty when it has none
    QString root; // the mount point, without trailing "/" (except for "/" itself)

    bool operator==(const RemovableDrive&) const = default;
};

// Where the drive finder reads the system's state. Tests point these at a fixture tree.
struct DriveSources {
    QString mountInfo = QStringLiteral("/proc/self/mountinfo"); // the mount table of this process
    QString sysBlock = QStringLiteral("/sys/dev/block"); // "M:m" links to each block device's folder
    QString byLabel = QStringLiteral("/dev/disk/by-label"); // one link a labelled file system, named by label
};

// One line of the mount table.
struct MountEntry {
    int major = 0;
    int minor = 0;
    QString root; // the folder of the file system that is mounted ("/" unless a bind mount of a sub-folder)
    QString mountPoint;
    QString fsType;
    QString source;

    bool operator==(const MountEntry&) const = default;
};

// The lines of a mountinfo text that have every field; malformed lines are skipped. Paths are decoded.
QList<MountEntry> ParseMountInfo(const QByteArray& text);
// A mountinfo field with its octal escapes ("\040" for a blank, "\134" for a backslash) decoded, as UTF-8.
QString DecodeMountField(const QByteArray& field);
// A by-label link name with its "\xNN" escapes decoded, as UTF-8 ("MY\x20KEY" is "MY KEY").
QString DecodeLabelName(const QString& name);

// The mounted file systems whose block device, or for a partition the disk it is on, is removable, in the
// order they were mounted; one entry per mount of a whole file system (bind mounts of sub-folders are
// left out). Anything that cannot be read counts as "not removable": an unreadable mount table gives an
// empty list. Reads a handful of small files; user-interface thread or any other.
QList<RemovableDrive> RemovableDrives(const DriveSources& sources = {});

} // namespace platform
