// TLanguageRecord: one language's description, a language file applied to the running forms, and the
// translators' template written from them.
#pragma once

#include "lang/C_LangRecordFile.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

class QObject;

// Raised when a language file is of a revision this program cannot read.
class LanguageFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Moves texts between the components under a root and a language file. Applying reads the file and writes
// the translations straight into the components' properties (captions, texts, hints, item lists, alignment,
// fonts); nothing is kept that would undo it. Exporting writes the built-in texts of every translatable
// component. Keeps the description of the last file read. Owned by the language list; user-interface thread
// only.
class TLanguageRecord {
public:
    // `writeRevision`: the revision exported files carry. `root`: the application object (all its forms) or
    // one form. `excluded`: names or paths of components never translated, compared without regard to letter
    // case; owned by the caller, may be null.
    TLanguageRecord(quint16 writeRevision, QObject* root, const QStringList* excluded = nullptr);

    quint16 WriteRevision() const { return m_writeRevision; }
    QObject* Root() const { return m_root; }
    // The description of the last file read; the language list fills in the template's before exporting.
    const LanguageDescription& Description() const { return m_description; }
    LanguageDescription& Description() { return m_description; }
    // The flag of the description as a picture; a null picture when there is none or it is not a bitmap.
    QImage FlagPicture() const;
    // Stores `picture` as the description's flag, as a Windows bitmap file image (nothing for a null picture).
    void SetFlagPicture(const QImage& picture);

    // Reads the language file `fileName` (revision 0 to 4) and applies it to every component under the root.
    // False, with nothing changed, when the file is missing, is not a language file or has fewer than 6
    // records; true when it was read to its end. Throws LanguageFileError "Format not supported in this
    // revision" for a later revision, after taking its records 0 to 5 into the description.
    bool ApplyFile(const QString& fileName);

    // Writes the template `fileName`: records 0 to 13 from the description, then a block of the built-in texts
    // of every component that has a caption or text, a hint, items or lines, in the code page of the
    // description's character set. A component that raises an error is reported ("Exception %s - component No
    // %d") and left out, and the export goes on. False when the file could not be created or written
    // completely. Throws StorefileError when an earlier file could not be replaced and opens only for reading.
    bool ExportTemplate(const QString& fileName);

    // Where the report of a component that failed during an export goes; a message box by default.
    void SetMessageShower(std::function<void(const QString&)> shower) { m_showMessage = std::move(shower); }

private:
    bool IsExcluded(const QString& name, const QString& path) const;
    void TakeDescription(const LanguageDescription& read, LanguageFileStatus status);
    void ApplyBlocks(const LanguageFile& file);
    void ApplyLegacyBlocks(const LanguageFile& file);
    void ShowMessage(const QString& text) const;

    quint16 m_writeRevision;
    QObject* m_root;
    const QStringList* m_excluded;
    LanguageDescription m_description;
    std::function<void(const QString&)> m_showMessage;
};
