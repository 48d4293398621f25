// Fuzz target: version texts from outside, the update server's reply and the version strings of executables.
// A four-part version reads back from its own text form, and the packed form of a version text ignores
// every character other than digits and separators.
#include "FuzzSupport.h"

#include "support/C_VersionInfo.h"
#include "update/U_OstrelVersion.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const TOstrelVersion version(text);
    for (int32_t part : { version.Major(), version.Minor(), version.Release(), version.Build() })
        FUZZ_CHECK(part <= 65535);
    const TOstrelVersion again(version.AsString());
    FUZZ_CHECK(again.Major() == version.Major() && again.Minor() == version.Minor()
        && again.Release() == version.Release() && again.Build() == version.Build());
    FUZZ_CHECK(!version.IsNewerThan(version) && !version.IsNewerThanPacked(version.PackedHigh(), version.PackedLow()));
    FUZZ_CHECK(version.PackedHighText() == QString::number(version.PackedHigh()));
    (void)version.IsValid();

    QString digitsAndSeparators;
    for (QChar c : text) {
        if ((c >= u'0' && c <= u'9') || c == u'.' || c == u',')
            digitsAndSeparators += c;
    }
    FUZZ_CHECK(VersionTextToInt(text) == VersionTextToInt(digitsAndSeparators));
    (void)VersionTextToFloat(text);
    return 0;
}
