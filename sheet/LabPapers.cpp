// Papers by name and the papers of photo labs.
#include "sheet/LabPapers.h"

#include "platform/VirtualPage.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

// Each key is also a name that ParsePaper accepts, in any case. Sizes are portrait. The inch
// papers carry inches = true, so PaperDots multiplies them by the dpi instead of dividing
// millimetres by 25.4.
const std::array<LabPaper, 5> kLabPapers { {
    { "10x15cm", "10 x 15 cm", { 100, 150, false } },
    { "13x18cm", "13 x 18 cm", { 130, 180, false } },
    { "4x6in", "4 x 6 in", { 4, 6, true } },
    { "5x7in", "5 x 7 in", { 5, 7, true } },
    { "A4", "A4", { 210, 297, false } },
} };

std::optional<PaperSize> ParsePaper(const QString& name)
{
    static const struct {
        const char* name;
        PaperSize size;
    } kNamed[] = {
        { "a5", { 148, 210, false } },
        { "letter", { 8.5, 11, true } },
        { "legal", { 8.5, 14, true } },
    };
    // The name is trimmed and lowered, then looked up in three places in turn: the lab keys, then
    // the named papers, then the custom pattern. So " A4 " gives 210 x 297 mm, and "10x15cm" is
    // found only through the table, because the pattern knows no "cm".
    const QString lower = name.trimmed().toLower();
    for (const LabPaper& paper : kLabPapers)
        if (lower == QString::fromLatin1(paper.key).toLower())
            return paper.size;
    for (const auto& paper : kNamed)
        if (lower == QLatin1String(paper.name))
            return paper.size;
    // The pattern allows digits with an optional fraction, a lowercase x after lowering, no
    // spaces, and mm or in. "8.5x11in" gives { 8.5, 11, true }, while "100 x 150mm" fails on its
    // spaces and minus signs never match.
    static const QRegularExpression custom(QStringLiteral("^(\\d+(?:\\.\\d+)?)x(\\d+(?:\\.\\d+)?)(mm|in)$"));
    const QRegularExpressionMatch match = custom.match(lower);
    if (!match.hasMatch())
        return std::nullopt;
    const double width = match.captured(1).toDouble();
    const double height = match.captured(2).toDouble();
    // A zero side is refused. The cap of 10000 is in the paper's own unit.
    if (width <= 0 || height <= 0 || width > 10000 || height > 10000)
        return std::nullopt;
    return PaperSize { width, height, match.captured(3) == QLatin1String("in") };
}

int PaperDots(double length, bool inches, int dpi)
{
    if (inches)
        return InchToDots(length, dpi);
    // !(length > 0) also catches NaN. A non-positive length or resolution gives 0 dots.
    if (!(length > 0) || dpi <= 0)
        return 0;
    // For example, 210 mm at 300 dpi is 210 / 0.084667 = 2480.3, which truncates to 2480.
    const long double dots = length / (25.4L / dpi);
    // A hair of tolerance so that 8.5 in at 600 dpi is 5100 dots even when the decimal is inexact.
    const long double whole = std::trunc(dots + 1e-9L);
    // A length too long for int saturates instead of overflowing the conversion.
    return whole >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(whole);
}

std::optional<LabPaper> FindLabPaper(const QString& key)
{
    // Only keys are compared, ignoring case; a label such as "10 x 15 cm" is not found.
    for (const LabPaper& paper : kLabPapers)
        if (key.compare(QLatin1String(paper.key), Qt::CaseInsensitive) == 0)
            return paper;
    return std::nullopt;
}

platform::PageMetrics PaperPage(const PaperSize& paper, int dpiX, int dpiY, double marginMm)
{
    const auto marginDots = [marginMm](int dpi) {
        // The margin is rounded up, with a tiny tolerance so that an exact whole count is not
        // pushed one higher: 3 mm at 300 dpi is 35.43 and gives 36 dots.
        return static_cast<int>(std::ceil(static_cast<long double>(marginMm) * dpi / 25.4L - 1e-9L));
    };
    platform::PageMetrics m;
    m.dpiX = dpiX;
    m.dpiY = dpiY;
    m.pageWidth = PaperDots(paper.width, paper.inches, dpiX);
    m.pageHeight = PaperDots(paper.height, paper.inches, dpiY);
    m.offsetX = marginDots(dpiX);
    m.offsetY = marginDots(dpiY);
    return m;
}

platform::PageMetrics LabPage(const PaperSize& paper, int dpiX, int dpiY, const PhotoSize& photo, double marginMm)
{
    const QSize dots = PhotoDots(photo, dpiX, dpiY);
    // The capacity is the number of columns times rows that fit inside the margin on both sides of
    // each axis.
    const auto capacity = [&dots](const platform::PageMetrics& m) {
        return FitCount(m.pageWidth - 2 * m.offsetX, dots.width())
            * FitCount(m.pageHeight - 2 * m.offsetY, dots.height());
    };
    const platform::PageMetrics upright = PaperPage(paper, dpiX, dpiY, marginMm);
    const platform::PageMetrics turned = PaperPage({ paper.height, paper.width, paper.inches }, dpiX, dpiY, marginMm);
    // Turning swaps width and height only. The strict > keeps the upright page when both hold the
    // same number of photos.
    return capacity(turned) > capacity(upright) ? turned : upright;
}

SheetLayout LabLayout(
    const PaperSize& paper, int dpiX, int dpiY, const PhotoSize& photo, int count, bool cutGuides, double marginMm)
{
    // The engine lays out on a virtual page built from LabPage. It always centres the photos, and
    // every setting is made before Layout() produces the sheet.
    platform::VirtualPage page(LabPage(paper, dpiX, dpiY, photo, marginMm));
    TIDPrinter engine(page);
    engine.SetPhotoSize(photo);
    engine.SetCentred(true);
    engine.SetCutGuides(cutGuides);
    engine.SetCount(count);
    return engine.Layout();
}

SheetLayout LabLayout(const PaperSize& paper, int dpi, const PhotoSize& photo, int count, bool cutGuides)
{
    // The same resolution is used across and down, and the margin is the default kPaperMarginMm.
    return LabLayout(paper, dpi, dpi, photo, count, cutGuides);
}
