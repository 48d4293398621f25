// Language files: their descriptive records and component blocks, read from and written to disk, for the
// program and for the translators' tool.
#include "lang/C_LangRecordFile.h"

#include "platform/CodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstdio>

namespace {

// The character set taken for revision 0 files, which have no charset record. It is also used to
// decode records 1 to 4 of a file whose revision is too new to read further.
constexpr int kLegacyCharset = 1;
// ReadLanguageFile parses no revision above this one. WriteLanguageFile always stamps its files
// with this revision.
constexpr quint16 kNewestRevision = 4;

// Texts of a file are bytes until its character set, which comes after the first of them, is known.
struct RawDescription {
    // Holds the bytes of records 1 to 4 and 8 to 11 until the charset record is reached. A field
    // that the file's revision does not have stays empty and decodes to an empty text.
    QByteArray listName, headerName, listDetail, notes, spareText1, spareText2, imeName, fontName;
};

// Decodes every text of the description through the one code page derived from `charset`. The
// notes are also split into lines at CR, LF or CR LF.
void DecodeDescription(const RawDescription& raw, int charset, LanguageDescription& description)
{
    const int codePage = platform::CodePageOfCharset(charset);
    description.listName = platform::DecodeCodePage(raw.listName, codePage);
    description.headerName = platform::DecodeCodePage(raw.headerName, codePage);
    description.listDetail = platform::DecodeCodePage(raw.listDetail, codePage);
    description.notes = SplitLines(platform::DecodeCodePage(raw.notes, codePage));
    description.spareText1 = platform::DecodeCodePage(raw.spareText1, codePage);
    description.spareText2 = platform::DecodeCodePage(raw.spareText2, codePage);
    description.imeName = platform::DecodeCodePage(raw.imeName, codePage);
    description.fontName = platform::DecodeCodePage(raw.fontName, codePage);
}

// Reads the current record as an integer and moves past it. ReadInt starts from the bytes of
// `value`, so a record that cannot be read gives 0, and a record shorter than 4 bytes keeps 0 in
// its missing high bytes.
qint32 ReadInt(TStorefile& store)
{
    qint32 value = 0;
    store.ReadInt(value, true);
    return value;
}

// The next record as text; `translated` tells whether it carries the mark of an applied text.
LanguageText ReadText(TStorefile& store, int codePage, qint32* tag = nullptr)
{
    QByteArray bytes;
    // The record's tag, which is 0 when there was no record to read.
    const qint32 read = store.ReadText(bytes, true);
    if (tag)
        *tag = read;
    // `read > 0` keeps a negative tag, whose sign bit is set, from counting as translated even if
    // its bit 5 is set.
    return { platform::DecodeCodePage(bytes, codePage), read > 0 && (read & LanguageTag::Translated) != 0 };
}

LanguageLines ReadLines(TStorefile& store, int codePage)
{
    const LanguageText text = ReadText(store, codePage);
    return { SplitLines(text.text), text.translated };
}

// A block of revision 1 or later is a path, then a layout (revision 3 and later), then caption,
// hint and items, in that fixed order. The loop repeats until the chain ends. A block cut short by
// the end still gets appended, because reads past the end give empty texts with tag 0.
QList<LanguageBlock> ReadBlocks(TStorefile& store, quint16 revision, int charset)
{
    const int codePage = platform::CodePageOfCharset(charset);
    QList<LanguageBlock> blocks;
    while (!store.AtEnd()) {
        LanguageBlock block;
        block.path = ReadText(store, codePage).text;
        if (revision >= 3)
            block.layout = ReadInt(store);
        block.caption = ReadText(store, codePage);
        qint32 hintTag = 0;
        block.hint = ReadText(store, codePage, &hintTag);
        // A record without hint text or mark is the empty placeholder, whatever its tag: written again it is
        // the placeholder of tag 0, so a flag it carried means nothing.
        block.showHint = hintTag > 0 && (hintTag & LanguageTag::ShowHint) != 0
            && (block.hint.translated || !block.hint.text.isEmpty());
        block.items = ReadLines(store, codePage);
        blocks.append(block);
    }
    return blocks;
}

// Revision 0: the tag of each path record names the kind of block and how many records follow it.
QList<LanguageBlock> ReadLegacyBlocks(TStorefile& store)
{
    const int codePage = platform::CodePageOfCharset(kLegacyCharset);
    QList<LanguageBlock> blocks;
    while (!store.AtEnd()) {
        LanguageBlock block;
        // The path record's tag is kept in legacyKind. Kinds 6 to 10 and 13 are followed by a
        // caption and a hint, kind 11 by a caption, a hint and items, and kind 12 by items alone.
        // For example, kind 11 reads three more records.
        block.path = ReadText(store, codePage, &block.legacyKind).text;
        const qint32 kind = block.legacyKind;
        const bool texts = (kind >= 6 && kind <= 11) || kind == 13;
        const bool items = kind == 11 || kind == 12;
        if (!texts && !items)
            continue; // a lone path record: the next record starts the next block
        if (texts) {
            block.caption.text = ReadText(store, codePage).text;
            // Revision 0 carries no translated mark, so any non-empty caption or hint is taken as
            // applied.
            block.caption.translated = !block.caption.text.isEmpty();
            block.hint.text = ReadText(store, codePage).text;
            block.hint.translated = !block.hint.text.isEmpty();
        }
        if (items)
            block.items = { SplitLines(ReadText(store, codePage).text), true };
        blocks.append(block);
    }
    return blocks;
}

// Appends records one after another and stops at the first that could not be written: a record missing in
// the middle would shift every later one.
class RecordWriter {
public:
    RecordWriter(TStorefile& store, int codePage)
        : m_store(store)
        , m_codePage(codePage)
    {
    }
    // AppendInt returns the new record count, or 0 when refused. Because of the short-circuit
    // `&&`, once one append fails no later call touches the store.
    void Int(qint32 tag, qint32 value) { m_written = m_written && m_store.AppendInt(tag, value) != 0; }
    void Bytes(qint32 tag, const QByteArray& bytes) { m_written = m_written && m_store.AppendText(tag, bytes) != 0; }
    void Text(qint32 tag, const QString& text) { Bytes(tag, platform::EncodeCodePage(text, m_codePage)); }
    bool Written() const { return m_written; }

private:
    TStorefile& m_store;
    int m_codePage;
    bool m_written = true;
};

} // namespace

QByteArray LanguageFileSignature()
{
    return QByteArrayLiteral("ZAV LANGUAGE FILE");
}

// Built once on first use. Each entry pairs a charset value with the name shown to translators and
// whether the script runs right to left.
const QList<CharsetInfo>& Charsets()
{
    static const QList<CharsetInfo> kCharsets {
        { 0, "ANSI characters", false },
        { 1, "Default characters", false },
        { 2, "Symbolic characters", false },
        { 77, "Macintosh characters", false },
        { 128, "Japanese shift-jis characters", false },
        { 129, "Korean characters (Wansung)", false },
        { 130, "Korean characters (Johab)", false },
        { 134, "Simplified Chinese characters (mainland china)", false },
        { 136, "Traditional Chinese characters (taiwanese)", false },
        { 161, "Greek characters", false },
        { 162, "Turkish characters", false },
        { 163, "Vietnamese characters", false },
        { 177, "Hebrew characters", true },
        { 178, "Arabic characters", true },
        { 186, "Baltic characters", false },
        { 204, "Cyrillic characters", false },
        { 222, "Thai characters", false },
        { 238, "Diacritical characters (Eastern Europe)", false },
        { 255, "Depends on OS codepage", false },
    };
    return kCharsets;
}

LanguageFileStatus ReadLanguageFile(const QString& fileName, LanguageFile& file)
{
    // Cleared first, so each early return leaves an empty structure, except for damaged and
    // recordCount, which are set before the TooFewRecords check.
    file = LanguageFile();
    // Opening creates a missing file: a reader must not.
    if (!QFileInfo(fileName).isFile())
        return LanguageFileStatus::Missing;
    // Opened read-only, so reading never writes to the file, and closing does not rewrite its
    // header count.
    TStorefile store(LanguageFileSignature(), fileName, true);
    if (!store.Open())
        return store.TooLarge() ? LanguageFileStatus::TooLarge : LanguageFileStatus::NotALanguageFile;
    file.damaged = store.Damaged();
    file.recordCount = store.RecordCount();
    if (store.RecordCount() < 6)
        return LanguageFileStatus::TooFewRecords;

    LanguageDescription& description = file.description;
    uchar header[4] = {};
    qint32 length = 4;
    // `length` goes in and out: ReadData lowers it to the record's actual data size, which is how
    // a 2-byte header is recognised.
    store.ReadData(header, length, true);
    description.languageCode = qFromLittleEndian<quint16>(header);
    // A header of fewer than 4 bytes is revision 0 with the language identifier alone.
    description.revision = length == 4 ? qFromLittleEndian<quint16>(header + 2) : 0;
    RawDescription raw;
    store.ReadText(raw.listName, true);
    store.ReadText(raw.headerName, true);
    store.ReadText(raw.listDetail, true);
    store.ReadText(raw.notes, true);
    // The flag stays as raw bytes, since it is a bitmap image and not text.
    store.ReadText(description.flagBitmap, true);

    const quint16 revision = description.revision;
    // The charset record's position depends on the revision, so for an unknown revision only
    // records 0 to 5 are taken, decoded in the legacy charset.
    if (revision > kNewestRevision) {
        DecodeDescription(raw, kLegacyCharset, description);
        return LanguageFileStatus::UnsupportedRevision;
    }
    if (revision == 0) {
        description.charset = kLegacyCharset;
        DecodeDescription(raw, kLegacyCharset, description);
        file.blocks = ReadLegacyBlocks(store);
        return LanguageFileStatus::Read;
    }
    // The reader takes records by position and ignores their tags. Revision 1 lacks the spare flag
    // and spare texts, so its IME name directly follows the program version.
    description.programVersion = static_cast<quint32>(ReadInt(store));
    if (revision >= 2) {
        description.spareFlag = static_cast<quint8>(ReadInt(store));
        store.ReadText(raw.spareText1, true);
        store.ReadText(raw.spareText2, true);
    }
    store.ReadText(raw.imeName, true);
    store.ReadText(raw.fontName, true);
    description.charset = static_cast<quint8>(ReadInt(store));
    // Revision 3 and below keep minFontSize at its default of 8.
    if (revision == 4)
        description.minFontSize = ReadInt(store);
    DecodeDescription(raw, description.charset, description);
    file.blocks = ReadBlocks(store, revision, description.charset);
    return LanguageFileStatus::Read;
}

bool AppendDescription(TStorefile& store, const LanguageDescription& description, quint16 revision)
{
    RecordWriter writer(store, platform::CodePageOfCharset(description.charset));
    // Packed exactly as ReadLanguageFile splits it back: revision in the high 16 bits, language
    // code in the low 16.
    writer.Int(0, static_cast<qint32>((quint32(revision) << 16) | description.languageCode));
    writer.Text(1, description.listName);
    writer.Text(2, description.headerName);
    writer.Text(3, description.listDetail);
    writer.Text(4, JoinLines(description.notes));
    writer.Bytes(5, description.flagBitmap);
    writer.Int(512, static_cast<qint32>(description.programVersion));
    writer.Int(516, description.spareFlag);
    writer.Text(517, description.spareText1);
    writer.Text(518, description.spareText2);
    writer.Text(513, description.imeName);
    writer.Text(514, description.fontName);
    writer.Int(515, description.charset);
    writer.Int(516, description.minFontSize);
    return writer.Written();
}

bool AppendBlock(TStorefile& store, const LanguageBlock& block, int charset)
{
    // A text counts as present when it is translated or non-empty. An absent text is written as an
    // empty record of tag 0, so a reader sees neither its kind nor a mark.
    const bool caption = block.caption.translated || !block.caption.text.isEmpty();
    const bool hint = block.hint.translated || !block.hint.text.isEmpty();
    const bool items = block.items.translated || !block.items.lines.isEmpty();
    const auto tag = [](bool present, qint32 kind, bool translated) {
        return present ? kind | (translated ? LanguageTag::Translated : 0) : 0;
    };
    RecordWriter writer(store, platform::CodePageOfCharset(charset));
    // The path tag counts the present texts. For example, caption and hint present with no items
    // gives 528 + 2 = 530.
    writer.Text(LanguageTag::Path + int(caption) + int(hint) + int(items), block.path);
    // Always written, because the revision 3 and 4 reader expects a layout record in every block.
    writer.Int(LanguageTag::Layout, block.layout);
    writer.Text(tag(caption, LanguageTag::Caption, block.caption.translated), caption ? block.caption.text : QString());
    writer.Text(tag(hint, LanguageTag::Hint | (block.showHint ? LanguageTag::ShowHint : 0), block.hint.translated),
        hint ? block.hint.text : QString());
    writer.Text(tag(items, LanguageTag::Items, block.items.translated), JoinLines(block.items.lines));
    return writer.Written();
}

bool WriteLanguageFile(const QString& fileName, const LanguageFile& file)
{
    // Everything is written to this neighbouring file first, so the earlier file at `fileName` is
    // never opened for writing.
    const QString temporary = fileName + QStringLiteral(".part");
    bool written = false;
    {
        TStorefile store(LanguageFileSignature(), temporary);
        // Removes a `.part` file left by an earlier failed write, so Open creates a fresh
        // container; the RecordCount check confirms it is empty.
        store.Erase();
        if (store.Open() && !store.ReadOnly() && store.RecordCount() == 0) {
            written = AppendDescription(store, file.description, kNewestRevision);
            // Stops at the first block that could not be written.
            for (qsizetype i = 0; written && i < file.blocks.size(); ++i)
                written = AppendBlock(store, file.blocks[i], file.description.charset);
            // Close runs even after a failure, and writes the record count into the header. A
            // failed Close fails the whole write. The enclosing scope closes the file before the
            // rename.
            written = store.Close() && written;
        }
    }
    // rename() replaces the earlier file in one step.
    if (!written
        || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(fileName).constData()) != 0) {
        // Only the partial file goes, so any earlier file stays as it was.
        QFile::remove(temporary);
        return false;
    }
    return true;
}

// For example, "a\r\nb\n\nc\r" gives "a", "b", "" and "c". An empty text gives an empty list.
QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        lines.append(text.mid(start, end - start));
        // CR LF is one break, but LF CR is two: "a\n\rb" gives "a", "" and "b".
        if (end < size && text[end] == QLatin1Char('\r'))
            ++end;
        if (end < size && text[end] == QLatin1Char('\n'))
            ++end;
        start = end;
    }
    return lines;
}

// Reverses SplitLines for lines without breaks inside them. ["a","b"] becomes "a\r\nb\r\n", which
// splits back into the same two lines; an empty list gives empty text.
QString JoinLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}
