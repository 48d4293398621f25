// Every record of a language file, described for people.
#include "tools/brevlin-spk/SpkDump.h"

#include "lang/C_LangRecordFile.h"
#include "lang/Lang_Storageobj.h"
#include "platform/CodePage.h"
#include "tools/brevlin-spk/SpkCatalogue.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>

namespace {

enum class Meaning {
    Header, ListName, HeaderName, ListDetail, Notes, Flag, ProgramVersion, SpareFlag, SpareText1, SpareText2,
    ImeName, FontName, Charset, MinFontSize, Path, Layout, Caption, Hint, Items, Unknown
};

const char* NameOf(Meaning meaning)
{
    switch (meaning) {
    case Meaning::Header: return "header";
    case Meaning::ListName: return "list name";
    case Meaning::HeaderName: return "header name";
    case Meaning::ListDetail: return "list detail";
    case Meaning::Notes: return "notes";
    case Meaning::Flag: return "flag picture";
    case Meaning::ProgramVersion: return "program version";
    case Meaning::SpareFlag: return "spare flag";
    case Meaning::SpareText1: return "spare text 1";
    case Meaning::SpareText2: return "spare text 2";
    case Meaning::ImeName: return "input method";
    case Meaning::FontName: return "font name";
    case Meaning::Charset: return "character set";
    case Meaning::MinFontSize: return "smallest font size";
    case Meaning::Path: return "path";
    case Meaning::Layout: return "layout";
    case Meaning::Caption: return "caption";
    case Meaning::Hint: return "hint";
    case Meaning::Items: return "items";
    case Meaning::Unknown: break;
    }
    return "record";
}

// Records 0 to 13 (or fewer) as the revision lays them out.
QList<Meaning> DescriptionLayout(int revision)
{
    QList<Meaning> layout { Meaning::Header, Meaning::ListName, Meaning::HeaderName, Meaning::ListDetail,
        Meaning::Notes, Meaning::Flag };
    if (revision == 0 || revision > 4)
        return layout;
    layout << Meaning::ProgramVersion;
    if (revision >= 2)
        layout << Meaning::SpareFlag << Meaning::SpareText1 << Meaning::SpareText2;
    layout << Meaning::ImeName << Meaning::FontName << Meaning::Charset;
    if (revision == 4)
        layout << Meaning::MinFontSize;
    return layout;
}

qint32 IntOf(const QByteArray& data)
{
    uchar bytes[4] = {};
    std::copy_n(data.constData(), std::min<qsizetype>(4, data.size()), bytes);
    return qFromLittleEndian<qint32>(bytes);
}

QString Quoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + QString(c);
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

QString CharsetText(int charset)
{
    for (const CharsetInfo& info : Charsets())
        if (info.value == charset)
            return QStringLiteral("%1 (%2, code page %3)")
                .arg(charset)
                .arg(QLatin1String(info.name))
                .arg(platform::CodePageOfCharset(charset));
    return QStringLiteral("%1 (unknown, code page %2)").arg(charset).arg(platform::CodePageOfCharset(charset));
}

// The marks of a caption, hint or items record's tag.
QString TextMarks(qint32 tag, Meaning meaning)
{
    QStringList marks;
    marks << ((tag > 0 && (tag & LanguageTag::Translated)) ? QStringLiteral("translated")
                                                            : QStringLiteral("not translated"));
    if (meaning == Meaning::Hint && tag > 0)
        marks << ((tag & LanguageTag::ShowHint) ? QStringLiteral("shown") : QStringLiteral("hidden"));
    return marks.join(QStringLiteral(", "));
}

class Dumper {
public:
    Dumper(const QList<StoredRecord>& records, int revision, int codePage)
        : m_records(records)
        , m_revision(revision)
        , m_codePage(codePage)
    {
    }

    QStringList Run()
    {
        const QList<Meaning> description = DescriptionLayout(m_revision);
        qsizetype i = 0;
        for (; i < m_records.size() && i < description.size(); ++i)
            Record(i, description[i]);
        if (m_revision > 4) {
            for (; i < m_records.size(); ++i)
                Record(i, Meaning::Unknown);
        } else if (m_revision == 0) {
            LegacyBlocks(i);
        } else {
            QList<Meaning> block { Meaning::Path };
            if (m_revision >= 3)
                block << Meaning::Layout;
            block << Meaning::Caption << Meaning::Hint << Meaning::Items;
            for (qsizetype k = 0; i < m_records.size(); ++i, ++k)
                Record(i, block[k % block.size()]);
        }
        return m_lines;
    }

private:
    void LegacyBlocks(qsizetype i)
    {
        while (i < m_records.size()) {
            const qint32 kind = m_records[i].tag;
            Record(i++, Meaning::Path);
            QList<Meaning> follow;
            if ((kind >= 6 && kind <= 10) || kind == 13)
                follow << Meaning::Caption << Meaning::Hint;
            else if (kind == 11)
                follow << Meaning::Caption << Meaning::Hint << Meaning::Items;
            else if (kind == 12)
                follow << Meaning::Items;
            for (qsizetype k = 0; k < follow.size() && i < m_records.size(); ++k)
                Record(i++, follow[k]);
        }
    }

    QString Text(const QByteArray& data) const { return platform::DecodeCodePage(data, m_codePage); }

    void Record(qsizetype index, Meaning meaning)
    {
        const StoredRecord& record = m_records[index];
        const QString lead = QStringLiteral("#%1").arg(index).leftJustified(6)
            + QStringLiteral("tag %1").arg(record.tag).leftJustified(10)
            + QString::fromLatin1(NameOf(meaning)).leftJustified(20);
        QStringList below;
        const QString value = Value(record, meaning, below);
        m_lines << (lead + value).trimmed();
        for (const QString& line : below)
            m_lines << QStringLiteral("        ") + line;
    }

    QString Value(const StoredRecord& record, Meaning meaning, QStringList& below) const
    {
        const QByteArray& data = record.data;
        const qint32 number = IntOf(data);
        switch (meaning) {
        case Meaning::Header: {
            const QString language = QStringLiteral("%1").arg(quint32(number) & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
            if (data.size() < 4)
                return QStringLiteral("revision 0, language %1 (%2-byte header)").arg(language).arg(data.size());
            return QStringLiteral("revision %1, language %2").arg(quint32(number) >> 16).arg(language);
        }
        case Meaning::Flag: {
            if (data.isEmpty())
                return QStringLiteral("none");
            const QImage picture = QImage::fromData(data, "BMP");
            if (picture.isNull())
                return QStringLiteral("%1 bytes that are not a bitmap").arg(data.size());
            return QStringLiteral("bitmap %1 x %2, %3 bytes").arg(picture.width()).arg(picture.height()).arg(data.size());
        }
        case Meaning::ProgramVersion:
            return VersionText(quint32(number));
        case Meaning::SpareFlag:
            return QString::number(quint8(number));
        case Meaning::Charset:
            return CharsetText(quint8(number));
        case Meaning::MinFontSize:
            return QStringLiteral("%1 pt").arg(number);
        case Meaning::Layout:
            return number == 1 ? QStringLiteral("1 (right-justified)")
                : number == 2  ? QStringLiteral("2 (left-justified)")
                : number == 0  ? QStringLiteral("0 (no change)")
                               : QString::number(number);
        case Meaning::Notes:
        case Meaning::Items: {
            const QStringList lines = SplitLines(Text(data));
            for (qsizetype i = 0; i < lines.size(); ++i)
                below << QStringLiteral("[%1] %2").arg(i).arg(Quoted(lines[i]));
            const QString count = lines.size() == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(lines.size());
            if (meaning == Meaning::Notes || m_revision == 0)
                return count;
            return TextMarks(record.tag, meaning) + QStringLiteral(", ") + count;
        }
        case Meaning::Caption:
        case Meaning::Hint:
            if (m_revision == 0)
                return Quoted(Text(data));
            return TextMarks(record.tag, meaning) + QLatin1Char(' ') + Quoted(Text(data));
        case Meaning::Unknown:
            return QStringLiteral("%1 bytes").arg(data.size());
        default:
            return Quoted(Text(data));
        }
    }

    const QList<StoredRecord>& m_records;
    int m_revision;
    int m_codePage;
    QStringList m_lines;
};

} // namespace

QString TooLargeText(const QString& fileName)
{
    return QStringLiteral("%1: too large for a language file (at most %2 records and %3 MiB)")
        .arg(fileName)
        .arg(kStorefileMaxRecords)
        .arg(kStorefileMaxBytes >> 20);
}

QString DumpLanguageFile(const QString& fileName, QString* damage)
{
    if (!QFileInfo(fileName).isFile())
        throw SpkError(QStringLiteral("%1: no such file").arg(fileName).toStdString());
    const QByteArray signature = LanguageFileSignature();
    {
        // Refused before anything is read: a forged file of millions of records would take memory and time.
        TStorefile probe(signature, fileName, true);
        if (!probe.Open() && probe.TooLarge())
            throw SpkError(TooLargeText(fileName).toStdString());
    }
    const std::optional<QList<StoredRecord>> read = ReadAllRecords(fileName, signature);
    if (!read)
        throw SpkError(QStringLiteral("%1: not a language file (it does not begin with \"%2\")")
                           .arg(fileName, QString::fromLatin1(signature))
                           .toStdString());
    const QList<StoredRecord>& records = *read;

    int revision = 0;
    if (!records.isEmpty() && records[0].data.size() >= 4)
        revision = int(quint32(IntOf(records[0].data)) >> 16);
    // Texts are in the code page of the file's character set, which a record after the first texts names.
    int charset = revision == 0 ? 1 : 0;
    const qsizetype charsetRecord = DescriptionLayout(revision).indexOf(Meaning::Charset);
    if (charsetRecord >= 0 && charsetRecord < records.size())
        charset = quint8(IntOf(records[charsetRecord].data));
    const int codePage = platform::CodePageOfCharset(charset);

    QStringList lines;
    lines << QStringLiteral("%1: language file of revision %2, %3 records%4")
                 .arg(fileName)
                 .arg(revision)
                 .arg(records.size())
                 .arg(revision > 4 ? QStringLiteral(" (a revision this program cannot read)") : QString());

    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        file.seek(signature.size());
        const qint32 counted = IntOf(file.read(4));
        if (counted != records.size())
            lines << QStringLiteral("the header counts %1 records").arg(counted);
        qint64 chainEnd = signature.size() + 4;
        for (const StoredRecord& record : records)
            chainEnd += record.data.size() + 12;
        if (chainEnd < file.size()) {
            const QString damaged
                = QStringLiteral("damaged: after record %1 the file holds %2 bytes that are no sound record")
                      .arg(records.size() - 1)
                      .arg(file.size() - chainEnd);
            lines << damaged;
            if (damage)
                *damage = fileName + QStringLiteral(": ") + damaged;
        }
    }
    lines << Dumper(records, revision, codePage).Run();
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
