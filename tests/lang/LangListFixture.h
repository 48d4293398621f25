// Test fixture of the language list: a program folder with language files, a small form with a label the
// files translate, the user's store in a folder of the test's own, and a list set up as the main window's.
#pragma once

#include "lang/C_LangPack.h"
#include "lang/C_LangRecordFile.h"
#include "lang/Lang_Storageobj.h"
#include "platform/RegistryStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace langfixture {

inline const QString kKey = QStringLiteral("Software\\Quillmoor\\Brevlin");
inline const QString kBuiltIn = QStringLiteral("Built-in");

inline QByteArray BitmapFile(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    return bytes;
}

// What a language file of revision 4 says about itself and the one text it translates.
struct Language {
    quint32 code = 0x040C;
    QString listName = QStringLiteral("Fran\u00E7ais");
    QString headerName = QStringLiteral("Langue fran\u00E7aise");
    QString listDetail = QStringLiteral("France");
    QString caption = QStringLiteral("Bonjour");
    quint32 version = 0x0307100C;
    int charset = 0;
    QImage flag {};
};

// The test's own folders: the program folder and the user's store.
class Folders {
public:
    Folders()
        : m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        // Everything the list reads or writes lies in the test's own folder, never in the home.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
        QDir().mkpath(ProgramDir());
    }
    ~Folders() { qputenv("XDG_CONFIG_HOME", m_oldConfig); }

    QString ProgramDir() const { return m_home.filePath(QStringLiteral("program")) + QLatin1Char('/'); }
    QString ProgramFile() const { return ProgramDir() + QStringLiteral("brevlin"); }
    QString FileOf(quint32 code) const
    {
        return ProgramDir() + QStringLiteral("BVN_") + QStringLiteral("%1").arg(code, 8, 16, QLatin1Char('0')).toUpper()
            + QStringLiteral(".SPK");
    }

    // A language file of revision 4.
    void Write(const Language& language) const
    {
        LanguageFile file;
        LanguageDescription& description = file.description;
        description.revision = 4;
        description.languageCode = static_cast<quint16>(language.code & 0xFFFF);
        description.listName = language.listName;
        description.headerName = language.headerName;
        description.listDetail = language.listDetail;
        description.programVersion = language.version;
        description.charset = static_cast<quint8>(language.charset);
        if (!language.flag.isNull())
            description.flagBitmap = BitmapFile(language.flag);
        LanguageBlock block;
        block.path = QStringLiteral("MainDlg.caption_lbl");
        block.caption = { language.caption, true };
        file.blocks.append(block);
        QVERIFY(WriteLanguageFile(FileOf(language.code), file));
    }

    // A language file of `revision` written record by record: the header and texts 1 to 5, nothing more.
    void WriteRaw(quint32 code, quint16 revision, const QByteArray& name, const QByteArray& detail) const
    {
        QFile::remove(FileOf(code));
        TStorefile store(LanguageFileSignature(), FileOf(code));
        QVERIFY(store.Open());
        store.AppendInt(0, static_cast<qint32>((quint32(revision) << 16) | (code & 0xFFFF)));
        store.AppendText(1, name);
        store.AppendText(2, "header");
        store.AppendText(3, detail);
        store.AppendText(4, QByteArray());
        store.AppendText(5, QByteArray());
        QVERIFY(store.Close());
    }

    // A file with the name of a language file that is not one.
    void WriteForeign(quint32 code) const
    {
        QFile file(FileOf(code));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a language file at all");
    }

    static std::optional<qint32> Stored()
    {
        return platform::RegistryStore().ReadInteger(kKey, QStringLiteral("langue"));
    }
    static void Store(qint32 code)
    {
        QVERIFY(platform::RegistryStore().WriteInteger(kKey, QStringLiteral("langue"), code));
    }

private:
    QByteArray m_oldConfig;
    QTemporaryDir m_home;
};

// A main window "MainDlg" with a label the language files translate, and its language list "langue".
struct ProgramForm {
    std::unique_ptr<QMainWindow> form = std::make_unique<QMainWindow>();
    QLabel* label = nullptr;
    TLangList* list = nullptr;
    QStringList errors;
    int afterSwitches = 0;
    QObject* lastSender = nullptr;

    ProgramForm(const Folders& folders, const QStringList& arguments = {}, quint16 userLanguage = 0x0409)
    {
        form->setObjectName(QStringLiteral("MainDlg"));
        label = new QLabel(kBuiltIn, form.get());
        label->setObjectName(QStringLiteral("caption_lbl"));
        LangListEnvironment environment;
        environment.programFile = folders.ProgramFile();
        environment.arguments = arguments;
        environment.userLanguage = [userLanguage] { return userLanguage; };
        environment.programVersion = [] { return PackVersion(2, 1, 0, 57); };
        environment.imeName = [] { return QStringLiteral("test input method"); };
        list = new TLangList(form.get(), QStringLiteral("langue"), environment);
        list->SetFilePrefix(QStringLiteral("BVN_"));
        list->SetRegKey(kKey);
        list->SetErrorShower([this](const QString& message) { errors.append(message); });
        list->SetAfterLanguageSwitch([this](QObject* sender) {
            ++afterSwitches;
            lastSender = sender;
        });
    }
};

} // namespace langfixture
