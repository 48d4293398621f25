// End-to-end tests of brevlin-sheet: its listings, the files it makes, its errors, and one real print job.
#include "PrintedSheet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// The outcome of one brevlin-sheet run. A status of -1 means the run did not finish in time or did
// not exit normally, and its output is then left empty.
struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs brevlin-sheet with the given arguments and waits up to a minute by default. Standard output
// and standard error are read only after the process has ended.
Run Sheet(const QStringList& args, int timeoutMs = 60000)
{
    QProcess process;
    process.start(QStringLiteral(BREVLIN_SHEET), args);
    Run run;
    if (!process.waitForFinished(timeoutMs))
        return run;
    // A crash gives -1, not a code, so no test can mistake it for the 0 of success or the 2 of bad
    // input.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Left half red, right half blue: a turn or a colour change shows at once.
QJsonObject Layout(const QStringList& pageArgs)
{
    // Always uses format 19 (35 x 45 mm). If the run prints nothing that parses as JSON, the
    // result is an empty object, and its arrays are then empty.
    const Run run = Sheet(QStringList { "layout", "--format", "19" } + pageArgs);
    return QJsonDocument::fromJson(run.out).object();
}

// Reads a JSON pair such as [74,71] as x and y.
QPoint PointAt(const QJsonArray& pair)
{
    return { pair[0].toInt(), pair[1].toInt() };
}


}  // namespace

// Each test starts the tool as a separate process and judges it only by its exit status, its
// output and the files it leaves.
class TestSheetTool : public QObject {
    Q_OBJECT

private slots:
    // Each line of the listing is the index, a tab, the label, a tab and the size in whole
    // millimetres. Inch formats appear rounded, so 2 x 2 in is listed as 50x50.
    void formats()
    {
        const Run run = Sheet({ "formats" });
        QCOMPARE(run.status, 0);
        const QList<QByteArray> lines = run.out.trimmed().split('\n');
        // Indices run from 0 to 71, which is why format 72 is rejected in badInput.
        QCOMPARE(lines.size(), 72);
        QCOMPARE(lines[0], QByteArray("0\t40 x 50 mm (Albania)\t40x50"));
        QCOMPARE(lines[17], QByteArray("17\t1,5 x 2,5 in (Colombia)\t38x63"));
        QCOMPARE(lines[69], QByteArray("69\t2 x 2 in (United States)\t50x50"));
        QCOMPARE(lines[71], QByteArray("71\t35 x 45 mm (Zimbabwe)\t35x45"));
    }

    void layoutOfAnA4Page()
    {
        const Run run = Sheet({ "layout", "--format", "19", "--paper", "A4", "--dpi", "600", "--count", "10" });
        QCOMPARE(run.status, 0);
        // The paper is the page, with a margin of 3 mm (70.9 dots, taken up to 71) that a lab never trims;
        // turned, it holds 8 x 4 photos of 35 x 45 mm, upright only 5 x 6.
        QVERIFY(run.out.startsWith("{\"dpi\":[600,600],\"page_dots\":[7015,4960],\"offset_dots\":[71,71],"));
        const QJsonObject json = QJsonDocument::fromJson(run.out).object();
        // The area is the page less 71 dots on each side: 7015 - 142 = 6873 and 4960 - 142 = 4818.
        // At 600 dpi the 35 x 45 mm photo is 826 x 1062 dots.
        QCOMPARE(json["area_dots"].toArray(), (QJsonArray { 6873, 4818 }));
        QCOMPARE(json["photo_dots"].toArray(), (QJsonArray { 826, 1062 }));
        QCOMPARE(json["columns"].toInt(), 8);
        QCOMPARE(json["rows"].toInt(), 4);
        QCOMPARE(json["capacity"].toInt(), 32);
        // Across: 6873 - 8 x 826 = 265, and 7 gaps of 37 take 259, leaving the 6 dots. Down: 4818
        // - 4 x 1062 = 570, which is exactly 3 gaps of 190.
        QCOMPARE(json["gap_dots"].toArray(), (QJsonArray { 37, 190 }));
        // Centred: the 6 dots left over across go 3 to either side.
        const QJsonArray places = json["places"].toArray();
        // With --count 10 only ten of the 32 places are listed.
        QCOMPARE(places.size(), 10);
        QCOMPARE(PointAt(places[0].toArray()), QPoint(74, 71));
        // Places go row by row, left to right: place 7 ends the first row and place 9 is the
        // second of the second row.
        QCOMPARE(PointAt(places[7].toArray()), QPoint(74 + 7 * (826 + 37), 71));
        QCOMPARE(PointAt(places[9].toArray()), QPoint(74 + 826 + 37, 71 + 1062 + 190));
    }

    void layoutWithMarginAndUnequalResolutions()
    {
        const QJsonObject json = Layout({ "--paper", "4x6in", "--dpi", "600,300", "--margin-mm", "5" });
        // Upright, 2400 x 1800 dots hold 2 x 3 photos; turned, the 6 in lie across at 600 dpi: 3600 x 1200 dots
        // hold 4 x 2. The resolutions stay with the page's axes.
        QCOMPARE(json["page_dots"].toArray(), (QJsonArray { 3600, 1200 }));
        // Turned: (3600 - 2 x 119) / 826 gives 4 columns and (1200 - 2 x 60) / 531 gives 2 rows,
        // so 8 photos.
        QCOMPARE(json["capacity"].toInt(), 8);
        // 5 mm is 118.1 dots at 600 dpi and 59.1 at 300: never less than asked.
        QCOMPARE(json["offset_dots"].toArray(), (QJsonArray { 119, 60 }));
        // Each axis keeps its own resolution: 35 mm at 600 dpi is 826 dots, and 45 mm at 300 dpi
        // is 531.
        QCOMPARE(json["photo_dots"].toArray(), (QJsonArray { 826, 531 }));
        // The first place sits exactly at the offset, so nothing is left over to centre here.
        QCOMPARE(PointAt(json["places"].toArray()[0].toArray()), QPoint(119, 60));
    }

    // A sheet for a paper has its photos in the middle of the paper, at least 3 mm from every edge, and an
    // inch format is its exact size: a 2 x 2 in photo is 600 x 600 dots at 300 dpi.
    void paperSheetsAreCentred_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QSize>("photo");
        QTest::newRow("2 x 2 in on 10 x 15 cm at 300") << QStringList { "--format", "69", "--paper", "10x15cm", "--dpi", "300" } << QSize(600, 600);
        QTest::newRow("2 x 2 in on 4 x 6 in at 300") << QStringList { "--format", "69", "--paper", "4x6in", "--dpi", "300" } << QSize(600, 600);
        // At 400 dpi, 1.5 in is 600 dots and 2.5 in is 1000.
        QTest::newRow("1,5 x 2,5 in on 5 x 7 in at 400") << QStringList { "--format", "17", "--paper", "5x7in", "--dpi", "400" } << QSize(600, 1000);
        QTest::newRow("35 x 45 mm on 13 x 18 cm at 600") << QStringList { "--format", "19", "--paper", "13x18cm", "--dpi", "600" } << QSize(826, 1062);
        // At 300 dpi, 50 mm is 590 dots and 70 mm is 826.
        QTest::newRow("50 x 70 mm on A4 at 300, margin 10") << QStringList { "--format", "13", "--paper", "A4", "--dpi", "300", "--margin-mm", "10" } << QSize(590, 826);
    }

    void paperSheetsAreCentred()
    {
        QFETCH(QStringList, args);
        QFETCH(QSize, photo);
        // Without --count the layout lists every place, so the places fill the sheet, as the check
        // on capacity below confirms.
        const Run run = Sheet(QStringList { "layout" } + args);
        QCOMPARE(run.status, 0);
        const QJsonObject json = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(json["photo_dots"].toArray(), (QJsonArray { photo.width(), photo.height() }));
        const QPoint page = PointAt(json["page_dots"].toArray());
        const QJsonArray places = json["places"].toArray();
        QCOMPARE(places.size(), json["capacity"].toInt());
        const QPoint first = PointAt(places.first().toArray());
        const QPoint last = PointAt(places.last().toArray());
        const int left = first.x(), top = first.y();
        // Places run row by row, so the last place is the bottom-right photo, and the right and
        // bottom margins are measured from its far edges.
        const int right = page.x() - last.x() - photo.width(), bottom = page.y() - last.y() - photo.height();
        // One dot of difference is allowed, because an odd number of leftover dots cannot be split
        // evenly.
        QVERIFY2(qAbs(left - right) <= 1 && qAbs(top - bottom) <= 1,
            qPrintable(QString("margins %1 %2 %3 %4").arg(left).arg(top).arg(right).arg(bottom)));
        const int dpi = json["dpi"].toArray()[0].toInt();
        // In the data rows --margin-mm is always followed by its value as the last argument. With
        // no margin given, the default is the 3 mm.
        const double marginMm = args.contains("--margin-mm") ? args.last().toDouble() : 3.0;
        // The smallest margin is turned into millimetres with the horizontal resolution. For the
        // A4 row, 10 mm at 300 dpi is 118.1 dots, so at least 119 dots are needed.
        QVERIFY(std::min({ left, top, right, bottom }) * 25.4 / dpi >= marginMm);
    }

    void pictureOptions_data()
    {
        // Points inside the first photo (413 x 531 dots at its place) and the colour expected there.
        QTest::addColumn<QStringList>("options");
        // Points are relative to the first photo's place; the test adds the 10,20 offset to them.
        QTest::addColumn<QList<QPoint>>("points");
        QTest::addColumn<QList<QRgb>>("colours");
        const QRgb red = qRgb(220, 20, 20), blue = qRgb(20, 20, 220), white = qRgb(255, 255, 255);
        // At 300 dpi the photo is 413 x 531 dots. The x values 100 and 310 lie on either side of
        // its middle column (about 206), and the y values 120 and 420 lie in its top and bottom
        // halves.
        const QList<QPoint> corners { { 100, 120 }, { 310, 120 }, { 100, 420 }, { 310, 420 } };
        QTest::newRow("as loaded") << QStringList {} << corners << QList<QRgb> { red, blue, red, blue };
        QTest::newRow("greyscale") << QStringList { "--greyscale" } << corners
                                   << QList<QRgb> { qRgb(64, 64, 64), qRgb(37, 37, 37), qRgb(64, 64, 64),
                                          qRgb(37, 37, 37) };
        QTest::newRow("sepia") << QStringList { "--sepia" } << corners
                               << QList<QRgb> { qRgb(105, 94, 72), qRgb(62, 55, 43), qRgb(105, 94, 72),
                                      qRgb(62, 55, 43) };
        // A quarter turn clockwise puts the left (red) half on top.
        QTest::newRow("quarter turn") << QStringList { "--rotate", "1" } << corners
                                      << QList<QRgb> { red, red, blue, blue };
        // Three quarter turns clockwise put the right (blue) half on top.
        QTest::newRow("three turns") << QStringList { "--rotate", "3" } << corners
                                     << QList<QRgb> { blue, blue, red, red };
        // Although --rotate comes first on the command line, the expected colours are the
        // greyscale ones placed the way a quarter turn places them.
        QTest::newRow("adjusted, then turned") << QStringList { "--rotate", "1", "--greyscale" } << corners
                                               << QList<QRgb> { qRgb(64, 64, 64), qRgb(64, 64, 64),
                                                      qRgb(37, 37, 37), qRgb(37, 37, 37) };
        // Turned, the picture is 800 x 600: kept in proportion it fills the width and 310 of the 531 rows.
        QTest::newRow("proportions kept") << QStringList { "--keep-proportions", "--rotate", "1" }
                                          << QList<QPoint> { { 200, 60 }, { 200, 250 }, { 200, 320 }, { 200, 500 } }
                                          << QList<QRgb> { red, blue, white, white };
    }

    // The page is given in dots, not as a paper, so the sheet is exactly 900 x 600 and the photo's
    // origin is the given offset.
    void pictureOptions()
    {
        QFETCH(QStringList, options);
        QFETCH(QList<QPoint>, points);
        QFETCH(QList<QRgb>, colours);
        QTemporaryDir dir;
        const QString picture = WriteRedBluePicture(dir.filePath("portrait.jpg"));
        const QString out = dir.filePath("sheet.png");
        const Run run = Sheet(QStringList { "make", picture, "--format", "19", "--page-dots", "900,600",
                                  "--offset-dots", "10,20", "--dpi", "300", "--count", "1", "-o", out }
            + options);
        // An empty standard error shows that a successful make writes no warnings.
        QCOMPARE(run.status, 0);
        QVERIFY(run.err.isEmpty());
        const QImage sheet(out);
        QCOMPARE(sheet.size(), QSize(900, 600));
        const QPoint origin(10, 20);
        // Each channel may differ by up to 14, because the source picture is stored as JPEG.
        for (qsizetype i = 0; i < points.size(); ++i) {
            const QRgb found = sheet.pixel(origin + points[i]);
            const QRgb wanted = colours[i];
            QVERIFY2(qAbs(qRed(found) - qRed(wanted)) <= 14 && qAbs(qGreen(found) - qGreen(wanted)) <= 14
                    && qAbs(qBlue(found) - qBlue(wanted)) <= 14,
                qPrintable(QString("point %1: %2").arg(i).arg(found, 0, 16)));
        }
        // Only one photo: the place to its right stays white.
        QVERIFY(IsWhite(sheet.pixel(origin + QPoint(413 + 50, 100))));
    }

    // --cut-guides adds grey marks between the photos and leaves every photo pixel as it was.
    void cutGuides()
    {
        QTemporaryDir dir;
        const QString picture = WriteRedBluePicture(dir.filePath("portrait.jpg"));
        const QStringList page { "--format", "19", "--paper", "10x15cm", "--dpi", "300" };
        // Both sheets come from the same picture and page, so any difference between them can only
        // come from --cut-guides.
        QCOMPARE(Sheet(QStringList { "make", picture, "-o", dir.filePath("plain.png") } + page).status, 0);
        QCOMPARE(Sheet(QStringList { "make", picture, "--cut-guides", "-o", dir.filePath("guides.png") } + page).status, 0);
        const QImage plain(dir.filePath("plain.png"));
        const QImage guides(dir.filePath("guides.png"));
        QCOMPARE(guides.size(), plain.size());
        // page.mid(2) drops "--format 19", because Layout adds that format itself.
        const QJsonArray places = Layout(page.mid(2))["places"].toArray();
        QVERIFY(!places.isEmpty());
        QImage outside = guides;
        for (const QJsonValue& place : places) {
            // At 300 dpi a 35 x 45 mm photo is 413 x 531 dots. Both sheets are PNG, so the photo
            // areas can be compared pixel for pixel.
            const QRect photo(PointAt(place.toArray()), QSize(413, 531));
            QCOMPARE(guides.copy(photo), plain.copy(photo));
            // Whitening every photo in a copy leaves only the space between photos to be searched
            // for guide marks.
            QPainter(&outside).fillRect(photo, Qt::white);
        }
        // Only pixels exactly 0xA0 grey are counted, so neither the white paper nor the photos add
        // to the total.
        int grey = 0;
        for (int y = 0; y < outside.height(); ++y)
            for (int x = 0; x < outside.width(); ++x)
                grey += outside.pixel(x, y) == qRgb(0xA0, 0xA0, 0xA0);
        // More than 100 such pixels show that marks were drawn, and not just a stray pixel.
        QVERIFY2(grey > 100, qPrintable(QString::number(grey)));
    }

    void pdfIsThePaperWithPhotosInPlace()
    {
        QTemporaryDir dir;
        const QString picture = WriteRedBluePicture(dir.filePath("portrait.jpg"));
        const QString out = dir.filePath("sheet.pdf");
        // The page is given in dots with an offset, as a printer reports it. The PDF is the whole
        // paper, so it includes the offset on both sides.
        const QStringList page { "--page-dots", "1200,1700", "--offset-dots", "30,60", "--dpi", "300" };
        const Run run = Sheet(QStringList { "make", picture, "--format", "19", "-o", out } + page);
        QCOMPARE(run.status, 0);
        const QImage raster = Rasterise(out, 100, dir);
        // (1200 + 60) x (1700 + 120) dots at 300 dpi is 420 x 606.67 pixels at 100 dpi.
        QVERIFY2(qAbs(raster.width() - 420) <= 1 && qAbs(raster.height() - 607) <= 1,
            qPrintable(QString("%1 x %2").arg(raster.width()).arg(raster.height())));
        // Layout is asked for the same page, which gives the places this make used.
        const QJsonArray places = Layout(page)["places"].toArray();
        const QList<QPoint> blocks = RedBlocks(raster);
        // No --count is given, so the sheet is full: one red block for each place.
        QCOMPARE(blocks.size(), places.size());
        for (int i = 0; i < blocks.size(); ++i) {
            // Places are relative to the printable area, so the offset is added first. Dividing by
            // 3 then scales from 300 dpi to the 100 dpi raster.
            const QPoint expected = (PointAt(places[i].toArray()) + QPoint(30, 60)) / 3;
            // Rounding in the scaling and rasterising is allowed for by a distance of two pixels.
            QVERIFY2((blocks[i] - expected).manhattanLength() <= 2,
                qPrintable(QString("photo %1 at %2,%3").arg(i).arg(blocks[i].x()).arg(blocks[i].y())));
        }
    }

    void badInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // This page is valid, so each row that appends it fails only on its own wrong argument.
        const QStringList page { "--paper", "A4", "--dpi", "300" };
        // 72 is one past the last index, 71.
        QTest::newRow("unknown format") << QStringList { "layout", "--format", "72" } + page << "unknown format 72";
        QTest::newRow("negative count") << QStringList { "layout", "--format", "1", "--count", "-1" } + page
                                        << "--count cannot be negative";
        QTest::newRow("unknown paper") << QStringList { "layout", "--format", "1", "--paper", "B17", "--dpi", "300" }
                                       << "unknown paper \"B17\"";
        QTest::newRow("unknown printer") << QStringList { "layout", "--format", "1", "--printer", "NoSuchPrinter" }
                                         << "NoSuchPrinter";
        QTest::newRow("page too small") << QStringList { "layout", "--format", "13", "--paper", "40x60mm", "--dpi",
                                               "300" }
                                        << "too small for one photo of 50 x 70 mm";
        QTest::newRow("no page") << QStringList { "layout", "--format", "1" } << "no page given";
        QTest::newRow("margin of a kilometre") << QStringList { "layout", "--format", "1", "--margin-mm", "1e9" } + page
                                               << "--margin-mm needs a length";
        QTest::newRow("infinite margin") << QStringList { "layout", "--format", "1", "--margin-mm", "inf" } + page
                                         << "--margin-mm needs a length";
        // Offsets near the largest int must be refused as leaving no room, and must not wrap
        // around when the page is worked out.
        QTest::newRow("offsets beyond the page") << QStringList { "layout", "--format", "19", "--page-dots", "3000,3000",
                                                        "--offset-dots", "2147483647,2147483647", "--dpi", "300" }
                                                 << "leave no room";
        // 1500 dots taken on each side of a 3000-dot page leave no width at all.
        QTest::newRow("offsets of half the page") << QStringList { "layout", "--format", "19", "--page-dots", "3000,3000",
                                                         "--offset-dots", "1500,0", "--dpi", "300" }
                                                  << "leave no room";
        // 300000 dots at 300 dpi is 1000 in, over 25 m.
        QTest::newRow("page beyond four metres") << QStringList { "layout", "--format", "19", "--page-dots", "300000,3000",
                                                        "--dpi", "300" }
                                                 << "too large";
        QTest::newRow("count of none") << QStringList { "layout", "--format", "1", "--count", "0" } + page
                                       << "--count must be at least 1";
        // @DIR@ is replaced by the temporary folder in badInput, before the tool runs.
        QTest::newRow("output onto the picture") << QStringList { "make", "@DIR@/portrait.jpg", "--format", "1", "-o",
                                                        "@DIR@/portrait.jpg" } + page
                                                 << "is the picture itself";
        // The same file reached through "./" must still be recognised as the picture.
        QTest::newRow("output onto the picture by another name")
            << QStringList { "make", "@DIR@/portrait.jpg", "--format", "1", "-o", "@DIR@/./portrait.jpg" } + page
            << "is the picture itself";
        QTest::newRow("a file for print") << QStringList { "print", "@DIR@/portrait.jpg", "--format", "1", "-o",
                                                 "@DIR@/out.pdf" }
                                          << "-o goes with make";
        QTest::newRow("margin a lab would trim") << QStringList { "layout", "--format", "1", "--margin-mm", "2" } + page
                                                 << "--margin-mm must be at least 3";
        QTest::newRow("margin of no length") << QStringList { "layout", "--format", "1", "--margin-mm", "nan" } + page
                                             << "--margin-mm needs a length";
        // An offset given in dots already fixes the margin, so --margin-mm is refused there.
        QTest::newRow("margin without a paper") << QStringList { "layout", "--format", "1", "--page-dots", "3000,3000",
                                                       "--dpi", "300", "--margin-mm", "5" }
                                                << "--margin-mm goes with --paper";
        QTest::newRow("absurd resolution") << QStringList { "layout", "--format", "1", "--paper", "A4", "--dpi",
                                                  "100000" }
                                           << "--dpi needs";
        QTest::newRow("unreadable picture") << QStringList { "make", "@DIR@/none.jpg", "--format", "1", "-o",
                                                   "@DIR@/out.jpg" } + page
                                            << "cannot be opened";
        // damaged.jpg holds only the first 2000 bytes of the real picture, as badInput prepares
        // it.
        QTest::newRow("damaged picture") << QStringList { "make", "@DIR@/damaged.jpg", "--format", "1", "-o",
                                                "@DIR@/out.jpg" } + page
                                         << "incomplete";
        QTest::newRow("unwritable output") << QStringList { "make", "@DIR@/portrait.jpg", "--format", "1", "-o",
                                                  "@DIR@/missing/out.jpg" } + page
                                           << "cannot be written";
        QTest::newRow("unknown output type") << QStringList { "make", "@DIR@/portrait.jpg", "--format", "1", "-o",
                                                    "@DIR@/out.tiff" } + page
                                             << "must end in .jpg";
        QTest::newRow("unknown command") << QStringList { "frobnicate" } << "unknown command";
    }

    void badInput()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // The test builds a real picture and a truncated copy of it, so that both the "damaged
        // picture" row and the rows that refer to portrait.jpg find their files.
        const QString picture = WriteRedBluePicture(dir.filePath("portrait.jpg"));
        QFile full(picture);
        full.open(QIODevice::ReadOnly);
        QFile damaged(dir.filePath("damaged.jpg"));
        damaged.open(QIODevice::WriteOnly);
        damaged.write(full.readAll().left(2000));
        damaged.close();
        args.replaceInStrings("@DIR@", dir.path());
        // The picture's bytes are read before the run, so the test can check that no bad input,
        // not even -o onto the picture, changes it.
        const QByteArray photo = [&picture] {
            QFile file(picture);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        const Run run = Sheet(args);
        // Every rejected input ends with status 2, prints nothing on standard output and writes
        // exactly one line to standard error, which starts with the tool's name.
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY2(run.err.startsWith("brevlin-sheet: ") && run.err.contains(message.toUtf8()), run.err.constData());
        // Only the two files prepared here may remain, so no failed make leaves an output behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList { "damaged.jpg", "portrait.jpg" }));
        QFile after(picture);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), photo);
    }

    void printsOneSheetOnARealPrinter()
    {
        REQUIRE_TEST_PRINTER(pdfDir);
        QTemporaryDir dir;
        const QString picture = WriteRedBluePicture(dir.filePath("portrait.jpg"));
        const QStringList before = PrintedPdfs(pdfDir);
        // Five copies of format 19 are sent to the private test printer, TestPDF.
        const Run run = Sheet({ "print", picture, "--format", "19", "--count", "5", "--printer", "TestPDF" });
        QVERIFY2(run.status == 0, run.err.constData());
        const QString printed = WaitForNewPdf(pdfDir, before, "Brevlin");
        QVERIFY2(!printed.isEmpty(), "no PDF came out of the test printer");

        // Layout asks the same printer for its page, so the places, offset and resolution match
        // those used by the print job.
        const QJsonObject layout = Layout({ "--printer", "TestPDF" });
        const int dpi = layout["dpi"].toArray()[0].toInt();
        QVERIFY(dpi > 0);
        const QPoint offset = PointAt(layout["offset_dots"].toArray());
        const QJsonArray places = layout["places"].toArray();
        const QImage raster = Rasterise(printed, 50, dir);
        QVERIFY(!raster.isNull());
        std::vector<QPoint> expected;
        // The five photos take the first five places, in layout order.
        for (int i = 0; i < 5; ++i)
            expected.push_back(PointAt(places[i].toArray()));
        // The printer's offset is added and its resolution is scaled to the 50 dpi raster. An
        // empty result means every photo came out in its place.
        const QString misplaced = MisplacedPhotos(RedBlocks(raster), expected, offset, dpi, 50);
        QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
    }
};

QTEST_MAIN(TestSheetTool)
#include "tst_sheettool.moc"
