// Resampling a picture into the photo bitmap.
//
// How this works: the filter is separable. Each destination pixel centre maps back to a point in the
// source; a triangle (tent) of radius max(1, scale) around that point gives the weights of the source
// pixels it covers. When enlarging the radius is 1 and this is plain bilinear interpolation; when
// shrinking by a factor s every destination pixel averages about 2s source pixels in each direction.
// Weights are fixed-point (14 bits) and normalised per destination pixel; indices past an edge are
// clamped to the edge. The horizontal pass writes 16-bit intermediates (value x 64) for each source row
// into a ring of a few rows; a destination row is made by the vertical pass as soon as the last row its
// taps need has arrived. Bands of destination rows are shared between the cores, each band filtering the
// source rows it needs (the few it shares with the band above are filtered twice), so every destination
// row comes out the same whichever band makes it.
#include "sheet/Resample.h"

#include "sheet/Parallel.h"
#include "sheet/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

// The taps of one destination pixel: first source index, then one weight per source index.
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int32_t> weights;  // concatenated, `count[i]` for destination i
    std::vector<int> offset;
};

Taps MakeTaps(int sourceLength, int destinationLength)
{
    Taps taps;
    taps.first.resize(destinationLength);
    taps.count.resize(destinationLength);
    taps.offset.resize(destinationLength);
    const double scale = static_cast<double>(sourceLength) / destinationLength;
    const double radius = std::max(1.0, scale);
    std::vector<double> raw;
    for (int d = 0; d < destinationLength; ++d) {
        const double centre = (d + 0.5) * scale - 0.5;
        const int lo = static_cast<int>(std::floor(centre - radius)) + 1;
        const int hi = static_cast<int>(std::ceil(centre + radius)) - 1;
        // Fold taps beyond the edges onto the edge pixels.
        const int first = std::clamp(lo, 0, sourceLength - 1);
        const int last = std::clamp(hi, 0, sourceLength - 1);
        raw.assign(last - first + 1, 0.0);
        double total = 0;
        for (int s = lo; s <= hi; ++s) {
            const double w = std::max(0.0, 1.0 - std::abs(s - centre) / radius);
            raw[std::clamp(s, 0, sourceLength - 1) - first] += w;
            total += w;
        }
        taps.first[d] = first;
        taps.count[d] = static_cast<int>(raw.size());
        taps.offset[d] = static_cast<int>(taps.weights.size());
        // Normalise so the weights add up to exactly one in fixed point; the rest goes to the largest tap.
        int32_t sum = 0;
        size_t largest = 0;
        for (size_t i = 0; i < raw.size(); ++i) {
            const auto w = static_cast<int32_t>(std::lround(raw[i] / total * kWeightOne));
            taps.weights.push_back(w);
            sum += w;
            if (raw[i] > raw[largest])
                largest = i;
        }
        taps.weights[taps.offset[d] + largest] += kWeightOne - sum;
    }
    return taps;
}

// One source row (32-bit) through the horizontal taps: `outW` pixels of three 16-bit channels, value x 64.
// On SSE2 two taps at a time: the channels of two neighbouring pixels paired in 16-bit lanes and multiplied
// by their two weights and added in one instruction. The sums are whole numbers either way, so both ways give
// the same result.
void HorizontalRow(const uchar* in, uint16_t* out, const Taps& across, int outW)
{
    constexpr int shift = kWeightBits - 6;
    constexpr int half = 1 << (shift - 1);
    for (int x = 0; x < outW; ++x) {
        const int32_t* w = across.weights.data() + across.offset[x];
        const uchar* px = in + static_cast<size_t>(across.first[x]) * 4;
        const int count = across.count[x];
        int32_t b = 0, g = 0, r = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        __m128i sums = zero;
        int t = 0;
        for (; t + 1 < count; t += 2, px += 8) {
            const __m128i two = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(px)), zero);
            const __m128i pairs = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));  // b0 b1 g0 g1 r0 r1 a0 a1
            const __m128i weights = _mm_set1_epi32(w[t] | w[t + 1] << 16);
            sums = _mm_add_epi32(sums, _mm_madd_epi16(pairs, weights));
        }
        if (t < count) {
            const __m128i one = _mm_unpacklo_epi8(_mm_cvtsi32_si128(*reinterpret_cast<const int32_t*>(px)), zero);
            sums = _mm_add_epi32(sums, _mm_madd_epi16(_mm_unpacklo_epi16(one, zero), _mm_set1_epi32(w[t])));
        }
        b = _mm_cvtsi128_si32(sums);
        g = _mm_cvtsi128_si32(_mm_srli_si128(sums, 4));
        r = _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
#else
        for (int t = 0; t < count; ++t, px += 4) {
            b += w[t] * px[0];
            g += w[t] * px[1];
            r += w[t] * px[2];
        }
#endif
        out[x * 3 + 0] = static_cast<uint16_t>(std::clamp((b + half) >> shift, 0, 255 << 6));
        out[x * 3 + 1] = static_cast<uint16_t>(std::clamp((g + half) >> shift, 0, 255 << 6));
        out[x * 3 + 2] = static_cast<uint16_t>(std::clamp((r + half) >> shift, 0, 255 << 6));
    }
}

// One destination row from the `count` horizontally filtered rows its vertical taps `w` weigh (`rowAt(t)`
// is the t-th): pixels [left, right) of `line`, where the target begins at `targetLeft`.
template <typename RowAt>
void VerticalRow(const RowAt& rowAt, const int32_t* w, int count, int outW, std::vector<int32_t>& acc, QRgb* line,
    int left, int right, int targetLeft)
{
    acc.assign(static_cast<size_t>(outW) * 3, 0);
    for (int t = 0; t < count; ++t) {
        const uint16_t* row = rowAt(t);
        for (int x = 0; x < outW; ++x) {
            acc[x * 3 + 0] += w[t] * row[x * 3 + 0];
            acc[x * 3 + 1] += w[t] * row[x * 3 + 1];
            acc[x * 3 + 2] += w[t] * row[x * 3 + 2];
        }
    }
    constexpr int shift = kWeightBits + 6;
    constexpr int half = 1 << (shift - 1);
    for (int x = left; x < right; ++x) {
        const int s = x - targetLeft;
        const auto channel = [&](int c) { return std::clamp((acc[s * 3 + c] + half) >> shift, 0, 255); };
        line[x] = qRgba(channel(2), channel(1), channel(0), 255);
    }
}

}  // namespace

void ResampleInto(QImage& destination, const QRect& target, const QImage& picture)
{
    const QRect area = target.intersected(destination.rect());
    if (area.isEmpty() || picture.isNull())
        return;
    const QImage source = picture.format() == QImage::Format_ARGB32 || picture.format() == QImage::Format_RGB32
        ? picture
        : picture.convertToFormat(QImage::Format_ARGB32);
    // Bands of destination rows on every core, each filtering the source rows it needs as it goes: the
    // horizontally filtered rows are never held for the whole picture (60 MB for a 24-megapixel picture
    // made into a photo at 1200 dpi), only a few for each band.
    const RowResampler resampler(destination, target, source.size());
    ParallelBands(0, resampler.Rows(), 64, [&](int first, int last) {
        RowResampler::Part part = resampler.MakePart(first, last);
        for (int y = part.SourceBegin(); y < part.SourceEnd(); ++y)
            part.Feed(source.constScanLine(y));
    });
}

QRect PhotoTarget(QSize photoSize, QSize pictureSize, bool stretch)
{
    QRect target(QPoint(0, 0), photoSize);
    if (stretch || pictureSize.isEmpty() || photoSize.isEmpty())
        return target;
    const double sx = static_cast<double>(pictureSize.width()) / photoSize.width();
    const double sy = static_cast<double>(pictureSize.height()) / photoSize.height();
    if (sx >= sy)
        target.setHeight(RoundHalfEven(photoSize.height() * sy / sx));
    else
        target.setWidth(RoundHalfEven(photoSize.width() * sx / sy));
    return target;
}

void FillPhoto(QImage& photo, const QImage& picture, bool stretch)
{
    photo.fill(Qt::white);
    if (picture.isNull())
        return;
    ResampleInto(photo, PhotoTarget(photo.size(), picture.size(), stretch), picture);
}

void FillPhotoFrom(QImage& photo, const QImage& picture, const QRect& source)
{
    photo.fill(Qt::white);
    const QRect area = source & picture.rect();
    if (picture.isNull() || area.isEmpty())
        return;
    if (picture.depth() != 32) {
        FillPhotoFrom(photo, picture.convertToFormat(QImage::Format_ARGB32), area);
        return;
    }
    // The frame's pixels in place: a view into the picture, not a copy of it.
    const QImage framed(picture.constScanLine(area.y()) + qsizetype(area.x()) * 4, area.width(), area.height(),
        picture.bytesPerLine(), picture.format());
    ResampleInto(photo, QRect(QPoint(0, 0), photo.size()), framed);
}

struct RowResampler::Plan {
    uchar* bits = nullptr;  // the destination's pixels, detached once before any part writes to them
    qsizetype stride = 0;
    QRect target;
    QRect area;
    int outW = 0;
    Taps across;
    Taps down;
    int maxTaps = 0;
};

RowResampler::RowResampler(QImage& destination, const QRect& target, QSize sourceSize)
    : m_plan(std::make_unique<Plan>())
{
    Plan& plan = *m_plan;
    plan.target = target;
    plan.area = sourceSize.isEmpty() ? QRect() : target.intersected(destination.rect());
    plan.outW = target.width();
    if (plan.area.isEmpty())
        return;
    plan.bits = destination.bits();
    plan.stride = destination.bytesPerLine();
    plan.across = MakeTaps(sourceSize.width(), target.width());
    plan.down = MakeTaps(sourceSize.height(), target.height());
    plan.maxTaps = *std::max_element(plan.down.count.begin(), plan.down.count.end());
}

RowResampler::~RowResampler() = default;

int RowResampler::Rows() const
{
    return m_plan->area.isEmpty() ? 0 : m_plan->area.height();
}

RowResampler::Part RowResampler::MakePart(int first, int last) const
{
    return Part(*m_plan, first, last);
}

RowResampler::Part::Part(const Plan& plan, int first, int last)
    : m_plan(&plan)
    , m_next(first)
    , m_last(last)
    , m_sourceBegin(0)
    , m_sourceEnd(0)
    , m_fed(0)
    , m_ringRows(plan.maxTaps + 1)
{
    if (first >= last || plan.area.isEmpty())
        return;
    const int top = plan.area.top() - plan.target.top();
    const Taps& down = plan.down;
    m_sourceBegin = down.first[top + first];
    for (int d = top + first; d < top + last; ++d)
        m_sourceEnd = std::max(m_sourceEnd, down.first[d] + down.count[d]);
    m_fed = m_sourceBegin;
    m_ring.resize(static_cast<size_t>(plan.outW) * 3 * m_ringRows);
}

void RowResampler::Part::Feed(const uchar* row)
{
    const Plan& plan = *m_plan;
    if (m_fed >= m_sourceEnd)
        return;
    const size_t rowSize = static_cast<size_t>(plan.outW) * 3;
    HorizontalRow(row, m_ring.data() + rowSize * (m_fed % m_ringRows), plan.across, plan.outW);
    ++m_fed;
    const int top = plan.area.top() - plan.target.top();
    const Taps& down = plan.down;
    // Every destination row whose last tap has now arrived; its first tap is still in the ring.
    while (m_next < m_last) {
        const int d = top + m_next;
        if (down.first[d] + down.count[d] > m_fed)
            break;
        const auto rowAt = [&](int t) { return m_ring.data() + rowSize * ((down.first[d] + t) % m_ringRows); };
        VerticalRow(rowAt, down.weights.data() + down.offset[d], down.count[d], plan.outW, m_sums,
            reinterpret_cast<QRgb*>(plan.bits + plan.stride * (plan.target.top() + d)), plan.area.left(),
            plan.area.right() + 1, plan.target.left());
        ++m_next;
    }
}
