// Language files: their descriptive records and component blocks, read from and written to disk, for the
// program and for the translators' tool.
#pragma once

#include "lang/Lang_Storageobj.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A language file is a TStorefile with this signature.
QByteArray LanguageFileSignature();

// Tags of language-file records.
namespace LanguageTag {
constexpr qint32 Caption = 1;
constexpr qint32 Hint = 2;
constexpr qint32 Items = 3;
constexpr qint32 ShowHint = 16; // bit 4 of a hint record: the component shows its hint
constexpr qint32 Translated = 32; // bit 5: the text is applied
constexpr qint32 Path = 528; // + the number of texts in the block
constexpr qint32 Layout = 768;
} // namespace LanguageTag

// One Windows font character set that language files may name.
struct CharsetInfo {
    int value;
    const char* name; // as shown to translators
    bool rightToLeft;
};

// The 19 character sets, in ascending order.
const QList<CharsetInfo>& Charsets();

// Records 0 to 13 of a language file: what it says about itself. Texts are held decoded.
struct LanguageDescription {
    quint16 revision = 0; // record 0, high half
    quint16 languageCode = 0; // record 0, low half: Windows language identifier
    QString listName; // record 1: first in the language list
    QString headerName; // record 2: above the language list
    QString listDetail; // record 3: after the dash in the language list
    QStringList notes; // record 4
    QByteArray flagBitmap; // record 5: a Windows bitmap file image, or empty
    quint32 programVersion = 0; // record 6: 8 bits major, 8 minor, 6 release, 10 build
    quint8 spareFlag = 0; // record 7 (revision 2 and later)
    QString spareText1; // record 8 (revision 2 and later)
    QString spareText2; // record 9 (revision 2 and later)
    QString imeName; // record 10: an input method, carried only
    QString fontName; // record 11: replaces the main window's font face
    quint8 charset = 0; // record 12: Windows font character set of every text of the file
    qint32 minFontSize = 8; // record 13 (revision 4): smallest font size in points
};

// A caption, text or hint of a component block.
struct LanguageText {
    QString text;
    bool translated = false; // the program applies it (bit 5 of the record's tag)
};

// The items or lines of a component block, one entry a line.
struct LanguageLines {
    QStringList lines;
    bool translated = false;
};

// The records of one component in a language file.
struct LanguageBlock {
    QString path; // "MainDlg.print_btn"
    qint32 layout = 0; // revision 3 and later: 0 no change, 1 right-justified, 2 left-justified
    LanguageText caption; // Caption, or Text for a component without one
    LanguageText hint;
    bool showHint = false; // bit 4 of the hint record's tag
    LanguageLines items; // Items, or Lines for a component without them
    qint32 legacyKind = 0; // revision 0 only: the tag of the path record (6 to 13)
};

// A whole language file.
struct LanguageFile {
    LanguageDescription description;
    QList<LanguageBlock> blocks;
    // The file goes on after its last sound record with bytes that are no record: it was read up to them.
    bool damaged = false;
    // The number of sound records read.
    qint32 recordCount = 0;
};

enum class LanguageFileStatus {
    Read, // read to its end
    Missing, // no such file
    NotALanguageFile, // unreadable, or its first bytes are not the signature
    TooFewRecords, // fewer than the 6 records every revision has
    UnsupportedRevision, // a revision above 4: only records 0 to 5 were read
    TooLarge, // more than kStorefileMaxRecords records or kStorefileMaxBytes bytes: nothing was read
};

// Reads the language file `fileName` of revision 0 to 4 into `file`, without changing the file. Texts are
// decoded in the code page of the file's character set (1252 for revision 0, and for records 1 to 4 of a
// revision this program does not know). A translated text is one whose record's tag is above 0 and has bit 5;
// revision 0 has no such mark: its non-empty captions and hints and all its item lines count as translated.
// A damaged file reads as if it ended at the damage (and says so in `damaged`). The showing of a hint counts
// only with a hint: a record that holds no hint text and is not translated shows none, as it is written.
LanguageFileStatus ReadLanguageFile(const QString& fileName, LanguageFile& file);

// Writes `file` as a language file of revision 4, whatever revision it was read from: its texts in the code
// page of its character set, bit 5 on every translated text, bit 4 on the hint of a block that shows it. The
// file is written beside its final name and renamed into place, so a failure leaves any earlier file as it
// was; false then.
bool WriteLanguageFile(const QString& fileName, const LanguageFile& file);

// Append records 0 to 13 (the header with `revision`) to an open, empty container; false when one of them
// could not be written. Throws StorefileError when the container reads only.
bool AppendDescription(TStorefile& store, const LanguageDescription& description, quint16 revision);
// Appends the five records of a block of revision 3 or 4, texts in the code page of `charset`; false when one
// of them could not be written. A text that is neither translated nor non-empty is an empty record of tag 0.
bool AppendBlock(TStorefile& store, const LanguageBlock& block, int charset);

// A text split into lines at CR, LF or CR LF, as a list of texts takes it: no line for a break at the very end.
QStringList SplitLines(const QString& text);
// Lines joined as a list of texts gives them: each followed by CR LF.
QString JoinLines(const QStringList& lines);
