// Reading what the private test printer printed: the new PDF in its output folder, rasterised, and the
// photos found on it (each test photo's left half is red).
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

// The test printer's output folder, or empty when no private scheduler runs (the test then skips, or
// fails when the suite requires the printer).
#define REQUIRE_TEST_PRINTER(pdfDir)                                                                         \
    const QString pdfDir = qEnvironmentVariable("BREVLIN_PDF_DIR");                                           \
    if (pdfDir.isEmpty() || qEnvironmentVariableIsEmpty("CUPS_SERVER")) {                                     \
        if (qEnvironmentVariableIsSet("BREVLIN_REQUIRE_PRINTER"))                                             \
            QFAIL("the test printer is not running: start it with scripts/cups-sandbox.sh");                  \
        QSKIP("no private CUPS scheduler: run the suite through scripts/test.sh");                            \
    }

// A portrait test picture: left half red, right half blue.
inline QString WriteRedBluePicture(const QString& path, int width = 600, int height = 800)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, x < width / 2 ? qRgb(220, 20, 20) : qRgb(20, 20, 220));
    picture.save(path, "JPG", 95);
    return path;
}

inline bool IsRed(QRgb c)
{
    return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90;
}

inline bool IsWhite(QRgb c)
{
    return qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235;
}

// Top-left corners of the red blocks of a rasterised sheet, row by row.
inline QList<QPoint> RedBlocks(const QImage& image)
{
    QList<QPoint> corners;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (!IsRed(image.pixel(x, y)))
                continue;
            const bool leftEdge = x == 0 || !IsRed(image.pixel(x - 1, y));
            const bool topEdge = y == 0 || !IsRed(image.pixel(x, y - 1));
            if (leftEdge && topEdge && x + 2 < image.width() && y + 2 < image.height()
                && IsRed(image.pixel(x + 2, y + 2)))
                corners << QPoint(x, y);
        }
    return corners;
}

inline QImage Rasterise(const QString& pdf, int dpi, const QTemporaryDir& dir)
{
    const QString prefix = dir.filePath(QFileInfo(pdf).completeBaseName() + "-raster");
    QProcess::execute("pdftoppm", { "-r", QString::number(dpi), "-png", "-singlefile", pdf, prefix });
    return QImage(prefix + ".png");
}

// Where the photos found on a sheet rasterised at `rasterDpi` differ from where the printer was told to put
// them (`places` in the printer's dots at `printerDpi`, measured from the printable area at `offset`): one
// line naming the first photo more than three pixels away or a wrong count; empty when all are in place.
inline QString MisplacedPhotos(
    const QList<QPoint>& found, const std::vector<QPoint>& places, QPoint offset, int printerDpi, int rasterDpi)
{
    if (found.size() != qsizetype(places.size()))
        return QString("%1 photos found, %2 expected").arg(found.size()).arg(places.size());
    for (qsizetype i = 0; i < found.size(); ++i) {
        const QPoint expected = (places[size_t(i)] + offset) * rasterDpi / printerDpi;
        if ((found[i] - expected).manhattanLength() > 3)
            return QString("photo %1 at %2,%3, expected %4,%5")
                .arg(i)
                .arg(found[i].x())
                .arg(found[i].y())
                .arg(expected.x())
                .arg(expected.y());
    }
    return {};
}

// The PDFs in the printer's output folder now, to tell the next one from them.
inline QStringList PrintedPdfs(const QString& pdfDir)
{
    return QDir(pdfDir).entryList({ "*.pdf" }, QDir::Files);
}

// True when the PDF at `path` is complete: it ends with its end-of-file marker.
inline bool PdfComplete(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16)
        return false;
    file.seek(file.size() - 16);
    return file.read(16).contains("%%EOF");
}

// Waits (up to two minutes) for a complete PDF that was not among `before`; empty when none came. The job
// is spooled when printing returns; the backend writes the PDF afterwards. Tests print at the same time
// into one folder: `title`, the job title with blanks as "_", tells this test's PDF from the others'.
inline QString WaitForNewPdf(const QString& pdfDir, const QStringList& before, const QString& title)
{
    const QDir out(pdfDir);
    QElapsedTimer waited;
    waited.start();
    const QString pattern = "*-" + QString(title).replace(' ', '_') + ".pdf";
    while (waited.elapsed() < 120000) {
        for (const QString& name : out.entryList({ pattern }, QDir::Files, QDir::Time))
            if (!before.contains(name) && PdfComplete(out.filePath(name)))
                return out.filePath(name);
        QTest::qWait(250);
    }
    return {};
}
