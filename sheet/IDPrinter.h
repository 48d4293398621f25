// TIDPrinter: the sheet engine. Works out how many photos of one size fit on the printer's page, where
// they go, and draws or prints a sheet of copies of one photo bitmap.
#pragma once

#include "platform/Printer.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <stdexcept>
#include <vector>

// Raised when the photo bitmap cannot be allocated at the requested print size.
class SheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Millimetres to printer dots: the truncation of mm / (25.4 / dpi), in extended precision and in that
// order. At 600 dpi 35 mm gives 826; a resolution of 0 or less, or a negative length, gives 0.
int MmToDots(int mm, int dpi);
// Inches to printer dots, truncated: 2 in at 1200 dpi gives 2400, 1.5 in at 300 dpi 450. A resolution of 0
// or less, or a length that is not positive, gives 0; beyond int saturates.
int InchToDots(double inches, int dpi);

// A photo's official size in the unit of its format: whole millimetres, or inches exactly as the format
// gives them (an inch format printed from truncated millimetres would come out up to 0.8 mm short).
struct PhotoSize {
    double width = 35;
    double height = 45;
    bool inches = false;

    bool operator==(const PhotoSize&) const = default;
    // Width over height, the exact proportions the photo must have.
    double AspectRatio() const { return height > 0 ? width / height : 0; }
};
// The photo's size in dots: MmToDots of the whole millimetres, or InchToDots of the inches.
QSize PhotoDots(const PhotoSize& size, int dpiX, int dpiY);
// How many photos of `size` dots fit in `area` dots with at least one dot between neighbours.
int FitCount(int area, int size);
// The dots between neighbours when `count` photos of `size` share `area`; 0 for fewer than two photos.
int GapFor(int area, int size, int count);

// Where a sheet's photos go, in page coordinates (origin at the printable area's top-left corner).
struct SheetLayout {
    platform::PageMetrics page;
    int photoWidth = 0;
    int photoHeight = 0;
    int columns = 0;
    int rows = 0;
    int gapX = 0;
    int gapY = 0;
    // Where the grid of photos begins: the layout area's top-left corner, or further in when the grid is
    // centred.
    QPoint origin;
    // Top-left corners of the photos drawn, row by row, each row from the left; at most `Capacity`.
    std::vector<QPoint> places;
    // Cut guides, when asked for: thin marks in the gaps and margins, never on a photo.
    std::vector<QRect> guides;

    int Capacity() const { return columns * rows; }
};

// Owns the photo bitmap at print resolution and the photo size; reads everything else from its printer
// afresh before each sheet. One instance lives as long as the main window; user-interface thread only.
// Cut guides for the photos of `layout`: at each corner of each photo, a thin mark continuing each of its
// two edges outwards into the gap or margin beside it, as long as that space is at least 2 mm wide. A mark
// keeps a clearance from every photo and never leaves the page, so no photo pixel is ever covered.
std::vector<QRect> CutGuides(const SheetLayout& layout);
// The colour of the cut guides: a light grey that shows on white paper and vanishes when cut.
inline constexpr QRgb kCutGuideColour = 0xFFA0A0A0;

class TIDPrinter {
public:
    // Queries the printer; throws platform::PrinterError when it cannot be queried.
    explicit TIDPrinter(platform::Printer& printer);
    virtual ~TIDPrinter();
    TIDPrinter(const TIDPrinter&) = delete;
    TIDPrinter& operator=(const TIDPrinter&) = delete;

    // Stores the photo size in whole millimetres and resizes the photo bitmap for the printer.
    void SetPhotoSize(int widthMm, int heightMm);
    // Stores the photo size, in millimetres or inches, and resizes the photo bitmap for the printer.
    void SetPhotoSize(const PhotoSize& size);
    // Centres the grid of photos in the layout area (the dots left over split on both sides) instead of
    // leaving them at the right and bottom. Off by default; sheets for a photo lab use it.
    void SetCentred(bool centred) { m_centred = centred; }
    // Adds cut guides to every sheet laid out from now on (see CutGuides).
    void SetCutGuides(bool guides) { m_cutGuides = guides; }
    bool CutGuidesShown() const { return m_cutGuides; }
    // Re-reads resolution and page from the printer and sizes the photo bitmap to match.
    void UpdateMetrics();

    int PhysicalOffsetX() const;
    int PhysicalOffsetY() const;
    int ColumnCount() const;
    int RowCount() const;
    int Capacity() const;

    // The places of the next sheet for the current metrics and Count (no metrics update of its own).
    SheetLayout Layout() const;
    // Updates the metrics, then copies the photo at 1:1 to each of its first Count places on `canvas`, and
    // draws the cut guides when they are on.
    void DrawSheet(platform::Canvas& canvas);
    // One print job of one page on the printer, titled `title`; throws platform::PrinterError.
    void PrintSheet(const QString& title = QStringLiteral("Brevlin"));

    int AreaWidth() const { return m_areaWidth; }
    int AreaHeight() const { return m_areaHeight; }
    // The photo size in whole millimetres (inches truncated to millimetres).
    int PhotoWidthMm() const;
    int PhotoHeightMm() const;
    const PhotoSize& Size() const { return m_photoSize; }
    int DpiX() const { return m_dpiX; }
    int DpiY() const { return m_dpiY; }
    int Count() const { return m_count; }
    void SetCount(int count) { m_count = count; }
    // The photo at print size, 32-bit ARGB; the print command paints it before every sheet.
    QImage& Photo() { return m_photo; }
    const QImage& Photo() const { return m_photo; }
    platform::Printer& Printer() const { return m_printer; }

private:
    void ResizePhoto(int width, int height);

    platform::Printer& m_printer;
    int m_areaWidth = 0;
    int m_areaHeight = 0;
    PhotoSize m_photoSize;
    bool m_centred = false;
    bool m_cutGuides = false;
    int m_dpiX = 0;
    int m_dpiY = 0;
    int m_count = 0;
    QImage m_photo;
    platform::PageMetrics m_page;
};
