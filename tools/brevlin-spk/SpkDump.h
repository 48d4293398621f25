// Every record of a language file, described for people.
#pragma once

#include <QString>

#include <stdexcept>

// Raised for a file that cannot be dumped: missing, or not a language file.
class SpkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One line a record (the lines of an item list indented below it): its number, tag, meaning and value, texts
// decoded from the file's code page and quoted. A damaged end of the file and a record count in the header
// that disagrees with the records are reported too; `damage`, when given, receives the sentence about a
// damaged end (empty for a whole file). Throws SpkError for a missing file, one that is not a language file,
// or one too large to be one.
QString DumpLanguageFile(const QString& fileName, QString* damage = nullptr);
// The sentence for a language file that holds more than a language file may.
QString TooLargeText(const QString& fileName);
