// Tests of the picture kinds besides JPEG and BMP: PNG, TIFF, WebP and HEIF open upright and opaque, files are
// told by their first bytes, and damaged, cut-short, forged and bomb files are refused with a sentence.
#include "sheet/PictureFile.h"
#include "sheet/PictureTypes.h"

#include "sheet/Resample.h"
#include "tests/sheet/PictureFixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <vector>

#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

namespace {

// ---- PNG ------------------------------------------------------------------------------------------------

struct PngSpec {
    int width = 0;
    int height = 0;
    int depth = 8;
    int colour = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    QByteArray palette;       // RGB triples
    QByteArray transparency;  // the tRNS chunk's alpha of each palette entry
    QByteArray exif;
    bool exifAfterPicture = false;
};

PngSpec PngOf(int width, int height, int depth = 8, int colour = PNG_COLOR_TYPE_RGB, bool interlaced = false)
{
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.depth = depth;
    spec.colour = colour;
    spec.interlaced = interlaced;
    return spec;
}

void AppendPngBytes(png_structp png, png_bytep data, size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

// A PNG written by libpng; `row(y)` gives each row's samples as PNG stores them.
QByteArray EncodePng(const PngSpec& spec, const std::function<QByteArray(int)>& row)
{
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_infop end = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_info_struct(png, &end);
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendPngBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(spec.width), png_uint_32(spec.height), spec.depth, spec.colour,
        spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (qsizetype i = 0; i + 2 < spec.palette.size(); i += 3)
        palette.push_back({ png_byte(spec.palette[i]), png_byte(spec.palette[i + 1]), png_byte(spec.palette[i + 2]) });
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!spec.transparency.isEmpty())
        png_set_tRNS(png, info, reinterpret_cast<png_const_bytep>(spec.transparency.constData()),
            int(spec.transparency.size()), nullptr);
    if (!spec.exif.isEmpty())
        png_set_eXIf_1(png, spec.exifAfterPicture ? end : info, png_uint_32(spec.exif.size()),
            reinterpret_cast<png_bytep>(const_cast<char*>(spec.exif.constData())));
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < spec.height; ++y) {
            QByteArray samples = row(y);
            png_write_row(png, reinterpret_cast<png_const_bytep>(samples.constData()));
        }
    png_write_end(png, end);
    png_destroy_info_struct(png, &end);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The rows of a picture as 8-bit RGB or RGBA samples, or 16-bit ones (each value v stored as v * 257).
std::function<QByteArray(int)> RowsOf(const QImage& picture, bool alpha, int depth = 8)
{
    return [picture, alpha, depth](int y) {
        QByteArray row;
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            QList<int> samples { qRed(pixel), qGreen(pixel), qBlue(pixel) };
            if (alpha)
                samples << qAlpha(pixel);
            for (const int sample : samples) {
                row += char(sample);
                if (depth == 16)
                    row += char(sample);
            }
        }
        return row;
    };
}

QByteArray Png(const QImage& picture, int orientation = 1, bool exifAfterPicture = false)
{
    PngSpec spec = PngOf(picture.width(), picture.height());
    if (orientation != 1)
        spec.exif = ExifOrientationData(orientation, true);
    spec.exifAfterPicture = exifAfterPicture;
    return EncodePng(spec, RowsOf(picture, false));
}

// A PNG's chunk, with its length and check sum.
QByteArray PngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk;
    const auto length = quint32(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk += char(length >> shift);
    const QByteArray body = QByteArray(type, 4) + data;
    const auto sum = quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
    chunk += body;
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk += char(sum >> shift);
    return chunk;
}

QByteArray BigEndian32(quint32 value)
{
    return QByteArray(1, char(value >> 24)) + char(value >> 16) + char(value >> 8) + char(value);
}

QByteArray Deflate(const QByteArray& bytes)
{
    QByteArray out(qsizetype(compressBound(uLong(bytes.size()))), '\0');
    auto length = uLongf(out.size());
    compress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(bytes.constData()),
        uLong(bytes.size()));
    return out.left(qsizetype(length));
}

// A PNG whose header announces `width` x `height` 8-bit RGB pixels and whose picture data is `idat`.
QByteArray ForgedPng(quint32 width, quint32 height, const QByteArray& idat)
{
    const QByteArray header = BigEndian32(width) + BigEndian32(height) + QByteArray("\x08\x02\0\0\0", 5);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", idat)
        + PngChunk("IEND", {});
}

// ---- TIFF -----------------------------------------------------------------------------------------------

struct TiffSpec {
    int width = 0;
    int height = 0;
    int samples = 3;
    int bits = 8;
    int photometric = PHOTOMETRIC_RGB;
    int orientation = ORIENTATION_TOPLEFT;
    int compression = COMPRESSION_NONE;
    int extra = -1;        // the kind of the fourth (or second) sample, alpha; -1 for none
    int rowsPerStrip = 0;  // 0: libtiff's choice
    int tile = 0;          // the side of square tiles; 0 for strips
    uint32_t subfile = 0;
};

TiffSpec TiffOf(int width, int height, int samples = 3, int bits = 8)
{
    TiffSpec spec;
    spec.width = width;
    spec.height = height;
    spec.samples = samples;
    spec.bits = bits;
    return spec;
}

// A TIFF written by libtiff; `row(y)` gives each row's samples, contiguous.
QByteArray EncodeTiff(const TiffSpec& spec, const std::function<QByteArray(int)>& row)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("picture.tif"));
    TIFF* tiff = TIFFOpen(path.constData(), "w");
    if (!tiff)
        return {};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(spec.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(spec.height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(spec.samples));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(spec.bits));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(spec.photometric));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(spec.orientation));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(spec.compression));
    if (spec.subfile)
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, spec.subfile);
    if (spec.extra >= 0) {
        const uint16_t extra = uint16_t(spec.extra);
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    }
    std::vector<QByteArray> rows;
    for (int y = 0; y < spec.height; ++y)
        rows.push_back(row(y));
    bool written = true;
    if (spec.tile > 0) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, uint32_t(spec.tile));
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, uint32_t(spec.tile));
        const int pixelBytes = spec.samples * spec.bits / 8;
        for (int top = 0; top < spec.height; top += spec.tile)
            for (int left = 0; left < spec.width; left += spec.tile) {
                QByteArray tile(qsizetype(spec.tile) * spec.tile * pixelBytes, '\0');
                for (int y = 0; y < spec.tile && top + y < spec.height; ++y) {
                    const int width = std::min(spec.tile, spec.width - left);
                    std::memcpy(tile.data() + qsizetype(y) * spec.tile * pixelBytes,
                        rows[size_t(top + y)].constData() + qsizetype(left) * pixelBytes, size_t(width * pixelBytes));
                }
                written = written && TIFFWriteTile(tiff, tile.data(), uint32_t(left), uint32_t(top), 0, 0) >= 0;
            }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP,
            spec.rowsPerStrip ? uint32_t(spec.rowsPerStrip) : TIFFDefaultStripSize(tiff, 0));
        for (int y = 0; y < spec.height; ++y)
            written = written && TIFFWriteScanline(tiff, rows[size_t(y)].data(), uint32_t(y), 0) >= 0;
    }
    TIFFClose(tiff);
    QFile file(dir.filePath("picture.tif"));
    return written && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Tiff(const QImage& picture, int orientation = ORIENTATION_TOPLEFT)
{
    TiffSpec spec = TiffOf(picture.width(), picture.height());
    spec.orientation = orientation;
    spec.rowsPerStrip = 7;  // strips that do not divide the picture
    return EncodeTiff(spec, RowsOf(picture, false));
}

// ---- WebP -----------------------------------------------------------------------------------------------

QByteArray LittleEndian32(quint32 value)
{
    return QByteArray(1, char(value)) + char(value >> 8) + char(value >> 16) + char(value >> 24);
}

QByteArray RiffChunk(const char* type, const QByteArray& data)
{
    return QByteArray(type, 4) + LittleEndian32(quint32(data.size())) + data + (data.size() % 2 ? "\0" : "");
}

QByteArray RiffWebp(const QByteArray& chunks)
{
    return "RIFF" + LittleEndian32(quint32(4 + chunks.size())) + "WEBP" + chunks;
}

// A WebP made by libwebp, lossless or lossy, from the picture's 32-bit pixels.
QByteArray Webp(const QImage& picture, bool lossless = true)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    uint8_t* output = nullptr;
    const size_t size = lossless
        ? WebPEncodeLosslessBGRA(argb.constBits(), argb.width(), argb.height(), int(argb.bytesPerLine()), &output)
        : WebPEncodeBGRA(argb.constBits(), argb.width(), argb.height(), int(argb.bytesPerLine()), 95, &output);
    const QByteArray bytes(reinterpret_cast<const char*>(output), qsizetype(size));
    WebPFree(output);
    return bytes;
}

// The same picture in the extended format, with an EXIF chunk holding `exif` after the picture's chunk.
QByteArray WithExifChunk(const QByteArray& simpleWebp, int width, int height, const QByteArray& exif, bool alpha)
{
    QByteArray extended(1, char(0x08 | (alpha ? 0x10 : 0)));
    extended += QByteArray(3, '\0');
    for (const int side : { width - 1, height - 1 })
        extended += LittleEndian32(quint32(side)).left(3);
    return RiffWebp(RiffChunk("VP8X", extended) + simpleWebp.mid(12) + RiffChunk("EXIF", exif));
}

// How this works: a lossless WebP's bits are read from the lowest bit of each byte up. After the signature,
// the size and the version, no transform, no colour cache and no meta codes, each of the five prefix codes
// (green, red, blue, alpha, distance) is a "simple" code of a single symbol, which takes no bits to read: every
// pixel is then one literal colour that costs nothing, so the file stays a dozen bytes whatever its size.
QByteArray OneColourLosslessWebp(int width, int height, QRgb colour)
{
    QByteArray bits;
    int used = 0;
    const auto put = [&](uint32_t value, int count) {
        for (int i = 0; i < count; ++i, ++used) {
            if (used % 8 == 0)
                bits += '\0';
            if (value >> i & 1)
                bits[bits.size() - 1] = char(bits.back() | (1 << (used % 8)));
        }
    };
    put(0x2F, 8);
    put(uint32_t(width - 1), 14);
    put(uint32_t(height - 1), 14);
    put(0, 1);  // no alpha
    put(0, 3);  // version 0
    put(0, 1);  // no transform
    put(0, 1);  // no colour cache
    put(0, 1);  // no meta prefix codes
    for (const int value : { qGreen(colour), qRed(colour), qBlue(colour), 255 }) {
        put(1, 1);  // simple code
        put(0, 1);  // of one symbol
        put(1, 1);  // of eight bits
        put(uint32_t(value), 8);
    }
    put(1, 1);
    put(0, 1);
    put(0, 1);  // the distance code: symbol 0 in one bit
    put(0, 1);
    return RiffWebp(RiffChunk("VP8L", bits));
}

// ---- HEIF -----------------------------------------------------------------------------------------------

QString HeifEncoder()
{
    return QStandardPaths::findExecutable(QStringLiteral("heif-enc"));
}

// A HEIC made by heif-enc from a PNG (whose EXIF data heif-enc copies into the file); empty when it fails.
QByteArray HeifFromPng(const QByteArray& png, const QStringList& options = {})
{
    QTemporaryDir dir;
    const QString input = dir.filePath("input.png");
    const QString output = dir.filePath("output.heic");
    if (!WriteFile(input, png))
        return {};
    QProcess encoder;
    encoder.start(HeifEncoder(), options + QStringList { QStringLiteral("-q"), QStringLiteral("95"), input,
        QStringLiteral("-o"), output });
    if (!encoder.waitForFinished(60000) || encoder.exitCode() != 0)
        return {};
    QFile file(output);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

heif_error AppendHeifBytes(heif_context*, const void* data, size_t size, void* user)
{
    static_cast<QByteArray*>(user)->append(static_cast<const char*>(data), qsizetype(size));
    return { heif_error_Ok, heif_suberror_Unspecified, "" };
}

// A HEIC made through libheif whose container turns the picture by `orientation` (libheif writes the matching
// rotation and mirror boxes), carrying EXIF data that says `exifOrientation`, as phones write both. Empty when
// libheif has no HEVC encoder.
QByteArray HeifWithOrientation(const QImage& picture, heif_orientation orientation, int exifOrientation)
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    QByteArray out;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok) {
        heif_encoder_set_lossy_quality(encoder, 95);
        heif_image* image = nullptr;
        heif_image_create(picture.width(), picture.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
        heif_image_add_plane(image, heif_channel_interleaved, picture.width(), picture.height(), 8);
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb pixel = picture.pixel(x, y);
                uint8_t* at = plane + qsizetype(stride) * y + x * 3;
                at[0] = uint8_t(qRed(pixel));
                at[1] = uint8_t(qGreen(pixel));
                at[2] = uint8_t(qBlue(pixel));
            }
        heif_encoding_options* options = heif_encoding_options_alloc();
        options->image_orientation = orientation;
        heif_image_handle* handle = nullptr;
        if (heif_context_encode_image(context, image, encoder, options, &handle).code == heif_error_Ok) {
            const QByteArray exif = QByteArray(4, '\0') + ExifOrientationData(exifOrientation);
            heif_context_add_exif_metadata(context, handle, exif.constData(), int(exif.size()));
            heif_writer writer { 1, AppendHeifBytes };
            heif_context_write(context, &writer, &out);
            heif_image_handle_release(handle);
        }
        heif_encoding_options_free(options);
        heif_image_release(image);
        heif_encoder_release(encoder);
    }
    heif_context_free(context);
    return out;
}

// The HEIF file with every picture size it states (its "ispe" boxes), or only the last, the size of the
// picture shown, replaced by `width` x `height`.
QByteArray WithHeifSize(QByteArray heif, quint32 width, quint32 height, bool onlyTheLast = false)
{
    for (qsizetype at = heif.lastIndexOf("ispe"); at >= 0; at = onlyTheLast ? -1 : heif.lastIndexOf("ispe", at - 1))
        heif.replace(at + 8, 8, BigEndian32(width) + BigEndian32(height));
    return heif;
}

// ---- Checks ---------------------------------------------------------------------------------------------

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kYellow = qRgb(255, 255, 0), kBlue = qRgb(0, 0, 255);

// The decoded picture is opaque 32-bit ARGB of `size`, with those colours in its top corners.
void CheckUpright(const PictureResult& result, QSize size, QRgb topLeft, QRgb topRight)
{
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.picture.format(), QImage::Format_ARGB32);
    QCOMPARE(result.picture.size(), size);
    QCOMPARE(result.fullSize, size);
    QVERIFY2(Near(result.picture.pixel(2, 2), topLeft), qPrintable(QString::number(result.picture.pixel(2, 2), 16)));
    QVERIFY2(Near(result.picture.pixel(size.width() - 3, 2), topRight),
        qPrintable(QString::number(result.picture.pixel(size.width() - 3, 2), 16)));
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            QCOMPARE(qAlpha(result.picture.pixel(x, y)), 255);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Debian's x265 3.5, which libheif encodes the turned HEIC fixtures with, never frees two blocks of its encoder:
// a leak of the library that makes the test's files, not of the program.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libx265.so\n";
}
#endif

class TestPictureTypes : public QObject {
    Q_OBJECT

private slots:
    // Each kind turned upright by its own orientation, whatever the file is called.
    void opensUpright_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRgb>("topLeft");
        QTest::addColumn<QRgb>("topRight");
        const QImage picture = Quadrants(64, 32);
        const QSize wide(64, 32), tall(32, 64);
        QTest::newRow("PNG") << Png(picture) << wide << kRed << kGreen;
        QTest::newRow("PNG, eXIf 6") << Png(picture, 6) << tall << kYellow << kRed;
        QTest::newRow("PNG, eXIf 3 after the picture data") << Png(picture, 3, true) << wide << kBlue << kYellow;
        // libtiff's own reader flips but never transposes: all eight orientations.
        const QRgb corners[8][2] = { { kRed, kGreen }, { kGreen, kRed }, { kBlue, kYellow }, { kYellow, kBlue },
            { kRed, kYellow }, { kYellow, kRed }, { kBlue, kGreen }, { kGreen, kBlue } };
        for (int orientation = 1; orientation <= 8; ++orientation)
            QTest::addRow("TIFF, Orientation %d", orientation)
                << Tiff(picture, orientation) << (orientation >= 5 ? tall : wide) << corners[orientation - 1][0]
                << corners[orientation - 1][1];
        QTest::newRow("WebP lossless") << Webp(picture) << wide << kRed << kGreen;
        QTest::newRow("WebP lossy") << Webp(picture, false) << wide << kRed << kGreen;
        QTest::newRow("WebP, EXIF 6") << WithExifChunk(Webp(picture), 64, 32, ExifOrientationData(6), false) << tall
                                      << kYellow << kRed;
        QTest::newRow("WebP, EXIF 8 after Exif\\0\\0")
            << WithExifChunk(Webp(picture, false), 64, 32, QByteArray("Exif\0\0", 6) + ExifOrientationData(8, true),
                   false)
            << tall << kGreen << kBlue;
    }

    void opensUpright()
    {
        QFETCH(QByteArray, file);
        QFETCH(QSize, size);
        QFETCH(QRgb, topLeft);
        QFETCH(QRgb, topRight);
        QVERIFY(!file.isEmpty());
        CheckUpright(DecodePicture(file), size, topLeft, topRight);
        if (QTest::currentTestFailed())
            return;
        // Read from a file named as another kind: the first bytes count, not the name.
        QTemporaryDir dir;
        const QString path = dir.filePath("photo.jpg");
        QVERIFY(WriteFile(path, file));
        QCOMPARE(CheckPictureFile(path), QString());
        CheckUpright(LoadPictureFile(path), size, topLeft, topRight);
    }

    // PNG's bit depths and colour types, exactly: 16 bits taken to 8, palettes, grey, and alpha on white.
    void pngKinds_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<QRgb>>("pixels");  // the first row, left to right
        const QImage quadrants = Quadrants(4, 2);
        QImage translucent(3, 1, QImage::Format_ARGB32);
        translucent.setPixel(0, 0, qRgba(255, 0, 0, 255));
        translucent.setPixel(1, 0, qRgba(255, 0, 0, 128));
        translucent.setPixel(2, 0, qRgba(0, 0, 255, 0));
        const QList<QRgb> onWhite { qRgb(255, 0, 0), qRgb(255, 127, 127), qRgb(255, 255, 255) };
        QTest::newRow("8-bit RGBA laid on white")
            << EncodePng(PngOf(3, 1, 8, PNG_COLOR_TYPE_RGBA), RowsOf(translucent, true)) << onWhite;
        QTest::newRow("16-bit RGBA laid on white")
            << EncodePng(PngOf(3, 1, 16, PNG_COLOR_TYPE_RGBA), RowsOf(translucent, true, 16)) << onWhite;
        QTest::newRow("16-bit RGB") << EncodePng(PngOf(4, 2, 16, PNG_COLOR_TYPE_RGB), RowsOf(quadrants, false, 16))
                                    << QList<QRgb> { kRed, kRed, kGreen, kGreen };
        QTest::newRow("interlaced") << EncodePng(PngOf(4, 2, 8, PNG_COLOR_TYPE_RGB, true), RowsOf(quadrants, false))
                                    << QList<QRgb> { kRed, kRed, kGreen, kGreen };
        const auto samples = [](QByteArray row) { return [row](int) { return row; }; };
        QTest::newRow("16-bit grey") << EncodePng(PngOf(2, 1, 16, PNG_COLOR_TYPE_GRAY), samples("\x40\x40\xC0\xC0"))
                                     << QList<QRgb> { qRgb(64, 64, 64), qRgb(192, 192, 192) };
        QTest::newRow("1-bit grey") << EncodePng(PngOf(3, 1, 1, PNG_COLOR_TYPE_GRAY), samples("\xA0"))
                                    << QList<QRgb> { qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 255) };
        QTest::newRow("grey and alpha") << EncodePng(PngOf(2, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA), samples(QByteArray("\0\xFF\0\0", 4)))
                                        << QList<QRgb> { qRgb(0, 0, 0), qRgb(255, 255, 255) };
        PngSpec palette = PngOf(3, 1, 4, PNG_COLOR_TYPE_PALETTE);
        palette.palette = QByteArray("\xFF\0\0\0\0\xFF\0\x80\0", 9);
        palette.transparency = QByteArray("\xFF\xFF\0", 3);
        QTest::newRow("4-bit palette, one entry transparent")
            << EncodePng(palette, samples(QByteArray("\x01\x20", 2)))
            << QList<QRgb> { qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(255, 255, 255) };
    }

    void pngKinds()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<QRgb>, pixels);
        const PictureResult result = DecodePicture(file);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(result.picture.format(), QImage::Format_ARGB32);
        QList<QRgb> row;
        for (int x = 0; x < result.picture.width(); ++x)
            row << result.picture.pixel(x, 0);
        QCOMPARE(row, pixels);
    }

    // TIFF's sample layouts, exactly: tiles, 16 bits, grey, compression, and alpha of both kinds on white.
    void tiffKinds_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<QRgb>>("pixels");  // the first row, left to right
        const QImage quadrants = Quadrants(40, 20);
        const QList<QRgb> quadrantRow { kRed, kRed, kGreen, kGreen };  // at x = 0, 19, 20, 39
        TiffSpec tiled = TiffOf(40, 20);
        tiled.tile = 16;
        QTest::newRow("tiles") << EncodeTiff(tiled, RowsOf(quadrants, false)) << quadrantRow;
        TiffSpec deep = TiffOf(40, 20);
        deep.bits = 16;
        deep.compression = COMPRESSION_ADOBE_DEFLATE;
        QTest::newRow("16 bits, deflate") << EncodeTiff(deep, RowsOf(quadrants, false, 16)) << quadrantRow;
        TiffSpec lzw = TiffOf(40, 20);
        lzw.compression = COMPRESSION_LZW;
        lzw.rowsPerStrip = 3;
        QTest::newRow("LZW strips of 3 rows") << EncodeTiff(lzw, RowsOf(quadrants, false)) << quadrantRow;
        const auto samples = [](QByteArray row) { return [row](int) { return row; }; };
        TiffSpec grey = TiffOf(4, 1, 1);
        grey.photometric = PHOTOMETRIC_MINISBLACK;
        QTest::newRow("grey") << EncodeTiff(grey, samples(QByteArray("\0\x40\xC0\xFF", 4)))
                              << QList<QRgb> { qRgb(0, 0, 0), qRgb(64, 64, 64), qRgb(192, 192, 192), qRgb(255, 255, 255) };
        TiffSpec greyAlpha = TiffOf(2, 1, 2);
        greyAlpha.photometric = PHOTOMETRIC_MINISBLACK;
        greyAlpha.extra = EXTRASAMPLE_UNASSALPHA;
        QTest::newRow("grey, straight alpha") << EncodeTiff(greyAlpha, samples(QByteArray("\x80\x80\0\xFF", 4)))
                                              << QList<QRgb> { qRgb(191, 191, 191), qRgb(0, 0, 0) };
        // Red at full, half and no opacity: straight, and premultiplied as associated alpha is stored.
        TiffSpec straight = TiffOf(3, 1, 4);
        straight.extra = EXTRASAMPLE_UNASSALPHA;
        const QList<QRgb> onWhite { qRgb(255, 0, 0), qRgb(255, 127, 127), qRgb(255, 255, 255) };
        QTest::newRow("straight alpha") << EncodeTiff(straight, samples(QByteArray("\xFF\0\0\xFF\xFF\0\0\x80\xFF\0\0\0", 12)))
                                        << onWhite;
        TiffSpec premultiplied = straight;
        premultiplied.extra = EXTRASAMPLE_ASSOCALPHA;
        QTest::newRow("premultiplied alpha")
            << EncodeTiff(premultiplied, samples(QByteArray("\xFF\0\0\xFF\x80\0\0\x80\0\0\0\0", 12)))
            << QList<QRgb> { qRgb(255, 0, 0), qRgb(255, 127, 127), qRgb(255, 255, 255) };
    }

    void tiffKinds()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<QRgb>, pixels);
        QVERIFY(!file.isEmpty());
        const PictureResult result = DecodePicture(file);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QList<QRgb> row;
        const int width = result.picture.width();
        if (width == 40) {
            for (const int x : { 0, 19, 20, 39 })
                row << result.picture.pixel(x, 0);
            // The lowest row too: strips and tiles are put in their places.
            QCOMPARE(result.picture.pixel(0, 19), kYellow);
            QCOMPARE(result.picture.pixel(39, 19), kBlue);
        } else {
            for (int x = 0; x < width; ++x)
                row << result.picture.pixel(x, 0);
        }
        QCOMPARE(row, pixels);
    }

    void webpAlphaIsLaidOnWhite()
    {
        QImage translucent(3, 1, QImage::Format_ARGB32);
        translucent.setPixel(0, 0, qRgba(255, 0, 0, 255));
        translucent.setPixel(1, 0, qRgba(255, 0, 0, 128));
        translucent.setPixel(2, 0, qRgba(0, 0, 255, 0));
        const PictureResult result = DecodePicture(Webp(translucent));
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(result.picture.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(result.picture.pixel(1, 0), qRgb(255, 127, 127));
        QCOMPARE(result.picture.pixel(2, 0), qRgb(255, 255, 255));
        // The one-colour lossless stream the bomb below is made of is itself a valid picture.
        const PictureResult plain = DecodePicture(OneColourLosslessWebp(300, 200, qRgb(10, 200, 30)));
        QVERIFY2(plain.error.isEmpty(), qPrintable(plain.error));
        QCOMPARE(plain.picture.size(), QSize(300, 200));
        QCOMPARE(plain.picture.pixel(299, 199), qRgb(10, 200, 30));
    }

    // A lossless stream whose header says it uses no alpha, with transparent pixels all the same (found by
    // fuzzing): still laid on white.
    void webpLosslessAlphaDespiteItsHint()
    {
        const QByteArray file = QByteArray::fromHex("524946460018000057454250565038" "4c0c0000002ff6c1ff0fe8494646001800"
                                                    "0057454250565038" "4c0c0000002ff6c1ff0fe87ffffbdfff00");
        QCOMPARE(file.size(), 57);
        const PictureResult result = DecodePicture(file);
        QVERIFY2(result.picture.isNull() != result.error.isEmpty(), qPrintable(result.error));
        for (int y = 0; y < result.picture.height(); ++y)
            for (int x = 0; x < result.picture.width(); ++x)
                QCOMPARE(qAlpha(result.picture.pixel(x, y)), 255);
    }

    // HEIC as heif-enc writes it, and as phones write it: turned by the container, never again by EXIF.
    void heifOpensUpright()
    {
        if (HeifEncoder().isEmpty())
            QSKIP("heif-enc (Debian's libheif-examples) is not installed: no HEIC file can be made to read");
        const QImage picture = Quadrants(64, 32);
        // heif-enc copies the PNG's EXIF data, orientation 6 included, but writes no rotation of its own: the
        // picture is shown as stored.
        const QByteArray stored = HeifFromPng(Png(picture, 6));
        QVERIFY(!stored.isEmpty());
        CheckUpright(DecodePicture(stored), QSize(64, 32), kRed, kGreen);
        // A picture smaller than the block its coding rounds it up to.
        const QByteArray small = HeifFromPng(Png(Quadrants(20, 12)));
        QVERIFY(!small.isEmpty());
        CheckUpright(DecodePicture(small), QSize(20, 12), kRed, kGreen);
        // Ten bits a sample, from a 16-bit PNG.
        const QByteArray deep = HeifFromPng(EncodePng(PngOf(64, 32, 16), RowsOf(picture, false, 16)));
        QVERIFY(!deep.isEmpty());
        CheckUpright(DecodePicture(deep), QSize(64, 32), kRed, kGreen);
        // Alpha laid on white.
        QImage translucent = picture;
        for (int y = 0; y < 32; ++y)
            for (int x = 32; x < 64; ++x)
                translucent.setPixel(x, y, qRgba(0, 0, 0, 0));
        const QByteArray alpha = HeifFromPng(EncodePng(PngOf(64, 32, 8, PNG_COLOR_TYPE_RGBA), RowsOf(translucent, true)));
        QVERIFY(!alpha.isEmpty());
        CheckUpright(DecodePicture(alpha), QSize(64, 32), kRed, qRgb(255, 255, 255));
        // The container's quarter turn (and a mirror) applied once, its EXIF orientation 6 not at all.
        const QByteArray turned = HeifWithOrientation(picture, heif_orientation_rotate_90_cw, 6);
        if (turned.isEmpty())
            QSKIP("libheif has no HEVC encoder here: no turned HEIC file can be made");
        CheckUpright(DecodePicture(turned), QSize(32, 64), kYellow, kRed);
        const QByteArray transposed = HeifWithOrientation(picture, heif_orientation_rotate_90_cw_then_flip_horizontally, 6);
        CheckUpright(DecodePicture(transposed), QSize(32, 64), kRed, kYellow);
    }

    // Files that are no picture Brevlin reads are named for what they look like.
    void notAPicture_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const QString looksLike = QStringLiteral("This file is not a picture Brevlin can open (it looks like %1).");
        QTest::newRow("text renamed") << QByteArray("Shopping list:\n- bread\n- milk\n") << looksLike.arg("a text file");
        QTest::newRow("UTF-8 text") << QByteArray("Überweisung für März\r\n") << looksLike.arg("a text file");
        QTest::newRow("web page saved for the picture")
            << QByteArray("\n  <!DOCTYPE html><html><body>Not found</body></html>") << looksLike.arg("a web page");
        QTest::newRow("PDF") << QByteArray("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj") << looksLike.arg("a PDF document");
        QTest::newRow("ZIP") << QByteArray("PK\x03\x04\x14\0\0\0\x08\0", 10) << looksLike.arg("a ZIP archive");
        QTest::newRow("GIF") << QByteArray("GIF89a\x01\0\x01\0\x80\0\0", 13) << looksLike.arg("a GIF picture");
        QTest::newRow("MP4") << QByteArray("\0\0\0\x18" "ftypmp42\0\0\0\0mp42isom", 24) << looksLike.arg("a video");
        QTest::newRow("Canon raw") << QByteArray("II*\0\x10\0\0\0CR\x02\0", 12) << looksLike.arg("a camera's raw picture");
        TiffSpec preview = TiffOf(8, 8);
        preview.subfile = FILETYPE_REDUCEDIMAGE;
        QTest::newRow("raw file whose first picture is a preview")
            << EncodeTiff(preview, RowsOf(Quadrants(8, 8), false)) << looksLike.arg("a camera's raw picture");
        QTest::newRow("nothing to tell") << QByteArray("\x00\x01\x02\x03\xFE\xFD\xFC\xFB", 8)
                                         << QStringLiteral("This file is not a picture Brevlin can open.");
    }

    void notAPicture()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const PictureResult result = DecodePicture(bytes);
        QVERIFY(result.picture.isNull());
        QCOMPARE(result.error, error);
        // Told before the file is copied too, and by the unframed sheet.
        QTemporaryDir dir;
        const QString path = dir.filePath("photo.jpg");
        QVERIFY(WriteFile(path, bytes));
        QCOMPARE(CheckPictureFile(path), error);
        QImage photo(40, 50, QImage::Format_ARGB32);
        QCOMPARE(PaintPhotoFromFile(path, photo, true), error);
    }

    // Cut short, damaged, forged and bomb files of every new kind: refused with a sentence, before the memory a
    // forged size asks for is taken.
    void hostileFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("toldBeforeCopying");  // CheckPictureFile already refuses it
        const QString incomplete = QStringLiteral("The picture file is incomplete: it ends before the end of the picture.");
        const QImage textured = [] {
            QImage image(200, 150, QImage::Format_ARGB32);
            for (int y = 0; y < 150; ++y)
                for (int x = 0; x < 200; ++x)
                    image.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 251, (x * y) % 253, (x + 3 * y) % 255));
            return image;
        }();

        const QByteArray png = Png(textured);
        QTest::newRow("PNG cut in half") << png.left(png.size() / 2) << incomplete << false;
        QTest::newRow("PNG cut in its header") << png.left(20) << incomplete << false;
        QTest::newRow("PNG without its end") << png.chopped(12) << incomplete << false;
        QTest::newRow("PNG picture data that ends before its last row")
            << ForgedPng(16, 16, Deflate(QByteArray(100, '\0'))) << incomplete << false;
        QByteArray damagedPng = png;
        damagedPng[damagedPng.indexOf("IDAT") + 40] ^= 0x55;
        QTest::newRow("PNG picture data damaged")
            << damagedPng << QStringLiteral("The picture cannot be read: its PNG data is damaged.") << false;
        QTest::newRow("PNG header of 100000 x 100000")
            << ForgedPng(100000, 100000, QByteArray(100, '\0'))
            << QStringLiteral("The picture is too large: 100000 x 100000 pixels (at most 100 megapixels).") << true;
        QTest::newRow("PNG header of 3806520034 x 2684354560")
            << ForgedPng(3806520034u, 2684354560u, QByteArray(100, '\0'))
            << QStringLiteral("The picture is too large: 3806520034 x 2684354560 pixels (at most 100 megapixels).")
            << true;
        // 9000 x 9000 is under the limit, but 243 MB of rows cannot come out of a few bytes.
        QTest::newRow("PNG header of 9000 x 9000 over a few bytes")
            << ForgedPng(9000, 9000, QByteArray(100, '\0')) << incomplete << true;
        // A whole, valid PNG of 20000 x 20000 one-bit pixels: a few dozen kilobytes that inflate to 50 MB of
        // rows and 1.6 GB of pixels.
        const QByteArray zeros(2500, '\0');
        QTest::newRow("PNG bomb of 20000 x 20000")
            << EncodePng(PngOf(20000, 20000, 1, PNG_COLOR_TYPE_GRAY), [&](int) { return zeros; })
            << QStringLiteral("The picture is too large: 20000 x 20000 pixels (at most 100 megapixels).") << true;

        const QByteArray tiff = Tiff(textured);
        QTest::newRow("TIFF cut in half") << tiff.left(tiff.size() / 2) << incomplete << false;
        QTest::newRow("TIFF cut in its header") << tiff.left(6) << incomplete << false;
        QByteArray hugeTiff = Tiff(Quadrants(8, 8));
        const qsizetype directory = qsizetype(ReadTiffOffset(hugeTiff));
        // The directory's first two entries, width and height, made longs of 100000.
        for (const qsizetype entry : { directory + 2, directory + 2 + 12 })
            hugeTiff.replace(entry + 2, 10, QByteArray("\x04\0\x01\0\0\0", 6) + LittleEndian32(100000));
        QTest::newRow("TIFF header of 100000 x 100000")
            << hugeTiff << QStringLiteral("The picture is too large: 100000 x 100000 pixels (at most 100 megapixels).")
            << true;
        // Fax coding gives a white row one bit: 400 megapixels in a few kilobytes.
        TiffSpec fax = TiffOf(20000, 20000, 1, 1);
        fax.photometric = PHOTOMETRIC_MINISWHITE;
        fax.compression = COMPRESSION_CCITTFAX4;
        fax.rowsPerStrip = 20000;
        QTest::newRow("TIFF bomb of 20000 x 20000")
            << EncodeTiff(fax, [&](int) { return zeros; })
            << QStringLiteral("The picture is too large: 20000 x 20000 pixels (at most 100 megapixels).") << true;

        const QByteArray webp = Webp(textured);
        QTest::newRow("WebP cut in half") << webp.left(webp.size() / 2) << incomplete << false;
        QTest::newRow("WebP cut in its header") << webp.left(20) << incomplete << false;
        QByteArray damagedWebp = webp;
        for (qsizetype i = 30; i < 60; ++i)
            damagedWebp[i] = char(0xFF);
        QTest::newRow("WebP picture data damaged")
            << damagedWebp << QStringLiteral("The picture cannot be read: its WebP data is damaged.") << false;
        // A dozen bytes that decode to 16383 x 16383 pixels of one colour.
        QTest::newRow("WebP bomb of 16383 x 16383")
            << OneColourLosslessWebp(16383, 16383, qRgb(255, 255, 255))
            << QStringLiteral("The picture is too large: 16383 x 16383 pixels (at most 100 megapixels).") << true;
    }

    void hostileFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QFETCH(bool, toldBeforeCopying);
        QVERIFY(!bytes.isEmpty());
        const PictureResult result = DecodePicture(bytes);
        QVERIFY(result.picture.isNull());
        QCOMPARE(result.error, error);
        QTemporaryDir dir;
        const QString path = dir.filePath("photo");
        QVERIFY(WriteFile(path, bytes));
        QCOMPARE(CheckPictureFile(path), toldBeforeCopying ? error : QString());
        QCOMPARE(LoadPictureFile(path).error, error);
    }

    void hostileHeif()
    {
        if (HeifEncoder().isEmpty())
            QSKIP("heif-enc (Debian's libheif-examples) is not installed: no HEIC file can be made to damage");
        QImage textured(128, 96, QImage::Format_ARGB32);
        for (int y = 0; y < textured.height(); ++y)
            for (int x = 0; x < textured.width(); ++x)
                textured.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 251, (x * y) % 253, (x + 3 * y) % 255));
        const QByteArray heif = HeifFromPng(Png(textured));
        QVERIFY(!heif.isEmpty());
        const PictureResult cut = DecodePicture(heif.left(heif.size() * 2 / 3));
        QVERIFY(cut.picture.isNull());
        QCOMPARE(cut.error, QStringLiteral("The picture file is incomplete: it ends before the end of the picture."));
        const QString tooLarge = QStringLiteral("The picture is too large: 100000 x 100000 pixels (at most 100 megapixels).");
        const QByteArray huge = WithHeifSize(heif, 100000, 100000);
        QCOMPARE(DecodePicture(huge).error, tooLarge);
        QTemporaryDir dir;
        QVERIFY(WriteFile(dir.filePath("huge.heic"), huge));
        QCOMPARE(CheckPictureFile(dir.filePath("huge.heic")), tooLarge);
        // A picture that says it is smaller than its data is held to that size; one whose data gives another
        // size than it says (found by fuzzing: libheif left part of it as the memory held it) is damaged.
        const QString damaged = QStringLiteral("The picture cannot be read: its HEIF data is damaged.");
        QCOMPARE(DecodePicture(WithHeifSize(heif, 16, 16)).error, damaged);
        QCOMPARE(DecodePicture(WithHeifSize(heif, 16, 4096, true)).error, damaged);
    }

    // A decoding given up before it starts gives no picture, for every kind that can be stopped.
    void cancelled_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QImage picture = Quadrants(300, 200);
        QTest::newRow("PNG") << Png(picture);
        QTest::newRow("TIFF") << Tiff(picture);
        QTest::newRow("WebP") << Webp(picture);
    }

    void cancelled()
    {
        QFETCH(QByteArray, file);
        std::atomic<bool> cancel { true };
        const PictureResult result = DecodePicture(file, {}, &cancel);
        QVERIFY(result.picture.isNull());
        QCOMPARE(result.error, QStringLiteral("The picture was not loaded: loading was cancelled."));
        cancel = false;
        QCOMPARE(DecodePicture(file, {}, &cancel).picture.size(), QSize(300, 200));
    }

    // The unframed sheet paints its photo from any kind of file exactly as from the picture loaded whole.
    void photoPaintedFromEveryKind_data()
    {
        QTest::addColumn<QByteArray>("file");
        QImage picture(240, 320, QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        QTest::newRow("PNG turned by eXIf") << Png(picture, 6);
        QTest::newRow("TIFF") << Tiff(picture, ORIENTATION_BOTRIGHT);
        QTest::newRow("WebP") << Webp(picture, false);
    }

    void photoPaintedFromEveryKind()
    {
        QFETCH(QByteArray, file);
        QTemporaryDir dir;
        const QString path = dir.filePath("picture");
        QVERIFY(WriteFile(path, file));
        const PictureResult loaded = LoadPictureFile(path);
        QVERIFY2(loaded.error.isEmpty(), qPrintable(loaded.error));
        QImage expected(90, 110, QImage::Format_ARGB32);
        FillPhoto(expected, loaded.picture, true);
        QImage painted(90, 110, QImage::Format_ARGB32);
        painted.fill(Qt::black);
        QCOMPARE(PaintPhotoFromFile(path, painted, true), QString());
        QCOMPARE(painted, expected);
    }

    // What the open dialog and the drop target are given.
    void readableTypes()
    {
        QCOMPARE(PictureFileFilter(),
            QStringLiteral("Pictures (*.jpg *.jpeg *.jpe *.png *.tif *.tiff *.webp *.heic *.heif *.bmp *.dib)"));
        QCOMPARE(PictureFileFilter(QStringLiteral("Images")).section(' ', 0, 0), QStringLiteral("Images"));
        QCOMPARE(ReadablePictureSuffixes().size(), 11);
    }

private:
    static quint32 ReadTiffOffset(const QByteArray& tiff)
    {
        const auto* bytes = reinterpret_cast<const uchar*>(tiff.constData());
        return quint32(bytes[4]) | quint32(bytes[5]) << 8 | quint32(bytes[6]) << 16 | quint32(bytes[7]) << 24;
    }
};

QTEST_GUILESS_MAIN(TestPictureTypes)
#include "tst_picturetypes.moc"
