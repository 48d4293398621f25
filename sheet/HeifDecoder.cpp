// HEIF pictures (HEIC from phones) through libheif: the primary picture, turned by its own rotation and mirror.
#include "sheet/PictureDecoders.h"

#include "platform/BigBuffer.h"
#include "sheet/PictureErrors.h"

#include <libheif/heif.h>

#include <algorithm>
#include <memory>

namespace {

const char* const kKind = "HEIF";

// What libheif may read: any size, so that a picture too large is told with its size by the program; the
// decoding is then held to the size the file announced.
constexpr int kReadingSizeLimit = 1 << 30;

struct HeifDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(const heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(const heif_image* image) const { heif_image_release(image); }
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
using Context = std::unique_ptr<heif_context, HeifDeleter>;
using Handle = std::unique_ptr<const heif_image_handle, HeifDeleter>;
using Image = std::unique_ptr<const heif_image, HeifDeleter>;
using Options = std::unique_ptr<heif_decoding_options, HeifDeleter>;

void StartLibheif()
{
    // Once for the whole run: it loads the decoders. Never ended, as pictures may be read until the end.
    static const bool started = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)started;
}

QString ErrorSentence(const heif_error& error)
{
    if (error.subcode == heif_suberror_End_of_data)
        return IncompleteError();
    switch (error.code) {
    case heif_error_Memory_allocation_error:
        return error.subcode == heif_suberror_Security_limit_exceeded ? DamagedError(QString::fromLatin1(kKind))
                                                                      : OutOfMemoryError();
    case heif_error_Unsupported_filetype:
    case heif_error_Unsupported_feature: return UnsupportedError(QString::fromLatin1(kKind));
    default: return DamagedError(QString::fromLatin1(kKind));
    }
}

// Reads the file's boxes into a new context: the picture's size, its rotation and mirroring, where its data
// lies. Nothing is decoded.
Context ReadHeif(QByteArrayView data, heif_error& error)
{
    StartLibheif();
    Context context(heif_context_alloc());
    if (!context) {
        error = { heif_error_Memory_allocation_error, heif_suberror_Unspecified, "" };
        return {};
    }
    heif_context_set_maximum_image_size_limit(context.get(), kReadingSizeLimit);
    error = heif_context_read_from_memory_without_copy(context.get(), data.data(), size_t(data.size()), nullptr);
    if (error.code != heif_error_Ok)
        return {};
    return context;
}

// The picture's size as shown and as stored before its edges were cropped: either above kMaxPicturePixels is
// too large.
QString SizeProblem(const heif_image_handle* handle)
{
    const int width = heif_image_handle_get_width(handle);
    const int height = heif_image_handle_get_height(handle);
    const int storedWidth = heif_image_handle_get_ispe_width(handle);
    const int storedHeight = heif_image_handle_get_ispe_height(handle);
    if (AbovePixelLimit(storedWidth, storedHeight))
        return TooLargeError(storedWidth, storedHeight);
    if (AbovePixelLimit(width, height))
        return TooLargeError(width, height);
    return {};
}

}  // namespace

QString HeifHeaderProblem(QByteArrayView head)
{
    // The boxes that describe the picture come before its data in the files phones write; when they do not
    // fit in `head`, the decoding judges them.
    heif_error error {};
    const Context context = ReadHeif(head, error);
    heif_image_handle* primary = nullptr;
    if (!context || heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok)
        return {};
    const Handle handle(primary);
    return SizeProblem(primary);
}

PictureResult DecodeHeif(QByteArrayView data, const std::atomic<bool>* cancel)
{
    heif_error error {};
    const Context context = ReadHeif(data, error);
    if (!context)
        return { {}, ErrorSentence(error) };
    heif_image_handle* primary = nullptr;
    if (error = heif_context_get_primary_image_handle(context.get(), &primary); error.code != heif_error_Ok)
        return { {}, ErrorSentence(error) };
    const Handle handle(primary);
    if (const QString problem = SizeProblem(primary); !problem.isEmpty())
        return { {}, problem };
    // A picture made of tiles gives the size of the whole in its own data: no larger than the file announced,
    // and its tiles no larger than that but for the rounding up of coded pictures to whole coding blocks.
    constexpr int kLargestCodingBlock = 64;
    const int side = std::max({ heif_image_handle_get_width(primary), heif_image_handle_get_height(primary),
        heif_image_handle_get_ispe_width(primary), heif_image_handle_get_ispe_height(primary) });
    if (side <= 0)
        return { {}, DamagedError(QString::fromLatin1(kKind)) };
    heif_context_set_maximum_image_size_limit(context.get(), side + kLargestCodingBlock + 1);
    if (IsCancelled(cancel))
        return { {}, CancelledError() };

    // The file's rotation and mirroring are applied by libheif; its EXIF orientation, which phones write to
    // match them, is never applied on top.
    const Options options(heif_decoding_options_alloc());
    if (!options)
        return { {}, OutOfMemoryError() };
    options->ignore_transformations = 0;
    options->convert_hdr_to_8bit = 1;
    options->strict_decoding = 1;  // damage is an error, not a picture decoded as well as it goes
    const bool alpha = heif_image_handle_has_alpha_channel(primary);
    heif_image* decoded = nullptr;
    error = heif_decode_image(primary, &decoded, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    const Image image(decoded);
    if (error.code != heif_error_Ok || !decoded)
        return { {}, ErrorSentence(error) };
    if (IsCancelled(cancel))
        return { {}, CancelledError() };

    const int decodedWidth = heif_image_get_width(decoded, heif_channel_interleaved);
    const int decodedHeight = heif_image_get_height(decoded, heif_channel_interleaved);
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    // A picture of tiles whose own data gives another size than the file announced is damaged: libheif would
    // leave whatever the memory held where no tile lies.
    if (!pixels || decodedWidth != heif_image_handle_get_width(primary)
        || decodedHeight != heif_image_handle_get_height(primary))
        return { {}, DamagedError(QString::fromLatin1(kKind)) };
    if (heif_image_get_bits_per_pixel_range(decoded, heif_channel_interleaved) != 8)
        return { {}, UnsupportedError(QString::fromLatin1(kKind)) };
    QImage picture = platform::NewBigImage(decodedWidth, decodedHeight, QImage::Format_ARGB32);
    if (picture.isNull())
        return { {}, OutOfMemoryError() };
    const int channels = alpha ? 4 : 3;
    const bool premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(primary);
    for (int y = 0; y < decodedHeight; ++y) {
        const uint8_t* in = pixels + int64_t(stride) * y;
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < decodedWidth; ++x, in += channels) {
            const int a = alpha ? in[3] : 255;
            // Premultiplied colour is already laid on black: white adds what the pixel lets through.
            const auto channel = [&](int value) { return premultiplied ? std::min(255, value + 255 - a) : value; };
            out[x] = qRgba(channel(in[0]), channel(in[1]), channel(in[2]), premultiplied ? 255 : a);
        }
    }
    if (alpha && !premultiplied)
        LayOnWhite(picture);
    return { picture, {}, picture.size() };
}
