// Fuzz target: the settings file reader. Any file loads; one entry written into it reads back at once and
// after saving and loading again, while the section's other entries keep their values and their order.
#include "FuzzSupport.h"

#include "support/IniFile.h"

namespace {

// The input is the file, optionally followed by "\0\0" and the entry to write as "section\0key\0value".
struct Input {
    QByteArray file;
    QString section = QStringLiteral("Settings");
    QString key = QStringLiteral("langue");
    QString value = QStringLiteral("1036");
};

Input Split(const QByteArray& bytes)
{
    Input input;
    const qsizetype separator = bytes.indexOf(QByteArrayView("\0\0", 2));
    if (separator < 0) {
        input.file = bytes;
        return input;
    }
    input.file = bytes.left(separator);
    const QList<QByteArray> parts = bytes.mid(separator + 2).split('\0');
    input.section = QString::fromUtf8(parts.value(0));
    input.key = QString::fromUtf8(parts.value(1));
    input.value = QString::fromUtf8(parts.value(2));
    return input;
}

// The section's entries as they should be after `key` is set to `value`.
TIniFile::Entries Expected(TIniFile::Entries entries, const QString& key, const QString& value)
{
    for (auto& entry : entries) {
        if (entry.first.compare(key, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return entries;
        }
    }
    entries.append({ key, value });
    return entries;
}

// Entries alike: the same values in the same order, names equal without regard to case (a write may spell
// the name of an entry it replaces its own way).
bool Alike(const TIniFile::Entries& a, const TIniFile::Entries& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].first.compare(b[i].first, Qt::CaseInsensitive) != 0 || a[i].second != b[i].second)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Input input = Split(fuzz::Bytes(data, size));
    const QString path = fuzz::WriteScratch("settings.ini", reinterpret_cast<const uint8_t*>(input.file.constData()),
        size_t(input.file.size()));
    TIniFile ini(path);
    FUZZ_CHECK(ini.Load());
    const TIniFile::Entries before = ini.SectionEntries(input.section);
    const bool existed = ini.SectionExists(input.section);
    (void)ini.ReadInteger(input.section, input.key, -1);

    if (!ini.WriteString(input.section, input.key, input.value)) {
        FUZZ_CHECK(!ini.ErrorText().isEmpty());
        FUZZ_CHECK(ini.SectionEntries(input.section) == before && ini.SectionExists(input.section) == existed);
        return 0;
    }
    FUZZ_CHECK(ini.ReadString(input.section, input.key, QStringLiteral("<missing>")) == input.value);
    const TIniFile::Entries expected = Expected(before, input.key, input.value);
    FUZZ_CHECK(Alike(ini.SectionEntries(input.section), expected));

    FUZZ_CHECK(ini.Save());
    TIniFile reloaded(path);
    FUZZ_CHECK(reloaded.Load());
    FUZZ_CHECK(reloaded.ReadString(input.section, input.key, QStringLiteral("<missing>")) == input.value);
    FUZZ_CHECK(Alike(reloaded.SectionEntries(input.section), expected));
    return 0;
}
