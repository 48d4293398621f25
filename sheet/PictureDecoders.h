// The decoders behind DecodePicture for the files that are not JPEG, and what they share.
#pragma once

#include "sheet/PictureFile.h"

#include <QByteArrayView>
#include <QImage>

#include <atomic>
#include <cstdint>
#include <optional>

// Each Decode function gives an upright Format_ARGB32 picture of alpha 255, translucent pixels laid on white,
// or one sentence for the user; nothing it refuses for its size is allocated. `cancel`, when set from another
// thread, stops the decoding between rows, strips or pieces of data where the library allows it. Each
// HeaderProblem function judges the first bytes `head` of a file of `fileBytes` bytes, as CheckPictureFile
// does: an empty text when nothing is wrong yet.

// Windows and OS/2 bitmaps, through Qt's reader once their headers and pixel records are checked.
PictureResult DecodeBitmap(QByteArrayView data);
QString BitmapHeaderProblem(QByteArrayView head);
// PNG through libpng: 1 to 16 bits, grey, palette and colour, interlaced or not; turned by its eXIf chunk.
PictureResult DecodePng(QByteArrayView data, const std::atomic<bool>* cancel);
QString PngHeaderProblem(QByteArrayView head, int64_t fileBytes);
// The first picture of a TIFF file through libtiff, turned by its Orientation tag.
PictureResult DecodeTiff(QByteArrayView data, const std::atomic<bool>* cancel);
QString TiffHeaderProblem(QByteArrayView head, int64_t fileBytes);
// WebP, lossy or lossless, through libwebp; turned by its EXIF chunk.
PictureResult DecodeWebp(QByteArrayView data, const std::atomic<bool>* cancel);
QString WebpHeaderProblem(QByteArrayView head);
// The primary picture of a HEIF file (HEIC from phones) through libheif, turned by the file's own rotation
// and mirroring, never by its EXIF orientation.
PictureResult DecodeHeif(QByteArrayView data, const std::atomic<bool>* cancel);
QString HeifHeaderProblem(QByteArrayView head);

// The value of `tag` in the first directory of the TIFF structure `tiff` (a TIFF file, the payload of EXIF
// data): a short or long of one value. Nothing when the directory or the tag lies outside the `size` bytes.
std::optional<uint32_t> TiffTagValue(const uint8_t* tiff, size_t size, uint16_t tag);
// The orientation (1 to 8) in a TIFF structure that may begin with "Exif\0\0", as EXIF data in PNG and WebP
// files may or may not.
std::optional<int> EmbeddedExifOrientation(const uint8_t* data, size_t size);

// True when a picture of `width` x `height` pixels is above kMaxPicturePixels; sides of up to 2^32 each, as
// headers state them, are judged without overflow.
inline bool AbovePixelLimit(int64_t width, int64_t height)
{
    return width > kMaxPicturePixels || height > kMaxPicturePixels || width * height > kMaxPicturePixels;
}

// A 16-bit and a 32-bit number in either byte order.
inline uint16_t ReadUint16(const uint8_t* p, bool bigEndian)
{
    return bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

inline uint32_t ReadUint32(const uint8_t* p, bool bigEndian)
{
    return bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                     : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// The result of a decoding that gave `picture` as stored with EXIF orientation `orientation` (1 to 8): turned
// upright, or the sentence for a picture whose turning finds no memory.
PictureResult UprightResult(const QImage& picture, int orientation);

// Lays every pixel of an ARGB32 picture (straight alpha) on white, leaving it opaque.
void LayOnWhite(QImage& picture);
