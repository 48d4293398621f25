// Fuzz target: the version resource of executables, ELF and PE. The same bytes are read from memory and
// from a file, which must agree; the bytes are also parsed as a bare version block, and the file is read
// through the version information component that the program uses.
#include "FuzzSupport.h"

#include "platform/VersionResource.h"
#include "support/C_VersionInfo.h"

#include <cstring>

using platform::VersionResource;

namespace {

bool Same(const std::optional<VersionResource>& a, const std::optional<VersionResource>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    if (a->block != b->block || a->fixed.has_value() != b->fixed.has_value() || a->translations != b->translations)
        return false;
    if (a->fixed && std::memcmp(&*a->fixed, &*b->fixed, sizeof(platform::FixedFileInfo)) != 0)
        return false;
    if (a->stringTables.size() != b->stringTables.size())
        return false;
    for (qsizetype i = 0; i < a->stringTables.size(); ++i) {
        if (a->stringTables[i].key != b->stringTables[i].key || a->stringTables[i].strings != b->stringTables[i].strings)
            return false;
    }
    return true;
}

void Inspect(const std::optional<VersionResource>& resource, size_t inputSize)
{
    if (!resource)
        return;
    FUZZ_CHECK(size_t(resource->block.size()) <= inputSize);
    // A block parsed again from its own bytes is the same block.
    FUZZ_CHECK(Same(platform::ParseVersionBlock(resource->block), resource));
    (void)resource->StringValue(QStringLiteral("FileVersion"));
    if (resource->fixed)
        (void)platform::FixedVersionText(*resource->fixed);
    for (uint32_t translation : resource->translations)
        (void)platform::TranslationTableKey(translation);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView image(data, qsizetype(size));
    Inspect(platform::ParseVersionBlock(image), size);

    const QByteArray block = platform::FindVersionBlock(image);
    FUZZ_CHECK(size_t(block.size()) <= size);
    const std::optional<VersionResource> fromMemory
        = block.isEmpty() ? std::nullopt : platform::ParseVersionBlock(block);
    Inspect(fromMemory, size);

    const QString path = fuzz::WriteScratch("program.exe", data, size);
    FUZZ_CHECK(Same(platform::ReadVersionResource(path), fromMemory));

    TVersionInfo info;
    info.SetFileName(path);
    FUZZ_CHECK(info.FileName() == path);
    info.LoadInfo();
    FUZZ_CHECK(info.InfoLoaded() == fromMemory.has_value() || !info.InfoLoaded());
    (void)info.FileVersion();
    (void)info.FileVersionFloat();
    (void)info.ProductVersionFloat();
    (void)info.FileVersionInt();
    (void)info.LanguageName();
    (void)info.FileDate();
    return 0;
}
