// PNG pictures through libpng: every bit depth and colour type, laid on white, turned by their eXIf chunk.
#include "sheet/PictureDecoders.h"

#include "platform/BigBuffer.h"
#include "sheet/PictureErrors.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

const char* const kKind = "PNG";

// Deflate codes at most 258 bytes in two bits: a file holds at most 1032 bytes of rows for each of its bytes.
constexpr int64_t kMaxDeflateRatio = 1032;
// Ancillary chunks libpng keeps between the header and the picture data: a file of millions of them must not
// cost a list of millions.
constexpr png_uint_32 kMaxKeptChunks = 128;
// The largest chunk libpng allocates whole: EXIF data with a thumbnail is a few dozen kilobytes.
constexpr png_alloc_size_t kMaxChunkBytes = 1 << 20;

uint32_t BigEndian32(const uint8_t* p)
{
    return ReadUint32(p, true);
}

// What one decoding holds while libpng may jump out of it at any error.
struct PngDecoding {
    QByteArrayView data;
    size_t at = 0;
    const std::atomic<bool>* cancel = nullptr;
    QImage picture;
    int orientation = 1;
    bool truncated = false;  // the file ended before libpng had what it asked for
    bool cancelled = false;
    bool outOfMemory = false;
    char message[200] = {};
};

void ReadPngBytes(png_structp png, png_bytep out, size_t length)
{
    auto* decoding = static_cast<PngDecoding*>(png_get_io_ptr(png));
    if (length > size_t(decoding->data.size()) - decoding->at) {
        decoding->truncated = true;
        png_error(png, "the file ends early");
    }
    std::memcpy(out, decoding->data.data() + decoding->at, length);
    decoding->at += length;
}

void OnPngError(png_structp png, png_const_charp message)
{
    auto* decoding = static_cast<PngDecoding*>(png_get_error_ptr(png));
    std::snprintf(decoding->message, sizeof decoding->message, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) { }

// Reads the whole picture into decoding.picture, 32 bits a pixel in Qt's order, alpha as the file has it.
// False when libpng gave up or the decoding is no longer wanted. Nothing in this frame changes after setjmp:
// what the decoding keeps lives in `decoding`.
bool ReadPng(png_structp png, png_infop info, PngDecoding& decoding)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &decoding, ReadPngBytes);
    // The file's own header was judged before (PngHeaderProblem); these are libpng's own guards beside it.
    png_set_user_limits(png, png_uint_32(kMaxPicturePixels), png_uint_32(kMaxPicturePixels));
    png_set_chunk_cache_max(png, kMaxKeptChunks);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    // Only the pixels and the orientation count: text, colour profiles and the rest are skipped unread, so
    // that no compressed text or profile is ever inflated.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte kExif[] = "eXIf";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kExif, 1);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (AbovePixelLimit(width, height))
        png_error(png, "too large");
    png_set_expand(png);  // palette to colour, 1, 2 and 4 bits to 8, a transparent colour to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "unexpected row size");

    decoding.picture = platform::NewBigImage(int(width), int(height), QImage::Format_ARGB32);
    if (decoding.picture.isNull()) {
        decoding.outOfMemory = true;
        png_error(png, "out of memory");
    }
    // An interlaced picture comes in seven passes over the rows, each filling in more of every row.
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            if (IsCancelled(decoding.cancel)) {
                decoding.cancelled = true;
                return false;
            }
            png_read_row(png, decoding.picture.scanLine(int(y)), nullptr);
        }
    }
    // The eXIf chunk may come after the picture data.
    png_read_end(png, info);
    png_bytep exif = nullptr;
    png_uint_32 exifBytes = 0;
    if (png_get_eXIf_1(png, info, &exifBytes, &exif) && exif)
        decoding.orientation = EmbeddedExifOrientation(exif, exifBytes).value_or(1);
    return true;
}

}  // namespace

QString PngHeaderProblem(QByteArrayView head, int64_t fileBytes)
{
    // The signature, then the IHDR chunk: width, height, bit depth, colour type.
    if (head.size() < 33 || std::memcmp(head.data() + 12, "IHDR", 4) != 0)
        return {};
    const auto* header = reinterpret_cast<const uint8_t*>(head.data()) + 16;
    const int64_t width = BigEndian32(header);
    const int64_t height = BigEndian32(header + 4);
    if (AbovePixelLimit(width, height))
        return TooLargeError(width, height);
    int channels = 0;
    switch (header[9]) {
    case 0: case 3: channels = 1; break;
    case 2: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return {};
    }
    // Every row begins with its filter byte. A file that holds too few bytes for the rows it announces, even
    // compressed as tightly as deflate can, ends before its picture does: refused before anything is
    // allocated or inflated.
    const int64_t rowBytes = 1 + (width * channels * header[8] + 7) / 8;
    if (fileBytes * kMaxDeflateRatio < height * rowBytes)
        return IncompleteError();
    return {};
}

PictureResult DecodePng(QByteArrayView data, const std::atomic<bool>* cancel)
{
    if (const QString problem = PngHeaderProblem(data, data.size()); !problem.isEmpty())
        return { {}, problem };
    PngDecoding decoding;
    decoding.data = data;
    decoding.cancel = cancel;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoding, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return { {}, OutOfMemoryError() };
    }
    const bool read = ReadPng(png, info, decoding);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read) {
        if (decoding.cancelled)
            return { {}, CancelledError() };
        if (decoding.outOfMemory)
            return { {}, OutOfMemoryError() };
        // Picture data that stops before the last row, in a file that goes on, is cut short all the same.
        if (decoding.truncated || std::strcmp(decoding.message, "Not enough image data") == 0)
            return { {}, IncompleteError() };
        return { {}, DamagedError(QString::fromLatin1(kKind)) };
    }
    LayOnWhite(decoding.picture);
    return UprightResult(decoding.picture, decoding.orientation);
}
