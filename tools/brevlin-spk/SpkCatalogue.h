// Language files as PO catalogues and back: one message per text of a component, keyed by component path.
#pragma once

#include "lang/C_LangRecordFile.h"
#include "tools/brevlin-spk/PoFile.h"

#include <QString>

#include <optional>

// How a message names its text (its msgctxt):
//   "MainDlg.print_btn"        the caption (or text) of the component
//   "MainDlg.print_btn:hint"   its hint
//   "MainDlg.main_ts:12"       entry 12 (from 0) of its items or lines
// A path that itself holds ":" names its caption "path:caption".
// Flags of a message: "fuzzy" (not applied), "no-show-hint" (the component keeps its hint hidden),
// "layout-right" / "layout-left" / "layout-N" (the block's layout value), "blank" (translated to an empty text).

enum class TextKind { Caption, Hint, Item };

// What one message context names.
struct TextKey {
    QString path;
    TextKind kind = TextKind::Caption;
    int index = 0; // the entry, for TextKind::Item
};

QString ContextOf(const TextKey& key);
// The text a context names; nothing for a context that names no text.
std::optional<TextKey> ParseContext(const QString& context);

// The catalogue of `file`: its description in the header, then one message per text. With `original` (the
// template of the same program) each msgid is the built-in text and msgstr the file's translation, in the
// template's order; texts of the file that the template does not have follow it. Without a template each
// msgid is the file's own text. A text the file does not mark as translated has an empty msgstr.
PoCatalogue CatalogueFromLanguageFile(const LanguageFile& file, const LanguageFile* original);

// Adds to `catalogue`, translated by its own built-in text, every text of the template `original` that the
// catalogue has no message for: a language file built from it shows every text, even the texts the program
// gains after the catalogue was written (the English file is built this way from a header alone).
void CompleteFromTemplate(PoCatalogue& catalogue, const LanguageFile& original);

// Settings of a build that do not come from the catalogue.
struct BuildOptions {
    QString baseFolder; // where a flag named in the header is looked for
    std::optional<quint32> programVersion; // packed; replaces the header's X-Program-Version
    QString flagFile; // replaces the header's flag
};

// The language file that `catalogue` describes (written as revision 4): every message with a msgstr (or the
// flag "blank") and without "fuzzy" is a translated text, every other text keeps its msgid untranslated.
// Throws PoError, naming `fileName` and the line, for a header or message that cannot be made into a language
// file: a missing or bad language code, an unknown character set, a text the character set's code page cannot
// hold, a context that names no text, a flag picture that cannot be read.
LanguageFile LanguageFileFromCatalogue(const PoCatalogue& catalogue, const QString& fileName,
    const BuildOptions& options);

// The packed version of "a.b.c.d" (8, 8, 6 and 10 bits); nothing when it is not such a text or a part is
// too large.
std::optional<quint32> PackVersion(const QString& text);
QString VersionText(quint32 packed);

// The character set a language is written in: 238 for Polish and the other Central European languages, 204
// for Russian and the Cyrillic ones, 161 Greek, ..., 0 (code page 1252) for the Western languages.
int DefaultCharset(quint16 languageCode);
