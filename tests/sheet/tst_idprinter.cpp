// Tests of the sheet engine: dots from millimetres, how many photos fit, and where they are drawn.
#include "platform/VirtualPage.h"
#include "sheet/IDPrinter.h"

#include <QTest>

#include <cmath>
#include <limits>

using platform::PageMetrics;

// Registers PhotoSize with Qt's meta-type system, which QTest::addColumn and QFETCH need before
// PhotoSize can be a data column.
Q_DECLARE_METATYPE(PhotoSize)
using platform::VirtualPage;

namespace {

// Builds metrics in the order width, height, offsetX, offsetY, dpiX, dpiY so each row reads as one
// call; each offset is taken off both sides of the page, as metricsFollowThePrinter shows (4960 -
// 2 x 20 = 4920).
PageMetrics Page(int width, int height, int offsetX, int offsetY, int dpiX, int dpiY)
{
    return PageMetrics { width, height, offsetX, offsetY, dpiX, dpiY };
}

// Collects the point of each recorded draw, in the order Draws() lists them, so one list
// comparison checks every place.
QList<QPoint> DrawnAt(const VirtualPage& page)
{
    QList<QPoint> points;
    for (const auto& draw : page.Draws())
        points << draw.at;
    return points;
}

}  // namespace

class TestIDPrinter : public QObject {
    Q_OBJECT

private slots:
    // Millimetres become dots as mm / 25.4 x dpi, truncated rather than rounded: 35 mm at 600 dpi
    // is 826.8 and gives 826, and 45 mm at 300 dpi is 531.5 and gives 531. A zero resolution or a
    // negative length gives 0.
    void mmToDots_data()
    {
        QTest::addColumn<int>("mm");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("dots");
        QTest::newRow("35 mm at 600") << 35 << 600 << 826;
        QTest::newRow("45 mm at 600") << 45 << 600 << 1062;
        QTest::newRow("35 mm at 300") << 35 << 300 << 413;
        QTest::newRow("45 mm at 300") << 45 << 300 << 531;
        QTest::newRow("254 mm at 100 is exact") << 254 << 100 << 1000;
        QTest::newRow("35 mm at 1200") << 35 << 1200 << 1653;
        QTest::newRow("no resolution") << 35 << 0 << 0;
        QTest::newRow("negative length") << -35 << 600 << 0;
    }

    void mmToDots()
    {
        QFETCH(int, mm);
        QFETCH(int, dpi);
        QFETCH(int, dots);
        QCOMPARE(MmToDots(mm, dpi), dots);
    }

    // Inches times dpi, truncated: a third of an inch at 100 dpi is 33.3 and gives 33. A zero
    // length, a zero resolution or NaN gives 0, and 1e12 in at 1200 dpi clamps to the largest int
    // instead of wrapping.
    void inchesToDots_data()
    {
        QTest::addColumn<double>("inches");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("dots");
        QTest::newRow("2 in at 1200") << 2.0 << 1200 << 2400;
        QTest::newRow("2 in at 300") << 2.0 << 300 << 600;
        QTest::newRow("1.5 in at 300") << 1.5 << 300 << 450;
        QTest::newRow("2.5 in at 600") << 2.5 << 600 << 1500;
        QTest::newRow("a decimal that falls short of its whole number") << 8.5 << 600 << 5100;
        QTest::newRow("a third of an inch truncates") << 1.0 / 3 << 100 << 33;
        QTest::newRow("no resolution") << 2.0 << 0 << 0;
        QTest::newRow("no length") << 0.0 << 300 << 0;
        QTest::newRow("not a number") << std::nan("") << 300 << 0;
        QTest::newRow("beyond int saturates") << 1e12 << 1200 << std::numeric_limits<int>::max();
    }

    void inchesToDots()
    {
        QFETCH(double, inches);
        QFETCH(int, dpi);
        QFETCH(int, dots);
        QCOMPARE(InchToDots(inches, dpi), dots);
    }

    // An inch format's photo is its exact inches at the printer's resolution; a millimetre format keeps its
    // whole millimetres.
    void photoSizeInItsOwnUnit_data()
    {
        QTest::addColumn<PhotoSize>("size");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSize>("dots");
        QTest::addColumn<QSize>("wholeMm");
        QTest::newRow("2 x 2 in at 1200") << PhotoSize { 2, 2, true } << 1200 << QSize(2400, 2400) << QSize(50, 50);
        QTest::newRow("2 x 2 in at 300") << PhotoSize { 2, 2, true } << 300 << QSize(600, 600) << QSize(50, 50);
        QTest::newRow("1,5 x 2,5 in at 600") << PhotoSize { 1.5, 2.5, true } << 600 << QSize(900, 1500) << QSize(38, 63);
        QTest::newRow("35 x 45 mm at 600") << PhotoSize { 35, 45, false } << 600 << QSize(826, 1062) << QSize(35, 45);
    }

    // The dots are checked twice, through PhotoDots and through an engine on a page large enough
    // for any of these sizes. The millimetre getters truncate inches, so 2.5 in (63.5 mm) reads as
    // 63, and the aspect ratio comes from the format's own numbers, not from the dots.
    void photoSizeInItsOwnUnit()
    {
        QFETCH(PhotoSize, size);
        QFETCH(int, dpi);
        QFETCH(QSize, dots);
        QFETCH(QSize, wholeMm);
        QCOMPARE(PhotoDots(size, dpi, dpi), dots);
        VirtualPage page(Page(20000, 20000, 0, 0, dpi, dpi));
        TIDPrinter engine(page);
        engine.SetPhotoSize(size);
        QCOMPARE(engine.Photo().size(), dots);
        QCOMPARE(QSize(engine.PhotoWidthMm(), engine.PhotoHeightMm()), wholeMm);
        QCOMPARE(engine.Size().AspectRatio(), size.width / size.height);
    }

    // A centred grid splits the dots the gaps leave over between both sides; otherwise they stay at the right
    // and bottom.
    void centredGrid()
    {
        // 300 dpi, 2 x 2 in (600 dots) on 1181 x 1771 with 36 dots of margin: one column with 509 dots to
        // spare, two rows with a gap of 499 and one dot to spare.
        VirtualPage page(Page(1181, 1771, 36, 36, 300, 300));
        TIDPrinter engine(page);
        engine.SetPhotoSize(PhotoSize { 2, 2, true });
        engine.SetCount(2);
        // Not centred, the single column sits on the left margin at x = 36 and all 509 spare dots
        // stay on the right; the second row starts after the first photo and the gap, at 36 + 600
        // + 499.
        QCOMPARE(engine.Layout().places, (std::vector<QPoint> { { 36, 36 }, { 36, 36 + 600 + 499 } }));
        engine.SetCentred(true);
        const SheetLayout centred = engine.Layout();
        // Centring moves the grid by half the spare width, rounded down: 509 / 2 gives 254, so x =
        // 290 and the right margin is 1181 - 290 - 600 = 291. The y origin stays at 36.
        QCOMPARE(centred.origin, QPoint(36 + 254, 36));
        QCOMPARE(centred.places, (std::vector<QPoint> { { 290, 36 }, { 290, 36 + 600 + 499 } }));
        // Left and right margins differ by the odd dot at most.
        QVERIFY(qAbs(290 - (1181 - 290 - 600)) <= 1);
    }

    // With the default 35 x 45 mm photo, a sheet printed without cut guides fills nothing; once
    // guides are on, the page's fills equal the guides the layout computes, so drawing adds no
    // fill of its own.
    void drawnSheetHasItsCutGuides()
    {
        VirtualPage page(Page(2480, 3507, 0, 0, 300, 300));
        TIDPrinter engine(page);
        engine.SetCount(30);
        engine.PrintSheet();
        QVERIFY(page.Fills().empty());
        engine.SetCutGuides(true);
        engine.PrintSheet();
        QVERIFY(!page.Fills().empty());
        QCOMPARE(page.Fills(), engine.Layout().guides);
    }

    // n photos fit when n widths plus one dot for each of the n - 1 gaps fit: 1653 = 2 x 826 + 1
    // takes two, 2479 = 3 x 826 + 1 leaves one dot for two gaps and takes two, and 4640 takes five
    // since six need 4961. A negative area or an empty photo gives 0.
    void fitCount_data()
    {
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("count");
        QTest::newRow("two widths exactly: they would touch") << 1652 << 826 << 1;
        QTest::newRow("one dot more") << 1653 << 826 << 2;
        QTest::newRow("three would leave 1 dot for 2 gaps") << 2479 << 826 << 2;
        QTest::newRow("five") << 4640 << 826 << 5;
        QTest::newRow("smaller than one photo") << 825 << 826 << 0;
        QTest::newRow("one exactly") << 826 << 826 << 1;
        QTest::newRow("negative area") << -10 << 826 << 0;
        QTest::newRow("empty photo") << 1000 << 0 << 0;
    }

    void fitCount()
    {
        QFETCH(int, area);
        QFETCH(int, size);
        QFETCH(int, count);
        QCOMPARE(FitCount(area, size), count);
    }

    void metricsFollowThePrinter()
    {
        // At 600 x 300 dpi with offsets 20 and 30 the area loses each offset twice (4920 x 6955),
        // and a new engine starts at 35 x 45 mm with no photos to print.
        VirtualPage page(Page(4960, 7015, 20, 30, 600, 300));
        TIDPrinter engine(page);
        QCOMPARE(engine.PhotoWidthMm(), 35);
        QCOMPARE(engine.PhotoHeightMm(), 45);
        QCOMPARE(engine.Count(), 0);
        QCOMPARE(engine.AreaWidth(), 4920);
        QCOMPARE(engine.AreaHeight(), 6955);
        // Width from the horizontal resolution, height from the vertical one.
        QCOMPARE(engine.Photo().size(), QSize(826, 531));
        page.SetMetrics(Page(2480, 3507, 0, 0, 300, 300));
        QCOMPARE(engine.Photo().size(), QSize(826, 531));  // nothing changes before the next update
        // SetPhotoSize reads the new 300 dpi: 50 mm is 590.6 dots and gives 590, so 2480 holds 4
        // columns (4 x 590 + 3 = 2363, five would need 2954) and 3507 holds 5 rows, 20 photos in
        // all.
        engine.SetPhotoSize(50, 50);
        QCOMPARE(engine.Photo().size(), QSize(590, 590));
        QCOMPARE(engine.ColumnCount(), 4);
        QCOMPARE(engine.RowCount(), 5);
        QCOMPARE(engine.Capacity(), 20);
    }

    // Setting the size the photo already has and refreshing unchanged metrics leaves the photo as
    // it was: the red fill survives.
    void sameSizeKeepsThePixels()
    {
        VirtualPage page(Page(4960, 7015, 0, 0, 600, 600));
        TIDPrinter engine(page);
        engine.Photo().fill(Qt::red);
        engine.SetPhotoSize(35, 45);
        engine.UpdateMetrics();
        QCOMPARE(engine.Photo().pixel(10, 10), qRgb(255, 0, 0));
    }

    void drawSheet_data()
    {
        QTest::addColumn<PageMetrics>("metrics");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<QPoint>>("places");
        // 300 dpi, 35 x 45 mm: 413 x 531 dots.
        const PageMetrics twoByFour = Page(413 * 2 + 11, 531 * 4 + 3, 0, 0, 300, 300);
        // Each axis spreads its spare dots over its gaps: 11 spare dots in the one column gap put
        // the second column at 413 + 11 = 424, and 3 spare dots over three row gaps give each row
        // a pitch of 531 + 1 = 532. Places fill row by row.
        QTest::newRow("count 3 on 2 x 4: a full row, then one at the left")
            << twoByFour << 3 << QList<QPoint> { { 0, 0 }, { 424, 0 }, { 0, 532 } };
        // The 2 x 4 grid holds 8, so the other 92 photos are not drawn.
        QTest::newRow("count above capacity draws the capacity") << twoByFour << 100
                                                                 << QList<QPoint> { { 0, 0 }, { 424, 0 }, { 0, 532 },
                                                                        { 424, 532 }, { 0, 1064 }, { 424, 1064 },
                                                                        { 0, 1596 }, { 424, 1596 } };
        // The page is 40 and 60 dots larger than the grid, so with offsets 20 and 30 the area is
        // again 837 x 531, one row, and every place moves by the offsets.
        QTest::newRow("offsets move the first photo and shrink the area")
            << Page(413 * 2 + 11 + 40, 531 + 60, 20, 30, 300, 300) << 2 << QList<QPoint> { { 20, 30 }, { 444, 30 } };
        // 826 less twice the offset 5 is 816, one dot short of two photos and a gap (827), so
        // there is one column with no gap to spread its spare dots into; two rows hold only 2 of
        // the 5 photos asked for.
        QTest::newRow("one column stays at the left edge")
            << Page(826, 531 * 2 + 1, 5, 0, 300, 300) << 5 << QList<QPoint> { { 5, 0 }, { 5, 532 } };
        QTest::newRow("count 0 draws nothing") << twoByFour << 0 << QList<QPoint> {};
        // 400 dots are narrower than one 413-dot photo, so no column fits, however tall the page
        // is.
        QTest::newRow("page too small draws nothing") << Page(400, 5000, 0, 0, 300, 300) << 4 << QList<QPoint> {};
    }

    // Each recorded bitmap must be the photo converted to RGB888, the same size and with its
    // colour kept.
    void drawSheet()
    {
        QFETCH(PageMetrics, metrics);
        QFETCH(int, count);
        QFETCH(QList<QPoint>, places);
        VirtualPage page(metrics);
        TIDPrinter engine(page);
        engine.SetCount(count);
        engine.Photo().fill(qRgb(10, 20, 30));
        platform::Canvas& canvas = page.BeginJob("sheet");
        engine.DrawSheet(canvas);
        page.EndJob();
        QCOMPARE(DrawnAt(page), places);
        for (const auto& draw : page.Draws()) {
            QCOMPARE(draw.bitmap.format(), QImage::Format_RGB888);
            QCOMPARE(draw.bitmap.size(), engine.Photo().size());
            QCOMPARE(draw.bitmap.pixel(5, 5), qRgb(10, 20, 30));
            // Converted once a sheet: every place gets the very same bitmap.
            QCOMPARE(draw.bitmap.cacheKey(), page.Draws().front().bitmap.cacheKey());
        }
    }

    // A zero width leaves a null photo; printing still counts as one job, with no draws in it.
    void emptyPhotoDrawsNothing()
    {
        VirtualPage page(Page(4960, 7015, 0, 0, 600, 600));
        TIDPrinter engine(page);
        engine.SetCount(4);
        engine.SetPhotoSize(0, 45);
        QVERIFY(engine.Photo().isNull());
        engine.PrintSheet();
        QCOMPARE(page.JobCount(), 1);
        QVERIFY(page.Draws().empty());
    }

    void printSheetIsOneJobWithFreshMetrics()
    {
        VirtualPage page(Page(4960, 7015, 0, 0, 600, 600));
        TIDPrinter engine(page);
        engine.SetCount(2);
        // A different printer chosen since the last format change takes effect on the next sheet.
        page.SetMetrics(Page(2480, 3507, 10, 10, 300, 300));
        // PrintSheet queries the metrics again before drawing: at 300 dpi with offsets 10 the area
        // is 2460 wide, five 413-dot columns take 2065 dots, and the 395 spare dots over four gaps
        // give gaps of 98, so the second photo sits at 10 + 413 + 98. The title passed becomes the
        // job's title.
        engine.PrintSheet("Brevlin");
        QCOMPARE(page.JobCount(), 1);
        QCOMPARE(page.LastJobTitle(), QString("Brevlin"));
        QCOMPARE(DrawnAt(page), (QList<QPoint> { { 10, 10 }, { 10 + 413 + 98, 10 } }));
        QCOMPARE(engine.Photo().size(), QSize(413, 531));
    }

    // Constructing the engine reads the page's metrics, so a page that throws when queried makes
    // construction throw the PrinterError.
    void unqueryablePrinterFailsCreation()
    {
        class Broken : public VirtualPage {
        public:
            Broken() : VirtualPage({}) { }
            PageMetrics Metrics() const override { throw platform::PrinterError("no printer"); }
        } broken;
        QVERIFY_THROWS_EXCEPTION(platform::PrinterError, TIDPrinter { broken });
    }
};

QTEST_GUILESS_MAIN(TestIDPrinter)
#include "tst_idprinter.moc"
