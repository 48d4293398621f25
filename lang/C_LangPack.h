// TLangList: the language list component that finds the language files, switches the forms between them,
// remembers the choice and writes the translators' template on request.
#pragma once

// Usage on a form (the main window):
//
//     auto* langue = new TLangList(this, QStringLiteral("langue"),
//                                  LangListEnvironment::System(programFile, arguments));
//     langue->SetFilePrefix(QStringLiteral("BVN_"));
//     langue->SetRegKey(QStringLiteral("Software\\Quillmoor\\Brevlin"));
//     langue->SetAfterLanguageSwitch([this](QObject*) { langueAfterLanguageSwitch(); });
//     langue->Loaded();
//
// Loaded() ends the set-up: from then on the list reacts to the application's activation before any handler
// connected to QGuiApplication::applicationStateChanged (the form's own activation component). Its
// first-activation work (template export on "-co" or "/CO", finding the files, restoring the remembered
// language) runs once; after an error it is shown and the work is tried again at the next activation. A
// form whose own first-activation work may start without an activation (a timer after showing) calls
// ActivationHookActivate() first: once the work is done it does nothing.

#include "lang/C_LangRecord.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLocale;

// Where the language list finds the system. Empty functions take the real system.
struct LangListEnvironment {
    QString programFile; // full path of the running program
    QStringList arguments; // command-line parameters, without the program
    // The folder below which the language files lie, with a trailing "/"; empty for the program's folder.
    QString filesFolder;
    // Where "-co" writes the template; empty for the language folder. An installed copy cannot write there.
    std::function<QString()> templateFolder;
    std::function<quint16()> userLanguage; // the user's Windows language identifier, 0 when unknown
    std::function<quint32()> programVersion; // the program's version, packed as language files carry it
    std::function<QString()> imeName; // the name of the system's default input method
    // Where Qt's own translations (qtbase_<lang>.qm) lie; empty for Qt's own translations folder.
    QString qtTranslationsFolder;

    // The real system for the program at `programFile`: its shipped files' folder (share/brevlin/ once
    // installed, else the program's folder), the user's language from the system locale, the version from the
    // program file's version resource.
    static LangListEnvironment System(const QString& programFile, const QStringList& arguments);
};

// True when the command-line argument asks for the translators' template: "-co" or "/CO", in any letter case,
// possibly followed by more letters. A path with a slash after its first character ("/covers/photo.jpg", a
// picture a file manager hands over) never does.
bool IsTemplateOption(const QString& argument);

// The Windows language identifiers the list looks for, in the order they are listed (145 of them).
const QList<quint16>& ProbedLanguageIds();

// One row of the table from system locales to Windows language identifiers.
struct LanguageLocale {
    quint16 languageId;
    int language; // QLocale::Language
    int script; // QLocale::Script; AnyScript when the language is written one way here
    int territory; // QLocale::Territory; AnyTerritory when any will do
};
// The table: every probed identifier at least once; the first row of a language is its default.
const QList<LanguageLocale>& LanguageLocales();
// The Windows language identifier of `locale`: same language, territory and script; else same language and
// territory; else same language and script; else the first identifier of the language; 0 for a language
// without one.
quint16 WindowsLanguageId(const QLocale& locale);

// Four dot-separated numbers of a version packed as 8 bits major, 8 minor, 6 release and 10 build.
QString PackedVersionText(quint32 version);
// A version packed that way, each part cut to its width.
quint32 PackVersion(quint32 major, quint32 minor, quint32 release, quint32 build);

// One entry of the list: its display text and its language code (variant × 65536 + language identifier).
struct LanguageEntry {
    QString text;
    quint32 code = 0;
};

// Owned by its form; owns its two language records and its activation hook. Switching applies a language
// file to every form of the application (or to the owner form alone with CplCompatibility). User-interface
// thread only.
class TLangList : public QObject {
    Q_OBJECT
    Q_PROPERTY(int LanguageIndex READ LanguageIndex WRITE SetLanguageIndex)
    Q_PROPERTY(QString FilePrefix READ FilePrefix WRITE SetFilePrefix)
    Q_PROPERTY(QStringList ExcludedComps READ ExcludedComps WRITE SetExcludedComps)
    Q_PROPERTY(QString SubDir READ SubDir WRITE SetSubDir)
    Q_PROPERTY(bool CplCompatibility READ CplCompatibility WRITE SetCplCompatibility)
    Q_PROPERTY(bool Autoload READ Autoload WRITE SetAutoload)
    Q_PROPERTY(QString RegKey READ RegKey WRITE SetRegKey)

public:
    // Asked before a switch between two language codes; setting `canChange` to false refuses it.
    using BeforeChangeEvent = std::function<void(TLangList* sender, quint32 oldCode, quint32 newCode, bool& canChange)>;
    // Told after a successful switch.
    using NotifyEvent = std::function<void(QObject* sender)>;
    // Shows an error that ended a start-up or a switch.
    using ErrorShower = std::function<void(const QString& message)>;

    // An empty list owned by `owner` (its form) and named `name`; the name is also the registry value.
    TLangList(QObject* owner, const QString& name, LangListEnvironment environment);
    ~TLangList() override;

    // Ends the set-up: the translated tree (the application, or the owner with CplCompatibility), the two
    // records and the activation hook. Call once, after the published properties are set.
    void Loaded();

    int LanguageIndex() const { return m_languageIndex; }
    // Switches to entry `index` (nothing for an index out of range): asks BeforeLanguageSwitch, remembers the
    // choice (Autoload), applies the entry's file and tells AfterLanguageSwitch when it was applied. Throws
    // LanguageFileError for a file of a later revision; the index and the remembered choice keep the entry.
    void SetLanguageIndex(int index);
    QString FilePrefix() const { return m_filePrefix; }
    void SetFilePrefix(const QString& prefix) { m_filePrefix = prefix; }
    QStringList ExcludedComps() const { return m_excludedComps; }
    // Kept sorted without regard to letter case, each name once.
    void SetExcludedComps(const QStringList& names);
    QString SubDir() const { return m_subDir; }
    void SetSubDir(const QString& subDir) { m_subDir = subDir; }
    bool CplCompatibility() const { return m_cplCompatibility; }
    void SetCplCompatibility(bool ownerOnly) { m_cplCompatibility = ownerOnly; }
    bool Autoload() const { return m_autoload; }
    void SetAutoload(bool autoload) { m_autoload = autoload; }
    QString RegKey() const { return m_regKey; }
    void SetRegKey(const QString& key) { m_regKey = key; }
    const BeforeChangeEvent& BeforeLanguageSwitch() const { return m_beforeSwitch; }
    void SetBeforeLanguageSwitch(BeforeChangeEvent handler) { m_beforeSwitch = std::move(handler); }
    const NotifyEvent& AfterLanguageSwitch() const { return m_afterSwitch; }
    void SetAfterLanguageSwitch(NotifyEvent handler) { m_afterSwitch = std::move(handler); }
    // Where errors of the start-up and of switches go; the application's error box by default.
    void SetErrorShower(ErrorShower shower) { m_showError = std::move(shower); }
    // Shows `message` through the error shower.
    void ShowError(const QString& message) const;

    // The language files found by the last Enumerate(), in probe order.
    const QList<LanguageEntry>& Languages() const { return m_languages; }
    // The folder of the program file, with a trailing "/".
    QString ProgramDir() const { return m_programDir; }
    // The last switch read and applied its file.
    bool LanguageLoaded() const { return m_languageLoaded; }
    // The first-activation work has been done.
    bool Activated() const { return m_activated; }
    // The record that applies files (null before Loaded()).
    TLanguageRecord* CurrentRecord() const { return m_currentRecord.get(); }
    // The record of the built-in language, from which the template is written (null before Loaded()).
    TLanguageRecord* BaseRecord() const { return m_baseRecord.get(); }

    // Rebuilds Languages from the files of the language folder; true when at least one file opened.
    bool Enumerate();
    // The folder of the language files, with a trailing "/".
    QString LanguageFolder() const;
    // The file "-co" writes: the template in the template folder (the language folder unless the environment
    // names another).
    QString TemplateFileName() const;
    // Writes the translators' template of the built-in texts to `fileName`, as "-co" does but without a
    // sound or a message: the forms' texts, the program's version and the main form's font. False when it
    // cannot be written; throws LanguageFileError as the record does.
    bool WriteTemplate(const QString& fileName);
    // The code of entry `index`; 0 out of range.
    quint32 CodeAt(int index) const;
    // The header name of the current language when the last switch applied its file; else empty.
    QString CurrentHeaderName() const;
    // Loads the flag of language `languageId` (from the file of variant 0) into `picture`; false, with an
    // empty picture, when there is no such file or it holds no readable flag.
    bool LoadFlag(quint16 languageId, QImage& picture) const;

    // The first-activation work; does nothing once it has been done or while it runs. An error is shown
    // and leaves the work to the next activation.
    void ActivationHookActivate();

protected:
    // Asks BeforeLanguageSwitch when assigned; otherwise allows the switch.
    virtual void DoBeforeLanguageSwitch(quint32 oldCode, quint32 newCode, bool& canChange);
    // Tells AfterLanguageSwitch, with this list as sender, when assigned.
    virtual void DoAfterLanguageSwitch();

private:
    QString FileNameOf(quint32 code) const;
    void SaveChoice();
    void RestoreChoice();
    // Index of the first entry whose code, masked with `mask`, equals `code` masked; -1 when none.
    int FindEntry(quint32 code, quint32 mask) const;
    void ExportTemplate();
    bool ExportRequested() const;

    LangListEnvironment m_environment;
    QObject* m_treeRoot = nullptr;
    std::unique_ptr<TLanguageRecord> m_baseRecord;
    std::unique_ptr<TLanguageRecord> m_currentRecord;
    QList<LanguageEntry> m_languages;
    QString m_programDir;
    int m_languageIndex = 0;
    bool m_languageLoaded = false;
    quint16 m_writeRevision = 4;
    QString m_filePrefix;
    QStringList m_excludedComps;
    QString m_subDir;
    bool m_cplCompatibility = false;
    BeforeChangeEvent m_beforeSwitch;
    NotifyEvent m_afterSwitch;
    ErrorShower m_showError;
    QObject* m_activationHook = nullptr;
    bool m_activated = false;
    bool m_activating = false;
    bool m_autoload = true;
    QString m_regKey = QStringLiteral("Software\\ZAV\\Localization");
};
