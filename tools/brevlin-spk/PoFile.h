// Gettext PO catalogues: the messages translators edit, read from and written to text.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <stdexcept>

// Raised for a catalogue that cannot be read; the message names the line ("fr.po:12: ...").
class PoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One message of a catalogue.
struct PoMessage {
    QStringList translatorComments; // "# ..."
    QStringList extractedComments; // "#. ..."
    QStringList references; // "#: ..."
    QStringList flags; // "#, fuzzy, no-show-hint"
    bool hasContext = false;
    QString context; // msgctxt
    QString id; // msgid
    QString str; // msgstr; empty while untranslated
    int line = 0; // where its msgid stands, for messages read from a file

    bool HasFlag(const QString& flag) const { return flags.contains(flag); }
};

// A whole catalogue: the header's fields, in order, and the messages other than the header.
struct PoCatalogue {
    QList<QPair<QString, QString>> header; // "Content-Type" -> "text/plain; charset=UTF-8"
    QStringList headerComments; // translator comments above the header
    QList<PoMessage> messages;

    // The value of the first header field `name` (compared without regard to letter case); null when absent.
    QString HeaderValue(const QString& name) const;
    // Every value of the header fields named `name`, in order.
    QStringList HeaderValues(const QString& name) const;
};

// Reads a catalogue in UTF-8 (the charset its header names must be UTF-8, or the template's placeholder
// "CHARSET"). Obsolete messages ("#~") are dropped. `fileName` only names the file in error messages. Throws
// PoError for anything that is not a well-formed catalogue: an unknown keyword, a string without its closing
// quote, an unknown escape, a plural form, two messages with the same context and text.
PoCatalogue ParsePo(const QByteArray& text, const QString& fileName);

// The catalogue as PO text in UTF-8: the header first, then each message with its comments, flags and context.
QByteArray WritePo(const PoCatalogue& catalogue);

// Header field values are one line each: a line break in a value is written as "\n", a backslash as "\\".
QString EscapeHeaderValue(const QString& value);
QString UnescapeHeaderValue(const QString& value);
