// Picture adjustments on 32-bit ARGB pixels.
//
// How sepia stays exact in integers: each mixed channel is a sum of three products of a byte with a weight
// in thousandths, so 1000 times its value is an integer n (at most 1351 x 255) and the nearest integer is
// (n + 500) / 1000, unless n ends in exactly 500. The program has always mixed the channels in double
// precision, where the weights are not exact: its value is off from n / 1000 by less than 1e-12, which
// never changes the rounding except at those exact halves, where the sign of the error decides. So a
// pixel with a half in any channel is mixed in double precision as before (about one colour in 330); every
// other pixel comes out of integer arithmetic with the very same bits. A row is worked in runs of 16 pixels
// without branches, which the compiler keeps on vector units; a run with a half in it is redone pixel by pixel.
#include "sheet/Adjustments.h"

#include "platform/BigBuffer.h"

#include "sheet/Parallel.h"
#include "sheet/Rounding.h"

#include <algorithm>
#include <cstdint>

namespace {

// Sepia mixed in double precision and taken to the nearest integer with ties to even, as it has always been.
QRgb SepiaPixelDouble(QRgb pixel)
{
    const double r = qRed(pixel);
    const double g = qGreen(pixel);
    const double b = qBlue(pixel);
    const auto channel = [](double value) { return std::min(RoundHalfEven(value), 255); };
    return qRgba(channel(0.393 * r + 0.769 * g + 0.189 * b), channel(0.349 * r + 0.686 * g + 0.168 * b),
        channel(0.272 * r + 0.534 * g + 0.131 * b), 255);
}

// Sepia in exact whole numbers; sets `halves` to non-zero when a channel lies exactly halfway, where the result
// is not the program's. The whole numbers stay below 2^24, so single-precision lanes hold them exactly, and
// t / 1000 + 0.0005 in single precision is within 1e-4 of its true value, which is at least 0.0005 away from
// the next whole number: truncating it gives the exact quotient. Branch-free, so loops over it run on vector
// units.
inline QRgb SepiaInIntegers(QRgb pixel, uint32_t& halves)
{
    const auto r = float(qRed(pixel));
    const auto g = float(qGreen(pixel));
    const auto b = float(qBlue(pixel));
    // 1000 times each channel, plus one half.
    const float red = 393.0f * r + 769.0f * g + 189.0f * b + 500.0f;
    const float green = 349.0f * r + 686.0f * g + 168.0f * b + 500.0f;
    const float blue = 272.0f * r + 534.0f * g + 131.0f * b + 500.0f;
    const int redUnits = int(red * 0.001f + 0.0005f);
    const int greenUnits = int(green * 0.001f + 0.0005f);
    const int blueUnits = int(blue * 0.001f + 0.0005f);
    halves |= uint32_t(float(redUnits) * 1000.0f == red) | uint32_t(float(greenUnits) * 1000.0f == green)
        | uint32_t(float(blueUnits) * 1000.0f == blue);
    return qRgba(std::min(redUnits, 255), std::min(greenUnits, 255), std::min(blueUnits, 255), 255);
}

// Sepia of one row in place: runs of pixels in integers, and the rare run with a half in it once more, pixel by
// pixel, from a copy of its source.
void SepiaRow(QRgb* line, int width)
{
    constexpr int kRun = 16;
    QRgb source[kRun];
    int x = 0;
    for (; x + kRun <= width; x += kRun) {
        std::copy_n(line + x, kRun, source);
        uint32_t halves = 0;
        for (int i = 0; i < kRun; ++i)
            line[x + i] = SepiaInIntegers(source[i], halves);
        if (halves != 0) {
            for (int i = 0; i < kRun; ++i)
                line[x + i] = SepiaPixel(source[i]);
        }
    }
    for (; x < width; ++x)
        line[x] = SepiaPixel(line[x]);
}

// A picture the pixel loops can work on in place: 32-bit, with its own pixels (a shared copy is detached
// here, once, before any thread writes to it).
uchar* OwnPixels(QImage& picture)
{
    if (picture.format() != QImage::Format_ARGB32 && picture.format() != QImage::Format_RGB32)
        picture = picture.convertToFormat(QImage::Format_ARGB32);
    return picture.bits();
}

// Runs `rowFn(line, width)` on every row, bands of rows on every core.
template <typename RowFn>
void ApplyToRows(QImage& picture, RowFn rowFn)
{
    uchar* bits = OwnPixels(picture);
    if (bits == nullptr)
        return;
    const qsizetype stride = picture.bytesPerLine();
    const int width = picture.width();
    ParallelRows(0, picture.height(), [&](int y) { rowFn(reinterpret_cast<QRgb*>(bits + stride * y), width); });
}

inline QRgb GreyOf(QRgb pixel)
{
    const uint32_t i = (61 * qRed(pixel) + 174 * qGreen(pixel) + 21 * qBlue(pixel)) >> 8;
    return 0xFF000000u | i * 0x010101u;
}

// Greyscale of one row in place, in runs of 16 pixels that the compiler keeps on vector units.
void GreyRow(QRgb* line, int width)
{
    constexpr int kRun = 16;
    int x = 0;
    for (; x + kRun <= width; x += kRun) {
        for (int i = 0; i < kRun; ++i)
            line[x + i] = GreyOf(line[x + i]);
    }
    for (; x < width; ++x)
        line[x] = GreyOf(line[x]);
}

} // namespace

QRgb GreyPixel(QRgb pixel)
{
    return GreyOf(pixel);
}

QRgb SepiaPixel(QRgb pixel)
{
    uint32_t halves = 0;
    const QRgb sepia = SepiaInIntegers(pixel, halves);
    return halves != 0 ? SepiaPixelDouble(pixel) : sepia;
}

void ApplyGreyscale(QImage& picture)
{
    ApplyToRows(picture, GreyRow);
}

void ApplySepia(QImage& picture)
{
    ApplyToRows(picture, SepiaRow);
}

namespace {

template <typename RowFn>
QImage AdjustedCopy(const QImage& picture, RowFn rowFn)
{
    if (picture.isNull())
        return {};
    const QImage source = picture.format() == QImage::Format_ARGB32 || picture.format() == QImage::Format_RGB32
        ? picture
        : picture.convertToFormat(QImage::Format_ARGB32);
    QImage out = platform::NewBigImage(source.width(), source.height(), QImage::Format_ARGB32);
    if (out.isNull())
        out = QImage(source.size(), QImage::Format_ARGB32);
    if (out.isNull())
        return {};
    out.setDotsPerMeterX(source.dotsPerMeterX());
    out.setDotsPerMeterY(source.dotsPerMeterY());
    uchar* bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    const int width = source.width();
    ParallelRows(0, source.height(), [&](int y) {
        auto* line = reinterpret_cast<QRgb*>(bits + stride * y);
        std::copy_n(reinterpret_cast<const QRgb*>(source.constScanLine(y)), width, line);
        rowFn(line, width);
    });
    return out;
}

} // namespace

QImage Greyscaled(const QImage& picture)
{
    return AdjustedCopy(picture, GreyRow);
}

QImage SepiaToned(const QImage& picture)
{
    return AdjustedCopy(picture, SepiaRow);
}

void GreyscaleRow(QRgb* line, int width)
{
    GreyRow(line, width);
}

void SepiaToneRow(QRgb* line, int width)
{
    SepiaRow(line, width);
}

QImage RotateQuarter(const QImage& picture)
{
    // 32-bit pixels without premultiplied alpha; RGB32 has the same bits with alpha 255 and is read as it is.
    const QImage source = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
        ? picture
        : picture.convertToFormat(QImage::Format_ARGB32);
    const int width = source.width();
    const int height = source.height();
    if (source.isNull())
        return {};
    QImage turned = platform::NewBigImage(height, width, QImage::Format_ARGB32);
    if (turned.isNull())
        turned = QImage(height, width, QImage::Format_ARGB32);
    if (turned.isNull())
        return {};
    turned.setDotsPerMeterX(source.dotsPerMeterY());
    turned.setDotsPerMeterY(source.dotsPerMeterX());

    // Source column x becomes row x of the result, read from the bottom up. Both are walked in square tiles
    // small enough that the rows of a tile stay in the cache while its columns are gathered; the cores take
    // bands of result rows, whole tiles wide, in turn.
    constexpr int kTile = 64;
    const uchar* in = source.constBits();
    uchar* out = turned.bits();
    const qsizetype inStride = source.bytesPerLine();
    const qsizetype outStride = turned.bytesPerLine();
    const int tileColumns = (width + kTile - 1) / kTile;
    ParallelBands(0, tileColumns, 2, [&](int firstTile, int endTile) {
        const int endColumn = std::min(endTile * kTile, width);
        for (int y0 = 0; y0 < height; y0 += kTile) {
            const int y1 = std::min(y0 + kTile, height);
            for (int x0 = firstTile * kTile; x0 < endColumn; x0 += kTile) {
                const int x1 = std::min(x0 + kTile, endColumn);
                for (int x = x0; x < x1; ++x) {
                    auto* row = reinterpret_cast<QRgb*>(out + outStride * x);
                    for (int y = y0; y < y1; ++y)
                        row[height - 1 - y] = reinterpret_cast<const QRgb*>(in + inStride * y)[x];
                }
            }
        }
    });
    return turned;
}
