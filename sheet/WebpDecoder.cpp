// WebP pictures through libwebp: lossy or lossless, laid on white, turned by their EXIF chunk.
#include "sheet/PictureDecoders.h"

#include "platform/BigBuffer.h"
#include "sheet/PictureErrors.h"

#include <webp/decode.h>

#include <algorithm>
#include <memory>

namespace {

const char* const kKind = "WebP";

// The piece of the file handed to the decoder between two looks at the cancel flag.
constexpr qsizetype kPieceBytes = 256 * 1024;

// The orientation in the EXIF chunk of an extended WebP file: RIFF chunks, each a four-letter name, a
// little-endian length and its data padded to an even length, after the 12 bytes of "RIFF", size and "WEBP".
int WebpOrientation(QByteArrayView data)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    const auto size = uint64_t(data.size());
    for (uint64_t at = 12; at + 8 <= size;) {
        const uint64_t length = ReadUint32(bytes + at + 4, false);
        if (QByteArrayView(bytes + at, 4) == "EXIF")
            return EmbeddedExifOrientation(bytes + at + 8, size_t(std::min(length, size - at - 8))).value_or(1);
        at += 8 + length + (length & 1);
    }
    return 1;
}

struct DecoderDeleter {
    void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};

QString StatusError(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA:
    case VP8_STATUS_SUSPENDED: return IncompleteError();
    case VP8_STATUS_OUT_OF_MEMORY: return OutOfMemoryError();
    case VP8_STATUS_UNSUPPORTED_FEATURE: return UnsupportedError(QString::fromLatin1(kKind));
    default: return DamagedError(QString::fromLatin1(kKind));
    }
}

}  // namespace

QString WebpHeaderProblem(QByteArrayView head)
{
    WebPBitstreamFeatures features {};
    if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(head.data()), size_t(head.size()), &features) != VP8_STATUS_OK)
        return {};
    if (AbovePixelLimit(features.width, features.height))
        return TooLargeError(features.width, features.height);
    return {};
}

PictureResult DecodeWebp(QByteArrayView data, const std::atomic<bool>* cancel)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    // The headers first: the picture's size is judged before any memory is taken for it.
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return { {}, UnsupportedError(QString::fromLatin1(kKind)) };
    if (const VP8StatusCode status = WebPGetFeatures(bytes, size_t(data.size()), &config.input); status != VP8_STATUS_OK)
        return { {}, StatusError(status) };
    const int width = config.input.width;
    const int height = config.input.height;
    if (AbovePixelLimit(width, height))
        return { {}, TooLargeError(width, height) };
    if (config.input.has_animation)
        return { {}, UnsupportedError(QString::fromLatin1(kKind)) };

    QImage picture = platform::NewBigImage(width, height, QImage::Format_ARGB32);
    if (picture.isNull())
        return { {}, OutOfMemoryError() };
    // Straight into the picture: libwebp's BGRA is Qt's ARGB32 in memory.
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = picture.bits();
    config.output.u.RGBA.stride = int(picture.bytesPerLine());
    config.output.u.RGBA.size = size_t(picture.sizeInBytes());
    const std::unique_ptr<WebPIDecoder, DecoderDeleter> decoder(WebPIDecode(nullptr, 0, &config));
    if (!decoder)
        return { {}, OutOfMemoryError() };
    // Handed over piece by piece, the decoder decodes what each piece completes, so a decoding that is no
    // longer wanted stops at the next piece.
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    for (qsizetype at = 0; at < data.size() && status == VP8_STATUS_SUSPENDED; at += kPieceBytes) {
        if (IsCancelled(cancel))
            return { {}, CancelledError() };
        status = WebPIAppend(decoder.get(), bytes + at, size_t(std::min(kPieceBytes, data.size() - at)));
    }
    if (status != VP8_STATUS_OK)
        return { {}, StatusError(status) };
    // A lossless picture says whether it uses alpha only as a hint: its pixels may carry alpha though the
    // header says none, so it is laid on white whatever the hint (found by fuzzing).
    if (config.input.has_alpha || config.input.format == 2)
        LayOnWhite(picture);
    return UprightResult(picture, WebpOrientation(data));
}
