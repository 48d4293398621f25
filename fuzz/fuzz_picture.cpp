// Fuzz target: the picture loader, every kind it reads (JPEG, Windows bitmaps, PNG, TIFF, WebP, HEIF), each
// reached through its first bytes. Every input gives either an opaque picture within the pixel limit or one
// clear sentence; a header that claims more pixels is refused before the pixels are allocated (the fuzzer runs
// with a memory limit that such an allocation would break).
#include "FuzzSupport.h"

#include "sheet/PictureFile.h"

namespace {

void Check(const PictureResult& result)
{
    FUZZ_CHECK(result.picture.isNull() != result.error.isEmpty());
    if (result.picture.isNull())
        return;
    const QImage& picture = result.picture;
    FUZZ_CHECK(picture.format() == QImage::Format_ARGB32);
    FUZZ_CHECK(int64_t(picture.width()) * picture.height() <= kMaxPicturePixels);
    // Opaque: the first and the last row are enough to see a decoder that leaves alpha unset.
    for (int y : { 0, picture.height() - 1 }) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            FUZZ_CHECK(qAlpha(row[x]) == 255);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    // Inputs of odd length also take the decoder's shrinking road.
    const QSize atLeast = size % 2 ? QSize(5, 3) : QSize();
    const PictureResult result = DecodePicture(bytes, atLeast);
    Check(result);
    // Reading from a file costs a second decode: kept to small pictures, so that a tiny file whose frame
    // announces tens of megapixels does not spend the run's time on itself.
    const bool small = int64_t(result.picture.width()) * result.picture.height() <= 4'000'000;
    if (!result.picture.isNull() && atLeast.isEmpty() && small) {
        // Turned upright whatever the file's orientation: a picture never loses or gains pixels.
        const PictureResult file = LoadPictureFile(fuzz::WriteScratch("picture.jpg", data, size));
        FUZZ_CHECK(file.picture == result.picture);
    }
    return 0;
}
