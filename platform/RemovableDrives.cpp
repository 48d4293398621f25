// The removable drives mounted now, from the mount table, the block devices of sysfs and the label links.
#include "platform/RemovableDrives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace platform {

namespace {

    int HexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    bool IsOctal(char c)
    {
        return c >= '0' && c <= '7';
    }

    // "8:17" into its two numbers.
    bool ParseDeviceNumber(const QByteArray& text, int& major, int& minor)
    {
        const QList<QByteArray> parts = text.split(':');
        if (parts.size() != 2)
            return false;
        bool majorOk = false;
        bool minorOk = false;
        major = parts[0].toInt(&majorOk);
        minor = parts[1].toInt(&minorOk);
        return majorOk && minorOk && major >= 0 && minor >= 0;
    }

    QByteArray ReadSmallFile(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.read(4096);
    }

    // Every label link: the name of the device it points to, with the label it stands for.
    QHash<QString, QString> LabelsByDevice(const QString& folder)
    {
        QHash<QString, QString> labels;
        // QDir::System lists links whose target is missing too; the target is only compared by name.
        const QFileInfoList links
            = QDir(folder).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& link : links) {
            if (!link.isSymLink())
                continue;
            const QString device = QFileInfo(link.symLinkTarget()).fileName();
            if (!device.isEmpty())
                labels.insert(device, DecodeLabelName(link.fileName()));
        }
        return labels;
    }

    // The sysfs folder of the block device M:m, resolved, or empty when there is none (tmpfs, proc, ...).
    QString BlockDeviceFolder(const DriveSources& sources, const MountEntry& entry)
    {
        const QString link = sources.sysBlock + QLatin1Char('/') + QString::number(entry.major) + QLatin1Char(':')
            + QString::number(entry.minor);
        return QFileInfo(link).canonicalFilePath();
    }

    // A partition carries no removable flag of its own: the disk it is on, its parent folder, has it.
    bool IsRemovable(const QString& deviceFolder)
    {
        QString disk = deviceFolder;
        if (QFileInfo::exists(deviceFolder + QStringLiteral("/partition")))
            disk = QFileInfo(deviceFolder).path();
        return ReadSmallFile(disk + QStringLiteral("/removable")).trimmed() == "1";
    }

} // namespace

QString DecodeMountField(const QByteArray& field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) && IsOctal(field[i + 2])
            && IsOctal(field[i + 3])) {
            bytes.append(char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            bytes.append(field[i]);
        }
    }
    return QString::fromUtf8(bytes);
}

QString DecodeLabelName(const QString& name)
{
    const QByteArray field = name.toUtf8();
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] == 'x' && HexValue(field[i + 2]) >= 0
            && HexValue(field[i + 3]) >= 0) {
            bytes.append(char(HexValue(field[i + 2]) * 16 + HexValue(field[i + 3])));
            i += 3;
        } else {
            bytes.append(field[i]);
        }
    }
    return QString::fromUtf8(bytes);
}

QList<MountEntry> ParseMountInfo(const QByteArray& text)
{
    // id parent M:m root mount-point options [optional fields...] - type source super-options
    QList<MountEntry> entries;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf(QByteArray("-"), 6);
        if (separator < 0 || separator + 2 >= fields.size())
            continue;
        MountEntry entry;
        if (!ParseDeviceNumber(fields[2], entry.major, entry.minor) || fields[3].isEmpty() || fields[4].isEmpty())
            continue;
        entry.root = DecodeMountField(fields[3]);
        entry.mountPoint = DecodeMountField(fields[4]);
        entry.fsType = DecodeMountField(fields[separator + 1]);
        entry.source = DecodeMountField(fields[separator + 2]);
        entries.append(entry);
    }
    return entries;
}

QList<RemovableDrive> RemovableDrives(const DriveSources& sources)
{
    QFile mountInfo(sources.mountInfo);
    if (!mountInfo.open(QIODevice::ReadOnly))
        return {};
    // Files of /proc report no size: read to the end.
    const QList<MountEntry> entries = ParseMountInfo(mountInfo.readAll());
    QList<RemovableDrive> drives;
    QHash<QString, QString> labels;
    bool labelsRead = false;
    for (const MountEntry& entry : entries) {
        // A bind mount of a sub-folder is not the drive's root.
        if (entry.root != QLatin1String("/"))
            continue;
        const QString folder = BlockDeviceFolder(sources, entry);
        if (folder.isEmpty() || !IsRemovable(folder))
            continue;
        if (!labelsRead) {
            labels = LabelsByDevice(sources.byLabel);
            labelsRead = true;
        }
        RemovableDrive drive;
        drive.device = QFileInfo(folder).fileName();
        drive.label = labels.value(drive.device);
        drive.root = entry.mountPoint;
        drives.append(drive);
    }
    return drives;
}

} // namespace platform
