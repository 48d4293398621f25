// The program's settings in the user's registry store, and the portable mode that carries them in settings.ini.
#include "support/U_Settings.h"

#include "support/U_ShellFile.h"

#include "platform/DesktopEntries.h"
#include "platform/RegistryStore.h"
#include "support/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

using platform::RegistryStore;
using platform::RegistryType;
using platform::RegistryValue;
using platform::StoreUse;

namespace {

const QString kStringSection = QStringLiteral("Settings");
const QString kIntegerSection = QStringLiteral("Settings_DWORD");

QString ProductKey()
{
    return ProductKeyPath(QStringLiteral("Brevlin"));
}

// The user's store as the window uses it: never waiting more than a moment for another copy of the program.
RegistryStore UserStore()
{
    return RegistryStore(RegistryStore::DefaultPath(), StoreUse::Interactive);
}

}  // namespace

QString MakerKeyPath()
{
    return QStringLiteral("SOFTWARE\\Quillmoor");
}

QString ProductKeyPath(const QString& productName)
{
    return MakerKeyPath() + u'\\' + productName;
}

QString ReadProductSetting(const QString& name)
{
    RegistryStore store = UserStore();
    if (!store.CreateKey(ProductKey()))
        return {};
    // A value of another type (an integer imported from "Settings_DWORD") reads as empty, as a missing one.
    return store.ReadString(ProductKey(), name).value_or(QString());
}

bool WriteProductSetting(const QString& name, const QString& text)
{
    return UserStore().WriteString(ProductKey(), name, text);
}

bool WriteProductSettingInt(const QString& name, int value)
{
    return WriteProductSetting(name, QString::number(value));
}

void WriteMakerValue(const QString& name, const QString& text)
{
    UserStore().WriteString(MakerKeyPath(), name, text);
}

void DeleteMakerValue(const QString& name)
{
    RegistryStore store = UserStore();
    if (store.CreateKey(MakerKeyPath()))
        store.DeleteValue(MakerKeyPath(), name);
}

void DeleteProductKey(const QString& productName)
{
    if (!productName.isEmpty())
        UserStore().DeleteKey(ProductKeyPath(productName));
}

void DeleteMakerKeyIfEmpty()
{
    UserStore().DeleteKeyIfEmpty(MakerKeyPath());
}

void RemoveSettingsStoreIfEmpty()
{
    const QString path = RegistryStore::DefaultPath();
    if (RegistryStore::RemoveIfEmpty(path))
        QDir().rmdir(QFileInfo(path).absolutePath());
}

void KeepToolkitSettingsIn(const QString& folder)
{
    for (const QSettings::Format format : { QSettings::NativeFormat, QSettings::IniFormat })
        QSettings::setPath(format, QSettings::UserScope, folder);
}

void ListUninstallEntries(QStringList& names, QStringList& errors)
{
    platform::ListDesktopEntries(names, errors);
}

bool IsProductInstalled(const QString& prefix)
{
    QStringList names;
    QStringList errors;
    ListUninstallEntries(names, errors);
    return std::any_of(names.cbegin(), names.cend(),
        [&](const QString& name) { return name.startsWith(prefix, Qt::CaseInsensitive); });
}

void ImportSettingsFromIni(const QString& productName, const QString& iniPath)
{
    RegistryStore store = UserStore();
    const QString key = ProductKeyPath(productName);
    if (!store.CreateKey(key))
        return;
    // After a copy was stopped without its exit (killed, a power cut), the file holds the settings of the
    // run before, and the store the newer ones; and while another copy runs, the store is what it uses. The
    // file counts only when it was changed after the store's settings were last written.
    const QFileInfo file(iniPath);
    const std::optional<QDateTime> written = store.LastWriteTime(key);
    if (written && file.exists() && file.lastModified() < *written)
        return;
    TIniFile ini(iniPath);
    if (!ini.Load())
        return;
    QList<RegistryValue> values;
    for (const auto& [name, text] : ini.SectionEntries(kStringSection))
        values += RegistryValue::String(name, text);
    for (const auto& [name, text] : ini.SectionEntries(kIntegerSection))
        values += RegistryValue::Integer(name, text.toInt(nullptr, 10));  // 0 when not a number
    if (!values.isEmpty())
        store.WriteValues(key, values);
}

bool ExportSettingsToIni(const QString& productName, const QString& iniPath)
{
    RegistryStore store = UserStore();
    const QString key = ProductKeyPath(productName);
    if (!store.CreateKey(key))
        return false;
    const std::optional<QList<RegistryValue>> values = store.Values(key);
    TIniFile ini(iniPath);
    // A file that cannot be read whole is never rewritten: what it holds would be lost.
    if (!values || !ini.Load())
        return false;
    bool written = true;
    for (const RegistryValue& value : *values) {
        if (value.type == RegistryType::String)
            written = ini.WriteString(kStringSection, value.name, value.text);
        else if (value.type == RegistryType::Integer)
            written = ini.WriteInteger(kIntegerSection, value.name, value.integer);
        if (!written)
            break;
    }
    return ini.Save() && written;
}

bool SaveDeferredSettings(int waitMs)
{
    return RegistryStore::FlushDeferredWrites(RegistryStore::DefaultPath(), waitMs);
}

QString CleanVirtualStore(const QString& programFolder, const QString& localDataFolder)
{
    if (programFolder.isEmpty() || localDataFolder.isEmpty())
        return {};
    // The absolute path in place of the drive: "/opt/brevlin/" is mirrored as "VirtualStore/opt/brevlin/",
    // and the root folder as "VirtualStore/" itself. A cleaned path can still begin with "/..", which is
    // the root again; left in, it would lead out of VirtualStore.
    QStringList parts = QDir::cleanPath(QDir(programFolder).absolutePath()).split(u'/', Qt::SkipEmptyParts);
    while (!parts.isEmpty() && parts.front() == QLatin1String(".."))
        parts.removeFirst();
    const QString candidate
        = QDir::cleanPath(localDataFolder + QStringLiteral("/VirtualStore/") + parts.join(u'/')) + u'/';
    const QFileInfo info(candidate);
    if (!info.isDir() || info.isSymLink())
        return {};
    DeleteFilesByExtension(candidate, QStringLiteral("SPK"));
    return candidate;
}

QString CleanVirtualStore(const QString& programFolder)
{
    return CleanVirtualStore(programFolder, SpecialFolderPath(kFolderLocalAppData));
}
