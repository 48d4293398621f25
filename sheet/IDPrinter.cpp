// TIDPrinter: the sheet engine.
#include "sheet/IDPrinter.h"

#include "platform/BigBuffer.h"

#include "sheet/PhotoFormats.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

int MmToDots(int mm, int dpi)
{
    if (mm <= 0 || dpi <= 0)
        return 0;
    // The order matters for the last dot: 25.4 / dpi first, then mm divided by that.
    const long double dotMm = 25.4L / dpi;
    const long double dots = std::trunc(static_cast<long double>(mm) / dotMm);
    return dots >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(dots);
}

int InchToDots(double inches, int dpi)
{
    if (!(inches > 0) || dpi <= 0)
        return 0;
    // A hair of tolerance: a length such as 1.5 in is exact, but one read from a decimal text may fall a
    // billionth of a dot short of its whole number.
    const long double dots = std::trunc(static_cast<long double>(inches) * dpi + 1e-9L);
    return dots >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(dots);
}

namespace {

// A millimetre length as the whole millimetres the engine works with, truncated and kept inside int.
int WholeMm(double mm)
{
    return std::isfinite(mm) ? static_cast<int>(std::clamp(mm, 0.0, double(std::numeric_limits<int>::max()))) : 0;
}

}  // namespace

QSize PhotoDots(const PhotoSize& size, int dpiX, int dpiY)
{
    if (size.inches)
        return { InchToDots(size.width, dpiX), InchToDots(size.height, dpiY) };
    // Millimetre formats keep their whole millimetres, as they always were.
    return { MmToDots(WholeMm(size.width), dpiX), MmToDots(WholeMm(size.height), dpiY) };
}

int FitCount(int area, int size)
{
    if (size <= 0 || area < size)
        return 0;
    int n = area / size;
    // Fewer photos whenever the dots left over would give a gap of zero somewhere.
    while (n >= 2 && (area - static_cast<long long>(n) * size) / (n - 1) == 0)
        --n;
    return n;
}

int GapFor(int area, int size, int count)
{
    return count >= 2 ? static_cast<int>((area - static_cast<long long>(count) * size) / (count - 1)) : 0;
}

TIDPrinter::TIDPrinter(platform::Printer& printer) : m_printer(printer)
{
    UpdateMetrics();
}

TIDPrinter::~TIDPrinter() = default;

void TIDPrinter::SetPhotoSize(int widthMm, int heightMm)
{
    SetPhotoSize(PhotoSize { double(widthMm), double(heightMm), false });
}

void TIDPrinter::SetPhotoSize(const PhotoSize& size)
{
    m_photoSize = size;
    UpdateMetrics();
}

int TIDPrinter::PhotoWidthMm() const
{
    return m_photoSize.inches ? InchToMm(m_photoSize.width) : WholeMm(m_photoSize.width);
}

int TIDPrinter::PhotoHeightMm() const
{
    return m_photoSize.inches ? InchToMm(m_photoSize.height) : WholeMm(m_photoSize.height);
}

void TIDPrinter::UpdateMetrics()
{
    m_page = m_printer.Metrics();
    m_dpiX = m_page.dpiX;
    m_dpiY = m_page.dpiY;
    // A printer reports sane numbers, but the engine must not overflow whatever it is told.
    const auto area = [](int page, int offset) {
        return int(std::clamp<long long>(page - 2LL * offset, 0, std::numeric_limits<int>::max()));
    };
    m_areaWidth = area(m_page.pageWidth, m_page.offsetX);
    m_areaHeight = area(m_page.pageHeight, m_page.offsetY);
    const QSize dots = PhotoDots(m_photoSize, m_dpiX, m_dpiY);
    ResizePhoto(dots.width(), dots.height());
}

void TIDPrinter::ResizePhoto(int width, int height)
{
    // An unchanged size keeps the pixels; after a real change the content is repainted before use.
    if (m_photo.width() == width && m_photo.height() == height)
        return;
    if (width == 0 || height == 0) {
        m_photo = QImage();
        return;
    }
    // Fresh memory in huge pages: a photo at 1200 dpi is thousands of ordinary pages, each a fault.
    QImage photo = platform::NewBigImage(width, height, QImage::Format_ARGB32);
    if (photo.isNull())
        photo = QImage(width, height, QImage::Format_ARGB32);
    if (photo.isNull())
        throw SheetError("Not enough memory for a photo of " + std::to_string(width) + " x "
            + std::to_string(height) + " dots");
    photo.fill(Qt::white);
    m_photo = std::move(photo);
}

int TIDPrinter::PhysicalOffsetX() const
{
    return m_printer.Metrics().offsetX;
}

int TIDPrinter::PhysicalOffsetY() const
{
    return m_printer.Metrics().offsetY;
}

int TIDPrinter::ColumnCount() const
{
    return FitCount(m_areaWidth, m_photo.width());
}

int TIDPrinter::RowCount() const
{
    return FitCount(m_areaHeight, m_photo.height());
}

int TIDPrinter::Capacity() const
{
    return ColumnCount() * RowCount();
}

SheetLayout TIDPrinter::Layout() const
{
    SheetLayout layout;
    layout.page = m_page;
    layout.photoWidth = m_photo.width();
    layout.photoHeight = m_photo.height();
    if (m_photo.isNull())
        return layout;
    layout.columns = ColumnCount();
    layout.rows = RowCount();
    if (layout.columns == 0 || layout.rows == 0)
        return layout;
    layout.gapX = GapFor(m_areaWidth, layout.photoWidth, layout.columns);
    layout.gapY = GapFor(m_areaHeight, layout.photoHeight, layout.rows);
    layout.origin = QPoint(m_page.offsetX, m_page.offsetY);
    if (m_centred) {
        const auto spare = [](int area, int size, int count, int gap) {
            return int((area - static_cast<long long>(count) * size - static_cast<long long>(count - 1) * gap) / 2);
        };
        layout.origin += QPoint(spare(m_areaWidth, layout.photoWidth, layout.columns, layout.gapX),
            spare(m_areaHeight, layout.photoHeight, layout.rows, layout.gapY));
    }
    const int count = std::clamp(m_count, 0, layout.Capacity());
    layout.places.reserve(count);
    for (int index = 0; index < count; ++index) {
        const int r = index / layout.columns;
        const int c = index % layout.columns;
        layout.places.emplace_back(layout.origin.x() + layout.gapX * c + c * layout.photoWidth,
            layout.origin.y() + layout.gapY * r + r * layout.photoHeight);
    }
    if (m_cutGuides)
        layout.guides = CutGuides(layout);
    return layout;
}

void TIDPrinter::DrawSheet(platform::Canvas& canvas)
{
    UpdateMetrics();
    const SheetLayout layout = Layout();
    if (layout.places.empty())
        return;
    // One conversion per sheet; every place gets the same bitmap, copied at 1:1.
    const QImage bitmap = m_photo.convertToFormat(QImage::Format_RGB888);
    for (const QPoint& place : layout.places)
        canvas.DrawBitmap(place.x(), place.y(), bitmap);
    for (const QRect& guide : layout.guides)
        canvas.FillRect(guide, kCutGuideColour);
}

void TIDPrinter::PrintSheet(const QString& title)
{
    UpdateMetrics();
    platform::Canvas& canvas = m_printer.BeginJob(title);
    try {
        DrawSheet(canvas);
    } catch (...) {
        // The job is closed whatever happened while drawing, so the spooler is never left waiting.
        try {
            m_printer.EndJob();
        } catch (const platform::PrinterError&) {
        }
        throw;
    }
    m_printer.EndJob();
}

// How the cut guides are placed: the photos form a grid whose gaps are strips free of photos from one
// side of the page to the other (the rows' gaps across, the columns' gaps down), and the margins are such
// strips too. A mark continuing a photo's top or bottom edge sideways lies in a column strip; one
// continuing its left or right edge up or down lies in a row strip. Each mark keeps a clearance from both
// sides of its strip, so it can touch no photo, whatever its thickness.
std::vector<QRect> CutGuides(const SheetLayout& layout)
{
    std::vector<QRect> guides;
    const platform::PageMetrics& page = layout.page;
    if (layout.places.empty() || page.dpiX <= 0 || page.dpiY <= 0)
        return guides;
    const auto dots = [](double mm, int dpi) { return static_cast<int>(std::lround(mm * dpi / 25.4)); };
    const auto wideEnough = [](int space, int dpi) { return space * 25.4 >= 2.0 * dpi - 1e-9; };
    const QRect pageRect(0, 0, page.pageWidth, page.pageHeight);
    const int w = layout.photoWidth;
    const int h = layout.photoHeight;
    // The strip before and after each column (horizontal marks) and each row (vertical marks).
    const int lastRight = layout.origin.x() + layout.columns * w + (layout.columns - 1) * layout.gapX;
    const int lastBottom = layout.origin.y() + layout.rows * h + (layout.rows - 1) * layout.gapY;
    const auto spaceBefore = [](int index, int first, int gap) { return index == 0 ? first : gap; };
    const auto spaceAfter = [](int index, int count, int gap, int rest) { return index == count - 1 ? rest : gap; };
    // One mark along an axis: from `edge` outwards (direction -1 or +1) across a strip of `space` dots.
    struct Span {
        int from;
        int to;
    };
    const auto markSpan = [&](int edge, int direction, int space, int dpi) -> std::optional<Span> {
        if (!wideEnough(space, dpi))
            return std::nullopt;
        const int clearance = std::max(1, dots(0.5, dpi));
        const int length = std::min(dots(3.0, dpi), space - 2 * clearance);
        if (length <= 0)
            return std::nullopt;
        const int near = edge + direction * clearance;
        const int far = near + direction * length;
        return Span { std::min(near, far), std::max(near, far) };
    };
    const int thickX = std::max(1, dots(0.1, page.dpiX));
    const int thickY = std::max(1, dots(0.1, page.dpiY));
    const auto add = [&](QRect rect) {
        rect = rect.intersected(pageRect);
        if (!rect.isEmpty() && std::find(guides.begin(), guides.end(), rect) == guides.end())
            guides.push_back(rect);
    };
    for (size_t i = 0; i < layout.places.size(); ++i) {
        const int column = int(i) % layout.columns;
        const int row = int(i) / layout.columns;
        const QPoint at = layout.places[i];
        const int left = at.x();
        const int right = at.x() + w;
        const int top = at.y();
        const int bottom = at.y() + h;
        const int spaceLeft = spaceBefore(column, layout.origin.x(), layout.gapX);
        const int spaceRight = spaceAfter(column, layout.columns, layout.gapX, page.pageWidth - lastRight);
        const int spaceTop = spaceBefore(row, layout.origin.y(), layout.gapY);
        const int spaceBottom = spaceAfter(row, layout.rows, layout.gapY, page.pageHeight - lastBottom);
        // The top and bottom edges continued to the left and to the right.
        for (const auto& span : { markSpan(left, -1, spaceLeft, page.dpiX), markSpan(right, +1, spaceRight, page.dpiX) }) {
            if (!span)
                continue;
            for (const int edge : { top, bottom })
                add(QRect(QPoint(span->from, edge - thickY / 2), QSize(span->to - span->from, thickY)));
        }
        // The left and right edges continued upwards and downwards.
        for (const auto& span : { markSpan(top, -1, spaceTop, page.dpiY), markSpan(bottom, +1, spaceBottom, page.dpiY) }) {
            if (!span)
                continue;
            for (const int edge : { left, right })
                add(QRect(QPoint(edge - thickX / 2, span->from), QSize(thickX, span->to - span->from)));
        }
    }
    return guides;
}
