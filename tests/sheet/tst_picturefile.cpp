// Tests of picture loading: JPEG and BMP, EXIF orientation, shrinking decode, and damaged or huge files.
#include "tests/JpegOrientation.h"
#include "sheet/PictureFile.h"
#include "tests/sheet/PictureFixtures.h"

#include "sheet/Adjustments.h"
#include "sheet/Resample.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <jpeglib.h>

namespace {

QByteArray Encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}


// The same JPEG, with the frame header claiming another size.
QByteArray WithFrameSize(QByteArray jpeg, int width, int height)
{
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

// A 574-byte JPEG whose frame says 5120 x 8458 and whose scan data stops at a marker long before the end of
// the picture (the rest would be decoded as grey).
const QByteArray kScanCutShort = QByteArray::fromHex(
    "ffd8ffe1002245786966000049492a0008000000010012010300010000000600000000000000ffe000104a46494600010100"
    "000100010000ffdb0043000600010100000100010024ffdb0043000a07070807060a0808080b0a0a0b0e18100e0d0d0e1d15"
    "161118231f252449492a0008000000010012010300010000000600000000000000ffe000104a464946000101000001000100"
    "00ffdb0043000600010100000100010024ffdb0043000a074100000000000000070807060a0808080b0a0a0b0e18100e0d0d"
    "0e1d15161118231f2524221f2221262b372f26293429212230413134d03b3e3e3e252e4449433c48373d3e3bffdb0043010a"
    "0b0b0e0d0e1c10101c3b2822283b3b3b3b3b3b3b3b3b3b00000000410000ff000000221f2221262b372f2629342921223041"
    "3134d03b3e3e3e252e4449433c48373d3e3bffdb0043010a0b0b0e0d0e1c10101c3b2822283b3b3b3b3b3b3b3b3b3b000000"
    "00410000000000000000000000000000000000000000000000000000000000003b3b3b3b3b3b3b3b3b3b3b3b3b3b3b3b3b3b"
    "3b3b3b3b3b3b3b01000000000000003b3b3b3b3b3b3b3b3b3b3b3b3b3b3bffc2001108210a140003012200021101031101ff"
    "c40017000003010000000000000000000000000000030504ffc40017010003010000000000000000000000000001020304ff"
    "da000c03010002100301000000000000061000000192f4e4515cb201013f014d05c7ffc40018110101000300000000000000"
    "00000000000100026930f2ec3cbb28d00ae0aadd8d3fffd9");

QByteArray le16(quint16 v)
{
    return QByteArray(1, char(v)) + char(v >> 8);
}

QByteArray le32(quint32 v)
{
    return le16(quint16(v)) + le16(quint16(v >> 16));
}

// A one-component progressive JPEG of `width` x `height` whose body is `scans` empty first DC scans: each
// costs the decoder a pass over every block, and the file stays tiny.
QByteArray ScanBomb(int width, int height, int scans, int components = 1)
{
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg += QByteArray("\xFF\xDB\x00\x43\x00", 5) + QByteArray(64, '\x01');
    jpeg += QByteArray("\xFF\xC2\x00", 3) + char(8 + 3 * components) + char(8);
    jpeg += char(height >> 8);
    jpeg += char(height & 0xFF);
    jpeg += char(width >> 8);
    jpeg += char(width & 0xFF);
    jpeg += char(components);
    for (int c = 1; c <= components; ++c)
        jpeg += QByteArray(1, char(c)) + QByteArray("\x11\x00", 2);
    // One DC code of one bit, for the value 0.
    jpeg += QByteArray("\xFF\xC4\x00\x14\x00\x01", 6) + QByteArray(15, '\0') + QByteArray(1, '\0');
    for (int i = 0; i < scans; ++i)
        jpeg += QByteArray("\xFF\xDA\x00\x08\x01\x01\x00\x00\x00\x01", 10);
    jpeg += QByteArray("\xFF\xD9", 2);
    return jpeg;
}

// A bitmap of `width` x `height` with a two-colour palette (0 black, 1 orange) whose pixels are run-length
// coded, one run of colour 1 a row: complete, or cut after `rows` rows.
QByteArray RunLengthBitmap(int width, int height, int rows = -1)
{
    QByteArray pixels;
    for (int y = 0; y < height; ++y) {
        pixels += char(width);
        pixels += char(1);
        if (y < height - 1)
            pixels += QByteArray("\x00\x00", 2);
    }
    pixels += QByteArray("\x00\x01", 2);
    if (rows >= 0)
        pixels = pixels.left(rows * 4);
    QByteArray info = le32(40) + le32(width) + le32(height) + le16(1) + le16(8) + le32(1) + le32(pixels.size())
        + le32(2835) + le32(2835) + le32(2) + le32(2);
    const QByteArray palette = le32(0x000000) + le32(0xFFA500);
    const quint32 offset = 14 + 40 + 8;
    return "BM" + le32(offset + pixels.size()) + le32(0) + le32(offset) + info + palette + pixels;
}

// An OS/2 bitmap: the 12-byte header with 16-bit sizes, 24 bits a pixel, every pixel `colour`.
QByteArray Os2Bitmap(int width, int height, QRgb colour)
{
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    QByteArray row;
    for (int x = 0; x < width; ++x)
        row.append(char(qBlue(colour))).append(char(qGreen(colour))).append(char(qRed(colour)));
    row += QByteArray(rowBytes - width * 3, '\0');
    const quint32 offset = 14 + 12;
    return "BM" + le32(offset + rowBytes * height) + le32(0) + le32(offset) + le32(12) + le16(width) + le16(height)
        + le16(1) + le16(24) + row.repeated(height);
}

// A picture with detail everywhere: gradients in every channel and noise from a fixed seed, so a row or
// column out of place shows in the resampled photo.
QImage Textured(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    QRandomGenerator noise(17);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 255 / width + int(noise.bounded(40))) % 256,
                (y * 255 / height + int(noise.bounded(40))) % 256, ((x + y) * 3 + int(noise.bounded(40))) % 256));
    return image;
}

QByteArray EncodeProgressive(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    return bytes;
}

// The picture decoded by libjpeg in one pass, as 32-bit rows: what the program's decoding must give.
QImage ReferenceDecode(const QByteArray& jpeg)
{
    jpeg_decompress_struct info {};
    jpeg_error_mgr error {};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    QImage picture(int(info.output_width), int(info.output_height), QImage::Format_ARGB32);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return picture;
}

}  // namespace

class TestPictureFile : public QObject {
    Q_OBJECT

private slots:
    void orientation_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRgb>("topLeft");
        QTest::addColumn<QRgb>("topRight");
        const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), yellow = qRgb(255, 255, 0), blue = qRgb(0, 0, 255);
        QTest::newRow("1 as stored") << 1 << QSize(64, 32) << red << green;
        QTest::newRow("2 mirrored") << 2 << QSize(64, 32) << green << red;
        QTest::newRow("3 half turn") << 3 << QSize(64, 32) << blue << yellow;
        QTest::newRow("4 flipped") << 4 << QSize(64, 32) << yellow << blue;
        QTest::newRow("5 transposed") << 5 << QSize(32, 64) << red << yellow;
        QTest::newRow("6 quarter turn") << 6 << QSize(32, 64) << yellow << red;
        QTest::newRow("7 transverse") << 7 << QSize(32, 64) << blue << green;
        QTest::newRow("8 three quarters") << 8 << QSize(32, 64) << green << blue;
    }

    void orientation()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(QRgb, topLeft);
        QFETCH(QRgb, topRight);
        const PictureResult result = DecodePicture(WithOrientation(Encode(Quadrants(64, 32), "JPG"), orientation));
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(result.picture.size(), size);
        QCOMPARE(result.picture.format(), QImage::Format_ARGB32);
        QVERIFY(Near(result.picture.pixel(2, 2), topLeft));
        QVERIFY(Near(result.picture.pixel(size.width() - 3, 2), topRight));
        QCOMPARE(qAlpha(result.picture.pixel(0, 0)), 255);
    }

    void bitmapsByTheirSignature()
    {
        const QImage source = Quadrants(40, 30);
        const PictureResult result = DecodePicture(Encode(source, "BMP"));
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(result.picture, source.convertToFormat(QImage::Format_ARGB32));
    }

    void bitmapsAreOpaque()
    {
        // A 6 x 4 32-bit bitmap with an alpha mask: its bottom row is an orange pixel, then pixels stored as
        // 00000000, and its other rows mix both. The program's pictures are opaque: only the colours count.
        const QByteArray bitmap = QByteArray::fromHex(
            "424dea000000000000008a0000007c000000060000000400000001002000030000006000000000000000000000000000"
            "0000000000000000ff0000ff0000ff000000000000ff4247527300000000000000000000000000000000000000000000"
            "00000000000000000000000000000000000000000000000000000400000000000000000000000000000000a5ffff0000"
            "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
            "00000000a5ffff00a5ffff00a5ffff00a5ffff00a5ffff00a5ffff00a5ffff00a5ffff00a5ffff00a5ffff00a5ffff00"
            "a5ffff00a5ffff00a5ffff00a5ffff00a5ffff00a5ffff00a5ffff00a5ffff00a5ffff00a5ffff00a5ffff00a5ffff");
        const PictureResult result = DecodePicture(bitmap);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(result.picture.size(), QSize(6, 4));
        QCOMPARE(result.picture.pixel(0, 3), qRgb(255, 165, 0));
        QCOMPARE(result.picture.pixel(1, 3), qRgb(0, 0, 0));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                QCOMPARE(qAlpha(result.picture.pixel(x, y)), 255);
    }

    void shrinkingDecodeKeepsAtLeastTheAskedSize()
    {
        const QByteArray jpeg = Encode(Quadrants(800, 600), "JPG");
        const PictureResult full = DecodePicture(jpeg);
        QCOMPARE(full.picture.size(), QSize(800, 600));
        const PictureResult small = DecodePicture(jpeg, QSize(190, 140));
        QCOMPARE(small.picture.size(), QSize(200, 150));
        // The size asked for is upright: a quarter-turned picture shrinks by its stored height.
        const PictureResult turned = DecodePicture(WithOrientation(jpeg, 6), QSize(150, 390));
        QCOMPARE(turned.picture.size(), QSize(300, 400));
    }

    void photoPaintedStraightFromTheFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<bool>("stretch");
        QTest::addColumn<int>("adjust");  // 0 none, 1 greyscale, 2 sepia
        QTest::addColumn<int>("threads");
        const QImage picture = Textured(720, 1000);
        const QByteArray jpeg = Encode(picture, "JPG");
        // Shrunk by the decoder to 3/8 (270 x 375) and resampled; the rows cut between decoders in every
        // place of a 16-row band of the file.
        QTest::newRow("one decoder") << jpeg << QSize(250, 330) << true << 0 << 1;
        QTest::newRow("two decoders") << jpeg << QSize(250, 330) << true << 0 << 2;
        QTest::newRow("three decoders, cuts elsewhere") << jpeg << QSize(251, 347) << true << 0 << 3;
        QTest::newRow("seven decoders") << jpeg << QSize(250, 900) << true << 0 << 7;
        QTest::newRow("enlarged") << jpeg << QSize(800, 1200) << true << 0 << 2;
        QTest::newRow("proportions kept, empty band") << jpeg << QSize(300, 300) << false << 0 << 2;
        QTest::newRow("greyscale") << jpeg << QSize(250, 330) << true << 1 << 2;
        QTest::newRow("sepia") << jpeg << QSize(250, 330) << true << 2 << 2;
        QTest::newRow("progressive") << EncodeProgressive(picture) << QSize(250, 330) << true << 0 << 2;
        QTest::newRow("grey file") << Encode(picture.convertToFormat(QImage::Format_Grayscale8), "JPG") << QSize(250, 330)
                                   << true << 0 << 2;
        QTest::newRow("turned by EXIF") << WithOrientation(jpeg, 6) << QSize(250, 330) << true << 0 << 2;
        QTest::newRow("bitmap") << Encode(picture, "BMP") << QSize(250, 330) << true << 2 << 2;
    }

    void photoPaintedStraightFromTheFile()
    {
        // Decoded a row at a time into the resampler, the photo must be exactly the one painted from the
        // picture decoded whole.
        QFETCH(QByteArray, file);
        QFETCH(QSize, photo);
        QFETCH(bool, stretch);
        QFETCH(int, adjust);
        QFETCH(int, threads);
        QTemporaryDir dir;
        const QString path = dir.filePath("picture");
        QVERIFY(WriteFile(path, file));
        PictureResult loaded = LoadPictureFile(path, photo);
        QVERIFY2(!loaded.picture.isNull(), qPrintable(loaded.error));
        if (adjust == 1)
            ApplyGreyscale(loaded.picture);
        if (adjust == 2)
            ApplySepia(loaded.picture);
        QImage expected(photo, QImage::Format_ARGB32);
        FillPhoto(expected, loaded.picture, stretch);
        QImage painted(photo, QImage::Format_ARGB32);
        painted.fill(Qt::black);
        void (*row)(QRgb*, int) = adjust == 1 ? GreyscaleRow : adjust == 2 ? SepiaToneRow : nullptr;
        QCOMPARE(PaintPhotoFromFile(path, painted, stretch, row, threads), QString());
        QCOMPARE(painted, expected);
    }

    void decodedByTwoDecodersAsByOne()
    {
        // A large picture's lower rows come from a second decoder that skips to them: the pixels must be
        // libjpeg's own, and damage in either part must be told.
        const QByteArray jpeg = Encode(Textured(700, 1100), "JPG");
        const PictureResult decoded = DecodePicture(jpeg);
        QVERIFY2(!decoded.picture.isNull(), qPrintable(decoded.error));
        QCOMPARE(decoded.picture, ReferenceDecode(jpeg));
        // Asked to stay on one decoder, the same pixels.
        QCOMPARE(DecodePicture(jpeg, {}, nullptr, true).picture, decoded.picture);
        for (const double kept : { 0.3, 0.8 }) {
            for (const bool oneDecoder : { false, true }) {
                const PictureResult cut = DecodePicture(jpeg.left(qsizetype(jpeg.size() * kept)), {}, nullptr, oneDecoder);
                QVERIFY(cut.picture.isNull());
                QVERIFY2(cut.error.contains("incomplete"), qPrintable(cut.error));
            }
        }
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const QByteArray jpeg = Encode(Quadrants(256, 256), "JPG");
        QTest::newRow("empty") << QByteArray() << "empty";
        QTest::newRow("not a picture") << QByteArray("hello, world, this is text")
                                       << "This file is not a picture Brevlin can open (it looks like a text file).";
        QTest::newRow("truncated") << jpeg.left(jpeg.size() / 2) << "incomplete";
        QTest::newRow("scan cut short before the end marker") << jpeg.left(jpeg.size() / 2) + "\xFF\xD9" << "incomplete";
        QTest::newRow("tiny file, big frame, scan cut short") << kScanCutShort << "incomplete";
        QTest::newRow("bitmap cut short") << Encode(Quadrants(40, 30), "BMP").chopped(100) << "incomplete";
        // 218 x 6 pixels of 24 bits announced, 14 bytes of them present.
        QTest::newRow("bitmap of one pixel row in part") << QByteArray::fromHex(
            "424d32010000000000003200000028000000da000000060000000100180000000000d800000000000000000000000000"
            "000000310000000000ff0000ff0000ff") << "incomplete";
        // Decoded at a quarter the picture would still take 225 MB: the file is far too short for its frame.
        QTest::newRow("30000 x 30000 header") << WithFrameSize(jpeg, 30000, 30000) << "incomplete";
        QTest::newRow("damaged JPEG") << jpeg.left(2) + QByteArray(200, 'x') << "The picture cannot be read: ";
        QTest::newRow("damaged bitmap") << QByteArray("BM\x10\0\0\0garbage", 13) << "cannot be read";
        QByteArray hugeBitmap = Encode(Quadrants(4, 4), "BMP");
        hugeBitmap.replace(18, 8, QByteArray("\x30\x75\0\0\x30\x75\0\0", 8));
        QTest::newRow("30000 x 30000 bitmap header") << hugeBitmap << "too large";
        // Refused from their headers, before any memory is taken or any scan decoded.
        QTest::newRow("scan bomb: 10000 x 10000 in 10 KB") << ScanBomb(10000, 10000, 1000) << "incomplete";
        QTest::newRow("scan bomb: 50 KB") << ScanBomb(10000, 10000, 5000) << "incomplete";
        QTest::newRow("CMYK progressive 10000 x 10000 in under a kilobyte") << ScanBomb(10000, 10000, 60, 4) << "incomplete";
        // Large enough for its blocks, but with more scans than any encoder writes.
        QTest::newRow("scan bomb past the scan limit") << ScanBomb(1000, 1000, 300) << "more than 100 scans";
        QByteArray runLengthBomb = RunLengthBitmap(8, 8);
        runLengthBomb.replace(18, 8, QByteArray("\x10\x27\0\0\x10\x27\0\0", 8));
        QTest::newRow("run-length bitmap claiming 10000 x 10000 in a few bytes") << runLengthBomb << "incomplete";
        QTest::newRow("run-length bitmap cut after half its rows") << RunLengthBitmap(8, 8, 4) << "incomplete";
        // Rows of 16 pixels given 8 each: the rest would show whatever memory held (found by fuzzing).
        QByteArray shortRows = RunLengthBitmap(8, 8);
        shortRows[18] = 16;
        QTest::newRow("run-length rows that end early") << shortRows << "leave part of it undefined";
        QByteArray jump = RunLengthBitmap(8, 8);
        jump.replace(jump.size() - 2, 2, QByteArray("\x00\x02\x00\x01\x00\x01", 6));
        QTest::newRow("run-length jump over pixels") << jump << "leave part of it undefined";
        // A header size that no bitmap has, over 33 bytes: Qt made a picture of it that took minutes to
        // convert (found by fuzzing).
        QTest::newRow("bitmap header of no known size") << QByteArray::fromHex(
            "424d5a000100000100001a7761732028280000" "0a0a4001001800ff6769661ec8d8") << "header is damaged";
    }

    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const PictureResult result = DecodePicture(bytes);
        QVERIFY(result.picture.isNull());
        QVERIFY2(result.error.contains(error), qPrintable(result.error));
        // Painted straight into a photo, by one decoder or by several, the file fails the same way.
        QTemporaryDir dir;
        const QString path = dir.filePath("picture");
        QVERIFY(WriteFile(path, bytes));
        for (const int threads : { 1, 2 }) {
            QImage photo(64, 80, QImage::Format_ARGB32);
            const QString painted = PaintPhotoFromFile(path, photo, true, nullptr, threads);
            QVERIFY2(painted.contains(error), qPrintable(painted));
        }
    }

    void veryLargePhotoIsDecodedAtAReducedScale()
    {
        // A 108-megapixel phone photo, streamed row by row so the test never holds it whole: quadrants of
        // four colours.
        QTemporaryDir dir;
        const QString path = dir.filePath("108mp.jpg");
        constexpr int kWidth = 12000;
        constexpr int kHeight = 9000;
        {
            FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
            QVERIFY(out);
            jpeg_compress_struct info {};
            jpeg_error_mgr error {};
            info.err = jpeg_std_error(&error);
            jpeg_create_compress(&info);
            jpeg_stdio_dest(&info, out);
            info.image_width = kWidth;
            info.image_height = kHeight;
            info.input_components = 3;
            info.in_color_space = JCS_RGB;
            jpeg_set_defaults(&info);
            jpeg_set_quality(&info, 50, TRUE);
            jpeg_start_compress(&info, TRUE);
            std::vector<uint8_t> top(size_t(kWidth) * 3), bottom(size_t(kWidth) * 3);
            for (int x = 0; x < kWidth; ++x) {
                const QRgb upper = x < kWidth / 2 ? qRgb(255, 0, 0) : qRgb(0, 255, 0);
                const QRgb lower = x < kWidth / 2 ? qRgb(255, 255, 0) : qRgb(0, 0, 255);
                for (int c = 0; c < 3; ++c) {
                    top[size_t(x) * 3 + c] = uint8_t(upper >> (16 - 8 * c));
                    bottom[size_t(x) * 3 + c] = uint8_t(lower >> (16 - 8 * c));
                }
            }
            while (info.next_scanline < info.image_height) {
                JSAMPROW row = info.next_scanline < kHeight / 2 ? top.data() : bottom.data();
                jpeg_write_scanlines(&info, &row, 1);
            }
            jpeg_finish_compress(&info);
            jpeg_destroy_compress(&info);
            std::fclose(out);
        }
        // Half the size is the largest scale under the limit of 100 megapixels.
        const PictureResult half = LoadPictureFile(path);
        QVERIFY2(half.error.isEmpty(), qPrintable(half.error));
        QCOMPARE(half.picture.size(), QSize(kWidth / 2, kHeight / 2));
        const auto near = [](QRgb a, QRgb b) {
            return qAbs(qRed(a) - qRed(b)) < 24 && qAbs(qGreen(a) - qGreen(b)) < 24 && qAbs(qBlue(a) - qBlue(b)) < 24;
        };
        QVERIFY(near(half.picture.pixel(100, 100), qRgb(255, 0, 0)));
        QVERIFY(near(half.picture.pixel(5900, 4400), qRgb(0, 0, 255)));
        // Asked for less, it shrinks further, as any picture does.
        const PictureResult small = LoadPictureFile(path, QSize(1400, 1000));
        QCOMPARE(small.picture.size(), QSize(1500, 1125));
    }

    void unusualButValidBitmaps()
    {
        const PictureResult os2 = DecodePicture(Os2Bitmap(100, 100, qRgb(10, 200, 30)));
        QVERIFY2(os2.error.isEmpty(), qPrintable(os2.error));
        QCOMPARE(os2.picture.size(), QSize(100, 100));
        QCOMPARE(os2.picture.pixel(50, 50), qRgb(10, 200, 30));
        const PictureResult runs = DecodePicture(RunLengthBitmap(8, 8));
        QVERIFY2(runs.error.isEmpty(), qPrintable(runs.error));
        QCOMPARE(runs.picture.size(), QSize(8, 8));
        QCOMPARE(runs.picture.pixel(3, 7), qRgb(255, 165, 0));
    }

    // Decoding given up from another thread ends soon, with no picture; a picture nobody gives up decodes.
    void decodingCanBeCancelled()
    {
        const QByteArray jpeg = Encode(Quadrants(1600, 1200), "JPG");
        std::atomic<bool> cancel { true };
        const PictureResult cancelled = DecodePicture(jpeg, {}, &cancel);
        QVERIFY(cancelled.picture.isNull());
        QVERIFY2(cancelled.error.contains("cancelled"), qPrintable(cancelled.error));
        cancel = false;
        PictureResult raced;
        std::thread decoder([&] { raced = DecodePicture(jpeg, {}, &cancel); });
        cancel = true;
        decoder.join();
        QVERIFY(raced.picture.isNull() ? raced.error.contains("cancelled") : raced.picture.size() == QSize(1600, 1200));
        cancel = false;
        QCOMPARE(DecodePicture(jpeg, {}, &cancel).picture.size(), QSize(1600, 1200));
    }

    // Only regular files are read, and a look at the file tells what it can before anything is copied.
    void whatCanBeToldBeforeDecoding_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("a good picture") << "good.jpg" << "";
        QTest::newRow("a named pipe") << "pipe.jpg" << "is not a picture file: it is a named pipe";
        QTest::newRow("a folder") << "folder.jpg" << "is not a picture file: it is a folder";
        QTest::newRow("a device") << "/dev/zero" << "/dev/zero is not a picture file: it is a device";
        QTest::newRow("empty") << "empty.jpg" << "empty.jpg is empty";
        QTest::newRow("3 GB, sparse") << "sparse.jpg" << "sparse.jpg is too large";
        QTest::newRow("a forged header") << "forged.jpg" << "incomplete";
        QTest::newRow("missing") << "none.jpg" << "none.jpg cannot be opened";
    }

    void whatCanBeToldBeforeDecoding()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const auto write = [&dir](const char* file, const QByteArray& bytes) {
            QFile out(dir.filePath(file));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        };
        write("good.jpg", Encode(Quadrants(64, 48), "JPG"));
        write("empty.jpg", {});
        write("forged.jpg", ScanBomb(10000, 10000, 10));
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("pipe.jpg")).constData(), 0600) == 0);
        QVERIFY(QDir(dir.path()).mkdir("folder.jpg"));
        {
            QFile sparse(dir.filePath("sparse.jpg"));
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            sparse.write(Encode(Quadrants(64, 48), "JPG"));
            QVERIFY(sparse.resize(3LL << 30));
        }
        const QString path = name.startsWith('/') ? name : dir.filePath(name);
        const QString checked = CheckPictureFile(path);
        QVERIFY2(error.isEmpty() ? checked.isEmpty() : checked.contains(error), qPrintable(checked));
        // Loading says the same, and never waits on the pipe.
        const PictureResult loaded = LoadPictureFile(path);
        QCOMPARE(loaded.picture.isNull(), !error.isEmpty());
        if (!error.isEmpty())
            QVERIFY2(loaded.error.contains(error), qPrintable(loaded.error));
    }

    void missingFile()
    {
        QTemporaryDir dir;
        const PictureResult result = LoadPictureFile(dir.filePath("none.jpg"));
        QVERIFY(result.picture.isNull());
        QVERIFY2(result.error.contains("cannot be opened"), qPrintable(result.error));
    }

    void exifParserStaysInsideItsBuffer()
    {
        // Directory offsets and counts that point past the end are ignored.
        const QByteArray cases[] = {
            QByteArray("Exif\0\0II*\0\xFF\xFF\xFF\x7F", 14),
            QByteArray("Exif\0\0MM\0*\0\0\0\x08\xFF\xFF", 16),
            QByteArray("Exif\0\0II*\0\x08\0\0\0\x05\0\x12\x01", 18),
        };
        for (const QByteArray& data : cases)
            QVERIFY(!ExifOrientation(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())));
    }
};

QTEST_GUILESS_MAIN(TestPictureFile)
#include "tst_picturefile.moc"
