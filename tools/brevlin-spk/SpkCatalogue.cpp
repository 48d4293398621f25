// Language files as PO catalogues and back: one message per text of a component, keyed by component path.
#include "tools/brevlin-spk/SpkCatalogue.h"

#include "platform/CodePage.h"

#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QSet>

namespace {

const QString kHint = QStringLiteral("hint");
const QString kCaption = QStringLiteral("caption");
const QString kFuzzy = QStringLiteral("fuzzy");
const QString kNoShowHint = QStringLiteral("no-show-hint");
const QString kBlank = QStringLiteral("blank");
const QString kLayoutRight = QStringLiteral("layout-right");
const QString kLayoutLeft = QStringLiteral("layout-left");
constexpr int kMaxItemIndex = 65535;

// One text of a language file, after the blocks of one path have been merged as applying them would.
struct Entry {
    TextKey key;
    QString text;
    bool translated = false;
    bool showHint = true;
};

// The texts of a file in file order, keyed by their context regardless of the path's letter case.
struct Texts {
    QList<Entry> entries;
    QHash<QString, qsizetype> byContext;
    QHash<QString, qint32> layouts; // folded path -> the block layout that takes effect

    void Put(const Entry& entry)
    {
        const QString context = ContextOf(entry.key).toCaseFolded();
        const auto found = byContext.constFind(context);
        if (found == byContext.cend()) {
            byContext.insert(context, entries.size());
            entries.append(entry);
        } else if (entry.translated) {
            // A later block of the same component wins where it carries a translation, as when applied.
            Entry& earlier = entries[*found];
            earlier.text = entry.text;
            earlier.translated = true;
            earlier.showHint = entry.showHint;
        }
    }

    const Entry* Find(const TextKey& key) const
    {
        const auto found = byContext.constFind(ContextOf(key).toCaseFolded());
        return found == byContext.cend() ? nullptr : &entries[*found];
    }
};

Texts CollectTexts(const LanguageFile& file)
{
    Texts texts;
    for (const LanguageBlock& block : file.blocks) {
        if (block.layout != 0)
            texts.layouts.insert(block.path.toCaseFolded(), block.layout);
        if (block.caption.translated || !block.caption.text.isEmpty())
            texts.Put({ { block.path, TextKind::Caption, 0 }, block.caption.text, block.caption.translated, true });
        if (block.hint.translated || !block.hint.text.isEmpty())
            texts.Put({ { block.path, TextKind::Hint, 0 }, block.hint.text, block.hint.translated, block.showHint });
        for (qsizetype i = 0; i < block.items.lines.size(); ++i) {
            const QString& line = block.items.lines[i];
            if (block.items.translated || !line.isEmpty())
                texts.Put({ { block.path, TextKind::Item, int(i) }, line, block.items.translated, true });
        }
    }
    return texts;
}

QStringList FlagsOf(const Entry& entry, qint32 layout)
{
    QStringList flags;
    if (entry.key.kind == TextKind::Hint && !entry.showHint)
        flags << kNoShowHint;
    if (layout == 1)
        flags << kLayoutRight;
    else if (layout == 2)
        flags << kLayoutLeft;
    else if (layout != 0)
        flags << QStringLiteral("layout-%1").arg(layout);
    if (entry.translated && entry.text.isEmpty())
        flags << kBlank;
    return flags;
}

PoMessage MessageOf(const Entry& entry, const QString& original, const Texts& texts)
{
    PoMessage message;
    message.hasContext = true;
    message.context = ContextOf(entry.key);
    message.id = original;
    message.str = entry.translated ? entry.text : QString();
    message.flags = FlagsOf(entry, texts.layouts.value(entry.key.path.toCaseFolded()));
    return message;
}

void AddField(PoCatalogue& catalogue, const char* name, const QString& value)
{
    catalogue.header.append({ QLatin1String(name), EscapeHeaderValue(value) });
}

void DescribeInHeader(const LanguageDescription& d, PoCatalogue& catalogue)
{
    catalogue.header.append({ QStringLiteral("Project-Id-Version"), QStringLiteral("Brevlin") });
    catalogue.header.append({ QStringLiteral("MIME-Version"), QStringLiteral("1.0") });
    catalogue.header.append({ QStringLiteral("Content-Type"), QStringLiteral("text/plain; charset=UTF-8") });
    catalogue.header.append({ QStringLiteral("Content-Transfer-Encoding"), QStringLiteral("8bit") });
    AddField(catalogue, "X-Language-Code", QStringLiteral("%1").arg(d.languageCode, 4, 16, QLatin1Char('0')).toUpper());
    AddField(catalogue, "X-List-Name", d.listName);
    AddField(catalogue, "X-Header-Name", d.headerName);
    AddField(catalogue, "X-List-Detail", d.listDetail);
    for (const QString& line : d.notes)
        AddField(catalogue, "X-Notes", line);
    AddField(catalogue, "X-Program-Version", VersionText(d.programVersion));
    AddField(catalogue, "X-Charset", QString::number(d.charset));
    AddField(catalogue, "X-Font-Name", d.fontName);
    // Files before revision 4 raise no font: the rebuilt file must not either.
    AddField(catalogue, "X-Min-Font-Size", QString::number(d.revision == 4 ? d.minFontSize : 0));
    if (!d.imeName.isEmpty())
        AddField(catalogue, "X-Ime-Name", d.imeName);
    if (d.spareFlag != 0)
        AddField(catalogue, "X-Spare-Flag", QString::number(d.spareFlag));
    if (!d.spareText1.isEmpty())
        AddField(catalogue, "X-Spare-Text-1", d.spareText1);
    if (!d.spareText2.isEmpty())
        AddField(catalogue, "X-Spare-Text-2", d.spareText2);
    if (!d.flagBitmap.isEmpty())
        AddField(catalogue, "X-Flag-Data", QString::fromLatin1(d.flagBitmap.toBase64()));
}

// Reading a catalogue into a language file; every failure names the file and, for a message, its line.
class Builder {
public:
    Builder(const PoCatalogue& catalogue, const QString& fileName, const BuildOptions& options)
        : m_catalogue(catalogue)
        , m_fileName(fileName)
        , m_options(options)
    {
    }

    LanguageFile Run()
    {
        Description();
        for (const PoMessage& message : m_catalogue.messages)
            Message(message);
        return std::move(m_file);
    }

private:
    [[noreturn]] void Fail(int line, const QString& message) const
    {
        const QString where = line > 0 ? QStringLiteral("%1:%2").arg(m_fileName).arg(line) : m_fileName;
        throw PoError(QStringLiteral("%1: %2").arg(where, message).toStdString());
    }

    QString Field(const char* name) const { return UnescapeHeaderValue(m_catalogue.HeaderValue(QLatin1String(name))); }

    int IntField(const char* name, int fallback, int low, int high) const
    {
        const QString text = m_catalogue.HeaderValue(QLatin1String(name));
        if (text.isNull())
            return fallback;
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok || value < low || value > high)
            Fail(0, QStringLiteral("the header's %1 must be a whole number from %2 to %3, not \"%4\"")
                        .arg(QLatin1String(name))
                        .arg(low)
                        .arg(high)
                        .arg(text));
        return value;
    }

    // The text as the file's code page holds it; an error when a character would be lost.
    QString Checked(const QString& text, int line, const QString& what) const
    {
        const int codePage = platform::CodePageOfCharset(m_file.description.charset);
        if (platform::DecodeCodePage(platform::EncodeCodePage(text, codePage), codePage) == text)
            return text;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QString character = text.mid(i, length);
            if (platform::DecodeCodePage(platform::EncodeCodePage(character, codePage), codePage) != character)
                Fail(line, QStringLiteral("%1: \"%2\" cannot be written in code page %3 of character set %4; "
                                          "choose another X-Charset")
                               .arg(what, character)
                               .arg(codePage)
                               .arg(m_file.description.charset));
            i += length - 1;
        }
        Fail(line, QStringLiteral("%1 cannot be written in code page %2").arg(what).arg(codePage));
    }

    void Description()
    {
        LanguageDescription& d = m_file.description;
        d.revision = 4;
        QString code = m_catalogue.HeaderValue(QStringLiteral("X-Language-Code"));
        if (code.isNull())
            Fail(0, QStringLiteral("the header has no X-Language-Code (the language identifier in hexadecimal, "
                                   "such as 040C)"));
        if (code.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            code.remove(0, 2);
        bool ok = false;
        const uint value = code.toUInt(&ok, 16);
        if (!ok || value > 0xFFFF)
            Fail(0, QStringLiteral("the header's X-Language-Code must be a language identifier in hexadecimal "
                                   "(such as 040C), not \"%1\"")
                        .arg(code));
        d.languageCode = quint16(value);

        if (m_catalogue.HeaderValue(QStringLiteral("X-Charset")).isNull()) {
            d.charset = quint8(DefaultCharset(d.languageCode));
        } else {
            const int charset = IntField("X-Charset", 0, 0, 255);
            const auto& known = Charsets();
            if (std::none_of(known.begin(), known.end(), [charset](const CharsetInfo& c) { return c.value == charset; }))
                Fail(0, QStringLiteral("the header's X-Charset %1 is not a character set of language files").arg(charset));
            d.charset = quint8(charset);
        }

        d.listName = Checked(Field("X-List-Name"), 0, QStringLiteral("X-List-Name"));
        d.headerName = Checked(Field("X-Header-Name"), 0, QStringLiteral("X-Header-Name"));
        d.listDetail = Checked(Field("X-List-Detail"), 0, QStringLiteral("X-List-Detail"));
        for (const QString& line : m_catalogue.HeaderValues(QStringLiteral("X-Notes")))
            d.notes << Checked(UnescapeHeaderValue(line), 0, QStringLiteral("X-Notes"));
        d.fontName = Checked(Field("X-Font-Name"), 0, QStringLiteral("X-Font-Name"));
        d.imeName = Checked(Field("X-Ime-Name"), 0, QStringLiteral("X-Ime-Name"));
        d.spareText1 = Checked(Field("X-Spare-Text-1"), 0, QStringLiteral("X-Spare-Text-1"));
        d.spareText2 = Checked(Field("X-Spare-Text-2"), 0, QStringLiteral("X-Spare-Text-2"));
        d.spareFlag = quint8(IntField("X-Spare-Flag", 0, 0, 255));
        d.minFontSize = IntField("X-Min-Font-Size", 8, 0, 1000);

        if (m_options.programVersion) {
            d.programVersion = *m_options.programVersion;
        } else if (const QString version = m_catalogue.HeaderValue(QStringLiteral("X-Program-Version"));
                   !version.isNull()) {
            const std::optional<quint32> packed = PackVersion(version);
            if (!packed)
                Fail(0, QStringLiteral("the header's X-Program-Version must be four numbers a.b.c.d (at most "
                                       "255.255.63.1023), not \"%1\"")
                            .arg(version));
            d.programVersion = *packed;
        }
        d.flagBitmap = Flag();
    }

    QByteArray Flag() const
    {
        QString picture = m_options.flagFile;
        const QString named = Field("X-Flag");
        const QString data = m_catalogue.HeaderValue(QStringLiteral("X-Flag-Data"));
        if (picture.isEmpty() && !named.isEmpty() && !data.isEmpty())
            Fail(0, QStringLiteral("the header names a flag picture in both X-Flag and X-Flag-Data; keep one"));
        if (picture.isEmpty() && !named.isEmpty())
            picture = QDir(m_options.baseFolder).filePath(named);
        if (!picture.isEmpty()) {
            const QImage image(picture);
            if (image.isNull())
                Fail(0, QStringLiteral("the flag picture \"%1\" cannot be read").arg(picture));
            QByteArray bitmap;
            QBuffer buffer(&bitmap);
            buffer.open(QIODevice::WriteOnly);
            image.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP");
            return bitmap;
        }
        if (data.isEmpty())
            return {};
        const auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || QImage::fromData(*decoded, "BMP").isNull())
            Fail(0, QStringLiteral("the header's X-Flag-Data is not a bitmap in base64"));
        return *decoded;
    }

    LanguageBlock& BlockFor(const QString& path)
    {
        const QString folded = path.toCaseFolded();
        const auto found = m_blocks.constFind(folded);
        if (found != m_blocks.cend())
            return m_file.blocks[*found];
        m_blocks.insert(folded, m_file.blocks.size());
        m_file.blocks.append(LanguageBlock());
        m_file.blocks.last().path = path;
        return m_file.blocks.last();
    }

    void Message(const PoMessage& message)
    {
        if (!message.hasContext)
            Fail(message.line, QStringLiteral("the message \"%1\" has no msgctxt naming its component").arg(message.id));
        const std::optional<TextKey> key = ParseContext(message.context);
        if (!key)
            Fail(message.line, QStringLiteral("the context \"%1\" names no text of a component").arg(message.context));
        if (key->kind == TextKind::Item && key->index > kMaxItemIndex)
            Fail(message.line, QStringLiteral("entry %1 is beyond the last entry a list may have").arg(key->index));
        const bool translated
            = !message.HasFlag(kFuzzy) && (!message.str.isEmpty() || message.HasFlag(kBlank));
        const QString text
            = Checked(translated ? message.str : message.id, message.line, QStringLiteral("the text"));
        LanguageBlock& block = BlockFor(key->path);
        Layout(message, block);
        const QString folded = ContextOf(*key).toCaseFolded();
        if (m_contexts.contains(folded))
            Fail(message.line, QStringLiteral("a second text for \"%1\" (the first is at line %2)")
                                   .arg(message.context)
                                   .arg(m_contexts.value(folded)));
        m_contexts.insert(folded, message.line);
        switch (key->kind) {
        case TextKind::Caption:
            block.caption = { text, translated };
            break;
        case TextKind::Hint:
            block.hint = { text, translated };
            block.showHint = !message.HasFlag(kNoShowHint);
            break;
        case TextKind::Item: {
            QStringList& lines = block.items.lines;
            while (lines.size() <= key->index)
                lines.append(QString());
            lines[key->index] = text;
            block.items.translated = block.items.translated || translated;
            break;
        }
        }
    }

    void Layout(const PoMessage& message, LanguageBlock& block) const
    {
        for (const QString& flag : message.flags) {
            if (flag == kLayoutRight)
                block.layout = 1;
            else if (flag == kLayoutLeft)
                block.layout = 2;
            else if (flag.startsWith(QLatin1String("layout-"))) {
                bool ok = false;
                block.layout = flag.mid(7).toInt(&ok);
                if (!ok)
                    Fail(message.line, QStringLiteral("unknown flag \"%1\"").arg(flag));
            }
        }
    }

    const PoCatalogue& m_catalogue;
    QString m_fileName;
    BuildOptions m_options;
    LanguageFile m_file;
    QHash<QString, qsizetype> m_blocks;
    QHash<QString, int> m_contexts; // folded context -> line of its message
};

} // namespace

QString ContextOf(const TextKey& key)
{
    switch (key.kind) {
    case TextKind::Hint:
        return key.path + QLatin1Char(':') + kHint;
    case TextKind::Item:
        return key.path + QLatin1Char(':') + QString::number(key.index);
    case TextKind::Caption:
        break;
    }
    return key.path.contains(QLatin1Char(':')) ? key.path + QLatin1Char(':') + kCaption : key.path;
}

std::optional<TextKey> ParseContext(const QString& context)
{
    const qsizetype colon = context.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return context.isEmpty() ? std::nullopt : std::optional<TextKey>(TextKey { context, TextKind::Caption, 0 });
    const QString path = context.left(colon);
    const QString suffix = context.mid(colon + 1);
    if (path.isEmpty())
        return std::nullopt;
    if (suffix == kHint)
        return TextKey { path, TextKind::Hint, 0 };
    if (suffix == kCaption)
        return TextKey { path, TextKind::Caption, 0 };
    bool ok = false;
    const int index = suffix.toInt(&ok);
    if (ok && index >= 0 && suffix == QString::number(index))
        return TextKey { path, TextKind::Item, index };
    return std::nullopt;
}

PoCatalogue CatalogueFromLanguageFile(const LanguageFile& file, const LanguageFile* original)
{
    PoCatalogue catalogue;
    DescribeInHeader(file.description, catalogue);
    const Texts texts = CollectTexts(file);
    if (!original) {
        for (const Entry& entry : texts.entries)
            catalogue.messages.append(MessageOf(entry, entry.text, texts));
        return catalogue;
    }
    QSet<QString> used;
    for (const Entry& built : CollectTexts(*original).entries) {
        Entry entry = built;
        entry.translated = false;
        if (const Entry* own = texts.Find(built.key)) {
            used.insert(ContextOf(built.key).toCaseFolded());
            if (own->translated) {
                entry.text = own->text;
                entry.translated = true;
                entry.showHint = own->showHint;
            }
        }
        catalogue.messages.append(MessageOf(entry, built.text, texts));
    }
    for (const Entry& entry : texts.entries) {
        if (used.contains(ContextOf(entry.key).toCaseFolded()))
            continue;
        PoMessage message = MessageOf(entry, entry.text, texts);
        message.extractedComments << QStringLiteral("not in the template");
        catalogue.messages.append(message);
    }
    return catalogue;
}

void CompleteFromTemplate(PoCatalogue& catalogue, const LanguageFile& original)
{
    QSet<QString> present;
    for (const PoMessage& message : catalogue.messages)
        present.insert(message.context.toCaseFolded());
    for (const Entry& entry : CollectTexts(original).entries) {
        if (present.contains(ContextOf(entry.key).toCaseFolded()))
            continue;
        PoMessage message;
        message.hasContext = true;
        message.context = ContextOf(entry.key);
        message.id = entry.text;
        message.str = entry.text;
        // An empty built-in text is a translation too: the file then keeps it empty.
        if (entry.text.isEmpty())
            message.flags << QStringLiteral("blank");
        catalogue.messages.append(message);
    }
}

LanguageFile LanguageFileFromCatalogue(const PoCatalogue& catalogue, const QString& fileName,
    const BuildOptions& options)
{
    return Builder(catalogue, fileName, options).Run();
}

std::optional<quint32> PackVersion(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    constexpr uint kLimits[4] = { 255, 255, 63, 1023 };
    constexpr int kShifts[4] = { 24, 16, 10, 0 };
    quint32 packed = 0;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint part = parts[i].toUInt(&ok);
        if (!ok || part > kLimits[i])
            return std::nullopt;
        packed |= part << kShifts[i];
    }
    return packed;
}

QString VersionText(quint32 packed)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(packed >> 24)
        .arg((packed >> 16) & 255)
        .arg((packed >> 10) & 63)
        .arg(packed & 1023);
}

int DefaultCharset(quint16 languageCode)
{
    switch (languageCode) {
    case 0x0C1A: // Serbian (Cyrillic)
    case 0x082C: // Azeri (Cyrillic)
    case 0x0843: // Uzbek (Cyrillic)
        return 204;
    case 0x0804: // Chinese (PRC)
    case 0x1004: // Chinese (Singapore)
        return 134;
    case 0x0404: // Chinese (Taiwan)
    case 0x0C04: // Chinese (Hong Kong)
    case 0x1404: // Chinese (Macao)
        return 136;
    default:
        break;
    }
    switch (languageCode & 0x3FF) {
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1A: case 0x1B: case 0x1C: case 0x24:
        return 238; // Czech, Hungarian, Polish, Romanian, Croatian, Slovak, Albanian, Slovenian
    case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F: case 0x3F: case 0x40: case 0x44: case 0x50:
        return 204; // Bulgarian, Russian, Ukrainian, Belarusian, Macedonian, Kazakh, Kyrgyz, Tatar, Mongolian
    case 0x08:
        return 161; // Greek
    case 0x1F: case 0x2C: case 0x43:
        return 162; // Turkish, Azeri and Uzbek (Latin)
    case 0x0D:
        return 177; // Hebrew
    case 0x01: case 0x20: case 0x29:
        return 178; // Arabic, Urdu, Farsi
    case 0x25: case 0x26: case 0x27:
        return 186; // Estonian, Latvian, Lithuanian
    case 0x1E:
        return 222; // Thai
    case 0x2A:
        return 163; // Vietnamese
    case 0x11:
        return 128; // Japanese
    case 0x12:
        return 129; // Korean
    case 0x04:
        return 134; // Chinese
    default:
        return 0; // the Western languages: code page 1252
    }
}
