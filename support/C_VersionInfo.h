// TVersionInfo: the version information of an executable file, read on first use and kept until another file is chosen.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>

// Describes one executable through its version resource: the fixed version numbers and flags, the language
// of its string table and the usual version strings. Nothing is read until a value is asked for; the values
// of a file that was read are kept until FileName changes. A file without a readable version resource, a
// translation table or fixed file information is read again at every request and gives empty texts and
// zeros. Owned by its creator (a form or a function); used on one thread at a time.
class TVersionInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Comments READ Comments WRITE SetComments)
    Q_PROPERTY(QString CompanyName READ CompanyName WRITE SetCompanyName)
    Q_PROPERTY(QString FileDescription READ FileDescription WRITE SetFileDescription)
    Q_PROPERTY(QDateTime FileDate READ FileDate)
    Q_PROPERTY(quint32 FileFlags READ FileFlags WRITE SetFileFlags)
    Q_PROPERTY(quint32 FileFlagsMask READ FileFlagsMask WRITE SetFileFlagsMask)
    Q_PROPERTY(quint32 FileMajorVersion READ FileMajorVersion WRITE SetFileMajorVersion)
    Q_PROPERTY(quint32 FileMinorVersion READ FileMinorVersion WRITE SetFileMinorVersion)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(quint32 FileOS READ FileOS WRITE SetFileOS)
    Q_PROPERTY(quint32 FileType READ FileType WRITE SetFileType)
    Q_PROPERTY(quint32 FileSubtype READ FileSubtype WRITE SetFileSubtype)
    Q_PROPERTY(QString FileVersion READ FileVersion WRITE SetFileVersion)
    Q_PROPERTY(double FileVersionFloat READ FileVersionFloat)
    Q_PROPERTY(quint32 FileVersionInt READ FileVersionInt)
    Q_PROPERTY(QString InternalName READ InternalName WRITE SetInternalName)
    Q_PROPERTY(int LanguageCount READ LanguageCount WRITE SetLanguageCount)
    Q_PROPERTY(QString LanguageName READ LanguageName WRITE SetLanguageName)
    Q_PROPERTY(QString LegalCopyright READ LegalCopyright WRITE SetLegalCopyright)
    Q_PROPERTY(QString LegalTrademark READ LegalTrademark WRITE SetLegalTrademark)
    Q_PROPERTY(QString OriginalFilename READ OriginalFilename WRITE SetOriginalFilename)
    Q_PROPERTY(quint32 ProductMajorVersion READ ProductMajorVersion WRITE SetProductMajorVersion)
    Q_PROPERTY(quint32 ProductMinorVersion READ ProductMinorVersion WRITE SetProductMinorVersion)
    Q_PROPERTY(QString ProductName READ ProductName WRITE SetProductName)
    Q_PROPERTY(QString ProductVersion READ ProductVersion WRITE SetProductVersion)
    Q_PROPERTY(double ProductVersionFloat READ ProductVersionFloat)
    Q_PROPERTY(quint32 TranslationValue READ TranslationValue WRITE SetTranslationValue)
    Q_PROPERTY(bool InfoLoaded READ InfoLoaded)

public:
    // A component that describes no file yet.
    explicit TVersionInfo(QObject* owner = nullptr);
    ~TVersionInfo() override;

    // The file described; empty until one is chosen.
    QString FileName() const { return m_fileName; }
    // Chooses the file at `path` and forgets the values read so far; a path where no file exists changes
    // nothing, so the previous file stays chosen with its values.
    void SetFileName(const QString& path);
    // Chooses the running program's own file.
    void UseModuleFile();
    // Reads the chosen file's version resource now; InfoLoaded tells whether that succeeded.
    void LoadInfo();
    // True once the values of the chosen file have been read successfully.
    bool InfoLoaded() const { return m_infoLoaded; }

    // Each value below reads the file first when it has not been read yet.

    // The version strings of the first translation's string table; empty when absent.
    QString Comments() const;
    QString CompanyName() const;
    QString FileDescription() const;
    QString InternalName() const;
    QString LegalCopyright() const;
    // The "LegalTrademarks" string.
    QString LegalTrademark() const;
    QString OriginalFilename() const;
    QString ProductName() const;
    // The "FileVersion" string without its "(" and ")" characters.
    QString FileVersion() const;
    // The "ProductVersion" string without its "(" and ")" characters.
    QString ProductVersion() const;
    // FileVersion read as a decimal number (VersionTextToFloat); 0 when it is none.
    double FileVersionFloat() const;
    // ProductVersion read as a decimal number (VersionTextToFloat); 0 when it is none.
    double ProductVersionFloat() const;
    // FileVersion packed into one word (VersionTextToInt).
    quint32 FileVersionInt() const;

    // The file version's two words from the fixed file information: major × 65536 + minor, then
    // release × 65536 + build (3.4.7.120 gives 196612 and 458872).
    quint32 FileMajorVersion() const;
    quint32 FileMinorVersion() const;
    // The product version's two words, packed the same way.
    quint32 ProductMajorVersion() const;
    quint32 ProductMinorVersion() const;
    // The flags, the flag mask, the operating system, type and subtype of the fixed file information.
    quint32 FileFlags() const;
    quint32 FileFlagsMask() const;
    quint32 FileOS() const;
    quint32 FileType() const;
    quint32 FileSubtype() const;
    // The file date of the fixed file information in UTC; invalid when the file carries none (the usual case).
    QDateTime FileDate() const;

    // The first translation: language identifier in the low 16 bits, code page in the high 16 bits.
    quint32 TranslationValue() const;
    // The number of entries in the translation table.
    int LanguageCount() const;
    // The English name of the first translation's language, such as "English (United States)".
    QString LanguageName() const;

    // The values come from the file alone: a write through these is accepted and changes nothing, not even
    // whether the file has been read.
    void SetComments(const QString&) { }
    void SetCompanyName(const QString&) { }
    void SetFileDescription(const QString&) { }
    void SetFileFlags(quint32) { }
    void SetFileFlagsMask(quint32) { }
    void SetFileMajorVersion(quint32) { }
    void SetFileMinorVersion(quint32) { }
    void SetFileOS(quint32) { }
    void SetFileType(quint32) { }
    void SetFileSubtype(quint32) { }
    void SetFileVersion(const QString&) { }
    void SetInternalName(const QString&) { }
    void SetLanguageCount(int) { }
    void SetLanguageName(const QString&) { }
    void SetLegalCopyright(const QString&) { }
    void SetLegalTrademark(const QString&) { }
    void SetOriginalFilename(const QString&) { }
    void SetProductMajorVersion(quint32) { }
    void SetProductMinorVersion(quint32) { }
    void SetProductName(const QString&) { }
    void SetProductVersion(const QString&) { }
    void SetTranslationValue(quint32) { }

private:
    // Everything read from the file; all empty or zero until a read succeeds.
    struct Values {
        QString comments;
        QString companyName;
        QString fileDescription;
        QDateTime fileDate;
        quint32 fileFlags = 0;
        quint32 fileFlagsMask = 0;
        quint32 fileMajorVersion = 0;
        quint32 fileMinorVersion = 0;
        quint32 fileOS = 0;
        quint32 fileType = 0;
        quint32 fileSubtype = 0;
        QString fileVersion;
        double fileVersionFloat = 0;
        QString internalName;
        int languageCount = 0;
        QString languageName;
        QString legalCopyright;
        QString legalTrademark;
        QString originalFilename;
        quint32 productMajorVersion = 0;
        quint32 productMinorVersion = 0;
        QString productName;
        QString productVersion;
        double productVersionFloat = 0;
        quint32 translationValue = 0;
    };

    // The values, read first when they are not loaded yet.
    const Values& Loaded() const;
    // Forgets every value read (not the file name).
    void ClearInfo() const;
    // Reads the file into m_values; m_infoLoaded tells whether it succeeded.
    void ReadInfo() const;

    QString m_fileName;
    // A cache filled by the first read, hence mutable: reading a value does not change what it is.
    mutable Values m_values;
    mutable bool m_infoLoaded = false;
};

// A version text packed into one word: 8 bits major, 8 bits minor, 6 bits release, 10 bits build, most
// significant first, each number cut to its width. Numbers are separated by "." or ","; other characters
// are skipped without ending a number; a fifth number and anything after it are ignored. "3.4.7.120" gives
// 50601080, "1.2a.3.4" the same as "1.2.3.4".
quint32 VersionTextToInt(const QString& text);
// A version text as one decimal number: the text itself when it is a number with "." as decimal point;
// otherwise its first "." or "," becomes the decimal point and every other ".", ",", blank and ASCII letter
// goes, and the rest is read in the user's locale. "3.4.7.120" gives 3.4712, "2,5" 2.5,
// "1.0 build 7" 1.07; 0 when nothing readable is left ("Beta").
double VersionTextToFloat(const QString& text);
// The English name of a Windows language identifier, such as "French (France)" for 0x040C; "Language
// Neutral" for 0.
QString WindowsLanguageName(quint16 languageId);
