// The sentences that pictures, printers and files give the user, in the user's language.
#pragma once

#include <QString>

class TTextStorage;

// `english`, a sentence of the engine or the system layer (an error of a picture, a printer or a file), in the
// language of `texts`. The engine writes its sentences in English from fixed patterns with names and details
// filled in ("The picture file %1 is empty."); each pattern has its place in the main window's text store,
// from kFirstMessageText on. The pattern that gives `english` is translated, and the details filled in are
// translated in turn when they are sentences of their own ("Not a JPEG file: ..."). A sentence of no known
// pattern, or a store without translations, comes back unchanged.
QString TranslateMessage(const TTextStorage* texts, const QString& english);
