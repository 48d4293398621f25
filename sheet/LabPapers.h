// Papers by name, and the papers a photo lab prints on: the page a sheet is laid out on when it is made
// for a paper rather than for a printer.
#pragma once

#include "platform/Printer.h"
#include "sheet/IDPrinter.h"

#include <QString>

#include <array>
#include <optional>

// A paper's size in millimetres or inches.
struct PaperSize {
    double width = 0;
    double height = 0;
    bool inches = false;

    bool operator==(const PaperSize&) const = default;
};

// "A4", "A5", "Letter", "Legal", "10x15cm", "13x18cm", "4x6in", "5x7in", "<W>x<H>mm", "<W>x<H>in" (names
// without regard to case; custom sizes up to 10 m).
std::optional<PaperSize> ParsePaper(const QString& name);
// A length on paper in whole dots, truncated: trunc(mm / (25.4 / dpi)), or trunc(inches x dpi).
int PaperDots(double length, bool inches, int dpi);

// One paper a photo lab prints on.
struct LabPaper {
    const char* key;    // how the choice is stored, and the name ParsePaper reads: "10x15cm"
    const char* label;  // what the user sees: "10 x 15 cm"
    PaperSize size;     // portrait
};

// The lab papers in the order they are offered.
extern const std::array<LabPaper, 5> kLabPapers;
// The resolutions a lab sheet may be made at; the first is the default.
inline constexpr std::array<int, 3> kLabResolutions = { 300, 400, 600 };
// The margin kept white on every side of a paper: labs trim up to about 2 mm, so nothing printed comes
// closer than 3 mm to an edge.
inline constexpr double kPaperMarginMm = 3.0;

// The lab paper stored under `key`, if it is one.
std::optional<LabPaper> FindLabPaper(const QString& key);

// The page of a whole paper at a resolution: the paper in dots, and the margin (in millimetres, rounded up
// to whole dots so it is never less) as offsets on every side.
platform::PageMetrics PaperPage(const PaperSize& paper, int dpiX, int dpiY, double marginMm = kPaperMarginMm);
// The page of a whole paper for photos of `photo`: the paper at `dpiX` x `dpiY`, with `marginMm` on every side
// (PaperPage), turned whichever way holds more of them (upright when both hold as many). The one choice of
// orientation for the preview's lab sheets and brevlin-sheet's --paper.
platform::PageMetrics LabPage(
    const PaperSize& paper, int dpiX, int dpiY, const PhotoSize& photo, double marginMm = kPaperMarginMm);
// The sheet for a whole paper: `count` photos of `photo` (as many as fit, at most) centred on LabPage, with
// cut guides when asked for.
SheetLayout LabLayout(const PaperSize& paper, int dpiX, int dpiY, const PhotoSize& photo, int count, bool cutGuides,
    double marginMm = kPaperMarginMm);
// The same at one resolution across and down, with the lab margin.
SheetLayout LabLayout(const PaperSize& paper, int dpi, const PhotoSize& photo, int count, bool cutGuides);
