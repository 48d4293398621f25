// Draws a laid-out sheet band by band, or scaled to a view.
#include "sheet/SheetRenderer.h"

#include <algorithm>
#include <cstring>

namespace {

int NearestSource(int v, int viewLength, int pageLength)
{
    return static_cast<int>((2LL * v + 1) * pageLength / (2LL * viewLength));
}

// `count` pixels of 24-bit RGB in the colour of the cut guides.
void FillGrey(uchar* out, int count)
{
    for (int i = 0; i < count; ++i) {
        out[i * 3 + 0] = uchar(qRed(kCutGuideColour));
        out[i * 3 + 1] = uchar(qGreen(kCutGuideColour));
        out[i * 3 + 2] = uchar(qBlue(kCutGuideColour));
    }
}

// The photo as opaque 32-bit pixels. A 32-bit photo is shared, not copied: photos are opaque, so its
// pixels read as RGB32 are its colours (a photo of 1200 dpi is 14 MB, and the preview and the export each
// made a copy).
QImage OpaquePixels(const QImage& photo)
{
    if (photo.format() == QImage::Format_RGB32)
        return photo;
    if (photo.format() != QImage::Format_ARGB32)
        return photo.convertToFormat(QImage::Format_RGB32);
    auto* kept = new QImage(photo);
    QImage view(kept->constBits(), kept->width(), kept->height(), kept->bytesPerLine(), QImage::Format_RGB32,
        [](void* image) { delete static_cast<QImage*>(image); }, kept);
    view.setDotsPerMeterX(photo.dotsPerMeterX());
    view.setDotsPerMeterY(photo.dotsPerMeterY());
    return view;
}

// `count` pixels of 32-bit RGB as 24-bit.
void To24Bits(const QRgb* in, uchar* out, int count)
{
    for (int x = 0; x < count; ++x) {
        out[3 * x + 0] = uchar(qRed(in[x]));
        out[3 * x + 1] = uchar(qGreen(in[x]));
        out[3 * x + 2] = uchar(qBlue(in[x]));
    }
}

}  // namespace

SheetRenderer::SheetRenderer(const SheetLayout& layout, const QImage& photo)
    : m_layout(layout)
    , m_photo(OpaquePixels(photo))
{
}

void SheetRenderer::RenderRows(int y, int count, uchar* out, qsizetype stride) const
{
    const int width = m_layout.page.pageWidth;
    for (int i = 0; i < count; ++i)
        std::memset(out + i * stride, 0xFF, size_t(width) * 3);
    const int w = m_photo.width();
    const int h = m_photo.height();
    for (const QPoint& place : m_layout.places) {
        const int top = std::max(place.y(), y);
        const int bottom = std::min(place.y() + h, y + count);
        const int left = std::max(place.x(), 0);
        const int right = std::min(place.x() + w, width);
        if (top >= bottom || left >= right)
            continue;
        for (int row = top; row < bottom; ++row) {
            const auto* source = reinterpret_cast<const QRgb*>(m_photo.constScanLine(row - place.y())) + (left - place.x());
            To24Bits(source, out + (row - y) * stride + left * 3, right - left);
        }
    }
    for (const QRect& guide : m_layout.guides) {
        const int top = std::max(guide.top(), y);
        const int bottom = std::min(guide.bottom() + 1, y + count);
        const int left = std::max(guide.left(), 0);
        const int right = std::min(guide.right() + 1, width);
        for (int row = top; row < bottom; ++row)
            FillGrey(out + (row - y) * stride + left * 3, right - left);
    }
}

QImage SheetRenderer::RenderPage() const
{
    QImage page(PageSize(), QImage::Format_RGB888);
    if (!page.isNull())
        RenderRows(0, page.height(), page.bits(), page.bytesPerLine());
    return page;
}

SheetRenderer::Hit SheetRenderer::ColumnAt(int x) const
{
    const int pitch = m_layout.photoWidth + m_layout.gapX;
    const int rel = x - m_layout.origin.x();
    if (rel < 0 || pitch <= 0)
        return { -1, -1 };
    const int cell = rel / pitch;
    const int inside = rel - cell * pitch;
    if (cell >= m_layout.columns || inside >= m_layout.photoWidth)
        return { -1, -1 };
    return { cell, inside };
}

SheetRenderer::Hit SheetRenderer::RowAt(int y) const
{
    const int pitch = m_layout.photoHeight + m_layout.gapY;
    const int rel = y - m_layout.origin.y();
    if (rel < 0 || pitch <= 0)
        return { -1, -1 };
    const int cell = rel / pitch;
    const int inside = rel - cell * pitch;
    if (cell >= m_layout.rows || inside >= m_layout.photoHeight)
        return { -1, -1 };
    return { cell, inside };
}

QImage SheetRenderer::RenderView(QSize view) const
{
    QImage image(view, QImage::Format_RGB888);
    if (image.isNull() || PageSize().isEmpty())
        return image;
    image.fill(Qt::white);
    std::vector<Hit> columns(view.width());
    for (int vx = 0; vx < view.width(); ++vx)
        columns[vx] = ColumnAt(NearestSource(vx, view.width(), m_layout.page.pageWidth));
    const int count = static_cast<int>(m_layout.places.size());
    for (int vy = 0; vy < view.height(); ++vy) {
        const Hit row = RowAt(NearestSource(vy, view.height(), m_layout.page.pageHeight));
        if (row.cell < 0)
            continue;
        const auto* source = reinterpret_cast<const QRgb*>(m_photo.constScanLine(row.photo));
        uchar* out = image.scanLine(vy);
        for (int vx = 0; vx < view.width(); ++vx) {
            const Hit column = columns[vx];
            if (column.cell < 0 || row.cell * m_layout.columns + column.cell >= count)
                continue;
            To24Bits(source + column.photo, out + vx * 3, 1);
        }
    }
    // Guides a tenth of a millimetre thin would fall between the view's pixels: each is drawn at least one
    // view pixel wide, on the view pixels its page rectangle covers.
    const QSize page = PageSize();
    for (const QRect& guide : m_layout.guides) {
        const int left = int(qint64(guide.left()) * view.width() / page.width());
        const int top = int(qint64(guide.top()) * view.height() / page.height());
        const int right = std::max(left + 1, int(qint64(guide.right() + 1) * view.width() / page.width()));
        const int bottom = std::max(top + 1, int(qint64(guide.bottom() + 1) * view.height() / page.height()));
        for (int vy = std::max(top, 0); vy < std::min(bottom, view.height()); ++vy)
            FillGrey(image.scanLine(vy) + std::max(left, 0) * 3, std::min(right, view.width()) - std::max(left, 0));
    }
    return image;
}
