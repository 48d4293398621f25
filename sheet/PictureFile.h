// Reading a picture file: JPEG, PNG, TIFF, WebP, HEIF (HEIC) and Windows bitmaps, each shown upright.
#pragma once

#include "platform/BigBuffer.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>

// The largest picture the program decodes: ordinary phone photos (50 megapixels) pass, bombs do not.
inline constexpr int64_t kMaxPicturePixels = 100'000'000;

struct PictureResult {
    QImage picture;  // Format_ARGB32, alpha 255; null on failure
    QString error;   // one clear sentence on failure
    QSize fullSize = {};  // the picture's upright size at full scale, when it was decoded smaller
};

// Loads `path`, whose kind is told by its first bytes, never by its name (PictureKindOf): JPEG, PNG, TIFF and
// WebP turned upright by their EXIF orientation, HEIF by its own rotation and mirroring; translucent pixels are
// laid on white. Any other file fails with a sentence that says what it looks like. A non-empty `atLeast` (in
// upright pixels) lets the JPEG decoder shrink the picture by a factor of n/8 while keeping it at least that
// large, which is much faster for large photos that end up small; the other kinds are decoded at full size.
// Damaged, truncated and over-large files fail with a message.
// Only a regular file is read: a named pipe or a device is refused without waiting for it. Setting `cancel`
// from another thread stops the decoding soon (between rows or strips, where the kind's library allows it);
// the picture is then not loaded. A large JPEG is decoded by two decoders at once, one per core, unless
// `oneDecoder` asks it to stay on the calling thread (for a decoding that runs beside other work).
PictureResult LoadPictureFile(const QString& path, QSize atLeast = {}, const std::atomic<bool>* cancel = nullptr,
    bool oneDecoder = false);
// Reads the picture file at `path` whole into `bytes`, refusing what LoadPictureFile refuses before decoding
// (not a regular file, empty, too large, unreadable). Returns the error sentence, or an empty text. For a
// picture decoded more than once: the file is read once and its bytes shared.
QString ReadPictureFile(const QString& path, platform::BigBuffer& bytes);
// The same as LoadPictureFile, on the bytes of a file already in memory.
PictureResult DecodePicture(QByteArrayView data, QSize atLeast = {}, const std::atomic<bool>* cancel = nullptr,
    bool oneDecoder = false);
// Paints `photo` (ARGB32) from the picture file at `path` exactly as FillPhoto(photo, picture, stretch) does
// with the picture LoadPictureFile(path, photo.size()) gives, after `adjustRow` (when given) has changed each
// of its rows in place. Files of other kinds are decoded whole first. A JPEG that needs no turning is decoded straight into the resampler, a row at a
// time, so the picture is never held whole; its rows are shared between `threads` decoders (0: one per
// core), each of which reads the compressed data up to its own rows but decodes only those. Returns the
// error sentence LoadPictureFile would give, or an empty text; after an error the photo's pixels are
// undefined.
QString PaintPhotoFromFile(const QString& path, QImage& photo, bool stretch, void (*adjustRow)(QRgb*, int) = nullptr,
    int threads = 0);
// What can be told of the picture file at `path` before it is copied or decoded, from its kind, its size
// and its headers: an empty text when nothing is wrong yet, else the sentence LoadPictureFile would give.
// Never blocks and reads at most the first half megabyte.
QString CheckPictureFile(const QString& path);

// The EXIF orientation (1 to 8) found in the payload of a JPEG APP1 segment, if any.
std::optional<int> ExifOrientation(const uint8_t* data, size_t size);
// Turns a picture stored with EXIF orientation `orientation` upright.
QImage ApplyOrientation(const QImage& picture, int orientation);
