// Fuzz target: format labels read back into photo sizes. A label from a language file may say anything;
// what is read is a real, positive size that the sheet engine can take in whole millimetres.
#include "FuzzSupport.h"

#include "sheet/PhotoFormats.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString label = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<PhotoFormat> format = ParseFormatLabel(label);
    (void)NormMaskAllowed(format);
    if (!format)
        return 0;
    FUZZ_CHECK(format->label == label);
    FUZZ_CHECK(format->unit == QLatin1String("mm") || format->unit == QLatin1String("in"));
    FUZZ_CHECK(std::isfinite(format->width) && std::isfinite(format->height));
    FUZZ_CHECK(format->width > 0 && format->height > 0);
    const SizeMm mm = SheetSizeMm(*format);
    FUZZ_CHECK(mm.width >= 0 && mm.height >= 0);
    return 0;
}
