// True size on paper: sheets of every distinct photo size printed through the private CUPS scheduler on
// three printers (the PDF printer, whose A4 page is all printable; one whose paper is Letter; one whose
// driver keeps margins), rasterised at the printer's own resolution and measured to the dot.
#include "PrintedSheet.h"
#include "platform/Printer.h"
#include "sheet/IDPrinter.h"
#include "sheet/PhotoFormats.h"

#include <QGuiApplication>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

namespace {

constexpr const char* kLetterPrinter = "TrueSizeLetter";
constexpr const char* kMarginsPrinter = "TrueSizeMargins";
constexpr const char* kModel = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

// The PDF printer's driver with unprintable edges on A4 and Letter: 18 points left and right, 36 at the top
// and at the bottom.
QString WriteMarginsPpd(const QTemporaryDir& dir)
{
    QFile model(kModel);
    if (!model.open(QIODevice::ReadOnly))
        return {};
    QString ppd = QString::fromLatin1(model.readAll());
    ppd.replace(QRegularExpression(R"(\*ImageableArea A4/A4: "[^"]*")"), R"(*ImageableArea A4/A4: "18 36 577 806")");
    ppd.replace(QRegularExpression(R"(\*ImageableArea Letter/([^:]*): "[^"]*")"),
        R"(*ImageableArea Letter/\1: "18 36 594 756")");
    const QString path = dir.filePath("margins.ppd");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(ppd.toLatin1());
    return path;
}

bool AddPrinter(const QStringList& options)
{
    return QProcess::execute("lpadmin", options + QStringList { "-v", "cups-pdf:/", "-E", "-o", "Label=1", "-o", "TitlePref=1" })
        == 0;
}

// The crop of a PDF page rasterised at `dpi`: `size` pixels from `corner`, in pixels of the whole page.
QImage RasteriseCrop(const QString& pdf, int dpi, QPoint corner, int size, const QTemporaryDir& dir)
{
    const QString prefix = dir.filePath("crop");
    QFile::remove(prefix + ".png");
    QProcess::execute("pdftoppm", { "-r", QString::number(dpi), "-x", QString::number(corner.x()), "-y",
                                      QString::number(corner.y()), "-W", QString::number(size), "-H",
                                      QString::number(size), "-png", "-singlefile", pdf, prefix });
    return QImage(prefix + ".png");
}

// The first column and row of a crop that are red, along its last row and last column (inside the photo
// when the crop straddles the photo's top-left corner): where the photo's left and top edges fall, or -1.
QPoint FirstRed(const QImage& crop)
{
    int x = 0;
    while (x < crop.width() && !IsRed(crop.pixel(x, crop.height() - 1)))
        ++x;
    int y = 0;
    while (y < crop.height() && !IsRed(crop.pixel(crop.width() - 1, y)))
        ++y;
    return { x < crop.width() ? x : -1, y < crop.height() ? y : -1 };
}

// The last column and row of a crop that are red, along its first row and first column (inside the photo
// when the crop straddles its bottom-right corner): where the photo's right and bottom edges fall, or -1.
QPoint LastRed(const QImage& crop)
{
    int x = crop.width() - 1;
    while (x >= 0 && !IsRed(crop.pixel(x, 0)))
        --x;
    int y = crop.height() - 1;
    while (y >= 0 && !IsRed(crop.pixel(0, y)))
        --y;
    return { x, y };
}

}  // namespace

class TestTrueSize : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        REQUIRE_TEST_PRINTER(pdfDir);
        m_pdfDir = pdfDir;
        const QString ppd = WriteMarginsPpd(m_dir);
        QVERIFY2(!ppd.isEmpty(), "the PDF printer's driver cannot be copied");
        QVERIFY(AddPrinter({ "-p", kLetterPrinter, "-m", "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd", "-o", "PageSize=Letter" }));
        QVERIFY(AddPrinter({ "-p", kMarginsPrinter, "-P", ppd }));
    }

    void cleanupTestCase()
    {
        QProcess::execute("lpadmin", { "-x", kLetterPrinter });
        QProcess::execute("lpadmin", { "-x", kMarginsPrinter });
    }

    void printerPage_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QSize>("paperPoints");
        QTest::addColumn<QMargins>("marginPoints");
        QTest::addColumn<QString>("chosenPaper");  // the printer's paper chosen as in the print dialog, or none
        QTest::newRow("PDF printer: A4, printable to the edge") << "TestPDF" << QSize(595, 842) << QMargins() << "";
        QTest::newRow("Letter") << kLetterPrinter << QSize(612, 792) << QMargins() << "";
        QTest::newRow("margins") << kMarginsPrinter << QSize(595, 842) << QMargins(18, 36, 18, 36) << "";
        QTest::newRow("margins, Letter chosen") << kMarginsPrinter << QSize(612, 792) << QMargins(18, 36, 18, 36)
                                                << "Letter";
        QTest::newRow("Letter printer, A4 chosen") << kLetterPrinter << QSize(595, 842) << QMargins() << "A4";
    }

    // The page is the printer's own paper less its own unprintable edges, nothing of Qt's defaults.
    void printerPage()
    {
        QFETCH(QString, printer);
        QFETCH(QSize, paperPoints);
        QFETCH(QMargins, marginPoints);
        QFETCH(QString, chosenPaper);
        const auto device = platform::OpenPrinter(printer);
        // The print dialog offers the printer's own papers, as its driver names them.
        for (const QPageSize& paper : QPrinterInfo::printerInfo(printer).supportedPageSizes())
            if (paper.key() == chosenPaper)
                QVERIFY(device->Device()->setPageSize(paper));
        const platform::PageMetrics m = device->Metrics();
        QCOMPARE(m.dpiX, 1200);
        const auto dots = [](int points) { return points * 1200 / 72; };
        QCOMPARE(m.offsetX, dots(marginPoints.left()));
        QCOMPARE(m.offsetY, dots(marginPoints.top()));
        QVERIFY(qAbs(m.pageWidth - dots(paperPoints.width() - marginPoints.left() - marginPoints.right())) <= 1);
        QVERIFY(qAbs(m.pageHeight - dots(paperPoints.height() - marginPoints.top() - marginPoints.bottom())) <= 1);
    }

    void photosAreTheirOfficialSize_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<int>("format");
        // The catalogue's distinct sizes, by the index of an entry of each.
        const QList<std::pair<const char*, int>> sizes { { "35 x 45 mm", 19 }, { "2 x 2 in", 69 }, { "1,5 x 2,5 in", 17 },
            { "50 x 70 mm", 13 }, { "26 x 32 mm", 59 }, { "45 x 60 mm", 67 }, { "43 x 53 mm", 65 }, { "25 x 30 mm", 43 } };
        for (const auto& [label, index] : sizes)
            QTest::newRow(qPrintable(QString("PDF printer, %1").arg(label))) << "TestPDF" << index;
        for (const char* printer : { kLetterPrinter, kMarginsPrinter }) {
            QTest::newRow(qPrintable(QString("%1, 35 x 45 mm").arg(printer))) << printer << 19;
            QTest::newRow(qPrintable(QString("%1, 2 x 2 in").arg(printer))) << printer << 69;
        }
    }

    // Every photo's first and last corner, and the whole first and last photo, at the printer's resolution.
    void photosAreTheirOfficialSize()
    {
        QFETCH(QString, printer);
        QFETCH(int, format);
        const auto parsed = ParseFormatLabel(FormatLabel(kPhotoFormats[format], [](const QString& t) { return t; }));
        QVERIFY(parsed);
        const auto device = platform::OpenPrinter(printer);
        TIDPrinter engine(*device);
        engine.SetPhotoSize(SheetPhotoSize(*parsed));
        // The official size in dots, to the dot: a photo measured one dot off either way is still true size.
        const double officialW = parsed->unit == "in" ? parsed->width * engine.DpiX() : parsed->width * engine.DpiX() / 25.4;
        const double officialH = parsed->unit == "in" ? parsed->height * engine.DpiY() : parsed->height * engine.DpiY() / 25.4;
        QVERIFY(qAbs(engine.Photo().width() - officialW) <= 1.0);
        QVERIFY(qAbs(engine.Photo().height() - officialH) <= 1.0);
        engine.SetCount(engine.Capacity());
        QVERIFY(engine.Capacity() > 0);
        engine.Photo().fill(qRgb(220, 20, 20));
        const QStringList before = PrintedPdfs(m_pdfDir);
        const QString title = QStringLiteral("truesize %1 %2").arg(format).arg(printer);
        engine.PrintSheet(title);
        const QString printed = WaitForNewPdf(m_pdfDir, before, title);
        QVERIFY2(!printed.isEmpty(), "no PDF came out of the printer");

        const SheetLayout layout = engine.Layout();
        const QPoint paperOrigin(layout.page.offsetX, layout.page.offsetY);
        const QSize photo(layout.photoWidth, layout.photoHeight);
        constexpr int kCrop = 24;
        for (const size_t index : { size_t(0), layout.places.size() - 1 }) {
            const QPoint topLeft = paperOrigin + layout.places[index];
            const QPoint bottomRight = topLeft + QPoint(photo.width(), photo.height());
            // Crops straddling the corners: half outside the photo, half inside (less at the paper's edge).
            const QPoint firstCorner(std::max(0, topLeft.x() - kCrop / 2), std::max(0, topLeft.y() - kCrop / 2));
            const QPoint lastCorner = bottomRight - QPoint(kCrop / 2, kCrop / 2);
            const QImage first = RasteriseCrop(printed, engine.DpiX(), firstCorner, kCrop, m_dir);
            const QImage last = RasteriseCrop(printed, engine.DpiX(), lastCorner, kCrop, m_dir);
            QVERIFY(!first.isNull() && !last.isNull());
            const QPoint left = FirstRed(first) + firstCorner;
            const QPoint right = LastRed(last) + lastCorner + QPoint(1, 1);
            const QString where = QString("photo %1: %2,%3 to %4,%5, expected %6,%7 to %8,%9")
                                      .arg(index)
                                      .arg(left.x())
                                      .arg(left.y())
                                      .arg(right.x())
                                      .arg(right.y())
                                      .arg(topLeft.x())
                                      .arg(topLeft.y())
                                      .arg(bottomRight.x())
                                      .arg(bottomRight.y());
            QVERIFY2(qAbs(left.x() - topLeft.x()) <= 1 && qAbs(left.y() - topLeft.y()) <= 1, qPrintable(where));
            QVERIFY2(qAbs(right.x() - left.x() - officialW) <= 1.0 && qAbs(right.y() - left.y() - officialH) <= 1.0,
                qPrintable(where));
        }
    }

    // Copies and a page range chosen in the print dialog do not multiply or drop the sheet: one "Print Now"
    // is one job of one page.
    void printDialogCopiesAndRangeAreNotApplied()
    {
        const auto device = platform::OpenPrinter("TestPDF");
        QPrinter* qtPrinter = device->Device();
        QVERIFY(qtPrinter);
        qtPrinter->setCopyCount(3);
        qtPrinter->setPrintRange(QPrinter::PageRange);
        qtPrinter->setFromTo(2, 3);
        TIDPrinter engine(*device);
        engine.SetCount(2);
        engine.Photo().fill(qRgb(220, 20, 20));
        const QStringList before = PrintedPdfs(m_pdfDir);
        engine.PrintSheet(QStringLiteral("truesize copies"));
        const QString printed = WaitForNewPdf(m_pdfDir, before, "truesize copies");
        QVERIFY2(!printed.isEmpty(), "no PDF came out of the printer");
        QProcess info;
        info.start("pdfinfo", { printed });
        QVERIFY(info.waitForFinished());
        const QString pages = QString::fromUtf8(info.readAllStandardOutput()).section("Pages:", 1).section('\n', 0, 0);
        QCOMPARE(pages.trimmed(), QString("1"));
        QTest::qWait(3000);
        QCOMPARE(QDir(m_pdfDir).entryList({ "*-truesize_copies.pdf" }, QDir::Files).size(),
            before.filter("-truesize_copies.pdf").size() + 1);
    }

private:
    QString m_pdfDir;
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestTrueSize)
#include "tst_truesize.moc"
