// Qt's own texts (file dialog, print dialog, message-box buttons) in the language the program shows.
#pragma once

#include <QString>

class QLocale;

// The locale of a Windows language identifier: the first row of the language table with that identifier, else
// the first of its primary language; the C locale for an identifier the table does not know.
QLocale LocaleOfLanguageId(quint16 languageId);

// Installs Qt's translation ("qtbase_<lang>.qm" in `folder`, Qt's own translations folder when empty) for the
// language `languageId`, in place of the one installed before. English, and a language Qt has no translation
// for, leave Qt's built-in English texts. True when a translation is installed now. User-interface thread
// only: windows made afterwards (dialogs, message boxes) show the texts of the language installed.
bool ApplyQtTranslation(quint16 languageId, const QString& folder = QString());

// The locale of the language applied last, for numbers shown in that language's way (a decimal comma in
// French); the system's locale until a language is applied.
QLocale ShownLanguageLocale();

// The file name of Qt's translation installed now; empty when Qt shows its built-in English texts.
QString InstalledQtTranslation();
