// Encoding a sheet page as a baseline JPEG, split across the processor's cores.
//
// How this works: a baseline JPEG is one entropy-coded stream, but restart markers cut it into intervals
// that are coded independently (the DC predictors start again after each marker). With a restart marker
// after every row of MCUs (16 pixel rows at 4:2:0), a page can be cut into horizontal slices whose
// heights are multiples of 8 MCU rows; each slice is encoded on its own thread as if it were a picture
// of its own, with the same tables. The file is then the first slice's headers (with the full page
// height in its frame header), the slices' entropy data one after the other, and between two slices the
// restart marker the single stream would have had there: slices of 8n MCU rows end on interval 8n - 1,
// so that marker is always RST7 and the markers inside every later slice keep their numbers. Slices are
// at most kMaxSliceRows high and written out in order as soon as they are done, so only a few of them are
// ever held, whatever the size of the page.
//
// The encoder is handed the page as YCbCr planes (libjpeg's raw-data interface), computed the way libjpeg
// computes them from RGB rows: each colour converted with its fixed-point formula, the chroma planes
// halved in both directions by averaging two by two with a bias of 1 and 2 in alternate columns, the
// right edge padded with copies of the last column and the bottom with copies of the last row. The photo
// is converted once and its halved chroma computed once for each position of its corner relative to the
// 2 x 2 grid; a page row then is white with the photo's ready rows copied in, and only the few pairs of
// pixels that straddle an edge of a photo or a cut guide are averaged here. The file is byte for byte the
// one libjpeg writes from the RGB rows of the page.
#include "sheet/JpegSheetEncoder.h"

#include "platform/BigBuffer.h"
#include "sheet/Parallel.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <csetjmp>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

constexpr int kMcuRows = 16;                // 4:2:0 sampling
constexpr int kSliceUnit = 8 * kMcuRows;    // RST0..RST7 cycle once per unit
constexpr int kMaxSliceRows = 8 * kSliceUnit;  // 1024 rows: a few megabytes of encoded data at 1200 dpi

struct Encoder {
    jpeg_destination_mgr destination;
    platform::BigBuffer* out;
    size_t used;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

constexpr size_t kChunk = 1 << 16;

// The encoder writes straight into the buffer, a chunk of address space at a time.
void InitDestination(j_compress_ptr info)
{
    auto* encoder = static_cast<Encoder*>(info->client_data);
    encoder->out->resize(kChunk);
    encoder->destination.next_output_byte = encoder->out->data();
    encoder->destination.free_in_buffer = kChunk;
}

boolean GrowDestination(j_compress_ptr info)
{
    // Called when the chunk is full: all of it is data.
    auto* encoder = static_cast<Encoder*>(info->client_data);
    const size_t used = encoder->out->size();
    encoder->out->resize(used + kChunk);
    encoder->destination.next_output_byte = encoder->out->data() + used;
    encoder->destination.free_in_buffer = kChunk;
    return TRUE;
}

void TermDestination(j_compress_ptr info)
{
    auto* encoder = static_cast<Encoder*>(info->client_data);
    encoder->out->resize(encoder->out->size() - encoder->destination.free_in_buffer);
}

void OnError(j_common_ptr info)
{
    auto* encoder = static_cast<Encoder*>(info->client_data);
    info->err->format_message(info, encoder->message);
    std::longjmp(encoder->jump, 1);
}

// ---- The page as YCbCr planes ------------------------------------------------------------------------

// libjpeg's RGB to YCbCr conversion (jccolor.c): 16-bit fixed point, rounded the same way.
constexpr int32_t Fix(double x)
{
    return int32_t(x * 65536 + 0.5);
}

struct Ycc {
    uint8_t y, cb, cr;
};

inline Ycc ToYcc(int r, int g, int b)
{
    constexpr int32_t kHalf = 1 << 15;
    constexpr int32_t kOffset = 128 << 16;
    return { uint8_t((Fix(0.29900) * r + Fix(0.58700) * g + Fix(0.11400) * b + kHalf) >> 16),
        uint8_t((-Fix(0.16874) * r - Fix(0.33126) * g + Fix(0.5) * b + kOffset + kHalf - 1) >> 16),
        uint8_t((Fix(0.5) * r - Fix(0.41869) * g - Fix(0.08131) * b + kOffset + kHalf - 1) >> 16) };
}

constexpr Ycc kWhite { 255, 128, 128 };

// The page of a renderer as the encoder's planes, one band of 16 rows (one row of MCUs) at a time.
class PagePlanes {
public:
    explicit PagePlanes(const SheetRenderer& renderer);

    int LumaWidth() const { return m_lumaWidth; }
    int ChromaWidth() const { return m_chromaWidth; }
    // The 16 luma rows and 8 chroma rows of each plane of the MCU row at page row `top` (a multiple of 16),
    // with the padding of the page's right and bottom edges.
    void Fill(int top, uint8_t* luma, uint8_t* cb, uint8_t* cr) const;

private:
    // The photo's chroma halved for one position of its corner: columns from (xPhase) in pairs, the first
    // pair with bias (1 + biasPhase), rows from (yPhase) in pairs.
    struct Halved {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> cb;
        std::vector<uint8_t> cr;
    };
    static int Key(int xPhase, int biasPhase, int yPhase) { return xPhase | biasPhase << 1 | yPhase << 2; }
    // The colour of page pixel (x, y) as the RGB rows show it; x past the right edge is the last column.
    Ycc At(int x, int y) const;
    // Chroma column k of the two page rows y0 and y1, halved as libjpeg halves it.
    void Pair(int k, int y0, int y1, uint8_t* cb, uint8_t* cr) const;
    void LumaRow(int y, uint8_t* out) const;
    void ChromaRow(int row, uint8_t* cb, uint8_t* cr) const;

    const SheetLayout& m_layout;
    int m_width;
    int m_height;
    int m_lumaWidth;
    int m_chromaWidth;
    int m_photoWidth;
    int m_photoHeight;
    const QImage& m_photo;    // RGB32
    platform::BigBuffer m_luma;  // the photo's luma, row by row
    std::map<int, Halved> m_halved;
    Ycc m_guide;
};

PagePlanes::PagePlanes(const SheetRenderer& renderer)
    : m_layout(renderer.Layout())
    , m_width(renderer.PageSize().width())
    , m_height(renderer.PageSize().height())
    , m_lumaWidth((m_width + 7) / 8 * 8)
    , m_chromaWidth((m_width + 15) / 16 * 8)
    , m_photoWidth(renderer.Photo().width())
    , m_photoHeight(renderer.Photo().height())
    , m_photo(renderer.Photo())
    , m_guide(ToYcc(qRed(kCutGuideColour), qGreen(kCutGuideColour), qBlue(kCutGuideColour)))
{
    m_luma = platform::BigBuffer(size_t(m_photoWidth) * m_photoHeight);
    m_luma.resize(size_t(m_photoWidth) * m_photoHeight);
    ParallelRows(0, m_photoHeight, [&](int y) {
        const auto* in = reinterpret_cast<const QRgb*>(m_photo.constScanLine(y));
        uint8_t* out = m_luma.data() + size_t(y) * m_photoWidth;
        for (int x = 0; x < m_photoWidth; ++x)
            out[x] = ToYcc(qRed(in[x]), qGreen(in[x]), qBlue(in[x])).y;
    });
    for (const QPoint& place : m_layout.places) {
        const int xPhase = place.x() & 1;
        const int biasPhase = ((place.x() + 1) / 2) & 1;
        const int yPhase = place.y() & 1;
        Halved& halved = m_halved[Key(xPhase, biasPhase, yPhase)];
        if (!halved.cb.empty())
            continue;
        halved.width = std::max(0, (m_photoWidth - xPhase) / 2);
        halved.height = std::max(0, (m_photoHeight - yPhase) / 2);
        halved.cb.resize(size_t(halved.width) * halved.height);
        halved.cr.resize(size_t(halved.width) * halved.height);
        ParallelRows(0, halved.height, [&](int j) {
            const auto* a = reinterpret_cast<const QRgb*>(m_photo.constScanLine(2 * j + yPhase)) + xPhase;
            const auto* b = reinterpret_cast<const QRgb*>(m_photo.constScanLine(2 * j + yPhase + 1)) + xPhase;
            uint8_t* cb = halved.cb.data() + size_t(j) * halved.width;
            uint8_t* cr = halved.cr.data() + size_t(j) * halved.width;
            for (int i = 0; i < halved.width; ++i, a += 2, b += 2) {
                const Ycc p = ToYcc(qRed(a[0]), qGreen(a[0]), qBlue(a[0])), q = ToYcc(qRed(a[1]), qGreen(a[1]), qBlue(a[1]));
                const Ycc u = ToYcc(qRed(b[0]), qGreen(b[0]), qBlue(b[0])), v = ToYcc(qRed(b[1]), qGreen(b[1]), qBlue(b[1]));
                const int bias = 1 + ((i + biasPhase) & 1);
                cb[i] = uint8_t((p.cb + q.cb + u.cb + v.cb + bias) >> 2);
                cr[i] = uint8_t((p.cr + q.cr + u.cr + v.cr + bias) >> 2);
            }
        });
    }
}

Ycc PagePlanes::At(int x, int y) const
{
    x = std::min(x, m_width - 1);
    for (const QRect& guide : m_layout.guides)
        if (guide.contains(x, y))
            return m_guide;
    // Later places are drawn over earlier ones.
    for (auto place = m_layout.places.rbegin(); place != m_layout.places.rend(); ++place) {
        const int px = x - place->x();
        const int py = y - place->y();
        if (px >= 0 && py >= 0 && px < m_photoWidth && py < m_photoHeight) {
            const QRgb rgb = reinterpret_cast<const QRgb*>(m_photo.constScanLine(py))[px];
            return ToYcc(qRed(rgb), qGreen(rgb), qBlue(rgb));
        }
    }
    return kWhite;
}

void PagePlanes::Pair(int k, int y0, int y1, uint8_t* cb, uint8_t* cr) const
{
    const Ycc a = At(2 * k, y0), b = At(2 * k + 1, y0), c = At(2 * k, y1), d = At(2 * k + 1, y1);
    const int bias = 1 + (k & 1);
    cb[k] = uint8_t((a.cb + b.cb + c.cb + d.cb + bias) >> 2);
    cr[k] = uint8_t((a.cr + b.cr + c.cr + d.cr + bias) >> 2);
}

void PagePlanes::LumaRow(int y, uint8_t* out) const
{
    std::memset(out, kWhite.y, size_t(m_width));
    for (const QPoint& place : m_layout.places) {
        const int py = y - place.y();
        if (py < 0 || py >= m_photoHeight)
            continue;
        const int left = std::max(place.x(), 0);
        const int right = std::min(place.x() + m_photoWidth, m_width);
        if (left < right)
            std::memcpy(out + left, m_luma.data() + size_t(py) * m_photoWidth + (left - place.x()), size_t(right - left));
    }
    for (const QRect& guide : m_layout.guides) {
        if (y < guide.top() || y > guide.bottom())
            continue;
        const int left = std::max(guide.left(), 0);
        const int right = std::min(guide.right() + 1, m_width);
        if (left < right)
            std::memset(out + left, m_guide.y, size_t(right - left));
    }
    std::memset(out + m_width, out[m_width - 1], size_t(m_lumaWidth - m_width));
}

void PagePlanes::ChromaRow(int row, uint8_t* cb, uint8_t* cr) const
{
    const int y0 = 2 * row;
    const int y1 = std::min(y0 + 1, m_height - 1);
    std::memset(cb, kWhite.cb, size_t(m_chromaWidth));
    std::memset(cr, kWhite.cr, size_t(m_chromaWidth));
    // Columns whose two pixels are both inside the page; the rest is the padding of the right edge.
    const int inside = m_width / 2;
    for (const QPoint& place : m_layout.places) {
        const int top = place.y();
        const int bottom = place.y() + m_photoHeight;  // exclusive
        if (y1 < top || y0 >= bottom)
            continue;
        const int first = std::max(place.x(), 0) / 2;                                   // touched columns
        const int end = std::min((place.x() + m_photoWidth + 1) / 2, m_chromaWidth);
        const bool wholeRows = y0 >= top && y1 < bottom && y1 == y0 + 1;
        if (!wholeRows || place.x() < 0) {
            for (int k = first; k < end; ++k)
                Pair(k, y0, y1, cb, cr);
            continue;
        }
        const int xPhase = place.x() & 1;
        const int k0 = (place.x() + 1) / 2;
        const int k1 = std::min((place.x() + m_photoWidth) / 2, inside);
        const Halved& halved = m_halved.at(Key(xPhase, k0 & 1, top & 1));
        const int j = (y0 - top - (top & 1)) / 2;
        if (k1 > k0) {
            std::memcpy(cb + k0, halved.cb.data() + size_t(j) * halved.width, size_t(k1 - k0));
            std::memcpy(cr + k0, halved.cr.data() + size_t(j) * halved.width, size_t(k1 - k0));
        }
        for (int k = first; k < k0; ++k)
            Pair(k, y0, y1, cb, cr);
        for (int k = std::max(k1, k0); k < end; ++k)
            Pair(k, y0, y1, cb, cr);
    }
    for (const QRect& guide : m_layout.guides) {
        if (y1 < guide.top() || y0 > guide.bottom())
            continue;
        const int end = std::min((guide.right() + 2) / 2, m_chromaWidth);
        for (int k = std::max(guide.left(), 0) / 2; k < end; ++k)
            Pair(k, y0, y1, cb, cr);
    }
    for (int k = std::min((m_width - 1) / 2, inside); k < m_chromaWidth; ++k)
        Pair(k, y0, y1, cb, cr);
}

void PagePlanes::Fill(int top, uint8_t* luma, uint8_t* cb, uint8_t* cr) const
{
    for (int i = 0; i < kMcuRows; ++i) {
        uint8_t* row = luma + size_t(i) * m_lumaWidth;
        if (top + i < m_height)
            LumaRow(top + i, row);
        else
            std::memcpy(row, row - m_lumaWidth, size_t(m_lumaWidth));
    }
    const int lastRow = (m_height - 1) / 2;
    for (int i = 0; i < kMcuRows / 2; ++i) {
        const int row = top / 2 + i;
        uint8_t* b = cb + size_t(i) * m_chromaWidth;
        uint8_t* r = cr + size_t(i) * m_chromaWidth;
        if (row <= lastRow) {
            ChromaRow(row, b, r);
        } else {
            std::memcpy(b, b - m_chromaWidth, size_t(m_chromaWidth));
            std::memcpy(r, r - m_chromaWidth, size_t(m_chromaWidth));
        }
    }
}

// Rows [top, top + height) of the page as a JPEG of their own, with a restart marker every MCU row when
// `restarts` is set.
void EncodeSlice(const SheetRenderer& renderer, const PagePlanes& planes, int top, int height, bool restarts,
    platform::BigBuffer& out)
{
    const SheetLayout& layout = renderer.Layout();
    const int width = renderer.PageSize().width();
    // Everything with a destructor exists before setjmp: a jump back must not skip one.
    auto encoder = std::make_unique<Encoder>();
    encoder->out = &out;
    std::vector<uint8_t> luma(size_t(planes.LumaWidth()) * kMcuRows);
    std::vector<uint8_t> cb(size_t(planes.ChromaWidth()) * kMcuRows / 2);
    std::vector<uint8_t> cr(cb.size());
    std::array<JSAMPROW, kMcuRows> lumaRows;
    std::array<JSAMPROW, kMcuRows / 2> cbRows;
    std::array<JSAMPROW, kMcuRows / 2> crRows;
    for (int i = 0; i < kMcuRows; ++i)
        lumaRows[i] = luma.data() + size_t(i) * planes.LumaWidth();
    for (int i = 0; i < kMcuRows / 2; ++i) {
        cbRows[i] = cb.data() + size_t(i) * planes.ChromaWidth();
        crRows[i] = cr.data() + size_t(i) * planes.ChromaWidth();
    }
    JSAMPARRAY image[3] = { lumaRows.data(), cbRows.data(), crRows.data() };
    jpeg_compress_struct info {};
    jpeg_error_mgr error {};
    info.err = jpeg_std_error(&error);
    error.error_exit = OnError;
    info.client_data = encoder.get();
    if (setjmp(encoder->jump)) {
        jpeg_destroy_compress(&info);
        throw JpegEncodeError(encoder->message);
    }
    jpeg_create_compress(&info);
    encoder->destination.init_destination = InitDestination;
    encoder->destination.empty_output_buffer = GrowDestination;
    encoder->destination.term_destination = TermDestination;
    info.dest = &encoder->destination;
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.raw_data_in = TRUE;
    info.density_unit = 1;  // dots per inch
    info.X_density = UINT16(std::clamp(layout.page.dpiX, 1, 65535));
    info.Y_density = UINT16(std::clamp(layout.page.dpiY, 1, 65535));
    if (restarts)
        info.restart_in_rows = 1;
    jpeg_start_compress(&info, TRUE);
    // A slice ends at the page's end or on a whole MCU row, so the padding below it is the page's own.
    for (int y = 0; y < height; y += kMcuRows) {
        planes.Fill(top + y, luma.data(), cb.data(), cr.data());
        jpeg_write_raw_data(&info, image, kMcuRows);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
}

// Where a slice's headers end and its entropy-coded data begins: just after the start-of-scan segment.
size_t ScanDataStart(const platform::BigBuffer& jpeg, size_t* frameHeader)
{
    size_t at = 2;  // after SOI
    while (at + 4 <= jpeg.size() && jpeg.data()[at] == 0xFF) {
        const uint8_t marker = jpeg.data()[at + 1];
        const size_t length = size_t(jpeg.data()[at + 2]) << 8 | jpeg.data()[at + 3];
        if (marker == 0xC0 && frameHeader)
            *frameHeader = at;
        at += 2 + length;
        if (marker == 0xDA)
            return at;
    }
    throw JpegEncodeError("the encoder wrote no scan");
}

}  // namespace

void WriteJpegSheet(QIODevice& device, const SheetRenderer& renderer, int threads)
{
    const QSize page = renderer.PageSize();
    if (page.width() > JPEG_MAX_DIMENSION || page.height() > JPEG_MAX_DIMENSION)
        throw JpegEncodeError("the page is too large for a JPEG file");
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    const int units = (page.height() + kSliceUnit - 1) / kSliceUnit;
    const int unitsPerSlice = std::min((units + threads - 1) / threads, kMaxSliceRows / kSliceUnit);
    const int sliceRows = unitsPerSlice * kSliceUnit;
    const int slices = (page.height() + sliceRows - 1) / sliceRows;
    threads = std::min(threads, slices);
    const PagePlanes planes(renderer);

    // Workers take slices in order and stay at most `ahead` slices in front of the one being written, so
    // only a few encoded slices exist at a time.
    const int ahead = 2 * threads;
    std::vector<platform::BigBuffer> encoded(slices);
    std::vector<std::string> errors(slices);
    std::vector<char> done(slices, 0);
    std::mutex mutex;
    std::condition_variable changed;
    int next = 0;
    int written = 0;
    bool stop = false;
    const auto work = [&] {
        for (;;) {
            int i;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || next >= slices || next < written + ahead; });
                if (stop || next >= slices)
                    return;
                i = next++;
            }
            platform::BigBuffer out;
            std::string error;
            try {
                // Address space for the worst case; only what the encoder writes is ever touched.
                out = platform::BigBuffer(size_t(page.width()) * 3 * sliceRows + (1 << 20));
                const int top = i * sliceRows;
                EncodeSlice(renderer, planes, top, std::min(sliceRows, page.height() - top), slices > 1, out);
            } catch (const std::exception& failure) {
                error = failure.what();
                if (error.empty())
                    error = "the encoder failed";
            }
            {
                std::lock_guard lock(mutex);
                encoded[i] = std::move(out);
                errors[i] = std::move(error);
                done[i] = 1;
            }
            changed.notify_all();
        }
    };
    std::vector<std::jthread> workers;
    const auto finish = [&] {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        changed.notify_all();
        workers.clear();
    };
    try {
        for (int i = 0; i < threads; ++i)
            workers.emplace_back(work);
    } catch (const std::system_error&) {
        if (workers.empty())
            throw JpegEncodeError("no thread could be started to encode the page");
    }

    const auto write = [&](const uint8_t* data, size_t size) {
        if (device.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            throw JpegEncodeError(device.errorString().toStdString());
    };
    static const uint8_t kRst7[] = { 0xFF, 0xD7 };
    try {
        for (int i = 0; i < slices; ++i) {
            platform::BigBuffer slice;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return done[i] != 0; });
                if (!errors[i].empty())
                    throw JpegEncodeError(errors[i]);
                slice = std::move(encoded[i]);
                written = i + 1;
            }
            changed.notify_all();
            if (i == 0) {
                // The first slice as it is but for the height in its frame header and its end-of-image marker.
                size_t frame = 0;
                ScanDataStart(slice, &frame);
                slice.data()[frame + 5] = uint8_t(page.height() >> 8);
                slice.data()[frame + 6] = uint8_t(page.height() & 0xFF);
                write(slice.data(), slice.size() - 2);
            } else {
                const size_t start = ScanDataStart(slice, nullptr);
                write(kRst7, 2);
                write(slice.data() + start, slice.size() - start - 2);
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    static const uint8_t kEoi[] = { 0xFF, 0xD9 };
    write(kEoi, 2);
}
