// Gettext PO catalogues: the messages translators edit, read from and written to text.
#include "tools/brevlin-spk/PoFile.h"

#include <QHash>
#include <QStringDecoder>

namespace {

// Every parse error leaves through here as a thrown PoError whose text reads "file:line: message",
// so a parse that meets an error returns no catalogue at all.
[[noreturn]] void Fail(const QString& fileName, int line, const QString& message)
{
    throw PoError(QStringLiteral("%1:%2: %3").arg(fileName).arg(line).arg(message).toStdString());
}

// The text of one quoted string, with its escapes resolved; `rest` starts at the opening quote.
QString ParseQuoted(QStringView rest, const QString& fileName, int line)
{
    if (rest.isEmpty() || rest[0] != QLatin1Char('"'))
        Fail(fileName, line, QStringLiteral("a quoted string was expected"));
    QString text;
    // Index 1 skips the opening quote that the check above requires.
    qsizetype i = 1;
    for (;;) {
        if (i >= rest.size())
            Fail(fileName, line, QStringLiteral("the string has no closing quote"));
        const QChar c = rest[i++];
        if (c == QLatin1Char('"'))
            break;
        if (c != QLatin1Char('\\')) {
            text += c;
            continue;
        }
        // A backslash that is the last character leaves the string unterminated, so it gets the
        // same error as a missing quote.
        if (i >= rest.size())
            Fail(fileName, line, QStringLiteral("the string has no closing quote"));
        const QChar e = rest[i++];
        switch (e.unicode()) {
        case 'n': text += QLatin1Char('\n'); break;
        case 't': text += QLatin1Char('\t'); break;
        case 'r': text += QLatin1Char('\r'); break;
        case 'a': text += QChar(7); break;
        case 'b': text += QChar(8); break;
        case 'f': text += QChar(12); break;
        case 'v': text += QChar(11); break;
        case '"': case '\\': case '\'': case '?': text += e; break;
        default: {
            // An octal escape takes up to three digits, so "\101" gives 1*64 + 0*8 + 1 = 65, which
            // is 'A'. In "\08" the loop stops after the 0 and the 8 is read as ordinary text.
            if (e >= QLatin1Char('0') && e <= QLatin1Char('7')) {
                int value = e.unicode() - '0';
                for (int digits = 1; digits < 3 && i < rest.size() && rest[i] >= QLatin1Char('0')
                     && rest[i] <= QLatin1Char('7');
                     ++digits)
                    value = value * 8 + (rest[i++].unicode() - '0');
                text += QChar(value);
                break;
            }
            Fail(fileName, line, QStringLiteral("unknown escape \\%1 in a string").arg(e));
        }
        }
    }
    // Only blanks may follow the closing quote, so two quoted strings on one line are rejected.
    if (!rest.mid(i).trimmed().isEmpty())
        Fail(fileName, line, QStringLiteral("unexpected text after the closing quote"));
    return text;
}

// Writes the escapes that ParseQuoted reads back. Other control characters become three-digit
// octal, so character 1 becomes "\001".
QString Escape(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QStringLiteral("\\%1").arg(c.unicode(), 3, 8, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

// `keyword` and its string; a string with line breaks inside is written as gettext does, one line a piece.
void WriteString(QString& out, const char* keyword, const QString& text)
{
    out += QLatin1String(keyword);
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    // A text with no break, or with only one break at its very end, stays on one line, so
    // "Hello\n" is written as msgid "Hello\n". Any other break switches to the multi-line form.
    if (firstBreak < 0 || firstBreak == text.size() - 1) {
        out += QStringLiteral(" \"%1\"\n").arg(Escape(text));
        return;
    }
    out += QLatin1String(" \"\"\n");
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        // Each piece runs up to and including its break, so "a\nb" is written as "a\n" and then
        // "b", after the empty leading string.
        end = end < 0 ? text.size() : end + 1;
        out += QStringLiteral("\"%1\"\n").arg(Escape(text.mid(start, end - start)));
        start = end;
    }
}

// Reads the lines of one catalogue into messages.
class Parser {
public:
    Parser(const QString& fileName)
        : m_fileName(fileName)
    {
    }

    // Lines are numbered from 1 before each is handled, so errors name the line. One trailing '\r'
    // is dropped to accept CRLF files. The final Finish writes out the last message, because
    // nothing follows it to close it.
    PoCatalogue Run(const QString& text)
    {
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype n = 0; n < lines.size(); ++n) {
            m_line = int(n + 1);
            QString line = lines[n];
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            Line(QStringView(line).trimmed());
        }
        Finish();
        if (!m_sawHeader)
            Fail(m_fileName, 1, QStringLiteral("the catalogue has no header (msgid \"\")"));
        return std::move(m_catalogue);
    }

private:
    enum class Field { None, Context, Id, Str };

    void Line(QStringView line)
    {
        if (line.isEmpty())
            return;
        if (line.startsWith(QLatin1Char('#'))) {
            Comment(line);
            return;
        }
        if (line.startsWith(QLatin1Char('"'))) {
            // A bare quoted line continues the field most recently opened, and its text is
            // appended to that field.
            if (m_field == Field::None)
                Fail(m_fileName, m_line, QStringLiteral("a string that follows no msgctxt, msgid or msgstr"));
            *Target() += ParseQuoted(line, m_fileName, m_line);
            return;
        }
        // The keyword's own string replaces the field's text, and later continuation lines add to
        // it. With no space, rest is empty and ParseQuoted reports that a quoted string was
        // expected.
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        const QStringView keyword = space < 0 ? line : line.left(space);
        const QStringView rest = space < 0 ? QStringView() : line.mid(space).trimmed();
        if (keyword == QLatin1String("msgctxt")) {
            // msgctxt always begins a new message and closes the one before it.
            StartMessage();
            m_current.hasContext = true;
            m_field = Field::Context;
        } else if (keyword == QLatin1String("msgid")) {
            // A msgid that directly follows msgctxt joins that message. Any other msgid closes the
            // previous message first.
            if (m_field != Field::Context)
                StartMessage();
            m_current.line = m_line;
            m_hasId = true;
            m_field = Field::Id;
        } else if (keyword == QLatin1String("msgstr")) {
            // This rejects a msgstr before any msgid and a second msgstr in the same message.
            if (!m_hasId || m_hasStr)
                Fail(m_fileName, m_line, QStringLiteral("msgstr without its msgid"));
            m_hasStr = true;
            m_field = Field::Str;
        } else if (keyword == QLatin1String("msgid_plural") || keyword.startsWith(QLatin1String("msgstr["))) {
            Fail(m_fileName, m_line, QStringLiteral("plural forms are not used in these catalogues"));
        } else {
            Fail(m_fileName, m_line, QStringLiteral("unexpected \"%1\"").arg(keyword));
        }
        *Target() = ParseQuoted(rest, m_fileName, m_line);
    }

    // Comments collect in m_pending until the next msgctxt or msgid claims them.
    void Comment(QStringView line)
    {
        if (line.startsWith(QLatin1String("#~"))) {
            // An obsolete message: it and the comments above it belong to no current message.
            StartMessage();
            m_pending = PoMessage();
            return;
        }
        // A comment after a complete message closes that message. A comment between msgid and
        // msgstr also closes it, and Finish then fails because the msgstr is missing.
        if (m_hasStr || m_field == Field::Id || m_field == Field::Context)
            StartMessage();
        // mid(2) drops the two-character marker, as in "#." and "#:".
        const QString body = line.mid(2).trimmed().toString();
        if (line.startsWith(QLatin1String("#.")))
            m_pending.extractedComments << body;
        else if (line.startsWith(QLatin1String("#:")))
            m_pending.references << body;
        else if (line.startsWith(QLatin1String("#,"))) {
            // "#, fuzzy, c-format" yields the flags "fuzzy" and "c-format". Empty pieces are
            // skipped.
            for (const QString& flag : body.split(QLatin1Char(','), Qt::SkipEmptyParts))
                m_pending.flags << flag.trimmed();
        } else if (line.startsWith(QLatin1String("#|"))) {
            // The previous text of a fuzzy message: not kept.
        } else
            m_pending.translatorComments << line.mid(1).trimmed().toString();
    }

    QString* Target()
    {
        switch (m_field) {
        case Field::Context: return &m_current.context;
        case Field::Id: return &m_current.id;
        default: return &m_current.str;
        }
    }

    // Ends the message under way, if any, and starts the next one with the comments read since.
    void StartMessage()
    {
        Finish();
        // The comments read since the last message now belong to the message whose keyword
        // follows.
        m_current = std::move(m_pending);
        m_pending = PoMessage();
    }

    void Finish()
    {
        // Nothing is under way, for example at the start of the file or right after a message was
        // finished.
        if (m_field == Field::None && !m_hasId)
            return;
        // This is only reached when a msgctxt was read with no msgid after it.
        if (!m_hasId)
            Fail(m_fileName, m_line, QStringLiteral("msgctxt without its msgid"));
        if (!m_hasStr)
            Fail(m_fileName, m_current.line, QStringLiteral("msgid without its msgstr"));
        // Only an empty msgid without msgctxt counts as the header. msgctxt "" with msgid "" is an
        // ordinary message.
        if (!m_current.hasContext && m_current.id.isEmpty())
            Header();
        else
            Message();
        // The reset lets the next Finish see that nothing is under way.
        m_current = PoMessage();
        m_field = Field::None;
        m_hasId = m_hasStr = false;
    }

    void Header()
    {
        if (m_sawHeader)
            Fail(m_fileName, m_current.line, QStringLiteral("a second header (msgid \"\")"));
        m_sawHeader = true;
        m_catalogue.headerComments = m_current.translatorComments;
        // Each line of the header's msgstr is split at its first colon, so "Language: de" becomes
        // ("Language", "de"). Repeated names are all kept, in order.
        for (const QString& entry : m_current.str.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const qsizetype colon = entry.indexOf(QLatin1Char(':'));
            // A name of blanks only is no name: the field could not be written back as a header line.
            const QString name = colon > 0 ? entry.left(colon).trimmed() : QString();
            if (name.isEmpty())
                Fail(m_fileName, m_current.line,
                    QStringLiteral("the header line \"%1\" is not of the form \"Name: value\"").arg(entry));
            m_catalogue.header.append({ name, entry.mid(colon + 1).trimmed() });
        }
        const QString type = m_catalogue.HeaderValue(QStringLiteral("Content-Type"));
        const qsizetype at = type.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
        if (at >= 0) {
            // Eight is the length of "charset=". "text/plain; charset=UTF-8; x" yields "UTF-8". A
            // Content-Type without charset= passes unchecked.
            const QString charset = type.mid(at + 8).section(QLatin1Char(';'), 0, 0).trimmed();
            if (charset.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0
                && charset.compare(QLatin1String("CHARSET"), Qt::CaseInsensitive) != 0)
                Fail(m_fileName, m_current.line,
                    QStringLiteral("the catalogue says charset=%1; only UTF-8 catalogues are read").arg(charset));
        }
    }

    void Message()
    {
        // Context and id are joined by U+0004, so context "a" with id "bc" and context "ab" with
        // id "c" make different keys.
        const QString key = (m_current.hasContext ? m_current.context : QString()) + QChar(4) + m_current.id;
        // value() returns 0 for an absent key, and lines count from 1, so 0 means the message has
        // not been seen.
        if (const int earlier = m_seen.value(key); earlier != 0)
            Fail(m_fileName, m_current.line,
                QStringLiteral("the message \"%1\" of context \"%2\" is already at line %3")
                    .arg(m_current.id, m_current.context)
                    .arg(earlier));
        m_seen.insert(key, m_current.line);
        m_catalogue.messages.append(std::move(m_current));
    }

    QString m_fileName;
    int m_line = 0;
    // The result under construction; Run moves it out once the whole text is read.
    PoCatalogue m_catalogue;
    // The message being read, which Finish appends once its msgstr is complete.
    PoMessage m_current;
    // Comments read since the last message, not yet given to any message.
    PoMessage m_pending;
    Field m_field = Field::None;
    // These two flags record whether the current message has reached its msgid and its msgstr;
    // Finish and the msgstr check rely on them.
    bool m_hasId = false;
    bool m_hasStr = false;
    bool m_sawHeader = false;
    // Maps each context-and-id key to the line of its first msgid.
    QHash<QString, int> m_seen;
};

} // namespace

QString PoCatalogue::HeaderValue(const QString& name) const
{
    // Names match without regard to case, and the first match wins. A present field whose value is
    // null is returned as an empty non-null string, while an absent field gives a null QString, so
    // callers can tell the two apart with isNull().
    for (const auto& field : header)
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second.isNull() ? QStringLiteral("") : field.second;
    return {};
}

QStringList PoCatalogue::HeaderValues(const QString& name) const
{
    QStringList values;
    // Every matching field is returned, in header order.
    for (const auto& field : header)
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            values << field.second;
    return values;
}

PoCatalogue ParsePo(const QByteArray& bytes, const QString& fileName)
{
    // The whole file is decoded at once; the per-line pass below runs only to name the line where
    // decoding failed.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        // Name the first line that is not UTF-8.
        const QList<QByteArray> lines = bytes.split('\n');
        for (qsizetype n = 0; n < lines.size(); ++n) {
            QStringDecoder lineDecoder(QStringDecoder::Utf8);
            const QString decoded = lineDecoder.decode(lines[n]);
            if (lineDecoder.hasError())
                Fail(fileName, int(n + 1), QStringLiteral("the text is not UTF-8"));
        }
        Fail(fileName, 1, QStringLiteral("the text is not UTF-8"));
    }
    // A leading byte-order mark is removed so that the first line's '#' or keyword is recognised.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return Parser(fileName).Run(text);
}

QByteArray WritePo(const PoCatalogue& catalogue)
{
    QString out;
    for (const QString& comment : catalogue.headerComments)
        out += comment.isEmpty() ? QStringLiteral("#\n") : QStringLiteral("# %1\n").arg(comment);
    QString header;
    for (const auto& field : catalogue.header)
        header += field.first + QStringLiteral(": ") + field.second + QLatin1Char('\n');
    // The header is always written first, as msgid "" with its fields on continuation lines, each
    // ending in an escaped \n.
    out += QLatin1String("msgid \"\"\nmsgstr \"\"\n");
    // Empty lines are skipped, and a value that holds a line break is split across two header
    // lines.
    for (const QString& line : header.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out += QStringLiteral("\"%1\\n\"\n").arg(Escape(line));
    for (const PoMessage& message : catalogue.messages) {
        // A blank line separates messages. Comments follow the order the parser reads: translator,
        // extracted, references, flags.
        out += QLatin1Char('\n');
        for (const QString& comment : message.translatorComments)
            out += comment.isEmpty() ? QStringLiteral("#\n") : QStringLiteral("# %1\n").arg(comment);
        for (const QString& comment : message.extractedComments)
            out += QStringLiteral("#. %1\n").arg(comment);
        for (const QString& reference : message.references)
            out += QStringLiteral("#: %1\n").arg(reference);
        if (!message.flags.isEmpty())
            out += QStringLiteral("#, %1\n").arg(message.flags.join(QStringLiteral(", ")));
        if (message.hasContext)
            WriteString(out, "msgctxt", message.context);
        WriteString(out, "msgid", message.id);
        WriteString(out, "msgstr", message.str);
    }
    return out.toUtf8();
}

QString EscapeHeaderValue(const QString& value)
{
    // Turns backslash, line feed and carriage return into two-character sequences so a value fits
    // on one header line. "a\nb" becomes a, backslash, n, b.
    QString out;
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

QString UnescapeHeaderValue(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // Reverses EscapeHeaderValue. A backslash that ends the value is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        // Unknown pairs such as "\t" are kept as both characters, so for the three escapes handled
        // here the round trip through both functions gives back the original text.
        const QChar e = value[++i];
        if (e == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (e == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (e == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else
        {
            // Any other backslash is the translator's own.
            out += c;
            out += e;
        }
    }
    return out;
}
