// Reading a picture file: JPEG through libjpeg-turbo here, the other kinds through their own decoders.
#include "sheet/PictureFile.h"

#include "platform/BigBuffer.h"
#include "platform/RegularFile.h"
#include "sheet/Adjustments.h"
#include "sheet/Parallel.h"
#include "sheet/PictureDecoders.h"
#include "sheet/PictureErrors.h"
#include "sheet/PictureTypes.h"
#include "sheet/Resample.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// Far above any real photo file, and small enough to read into memory whole.
constexpr qint64 kMaxFileBytes = 1LL << 30;
// Enough of a file for its headers: EXIF data and colour profiles of phone photos included.
constexpr qsizetype kHeaderBytes = 512 * 1024;

// libjpeg reports fatal errors by calling error_exit, which must not return: jump back to the decoder.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
};

void OnJpegError(j_common_ptr info)
{
    auto* error = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

void OnJpegMessage(j_common_ptr info, int level)
{
    // A file that ends early decodes as grey: the user must hear that the file is incomplete. The same holds
    // when the scan data stops at a marker before the picture is complete: the rest is grey just the same.
    if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER))
        reinterpret_cast<JpegError*>(info->err)->truncated = true;
}

// The smallest n/8 shrink of the decoder that keeps the picture at least `atLeast` large.
unsigned ScaleNumerator(unsigned width, unsigned height, QSize atLeast)
{
    if (atLeast.isEmpty())
        return 8;
    for (unsigned n = 1; n < 8; ++n) {
        const unsigned w = (width * n + 7) / 8;
        const unsigned h = (height * n + 7) / 8;
        if (w >= unsigned(atLeast.width()) && h >= unsigned(atLeast.height()))
            return n;
    }
    return 8;
}

// What the JPEG decoder may hold besides the picture: the coefficients of a 200-megapixel progressive photo.
constexpr long kMaxDecoderMemory = 800'000'000L;

// The error of a decoding stopped because it was no longer wanted.
constexpr const char* kCancelled = "The picture was not loaded: loading was cancelled.";

// The largest of 8/8, 4/8, 2/8 and 1/8 at which the decoded picture stays within kMaxPicturePixels; 0 when
// none does.
unsigned LargestScaleNumerator(unsigned width, unsigned height)
{
    for (unsigned n = 8; n >= 1; n /= 2) {
        const int64_t w = (int64_t(width) * n + 7) / 8;
        const int64_t h = (int64_t(height) * n + 7) / 8;
        if (w * h <= kMaxPicturePixels)
            return n;
    }
    return 0;
}

// True when the file is too short to hold every block its frame announces. Each block of a Huffman-coded
// scan costs at least one bit (its DC code), so a file of fewer than blocks / 8 bytes must end early. A
// forged frame of 30000 x 30000 pixels in a few hundred bytes is thus refused before anything is allocated
// or decoded. Arithmetic coding can spend less than a bit on a block, so it is not judged.
bool TooShortForItsBlocks(const jpeg_decompress_struct& info, qsizetype fileBytes)
{
    if (info.arith_code)
        return false;
    int64_t blocks = 0;
    for (int i = 0; i < info.num_components; ++i)
        blocks += int64_t(info.comp_info[i].width_in_blocks) * info.comp_info[i].height_in_blocks;
    return fileBytes < blocks / 8;
}

// The scans a progressive picture may have. Encoders write about ten; thousands of empty scans, each of
// which costs a pass over every block, are a way to keep the decoder busy for minutes.
constexpr int kMaxScans = 100;

// Called by the decoder between pieces of work: stops a picture with too many scans, and any picture whose
// decoding is no longer wanted.
struct JpegProgress {
    jpeg_progress_mgr manager;
    const std::atomic<bool>* cancel;
};

void OnJpegProgress(j_common_ptr common)
{
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    auto* error = reinterpret_cast<JpegError*>(common->err);
    const auto* progress = reinterpret_cast<const JpegProgress*>(common->progress);
    if (info->input_scan_number > kMaxScans) {
        std::snprintf(error->message, sizeof error->message, "it has more than %d scans", kMaxScans);
        std::longjmp(error->jump, 1);
    }
    if (progress->cancel && progress->cancel->load(std::memory_order_relaxed)) {
        std::snprintf(error->message, sizeof error->message, "%s", kCancelled);
        std::longjmp(error->jump, 1);
    }
}

// Adobe CMYK and YCCK JPEGs store inverted ink values.
void CmykToArgb(const uint8_t* cmyk, QRgb* out, unsigned width)
{
    for (unsigned x = 0; x < width; ++x, cmyk += 4) {
        const int k = cmyk[3];
        out[x] = qRgb(cmyk[0] * k / 255, cmyk[1] * k / 255, cmyk[2] * k / 255);
    }
}

// A JPEG header's verdict on the whole file of `fileBytes` bytes, from its first bytes alone: an empty
// text when nothing is wrong yet.
QString JpegHeaderProblem(QByteArrayView head, qint64 fileBytes)
{
    jpeg_decompress_struct info {};
    JpegError error {};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    error.manager.emit_message = OnJpegMessage;
    if (setjmp(error.jump)) {
        // Headers damaged, or longer than the bytes read: the decoder, which has the whole file, judges them.
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(head.data()), static_cast<unsigned long>(head.size()));
    jpeg_read_header(&info, TRUE);
    QString problem;
    if (LargestScaleNumerator(info.image_width, info.image_height) == 0)
        problem = TooLargeError(info.image_width, info.image_height);
    else if (TooShortForItsBlocks(info, fileBytes))
        problem = IncompleteError();
    jpeg_destroy_decompress(&info);
    return problem;
}

// Where the rows of `parts` decoders are best cut: each reads the compressed data from the top down to its
// last row (the share `kEntropyShare` of the work a row costs) but transforms and converts only its own rows,
// so the upper parts get more rows. Returns parts + 1 boundaries from 0 to `rows`.
std::vector<int> SplitRows(int rows, int parts)
{
    // Reading the compressed data is more than half the work for a camera photo: about 0.1 s of the 0.16 s
    // of processor time a 24-megapixel picture takes at 5/8 scale, of 0.13 s at 3/8 and at full scale
    // (libjpeg-turbo 2.1, skipping every row against decoding every row: bench/jpeg_entropy.c).
    constexpr double kEntropyShare = 0.6;
    // With the work of each part taken as 1: e b[k + 1] + (1 - e) (b[k + 1] - b[k]) = 1; scaled to `rows` at the end.
    std::vector<double> bounds { 0.0 };
    for (int k = 0; k < parts; ++k)
        bounds.push_back(1.0 + (1.0 - kEntropyShare) * bounds.back());
    std::vector<int> cuts;
    for (const double b : bounds)
        cuts.push_back(int(std::lround(b / bounds.back() * rows)));
    return cuts;
}

// Where the rows a decoder makes go: Row(y) is the memory for row y (32-bit pixels), Done(y) is called once
// it holds them.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual uchar* Row(int y) = 0;
    virtual void Done(int y) = 0;
};

// Decodes rows [begin, end) of the JPEG in `data` at `scale` eighths, 32-bit, into `sink`. Rows above them
// are skipped: read, but neither transformed nor converted. Returns the error sentence of a damaged,
// incomplete or cancelled file, else an empty text.
QString DecodeRows(QByteArrayView data, unsigned scale, int width, int begin, int end, RowSink& sink,
    const std::atomic<bool>* cancel)
{
    jpeg_decompress_struct info {};
    JpegError error {};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    error.manager.emit_message = OnJpegMessage;
    JpegProgress progress {};
    progress.manager.progress_monitor = OnJpegProgress;
    progress.cancel = cancel;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        if (std::strcmp(error.message, kCancelled) == 0)
            return CancelledError();
        return QStringLiteral("The picture cannot be read: %1.").arg(QString::fromLatin1(error.message));
    }
    jpeg_create_decompress(&info);
    info.progress = &progress.manager;
    info.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = scale;
    info.scale_denom = 8;
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    if (int(info.output_width) != width)
        ERREXIT(&info, JERR_WIDTH_OVERFLOW);  // the same bytes cannot change size; never trust that with a buffer
    if (begin > 0)
        jpeg_skip_scanlines(&info, JDIMENSION(begin));
    while (int(info.output_scanline) < end && !error.truncated) {
        const int y = int(info.output_scanline);
        JSAMPROW target = sink.Row(y);
        jpeg_read_scanlines(&info, &target, 1);
        OnJpegProgress(reinterpret_cast<j_common_ptr>(&info));
        if (error.truncated)
            break;
        sink.Done(y);
    }
    const bool truncated = error.truncated;
    if (!truncated && info.output_scanline == info.output_height)
        jpeg_finish_decompress(&info);
    else
        jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    return truncated ? IncompleteError() : QString();
}

// Rows straight into a picture.
class PictureSink : public RowSink {
public:
    explicit PictureSink(QImage& picture) : m_bits(picture.bits()), m_stride(picture.bytesPerLine()) { }
    uchar* Row(int y) override { return m_bits + m_stride * y; }
    void Done(int) override { }

private:
    uchar* m_bits;
    qsizetype m_stride;
};

PictureResult DecodeJpeg(QByteArrayView data, QSize atLeast, const std::atomic<bool>* cancel, bool oneDecoder)
{
    jpeg_decompress_struct info {};
    JpegError error {};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    error.manager.emit_message = OnJpegMessage;
    JpegProgress progress {};
    progress.manager.progress_monitor = OnJpegProgress;
    progress.cancel = cancel;
    // Everything the jump may skip lives outside this frame's automatic variables that change after it.
    QImage* volatile picture = nullptr;
    std::vector<uint8_t>* volatile row = nullptr;
    std::jthread* volatile lower = nullptr;  // the second decoder, when there is one
    QString* volatile lowerError = nullptr;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        delete lower;  // joins it before the rows it writes into go
        delete lowerError;
        delete picture;
        delete row;
        if (std::strcmp(error.message, kCancelled) == 0)
            return { {}, CancelledError() };
        return { {}, QStringLiteral("The picture cannot be read: %1.").arg(QString::fromLatin1(error.message)) };
    }
    jpeg_create_decompress(&info);
    info.progress = &progress.manager;
    // A progressive picture keeps all its coefficients while it decodes, whatever the scale it is shown at:
    // a bound on the decoder's own memory turns a picture too large for it into an error, not exhaustion.
    info.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()), static_cast<unsigned long>(data.size()));
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);

    // Phone cameras of 108 and 200 megapixels exist: such a picture is decoded at half, a quarter or an
    // eighth of its size, whichever is the largest under the limit. Only one too large even at an eighth
    // is refused.
    const unsigned largest = LargestScaleNumerator(info.image_width, info.image_height);
    if (largest == 0) {
        const QString message = TooLargeError(info.image_width, info.image_height);
        jpeg_destroy_decompress(&info);
        return { {}, message };
    }
    if (TooShortForItsBlocks(info, data.size())) {
        jpeg_destroy_decompress(&info);
        return { {}, IncompleteError() };
    }
    int orientation = 1;
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1) {
            if (const auto found = ExifOrientation(marker->data, marker->data_length)) {
                orientation = *found;
                break;
            }
        }
    }
    if (orientation >= 5)
        atLeast.transpose();
    info.scale_num = std::min(ScaleNumerator(info.image_width, info.image_height, atLeast), largest);
    info.scale_denom = 8;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);

    picture = new QImage(platform::NewBigImage(int(info.output_width), int(info.output_height), QImage::Format_ARGB32));
    if (picture->isNull())
        ERREXIT(&info, JERR_OUT_OF_MEMORY);
    if (cmyk)
        row = new std::vector<uint8_t>(size_t(info.output_width) * 4);
    // A large sequential picture is decoded by two decoders at once: the rows below the cut by a second one
    // that reads the compressed data up to them but transforms and converts only its own. A progressive
    // picture would need all its coefficients twice. At an eighth, where a block's transform is its mean
    // alone, reading the compressed data is nearly all the work: the second decoder would read nearly as
    // much as one does alone and only take the other core from whatever else runs.
    JDIMENSION end = info.output_height;
    if (!oneDecoder && !cmyk && !jpeg_has_multiple_scans(&info) && info.output_height >= 256 && info.scale_num > 1
        && std::thread::hardware_concurrency() > 1) {
        const int cut = SplitRows(int(info.output_height), 2)[1];
        end = JDIMENSION(cut);
        lowerError = new QString;
        const unsigned scale = info.scale_num;
        const int width = int(info.output_width);
        const int height = int(info.output_height);
        QString* lowerResult = lowerError;
        lower = new std::jthread([data, scale, width, cut, height, lowerResult, cancel, sink = PictureSink(*picture)]() mutable {
            *lowerResult = DecodeRows(data, scale, width, cut, height, sink, cancel);
        });
    }
    while (info.output_scanline < end) {
        uchar* line = picture->scanLine(int(info.output_scanline));
        JSAMPROW target = cmyk ? row->data() : line;
        jpeg_read_scanlines(&info, &target, 1);
        OnJpegProgress(reinterpret_cast<j_common_ptr>(&info));
        if (cmyk)
            CmykToArgb(row->data(), reinterpret_cast<QRgb*>(line), info.output_width);
        if (error.truncated)
            break;
    }
    const bool truncated = error.truncated;
    if (truncated || info.output_scanline < info.output_height)
        jpeg_abort_decompress(&info);
    else
        jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    delete lower;
    const QString lowerProblem = lowerError ? *lowerError : QString();
    delete lowerError;
    QImage result = std::move(*picture);
    delete picture;
    delete row;
    if (truncated)
        return { {}, IncompleteError() };
    if (!lowerProblem.isEmpty())
        return { {}, lowerProblem };
    QSize fullSize(int(info.image_width), int(info.image_height));
    if (orientation >= 5)
        fullSize.transpose();
    return { ApplyOrientation(result, orientation), {}, fullSize };
}

// Opens a picture file: a regular file, neither empty nor larger than any photo. Returns the reason when not.
QString OpenPictureFile(const QString& path, QFile& file)
{
    if (const QString refused = platform::OpenRegularFile(path, file); !refused.isEmpty())
        return refused;
    if (file.size() > kMaxFileBytes)
        return QStringLiteral("The picture file %1 is too large.").arg(path);
    if (file.size() == 0)
        return QStringLiteral("The picture file %1 is empty.").arg(path);
    return {};
}

// ---- Decoding straight into a photo --------------------------------------------------------------------

// What the headers of a JPEG tell a decoding that feeds its rows to a resampler as they come.
struct StreamPlan {
    bool streamable = false;  // colour or grey, upright, and nothing the full decoding would refuse
    bool progressive = false;
    unsigned scale = 8;       // in eighths
    QSize size;               // the decoded picture
};

StreamPlan PlanStream(QByteArrayView data, QSize atLeast)
{
    jpeg_decompress_struct info {};
    JpegError error {};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    error.manager.emit_message = OnJpegMessage;
    if (setjmp(error.jump)) {
        // Whatever is wrong is told by the full decoding.
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()), static_cast<unsigned long>(data.size()));
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    int orientation = 1;
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1) {
            if (const auto found = ExifOrientation(marker->data, marker->data_length)) {
                orientation = *found;
                break;
            }
        }
    }
    const unsigned largest = LargestScaleNumerator(info.image_width, info.image_height);
    StreamPlan plan;
    plan.streamable = largest != 0 && !TooShortForItsBlocks(info, data.size()) && orientation == 1
        && info.jpeg_color_space != JCS_CMYK && info.jpeg_color_space != JCS_YCCK;
    plan.progressive = jpeg_has_multiple_scans(&info);
    plan.scale = std::min(ScaleNumerator(info.image_width, info.image_height, atLeast), largest);
    info.scale_num = plan.scale;
    info.scale_denom = 8;
    jpeg_calc_output_dimensions(&info);
    plan.size = QSize(int(info.output_width), int(info.output_height));
    jpeg_destroy_decompress(&info);
    return plan;
}


}  // namespace

PictureResult DecodePicture(QByteArrayView data, QSize atLeast, const std::atomic<bool>* cancel, bool oneDecoder)
{
    if (data.isEmpty())
        return { {}, QStringLiteral("The picture file is empty.") };
    // Only the JPEG decoder shrinks while it decodes; the others give the picture at its full size.
    PictureResult result;
    switch (PictureKindOf(data)) {
    case PictureKind::Jpeg: return DecodeJpeg(data, atLeast, cancel, oneDecoder);
    case PictureKind::Bitmap: result = DecodeBitmap(data); break;
    case PictureKind::Png: result = DecodePng(data, cancel); break;
    case PictureKind::Tiff: result = DecodeTiff(data, cancel); break;
    case PictureKind::Webp: result = DecodeWebp(data, cancel); break;
    case PictureKind::Heif: result = DecodeHeif(data, cancel); break;
    case PictureKind::Unknown: return { {}, NotAPictureError(WhatTheFileLooksLike(data)) };
    }
    result.fullSize = result.picture.size();
    return result;
}

PictureResult LoadPictureFile(const QString& path, QSize atLeast, const std::atomic<bool>* cancel, bool oneDecoder)
{
    platform::BigBuffer data;
    if (const QString refused = ReadPictureFile(path, data); !refused.isEmpty())
        return { {}, refused };
    return DecodePicture(data.View(), atLeast, cancel, oneDecoder);
}

QString ReadPictureFile(const QString& path, platform::BigBuffer& bytes)
{
    QFile file;
    if (const QString refused = OpenPictureFile(path, file); !refused.isEmpty())
        return refused;
    // Read, not mapped: a file cut short by someone else while it is decoded must not crash the program.
    bytes = platform::BigBuffer(size_t(file.size()));
    bytes.resize(size_t(file.size()));
    if (file.read(reinterpret_cast<char*>(bytes.data()), file.size()) != file.size()) {
        bytes = platform::BigBuffer();
        return QStringLiteral("The picture file %1 cannot be read: %2.").arg(path, file.errorString());
    }
    return {};
}

QString CheckPictureFile(const QString& path)
{
    QFile file;
    if (const QString refused = OpenPictureFile(path, file); !refused.isEmpty())
        return refused;
    // The headers lie in the first few hundred kilobytes; a file whose headers do not fit there is judged
    // when it is decoded.
    const QByteArray head = file.read(kHeaderBytes);
    switch (PictureKindOf(head)) {
    case PictureKind::Jpeg: return JpegHeaderProblem(head, file.size());
    case PictureKind::Bitmap: return BitmapHeaderProblem(head);
    case PictureKind::Png: return PngHeaderProblem(head, file.size());
    case PictureKind::Tiff: return TiffHeaderProblem(head, file.size());
    case PictureKind::Webp: return WebpHeaderProblem(head);
    case PictureKind::Heif: return HeifHeaderProblem(head);
    case PictureKind::Unknown: break;
    }
    return NotAPictureError(WhatTheFileLooksLike(head));
}

QString PaintPhotoFromFile(const QString& path, QImage& photo, bool stretch, void (*adjustRow)(QRgb*, int), int threads)
{
    platform::BigBuffer data;
    if (const QString refused = ReadPictureFile(path, data); !refused.isEmpty())
        return refused;
    const QByteArrayView bytes = data.View();
    const StreamPlan plan = PictureKindOf(bytes) == PictureKind::Jpeg ? PlanStream(bytes, photo.size()) : StreamPlan();
    if (!plan.streamable) {
        // Every kind but JPEG, turned and CMYK pictures, and every file with something wrong: decoded whole.
        PictureResult loaded = DecodePicture(bytes, photo.size());
        if (loaded.picture.isNull())
            return loaded.error;
        if (adjustRow) {
            uchar* bits = loaded.picture.bits();
            const qsizetype stride = loaded.picture.bytesPerLine();
            const int width = loaded.picture.width();
            ParallelRows(0, loaded.picture.height(),
                [&](int y) { adjustRow(reinterpret_cast<QRgb*>(bits + stride * y), width); });
        }
        FillPhoto(photo, loaded.picture, stretch);
        return {};
    }
    photo.fill(Qt::white);
    const RowResampler resampler(photo, PhotoTarget(photo.size(), plan.size, stretch), plan.size);
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    // A progressive picture holds all its coefficients in every decoder: one is enough.
    const int parts = plan.progressive ? 1 : std::clamp(resampler.Rows() / 64, 1, threads);
    const std::vector<int> cuts = SplitRows(resampler.Rows(), parts);
    std::vector<QString> errors(parts);
    const auto decode = [&](int i) {
        // Each decoder's rows go through its own buffer into its own part of the resampler.
        class Sink : public RowSink {
        public:
            Sink(RowResampler::Part part, int width, void (*adjust)(QRgb*, int))
                : m_part(std::move(part)), m_row(size_t(width) * 4), m_width(width), m_adjust(adjust) { }
            uchar* Row(int) override { return m_row.data(); }
            void Done(int) override
            {
                if (m_adjust)
                    m_adjust(reinterpret_cast<QRgb*>(m_row.data()), m_width);
                m_part.Feed(m_row.data());
            }
            RowResampler::Part m_part;

        private:
            std::vector<uchar> m_row;
            int m_width;
            void (*m_adjust)(QRgb*, int);
        } sink(resampler.MakePart(cuts[i], cuts[i + 1]), plan.size.width(), adjustRow);
        errors[i] = DecodeRows(bytes, plan.scale, plan.size.width(), sink.m_part.SourceBegin(), sink.m_part.SourceEnd(),
            sink, nullptr);
    };
    {
        std::vector<std::jthread> workers;
        for (int i = 1; i < parts; ++i)
            workers.emplace_back(decode, i);
        decode(0);
    }
    for (const QString& error : errors)
        if (!error.isEmpty())
            return error;
    return {};
}
