// The catalogue of official photo formats, their labels, and reading a label back into a photo size.
#pragma once

#include "sheet/IDPrinter.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

// One catalogue entry as parsed from its label.
struct PhotoFormat {
    QString label;
    float width = 0;
    float height = 0;
    QString unit;  // "mm" or "in"
};

// The fixed parts of a catalogue entry: the literal size text that begins the label and the built-in
// (English) country text that is translated when the label is built.
struct FormatEntry {
    const char* sizePart;
    const char* country;
};

inline constexpr int kFormatCount = 72;
// The catalogue, in the order the format list shows it. The stored "PicFormatIdx" is a position in this
// table: entries are never sorted, inserted or removed.
extern const std::array<FormatEntry, kFormatCount> kPhotoFormats;
// The selection when no index has been stored: 35 x 45 mm, Czech Republic.
inline constexpr int kDefaultFormatIndex = 19;

using TranslateFn = std::function<QString(const QString&)>;

// The label of one entry: size part, " (", the country translated by `translate`, ")".
QString FormatLabel(const FormatEntry& entry, const TranslateFn& translate);
// The 72 labels in catalogue order, in the language of `translate`.
QStringList BuildFormatLabels(const TranslateFn& translate);

// The catalogue entry at `index` (0 to kFormatCount - 1) read from its built-in label, whatever the language
// the list is shown in; none for an index outside the catalogue.
std::optional<PhotoFormat> CatalogueFormat(int index);

// One row of the format list as the window shows it: the catalogue index it stands for and its text.
struct FormatListRow {
    int index = 0;
    QString text;
};
// The format list in the interface language: each row "<country> — <size>", the country translated by
// `translate` and the inch unit written as `inchUnit` gives it ("2 x 2 in" becomes "2 x 2 po" in French),
// sorted by the country's name as `locale` sorts text, ties in catalogue order. Starting each row with the
// country lets a user type the country's first letters to find it.
QList<FormatListRow> FormatListByCountry(const TranslateFn& translate, const QString& inchUnit, const QLocale& locale);

// Reads a label such as "1,5 x 2,5 in (Colombia)" back into its size; a comma is a decimal separator
// whatever the locale. Fails on a label without "(", without a "mm"/"in" unit, without "x", or of no area.
std::optional<PhotoFormat> ParseFormatLabel(const QString& label);
// True only for a photo of exactly 35 x 45 in its own unit: the face-framing mask fits those alone.
bool NormMaskAllowed(const std::optional<PhotoFormat>& format);
// Inches to whole millimetres, truncated toward zero: 2 in gives 50, 1.5 in gives 38; beyond int saturates.
int InchToMm(double inches);

struct SizeMm {
    int width = 0;
    int height = 0;
    bool operator==(const SizeMm&) const = default;
};
// The photo size the sheet engine receives: millimetres taken to the nearest integer (ties to even),
// inches through InchToMm.
SizeMm SheetSizeMm(const PhotoFormat& format);
// The photo size the sheet engine prints: whole millimetres as SheetSizeMm gives them, or the exact inches
// of an inch format, so that 2 x 2 in prints 50.8 mm wide and not 50.
PhotoSize SheetPhotoSize(const PhotoFormat& format);
