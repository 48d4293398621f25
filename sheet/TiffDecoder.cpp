// TIFF pictures through libtiff: the file's first picture, laid on white, turned by its Orientation tag.
#include "sheet/PictureDecoders.h"

#include "platform/BigBuffer.h"
#include "sheet/PictureErrors.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

const char* const kKind = "TIFF";
const char* const kRawPicture = "a camera's raw picture";

// The largest single block libtiff may take: the strip of an uncompressed picture of kMaxPicturePixels in 8-bit
// RGBA, or of two thirds of that in 16-bit RGB. A forged strip or tile size beyond it is an error, not an
// allocation.
constexpr tmsize_t kMaxTiffAllocation = tmsize_t(kMaxPicturePixels) * 4;
// Rows decoded between two looks at the cancel flag, rounded up to whole strips or tiles.
constexpr uint32_t kRowsBetweenLooks = 64;

// The file's bytes as libtiff reads them: from memory, handed over as the mapping of the file, which libtiff
// only reads (the mappings it makes of files are read-only).
struct TiffSource {
    QByteArrayView data;
    uint64_t at = 0;
};

tmsize_t ReadTiffBytes(thandle_t handle, void* out, tmsize_t length)
{
    auto* source = static_cast<TiffSource*>(handle);
    const uint64_t size = uint64_t(source->data.size());
    if (length <= 0 || source->at >= size)
        return 0;
    const auto count = tmsize_t(std::min<uint64_t>(uint64_t(length), size - source->at));
    std::memcpy(out, source->data.data() + source->at, size_t(count));
    source->at += uint64_t(count);
    return count;
}

tmsize_t WriteTiffBytes(thandle_t, void*, tmsize_t) { return 0; }

toff_t SeekTiff(thandle_t handle, toff_t offset, int whence)
{
    auto* source = static_cast<TiffSource*>(handle);
    const uint64_t base = whence == SEEK_CUR ? source->at : whence == SEEK_END ? uint64_t(source->data.size()) : 0;
    source->at = base + offset;
    return source->at;
}

int CloseTiff(thandle_t) { return 0; }

toff_t TiffSize(thandle_t handle) { return toff_t(static_cast<TiffSource*>(handle)->data.size()); }

int MapTiff(thandle_t handle, void** base, toff_t* size)
{
    // libtiff 4.5 refuses uncompressed tiles that it reads through ReadTiffBytes ("Invalid tile byte count"),
    // never those it finds in a mapping.
    auto* source = static_cast<TiffSource*>(handle);
    *base = const_cast<char*>(source->data.data());
    *size = toff_t(source->data.size());
    return 1;
}

void UnmapTiff(thandle_t, void*, toff_t) { }

// libtiff's errors and warnings: the sentence for the user comes from what failed, so they are only kept off
// the standard error.
int OnTiffMessage(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// True when some strip or tile of the current picture lies past the end of the file.
bool StripsPastTheEnd(TIFF* tiff, uint64_t fileBytes)
{
    const uint32_t count = TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t offset = TIFFGetStrileOffset(tiff, i);
        const uint64_t bytes = TIFFGetStrileByteCount(tiff, i);
        if (offset > fileBytes || bytes > fileBytes - offset)
            return true;
    }
    return false;
}

// libtiff's RGBA reader turns the pictures it reads upside down or mirrors them towards the orientation it is
// asked for, but never transposes them: asked for the orientation of the same group (1 to 4 for 5 to 8), it
// gives the rows as they are stored, which ApplyOrientation then turns.
uint16_t StoredOrder(uint16_t orientation)
{
    return orientation >= 5 && orientation <= 8 ? uint16_t(orientation - 4) : orientation;
}

// One libtiff pixel (R, G, B, A in the bytes of a 32-bit number) as an opaque Qt pixel on white. libtiff gives
// colour with alpha premultiplied, grey with alpha as the file holds it.
inline QRgb OnWhite(uint32_t pixel, bool premultiplied)
{
    const int alpha = int(TIFFGetA(pixel));
    const auto lay = [alpha, premultiplied](int channel) {
        if (premultiplied)
            return std::min(255, channel + 255 - alpha);
        return (channel * alpha + 255 * (255 - alpha) + 127) / 255;
    };
    return qRgb(lay(int(TIFFGetR(pixel))), lay(int(TIFFGetG(pixel))), lay(int(TIFFGetB(pixel))));
}

// True when libtiff's RGBA reader leaves the alpha of this picture's pixels straight, as grey pictures with
// unassociated alpha come out; every other picture comes out premultiplied.
bool StraightAlpha(TIFF* tiff)
{
    uint16_t photometric = 0;
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    return grey && extraCount > 0 && extra && extra[0] == EXTRASAMPLE_UNASSALPHA;
}

PictureResult ReadTiffPicture(TIFF* tiff, TiffSource& source, const std::atomic<bool>* cancel)
{
    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0)
        return { {}, DamagedError(QString::fromLatin1(kKind)) };
    if (AbovePixelLimit(width, height))
        return { {}, TooLargeError(width, height) };
    if (StripsPastTheEnd(tiff, uint64_t(source.data.size())))
        return { {}, IncompleteError() };
    char problem[1024] = {};
    if (!TIFFRGBAImageOK(tiff, problem))
        return { {}, UnsupportedError(QString::fromLatin1(kKind)) };
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    if (orientation < 1 || orientation > 8)
        orientation = ORIENTATION_TOPLEFT;
    uint32_t band = 0;
    if (!(TIFFIsTiled(tiff) ? TIFFGetField(tiff, TIFFTAG_TILELENGTH, &band)
                            : TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &band))
        || band == 0)
        band = height;
    band = std::min(height, std::max(band, (kRowsBetweenLooks + band - 1) / band * band));
    const bool premultiplied = !StraightAlpha(tiff);

    TIFFRGBAImage reader {};
    if (!TIFFRGBAImageBegin(&reader, tiff, 1, problem))
        return { {}, UnsupportedError(QString::fromLatin1(kKind)) };
    reader.req_orientation = StoredOrder(orientation);
    QImage picture = platform::NewBigImage(int(width), int(height), QImage::Format_ARGB32);
    bool read = !picture.isNull();
    bool cancelled = false;
    for (uint32_t row = 0; read && row < height; row += band) {
        if (IsCancelled(cancel)) {
            cancelled = true;
            break;
        }
        const uint32_t rows = std::min(band, height - row);
        reader.row_offset = int(row);
        reader.col_offset = 0;
        auto* first = reinterpret_cast<uint32_t*>(picture.scanLine(int(row)));
        read = TIFFRGBAImageGet(&reader, first, width, rows) != 0;
        for (uint32_t y = row; read && y < row + rows; ++y) {
            auto* line = reinterpret_cast<uint32_t*>(picture.scanLine(int(y)));
            for (uint32_t x = 0; x < width; ++x)
                line[x] = OnWhite(line[x], premultiplied);
        }
    }
    TIFFRGBAImageEnd(&reader);
    if (cancelled)
        return { {}, CancelledError() };
    if (picture.isNull())
        return { {}, OutOfMemoryError() };
    if (!read)
        return { {}, DamagedError(QString::fromLatin1(kKind)) };
    return UprightResult(picture, orientation);
}

}  // namespace

QString TiffHeaderProblem(QByteArrayView head, int64_t)
{
    // The first directory, when it lies within the first bytes: its size, and whether it is a raw file's (whose
    // first picture is a small preview, a reduced image, or which names the version of Adobe's raw format).
    const auto* tiff = reinterpret_cast<const uint8_t*>(head.data());
    const auto size = size_t(head.size());
    const std::optional<uint32_t> width = TiffTagValue(tiff, size, TIFFTAG_IMAGEWIDTH);
    const std::optional<uint32_t> height = TiffTagValue(tiff, size, TIFFTAG_IMAGELENGTH);
    if (width && height && AbovePixelLimit(*width, *height))
        return TooLargeError(*width, *height);
    const std::optional<uint32_t> subfile = TiffTagValue(tiff, size, TIFFTAG_SUBFILETYPE);
    if ((subfile && (*subfile & FILETYPE_REDUCEDIMAGE)) || TiffTagValue(tiff, size, TIFFTAG_DNGVERSION))
        return NotAPictureError(QString::fromLatin1(kRawPicture));
    return {};
}

PictureResult DecodeTiff(QByteArrayView data, const std::atomic<bool>* cancel)
{
    if (const QString problem = TiffHeaderProblem(data, data.size()); !problem.isEmpty())
        return { {}, problem };
    TiffSource source;
    source.data = data;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, OnTiffMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, OnTiffMessage, nullptr);
    TIFF* tiff = TIFFClientOpenExt("picture", "r", &source, ReadTiffBytes, WriteTiffBytes, SeekTiff, CloseTiff,
        TiffSize, MapTiff, UnmapTiff, options);
    TIFFOpenOptionsFree(options);
    if (!tiff) {
        // A header or first directory that the file is too short to hold is cut short, anything else damaged.
        const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
        const bool big = data.startsWith("MM");
        const bool cut = data.size() < 8 || ReadUint32(bytes + 4, big) > uint64_t(data.size()) - 2;
        return { {}, cut ? IncompleteError() : DamagedError(QString::fromLatin1(kKind)) };
    }
    PictureResult result = ReadTiffPicture(tiff, source, cancel);
    TIFFClose(tiff);
    return result;
}
