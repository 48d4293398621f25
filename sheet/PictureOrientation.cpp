// What every picture decoder does with the picture it has decoded: the orientation its EXIF data asks for,
// read from the TIFF structure EXIF is, and transparent pixels laid on white.
#include "sheet/PictureDecoders.h"
#include "sheet/PictureErrors.h"
#include "sheet/PictureFile.h"

#include "sheet/Adjustments.h"

#include <cstring>

std::optional<uint32_t> TiffTagValue(const uint8_t* tiff, size_t size, uint16_t tag)
{
    // A byte order mark, the offset of the first directory, and there a count of 12-byte entries, each
    // holding its tag, type, count and a value of up to four bytes.
    if (size < 8)
        return std::nullopt;
    bool big;
    if (std::memcmp(tiff, "II*\0", 4) == 0)
        big = false;
    else if (std::memcmp(tiff, "MM\0*", 4) == 0)
        big = true;
    else
        return std::nullopt;
    const uint32_t directory = ReadUint32(tiff + 4, big);
    if (directory > size - 2)
        return std::nullopt;
    const unsigned entries = ReadUint16(tiff + directory, big);
    for (unsigned i = 0; i < entries; ++i) {
        const size_t at = size_t(directory) + 2 + size_t(i) * 12;
        if (at + 12 > size)
            break;
        if (ReadUint16(tiff + at, big) != tag)
            continue;
        constexpr uint16_t kLong = 4;
        if (ReadUint16(tiff + at + 2, big) == kLong)
            return ReadUint32(tiff + at + 8, big);
        return ReadUint16(tiff + at + 8, big);
    }
    return std::nullopt;
}

std::optional<int> ExifOrientation(const uint8_t* data, size_t size)
{
    // "Exif\0\0", then a TIFF structure whose first directory holds the orientation, tag 0x0112.
    if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0)
        return std::nullopt;
    const std::optional<uint32_t> value = TiffTagValue(data + 6, size - 6, 0x0112);
    if (value && *value >= 1 && *value <= 8)
        return int(*value);
    return std::nullopt;
}

std::optional<int> EmbeddedExifOrientation(const uint8_t* data, size_t size)
{
    if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0)
        return ExifOrientation(data, size);
    const std::optional<uint32_t> value = TiffTagValue(data, size, 0x0112);
    if (value && *value >= 1 && *value <= 8)
        return int(*value);
    return std::nullopt;
}

PictureResult UprightResult(const QImage& picture, int orientation)
{
    QImage upright = ApplyOrientation(picture, orientation);
    if (upright.isNull())
        return { {}, OutOfMemoryError() };
    const QSize size = upright.size();
    return { std::move(upright), {}, size };
}

void LayOnWhite(QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = row[x];
            const int alpha = qAlpha(pixel);
            if (alpha == 255)
                continue;
            // colour * alpha + white * (1 - alpha), rounded.
            const auto lay = [alpha](int channel) { return (channel * alpha + 255 * (255 - alpha) + 127) / 255; };
            row[x] = qRgb(lay(qRed(pixel)), lay(qGreen(pixel)), lay(qBlue(pixel)));
        }
    }
}

QImage ApplyOrientation(const QImage& picture, int orientation)
{
    switch (orientation) {
    case 2: return picture.mirrored(true, false);
    case 3: return picture.mirrored(true, true);
    case 4: return picture.mirrored(false, true);
    case 5: return RotateQuarter(picture).mirrored(true, false);
    case 6: return RotateQuarter(picture);
    case 7: return RotateQuarter(picture).mirrored(false, true);
    case 8: return RotateQuarter(picture).mirrored(true, true);
    default: return picture;
    }
}
