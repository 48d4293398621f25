// Tests of what leaves the engine: the photo painted from a picture, bands, views and sheet files.
#include "platform/VirtualPage.h"
#include "sheet/IDPrinter.h"
#include "sheet/JpegSheetEncoder.h"
#include "sheet/LabPapers.h"
#include "sheet/Resample.h"
#include "sheet/SheetRenderer.h"
#include "sheet/SheetWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

#include <jpeglib.h>
#include <sys/resource.h>

using platform::PageMetrics;

Q_DECLARE_METATYPE(SheetLayout)

namespace {

// A small 300-dpi page with offsets, uneven gaps and a partly filled last row.
struct Sheet {
    platform::VirtualPage page { PageMetrics { 1000, 1400, 12, 7, 300, 300 } };
    TIDPrinter engine { page };
    Sheet(int count = 5)
    {
        engine.SetPhotoSize(25, 30);  // 295 x 354 dots
        engine.SetCount(count);
        for (int y = 0; y < engine.Photo().height(); ++y)
            for (int x = 0; x < engine.Photo().width(); ++x)
                engine.Photo().setPixel(x, y, qRgb(x % 251, y % 241, (x * 7 + y) % 256));
    }
    SheetRenderer Renderer() const { return SheetRenderer(engine.Layout(), engine.Photo()); }
};

// Nearest neighbour of a whole page, one pixel at a time: the view must show exactly this.
QImage ScaledReference(const QImage& page, QSize view)
{
    QImage out(view, QImage::Format_RGB888);
    for (int vy = 0; vy < view.height(); ++vy)
        for (int vx = 0; vx < view.width(); ++vx)
            out.setPixel(vx, vy,
                page.pixel(int((2LL * vx + 1) * page.width() / (2LL * view.width())),
                    int((2LL * vy + 1) * page.height() / (2LL * view.height()))));
    return out;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The page encoded by libjpeg from its RGB rows, in one stream, as the sheet encoder's output must be byte for
// byte: baseline, quality 90, the page's resolution, a restart marker every MCU row when `restarts`.
QByteArray ReferenceJpeg(const SheetRenderer& renderer, bool restarts)
{
    const QImage page = renderer.RenderPage();
    jpeg_compress_struct info {};
    jpeg_error_mgr error {};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(page.width());
    info.image_height = JDIMENSION(page.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.density_unit = 1;
    info.X_density = UINT16(renderer.Layout().page.dpiX);
    info.Y_density = UINT16(renderer.Layout().page.dpiY);
    if (restarts)
        info.restart_in_rows = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uchar*>(page.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

// A laid-out page made by hand: photos anywhere, guides anywhere.
SheetLayout HandLayout(QSize page, QSize photo, std::vector<QPoint> places, std::vector<QRect> guides = {})
{
    SheetLayout layout;
    layout.page = PageMetrics { page.width(), page.height(), 0, 0, 300, 300 };
    layout.photoWidth = photo.width();
    layout.photoHeight = photo.height();
    layout.places = std::move(places);
    layout.guides = std::move(guides);
    return layout;
}

}  // namespace

class TestSheetOutput : public QObject {
    Q_OBJECT

private slots:
    void photoTarget_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("stretch");
        QTest::addColumn<QRect>("target");
        QTest::newRow("stretch fills") << QSize(4000, 3000) << true << QRect(0, 0, 826, 1062);
        QTest::newRow("wide picture: full width") << QSize(4000, 3000) << false << QRect(0, 0, 826, 620);
        QTest::newRow("tall picture: full height") << QSize(1000, 4000) << false << QRect(0, 0, 266, 1062);
        QTest::newRow("same proportions") << QSize(1652, 2124) << false << QRect(0, 0, 826, 1062);
        // Each of these is an exact tie: 619.5 -> 620, 265.5 -> 266, 206.5 -> 206.
        QTest::newRow("tie to even") << QSize(40, 10) << false << QRect(0, 0, 826, 206);
    }

    void photoTarget()
    {
        QFETCH(QSize, picture);
        QFETCH(bool, stretch);
        QFETCH(QRect, target);
        QCOMPARE(PhotoTarget(QSize(826, 1062), picture, stretch), target);
    }

    void fillPhoto()
    {
        QImage picture(400, 100, QImage::Format_ARGB32);
        picture.fill(qRgb(200, 30, 60));
        QImage photo(100, 100, QImage::Format_ARGB32);
        FillPhoto(photo, picture, false);
        QCOMPARE(photo.pixel(50, 10), qRgb(200, 30, 60));
        QCOMPARE(photo.pixel(99, 24), qRgb(200, 30, 60));
        QCOMPARE(photo.pixel(50, 25), qRgb(255, 255, 255));  // below the picture the photo stays white
        FillPhoto(photo, picture, true);
        QCOMPARE(photo.pixel(50, 99), qRgb(200, 30, 60));
    }

    void shrinkingDoesNotAlias()
    {
        // One-pixel stripes reduced eightfold: a filter that only looks at 2 x 2 pixels would keep pure
        // black or white columns; a widened one averages them to grey.
        QImage stripes(800, 80, QImage::Format_ARGB32);
        for (int x = 0; x < 800; ++x)
            for (int y = 0; y < 80; ++y)
                stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        QImage photo(100, 10, QImage::Format_ARGB32);
        ResampleInto(photo, photo.rect(), stripes);
        for (int x = 1; x < 99; ++x)
            QVERIFY2(qAbs(qRed(photo.pixel(x, 5)) - 128) <= 2, qPrintable(QString::number(qRed(photo.pixel(x, 5)))));
    }

    void enlargingIsBilinear()
    {
        QImage two(2, 1, QImage::Format_ARGB32);
        two.setPixel(0, 0, qRgb(0, 0, 0));
        two.setPixel(1, 0, qRgb(200, 100, 40));
        QImage four(4, 1, QImage::Format_ARGB32);
        ResampleInto(four, four.rect(), two);
        // Centres at -0.25, 0.25, 0.75, 1.25 of the source: 0, 1/4, 3/4, 1 of the way.
        QCOMPARE(four.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(four.pixel(1, 0), qRgb(50, 25, 10));
        QCOMPARE(four.pixel(2, 0), qRgb(150, 75, 30));
        QCOMPARE(four.pixel(3, 0), qRgb(200, 100, 40));
    }

    void bandsMakeThePage()
    {
        const Sheet sheet;
        const SheetRenderer renderer = sheet.Renderer();
        const QImage page = renderer.RenderPage();
        QCOMPARE(page.size(), QSize(1000, 1400));
        // Places: (12, 7), (12 + 295 + 86, 7), ... with three columns and three rows.
        const SheetLayout& layout = renderer.Layout();
        QCOMPARE(layout.columns, 3);
        QCOMPARE(layout.rows, 3);
        QCOMPARE(int(layout.places.size()), 5);
        for (const QPoint& place : layout.places) {
            QCOMPARE(page.pixel(place), sheet.engine.Photo().pixel(0, 0));
            QCOMPARE(page.pixel(place + QPoint(294, 353)), sheet.engine.Photo().pixel(294, 353));
            QCOMPARE(page.pixel(place - QPoint(1, 0)), qRgb(255, 255, 255));
        }
        const QPoint empty = layout.places[2] + QPoint(0, layout.photoHeight + layout.gapY);
        QCOMPARE(page.pixel(empty + QPoint(10, 10)), qRgb(255, 255, 255));
        // Odd band heights and offsets give the same rows.
        QImage band(1000, 37, QImage::Format_RGB888);
        for (int y = 0; y < 1400; y += 37) {
            const int rows = std::min(37, 1400 - y);
            renderer.RenderRows(y, rows, band.bits(), band.bytesPerLine());
            QCOMPARE(band.copy(0, 0, 1000, rows), page.copy(0, y, 1000, rows));
        }
    }

    // Cut guides: thin marks at the photos' corners, in gaps and margins of 2 mm or more, never on a photo
    // pixel. Each case is rendered with and without guides: the photos' pixels must be the same.
    void cutGuidesNeverTouchAPhoto_data()
    {
        QTest::addColumn<SheetLayout>("layout");
        QTest::addColumn<bool>("across");  // marks continuing the top and bottom edges sideways
        QTest::addColumn<bool>("down");    // marks continuing the left and right edges up and down
        const auto make = [](PageMetrics m, PhotoSize size, bool centred) {
            platform::VirtualPage page(m);
            TIDPrinter engine(page);
            engine.SetPhotoSize(size);
            engine.SetCentred(centred);
            engine.SetCount(engine.Capacity());
            return engine.Layout();
        };
        // Gaps of 103 and 64 dots (8.7 and 5.4 mm), no margins.
        QTest::newRow("A4 at 300, printable to the edge")
            << make({ 2480, 3507, 0, 0, 300, 300 }, { 35, 45, false }, false) << true << true;
        QTest::newRow("lab 10 x 15 cm at 300, centred, 3 mm margins")
            << LabLayout({ 100, 150, false }, 300, { 35, 45, false }, 100, false) << true << true;
        QTest::newRow("lab 4 x 6 in at 600, 2 x 2 in") << LabLayout({ 4, 6, true }, 600, { 2, 2, true }, 100, false) << true << true;
        // Two columns 23 dots apart (1.95 mm): no marks sideways; rows 24 dots apart (2.03 mm): marks up and down.
        QTest::newRow("gaps either side of 2 mm")
            << make({ 413 * 2 + 23, 531 * 3 + 48, 0, 0, 300, 300 }, { 35, 45, false }, false) << false << true;
        // At 1200 dpi a mark is 5 dots thick, beside gaps of 95 dots (2.01 mm).
        QTest::newRow("thick marks beside narrow gaps at 1200")
            << make({ 1653 * 3 + 190, 2125 * 2 + 95, 0, 0, 1200, 1200 }, { 35, 45, false }, false) << true << true;
        QTest::newRow("unequal resolutions")
            << make({ 2480, 1754, 60, 30, 300, 150 }, { 35, 45, false }, false) << true << true;
    }

    void cutGuidesNeverTouchAPhoto()
    {
        QFETCH(SheetLayout, layout);
        QFETCH(bool, across);
        QFETCH(bool, down);
        QVERIFY(layout.guides.empty());
        SheetLayout guided = layout;
        guided.guides = CutGuides(layout);
        QImage photo(layout.photoWidth, layout.photoHeight, QImage::Format_RGB888);
        photo.fill(qRgb(200, 30, 30));
        const QImage plain = SheetRenderer(layout, photo).RenderPage();
        const QImage marked = SheetRenderer(guided, photo).RenderPage();
        QVERIFY(!plain.isNull() && !marked.isNull());
        const QRect pageRect(QPoint(0, 0), plain.size());
        bool sideways = false;
        bool upDown = false;
        for (const QRect& guide : guided.guides) {
            QVERIFY(pageRect.contains(guide));
            for (const QPoint& place : layout.places)
                QVERIFY2(!guide.intersects(QRect(place, photo.size())), "a guide lies on a photo");
            sideways = sideways || guide.width() > guide.height();
            upDown = upDown || guide.height() > guide.width();
        }
        QCOMPARE(sideways, across);
        QCOMPARE(upDown, down);
        // Not one photo pixel changes, and the guides did draw something.
        for (const QPoint& place : layout.places)
            QCOMPARE(marked.copy(QRect(place, photo.size())), plain.copy(QRect(place, photo.size())));
        QVERIFY(marked != plain);
        // A mark shows in grey where it lies.
        const QRect first = guided.guides.front();
        QCOMPARE(marked.pixel(first.center()), kCutGuideColour);
        // The view shows the marks too, at least a pixel wide.
        const QImage view = SheetRenderer(guided, photo).RenderView(plain.size() / 8);
        QVERIFY(view != SheetRenderer(layout, photo).RenderView(plain.size() / 8));
    }

    void viewIsTheScaledPage_data()
    {
        QTest::addColumn<QSize>("view");
        QTest::newRow("quarter") << QSize(250, 350);
        QTest::newRow("odd") << QSize(97, 211);
        QTest::newRow("enlarged") << QSize(1203, 1500);
        QTest::newRow("one pixel") << QSize(1, 1);
    }

    void viewIsTheScaledPage()
    {
        QFETCH(QSize, view);
        const Sheet sheet;
        const SheetRenderer renderer = sheet.Renderer();
        const QImage page = renderer.RenderPage();
        QCOMPARE(renderer.RenderView(view), ScaledReference(page, view));
    }

    void files_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("lossless");
        QTest::newRow("jpeg") << "sheet.jpg" << false;
        QTest::newRow("png") << "sheet.png" << true;
        QTest::newRow("bmp") << "Sheet.BMP" << true;
    }

    void files()
    {
        QFETCH(QString, name);
        QFETCH(bool, lossless);
        QTemporaryDir dir;
        const Sheet sheet;
        const SheetRenderer renderer = sheet.Renderer();
        const QString path = dir.filePath(name);
        QCOMPARE(WriteSheetFile(path, *SheetFileTypeFor(path), renderer), QString());
        QImageReader reader(path);
        const QImage read = reader.read();
        QCOMPARE(read.size(), QSize(1000, 1400));
        // 300 dpi is 11811 dots a metre; readers round what the file holds.
        QVERIFY2(qAbs(read.dotsPerMeterX() - 11811) <= 1, qPrintable(QString::number(read.dotsPerMeterX())));
        QVERIFY(qAbs(read.dotsPerMeterY() - 11811) <= 1);
        const QImage expected = renderer.RenderPage().convertToFormat(QImage::Format_RGB32);
        if (lossless) {
            QCOMPARE(read.convertToFormat(QImage::Format_RGB32), expected);
        } else {
            const QPoint inside = renderer.Layout().places[1] + QPoint(100, 100);
            const QRgb a = read.pixel(inside);
            const QRgb b = expected.pixel(inside);
            QVERIFY(qAbs(qRed(a) - qRed(b)) < 16 && qAbs(qGreen(a) - qGreen(b)) < 16);
            const QByteArray bytes = ReadAll(path);
            QVERIFY(bytes.contains(QByteArray("\xFF\xC0", 2)));   // baseline frame
            QVERIFY(!bytes.contains(QByteArray("\xFF\xC2", 2)));  // never progressive
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { name });
    }

    void jpegSlicesDecodeAsOneStream_data()
    {
        QTest::addColumn<QSize>("page");
        QTest::addColumn<int>("threads");
        QTest::newRow("three slices") << QSize(1000, 1400) << 3;
        QTest::newRow("short last slice") << QSize(700, 517) << 4;
        QTest::newRow("more threads than slices") << QSize(400, 300) << 8;
        QTest::newRow("rows of restart markers wrap past RST7") << QSize(320, 2200) << 2;
    }

    void jpegSlicesDecodeAsOneStream()
    {
        // Cut into slices on several threads, the page must decode to exactly the pixels of one stream.
        QFETCH(QSize, page);
        QFETCH(int, threads);
        platform::VirtualPage printer(PageMetrics { page.width(), page.height(), 9, 5, 300, 300 });
        TIDPrinter engine(printer);
        engine.SetPhotoSize(20, 25);
        engine.SetCount(100);
        for (int y = 0; y < engine.Photo().height(); ++y)
            for (int x = 0; x < engine.Photo().width(); ++x)
                engine.Photo().setPixel(x, y, qRgb((x * 3) % 256, (y * 5) % 256, (x ^ y) % 256));
        const SheetRenderer renderer(engine.Layout(), engine.Photo());
        QByteArray single;
        QBuffer one(&single);
        one.open(QIODevice::WriteOnly);
        WriteJpegSheet(one, renderer, 1);
        QByteArray sliced;
        QBuffer many(&sliced);
        many.open(QIODevice::WriteOnly);
        WriteJpegSheet(many, renderer, threads);
        const QImage a = QImage::fromData(single, "JPG");
        const QImage b = QImage::fromData(sliced, "JPG");
        QCOMPARE(b.size(), page);
        QCOMPARE(b, a);
        // Decoders forgive a wrong restart number; the file must not need forgiving: RST0..RST7 in turn,
        // one after every row of 16-pixel MCUs but the last.
        int expected = 0;
        int markers = 0;
        for (qsizetype i = 0; i + 1 < sliced.size(); ++i) {
            const auto byte = uchar(sliced[i + 1]);
            if (uchar(sliced[i]) != 0xFF || byte < 0xD0 || byte > 0xD7)
                continue;
            QCOMPARE(int(byte - 0xD0), expected);
            expected = (expected + 1) % 8;
            ++markers;
        }
        QCOMPARE(markers, (page.height() + 15) / 16 - 1);
    }

    void jpegIsLibjpegsOwnEncoding_data()
    {
        QTest::addColumn<SheetLayout>("layout");
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("restarts");
        // Corners at every position on the 2 x 2 grid of the halved chroma and of its alternating rounding,
        // sizes that are not multiples of 8 or 16, photos touching one another and the edges, photos cut off
        // by the page's edge, guides beside and across photo edges.
        QTest::newRow("corners in every phase") << HandLayout({ 333, 251 }, { 41, 37 },
            { { 0, 0 }, { 43, 1 }, { 86, 2 }, { 129, 3 }, { 173, 60 }, { 218, 61 }, { 1, 120 }, { 291, 213 } })
                                                << 1 << false;
        QTest::newRow("photos touching") << HandLayout({ 100, 70 }, { 50, 35 }, { { 0, 0 }, { 50, 0 }, { 0, 35 }, { 50, 35 } })
                                         << 1 << false;
        QTest::newRow("photos past the page's edges") << HandLayout({ 90, 61 }, { 40, 30 }, { { 0, 0 }, { 61, 40 }, { 77, 3 } })
                                                      << 1 << false;
        QTest::newRow("guides") << HandLayout({ 120, 90 }, { 33, 27 }, { { 5, 5 }, { 41, 34 } },
            { QRect(38, 5, 1, 9), QRect(5, 32, 7, 1), QRect(40, 30, 3, 1), QRect(74, 61, 1, 1), QRect(119, 0, 1, 90) })
                                << 1 << false;
        QTest::newRow("one column") << HandLayout({ 1, 3 }, { 1, 2 }, { { 0, 1 } }) << 1 << false;
        QTest::newRow("slices on two threads") << HandLayout({ 64, 2500 }, { 31, 2001 }, { { 17, 251 } }) << 2 << true;
        QTest::newRow("slices of at most 1024 rows") << HandLayout({ 48, 3000 }, { 21, 1500 }, { { 3, 7 }, { 24, 1507 } })
                                                     << 1 << true;
    }

    void jpegIsLibjpegsOwnEncoding()
    {
        // The page goes to the encoder as ready YCbCr planes; the file must be the one libjpeg writes from the
        // page's RGB rows.
        QFETCH(SheetLayout, layout);
        QFETCH(int, threads);
        QFETCH(bool, restarts);
        QImage photo(layout.photoWidth, layout.photoHeight, QImage::Format_ARGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * x + 3 * y) % 256, (y * 53 + (x ^ y)) % 256));
        const SheetRenderer renderer(layout, photo);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        WriteJpegSheet(buffer, renderer, threads);
        QCOMPARE(bytes.size(), ReferenceJpeg(renderer, restarts).size());
        QVERIFY(bytes == ReferenceJpeg(renderer, restarts));
    }

    void pdfPageIsThePaper()
    {
        QTemporaryDir dir;
        const Sheet sheet;
        const QString path = dir.filePath("sheet.pdf");
        QCOMPARE(WriteSheetFile(path, SheetFileType::Pdf, sheet.Renderer()), QString());
        const QByteArray pdf = ReadAll(path);
        QVERIFY(pdf.startsWith("%PDF"));
        // (1000 + 2 x 12) x (1400 + 2 x 7) dots at 300 dpi in points: 245.76 x 339.36, which the PDF writer
        // keeps to whole points.
        QVERIFY(pdf.contains("/MediaBox [0 0 246.000000 339.000000]"));
        // One photo bitmap, drawn five times.
        QCOMPARE(pdf.count("/Subtype /Image"), 1);
    }

    void unwritableFolder()
    {
        QTemporaryDir dir;
        const Sheet sheet;
        const QString error = WriteSheetFile(dir.filePath("missing/sheet.jpg"), SheetFileType::Jpeg, sheet.Renderer());
        QVERIFY2(error.contains("cannot be written"), qPrintable(error));
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void fullMediumLeavesNothingHalfWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("jpeg") << "old.jpg";
        QTest::newRow("png") << "old.png";
        QTest::newRow("bmp") << "old.bmp";
    }

    void fullMediumLeavesNothingHalfWritten()
    {
        // A file-size limit makes every write past 64 KiB fail, as a full medium does, even for root.
        QFETCH(QString, name);
        QTemporaryDir dir;
        const Sheet sheet;
        const QString existing = dir.filePath(name);
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("previous sheet");
        file.close();
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const QString error = WriteSheetFile(existing, *SheetFileTypeFor(existing), sheet.Renderer());
        setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY2(error.contains("cannot be written"), qPrintable(error));
        QCOMPARE(ReadAll(existing), QByteArray("previous sheet"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { name });
    }
};

int main(int argc, char** argv)
{
    // PDF pages need the GUI layer's fonts; the offscreen platform is enough.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestSheetOutput test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_sheetoutput.moc"
