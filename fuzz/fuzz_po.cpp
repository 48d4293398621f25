// Fuzz target: the PO catalogue reader of the translators' tool. Any text either reads or is refused with a
// PoError; a catalogue that was read is written out and must read back as the same catalogue.
#include "FuzzSupport.h"

#include "tools/brevlin-spk/PoFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PoCatalogue catalogue;
    try {
        catalogue = ParsePo(fuzz::Bytes(data, size), QStringLiteral("input.po"));
    } catch (const PoError&) {
        return 0;
    }
    const QByteArray written = WritePo(catalogue);
    PoCatalogue again;
    try {
        again = ParsePo(written, QStringLiteral("written.po"));
    } catch (const PoError& error) {
        std::fprintf(stderr, "A written catalogue is refused: %s\n", error.what());
        std::abort();
    }
    FUZZ_CHECK(again.messages.size() == catalogue.messages.size());
    FUZZ_CHECK(again.header == catalogue.header);
    for (qsizetype i = 0; i < catalogue.messages.size(); ++i) {
        const PoMessage& before = catalogue.messages[i];
        const PoMessage& after = again.messages[i];
        FUZZ_CHECK(after.id == before.id && after.str == before.str);
        FUZZ_CHECK(after.hasContext == before.hasContext && after.context == before.context);
        FUZZ_CHECK(after.flags == before.flags);
    }
    FUZZ_CHECK(WritePo(again) == written);
    return 0;
}
