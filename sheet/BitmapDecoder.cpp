// Windows and OS/2 bitmaps: their headers and pixel records checked, then read by Qt.
#include "sheet/PictureDecoders.h"

#include "sheet/PictureErrors.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>

namespace {

// What a bitmap's headers say of its pixels.
struct BitmapHeader {
    int64_t width = 0;
    int64_t height = 0;
    int64_t pixelOffset = 0;
    unsigned bitCount = 0;
    uint32_t compression = 0;  // 0 none, 1 RLE8, 2 RLE4, 3 and 6 bit fields
};

// Reads the file header and the picture header: the 12-byte header of OS/2 bitmaps has 16-bit sizes, the
// Windows ones of 40 bytes and more 32-bit sizes (negative when the rows run top down).
std::optional<BitmapHeader> ReadBitmapHeader(QByteArrayView data)
{
    if (data.size() < 26)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    BitmapHeader header;
    header.pixelOffset = ReadUint32(bytes + 10, false);
    const uint32_t size = ReadUint32(bytes + 14, false);
    if (size == 12) {
        header.width = ReadUint16(bytes + 18, false);
        header.height = ReadUint16(bytes + 20, false);
        header.bitCount = ReadUint16(bytes + 24, false);
        return header;
    }
    // The picture headers Windows and OS/2 wrote, of 40 to 124 bytes; anything else is damage, not a size.
    static constexpr uint32_t kKnownSizes[] = { 40, 52, 56, 64, 108, 124 };
    if (std::find(std::begin(kKnownSizes), std::end(kKnownSizes), size) == std::end(kKnownSizes)
        || data.size() < 14 + int64_t(size))
        return std::nullopt;
    header.width = std::abs(int64_t(int32_t(ReadUint32(bytes + 18, false))));
    header.height = std::abs(int64_t(int32_t(ReadUint32(bytes + 22, false))));
    header.bitCount = ReadUint16(bytes + 28, false);
    header.compression = ReadUint32(bytes + 30, false);
    return header;
}

// Checks a run-length coded bitmap's pixel records, from its pixel offset to the end of the file: they must
// reach the end marker, or the end of the last row, before the file ends, and give every pixel of every row
// its colour. Qt leaves pixels the records skip (with a jump, or a row ended early) as the memory held
// them, and the rows of a file cut short the same way: both would be shown and printed. Returns the
// sentence for the user, or an empty text when the records are whole.
QString RunLengthProblem(QByteArrayView data, const BitmapHeader& header)
{
    const QString gaps = QStringLiteral("The picture cannot be read: its pixel records leave part of it undefined.");
    const bool fourBits = header.compression == 2;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    int64_t at = header.pixelOffset;
    int64_t row = 0;
    int64_t x = 0;
    const int64_t end = data.size();
    while (at + 2 <= end) {
        const unsigned count = bytes[at];
        const unsigned code = bytes[at + 1];
        at += 2;
        if (count > 0) {
            x += count;  // a run of `count` pixels of one colour (or two alternating ones)
        } else if (code == 0) {
            if (x != header.width)
                return gaps;  // the row ended early
            x = 0;
            ++row;
        } else if (code == 1) {
            // The end of the picture: no pixel may be missing.
            const bool whole = row >= header.height || (row == header.height - 1 && x == header.width);
            return whole ? QString() : gaps;
        } else if (code == 2) {
            return gaps;  // a jump right and down, over pixels that get no colour
        } else {
            // `code` pixels given one by one, padded to an even number of bytes.
            const int64_t length = fourBits ? (code + 1) / 2 : code;
            at += length + (length & 1);
            x += code;
        }
        if (x > header.width)
            return gaps;
        if (row >= header.height)
            return {};
    }
    return IncompleteError();
}

}  // namespace

PictureResult DecodeBitmap(QByteArrayView data)
{
    // The header's checks come first, so a forged header cannot make the reader allocate gigabytes.
    const std::optional<BitmapHeader> header = ReadBitmapHeader(data);
    if (!header)
        return { {}, QStringLiteral("The picture cannot be read: its bitmap header is damaged.") };
    {
        const int64_t pixels = header->width * header->height;
        if (pixels > kMaxPicturePixels)
            return { {}, TooLargeError(header->width, header->height) };
        const int64_t pixelBytes = data.size() - header->pixelOffset;
        const bool runLength = header->compression == 1 || header->compression == 2;
        if (runLength) {
            // Runs of one colour shrink a picture at most about 127 times in its bytes; a header that claims
            // far more pixels than its records could ever fill is forged or damaged.
            if (pixelBytes <= 0 || pixels > pixelBytes * 1024)
                return { {}, IncompleteError() };
            if (const QString problem = RunLengthProblem(data, *header); !problem.isEmpty())
                return { {}, problem };
        } else if (header->compression == 0 || header->compression == 3 || header->compression == 6) {
            // Qt leaves the rows that a file cut short lacks as the memory held them, which would be shown
            // and printed; an uncompressed bitmap says in its header how long its pixel rows are.
            const int64_t rowBytes = (header->width * header->bitCount + 31) / 32 * 4;
            if (header->pixelOffset + rowBytes * header->height > data.size())
                return { {}, IncompleteError() };
        }
    }
    QBuffer buffer;
    buffer.setData(data.toByteArray());
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAllocationLimit(int(kMaxPicturePixels * 4 / (1024 * 1024)) + 1);
    QImage image = reader.read();
    if (image.isNull())
        return { {}, QStringLiteral("The picture cannot be read: %1.").arg(reader.errorString()) };
    // Pictures are opaque: the fourth byte of a 32-bit bitmap is not part of its picture, whatever mask its
    // header names for it, and a translucent pixel would print differently from how it is shown.
    return { image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32), {} };
}

QString BitmapHeaderProblem(QByteArrayView head)
{
    const std::optional<BitmapHeader> header = ReadBitmapHeader(head);
    if (header && header->width * header->height > kMaxPicturePixels)
        return TooLargeError(header->width, header->height);
    return {};
}
