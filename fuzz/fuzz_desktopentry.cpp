// Fuzz target: the desktop-entry reader that tells an installed copy from a portable one. Any file gives a
// name of one line, and listing the entries of a folder gives the same name as reading the file directly.
#include "FuzzSupport.h"

#include "platform/DesktopEntries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietQt();
    // The user's folder holds the one entry under test; the system folders are an empty one of our own.
    QDir().mkpath(fuzz::ScratchFolder() + QStringLiteral("/data/applications"));
    QDir().mkpath(fuzz::ScratchFolder() + QStringLiteral("/system/applications"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(fuzz::ScratchFolder() + QStringLiteral("/data")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(fuzz::ScratchFolder() + QStringLiteral("/system")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray contents = fuzz::Bytes(data, size);
    const QString name = platform::DesktopEntryName(contents, QStringLiteral("quillmoor-brevlin.desktop"));
    FUZZ_CHECK(!name.isEmpty() && !name.contains(u'\n'));

    fuzz::WriteScratch("data/applications/quillmoor-brevlin.desktop", data, size);
    QStringList names;
    QStringList errors;
    platform::ListDesktopEntries(names, errors);
    FUZZ_CHECK(errors.isEmpty());
    FUZZ_CHECK(names.size() == 3);
    FUZZ_CHECK(names[1] == name);
    return 0;
}
