// Tests of the language list: finding files, display texts, switching, remembering and restoring the choice,
// the start-up on the application's activation, the template export and the flags.
#include "LangListFixture.h"

#include "lang/C_LangPack.h"

#include <QApplication>
#include <QDialog>
#include <QLocale>

using namespace langfixture;

namespace {

using Codes = QList<quint32>;

Codes CodesOf(const TLangList& list)
{
    Codes codes;
    for (const LanguageEntry& entry : list.Languages())
        codes.append(entry.code);
    return codes;
}

void Activate()
{
    QEvent activate(QEvent::ApplicationActivate);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &activate);
}

} // namespace

class TestLangList : public QObject {
    Q_OBJECT

private slots:
    void enumerateFindsFilesInProbeOrderWithoutGaps_data()
    {
        QTest::addColumn<Codes>("files");
        QTest::addColumn<Codes>("foreign");
        QTest::addColumn<Codes>("expected");
        QTest::newRow("a gap ends the variants") << Codes { 0x0000040C, 0x0002040C } << Codes {} << Codes { 0x040C };
        QTest::newRow("variants in order") << Codes { 0x0001040C, 0x0000040C } << Codes {} << Codes { 0x040C, 0x1040C };
        QTest::newRow("probe order, not file order")
            << Codes { 0x0407, 0x0409, 0x042A, 0x0400 } << Codes {} << Codes { 0x0400, 0x0409, 0x0407, 0x042A };
        QTest::newRow("identifier never probed") << Codes { 0x0C1B, 0x0409 } << Codes {} << Codes { 0x0409 };
        QTest::newRow("foreign file passed over, next variant read")
            << Codes { 0x0001040C } << Codes { 0x0000040C } << Codes { 0x1040C };
        QTest::newRow("no files") << Codes {} << Codes {} << Codes {};
    }

    void enumerateFindsFilesInProbeOrderWithoutGaps()
    {
        QFETCH(Codes, files);
        QFETCH(Codes, foreign);
        QFETCH(Codes, expected);
        Folders folders;
        for (quint32 code : files)
            folders.Write({ .code = code });
        for (quint32 code : foreign)
            folders.WriteForeign(code);
        ProgramForm program(folders);
        QCOMPARE(program.list->Enumerate(), !expected.isEmpty());
        QCOMPARE(CodesOf(*program.list), expected);
        // Enumerating again rebuilds the list instead of adding to it.
        program.list->Enumerate();
        QCOMPARE(CodesOf(*program.list), expected);
    }

    void displayText_data()
    {
        QTest::addColumn<int>("revision");
        QTest::addColumn<quint32>("version");
        QTest::addColumn<int>("charset");
        QTest::addColumn<QString>("expected");
        QTest::newRow("revision 0: no version") << 0 << 0u << 0 << QStringLiteral("Fran\u00E7ais - France");
        QTest::newRow("revision 4: version")
            << 4 << 0x0307100Cu << 0 << QStringLiteral("Fran\u00E7ais [3.7.4.12] - France");
        QTest::newRow("highest version parts")
            << 4 << 0xFFFFFFFFu << 0 << QStringLiteral("Fran\u00E7ais [255.255.63.1023] - France");
        // Texts in the code page of the file's own character set: Greek here.
        QTest::newRow("revision 4: Greek file")
            << 4 << 0x01000000u << 161 << QStringLiteral("\u03A3\u03B1 [1.0.0.0] - \u03A3\u03B1");
    }

    void displayText()
    {
        QFETCH(int, revision);
        QFETCH(quint32, version);
        QFETCH(int, charset);
        QFETCH(QString, expected);
        Folders folders;
        if (revision == 0) {
            folders.WriteRaw(0x040C, 0,
                "Fran\xE7"
                "ais",
                "France");
        } else if (charset == 161) {
            folders.Write({ .listName = QStringLiteral("\u03A3\u03B1"),
                .listDetail = QStringLiteral("\u03A3\u03B1"),
                .version = version,
                .charset = charset });
        } else {
            folders.Write({ .version = version });
        }
        ProgramForm program(folders);
        QVERIFY(program.list->Enumerate());
        QCOMPARE(program.list->Languages().value(0).text, expected);
    }

    void packedVersions_data()
    {
        QTest::addColumn<QList<quint32>>("parts");
        QTest::addColumn<quint32>("packed");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QList<quint32> { 3, 7, 4, 12 } << 0x0307100Cu << QStringLiteral("3.7.4.12");
        QTest::newRow("each part cut to its width")
            << QList<quint32> { 256 + 2, 256 + 1, 64 + 5, 1024 + 9 } << 0x02011409u << QStringLiteral("2.1.5.9");
    }

    void packedVersions()
    {
        QFETCH(QList<quint32>, parts);
        QFETCH(quint32, packed);
        QFETCH(QString, text);
        QCOMPARE(PackVersion(parts[0], parts[1], parts[2], parts[3]), packed);
        QCOMPARE(PackedVersionText(packed), text);
    }

    void switchingAppliesRemembersAndNotifies()
    {
        Folders folders;
        folders.Write({ .code = 0x040C });
        folders.Write({ .code = 0x0407, .headerName = QStringLiteral("Deutsch"), .caption = QStringLiteral("Hallo") });
        ProgramForm program(folders);
        program.list->Loaded();
        program.list->Enumerate();

        program.list->SetLanguageIndex(1);
        QCOMPARE(program.list->LanguageIndex(), 1);
        QVERIFY(program.list->LanguageLoaded());
        QCOMPARE(program.label->text(), QStringLiteral("Hallo"));
        QCOMPARE(program.list->CurrentHeaderName(), QStringLiteral("Deutsch"));
        QCOMPARE(Folders::Stored(), 0x0407);
        QCOMPARE(program.afterSwitches, 1);
        QCOMPARE(program.lastSender, program.list);

        // Out of range: nothing at all.
        for (int index : { -1, 2 }) {
            program.list->SetLanguageIndex(index);
            QCOMPARE(program.list->LanguageIndex(), 1);
        }
        QCOMPARE(program.afterSwitches, 1);
        QCOMPARE(Folders::Stored(), 0x0407);
    }

    void refusedSwitchChangesNothing()
    {
        Folders folders;
        folders.Write({ .code = 0x040C });
        folders.Write({ .code = 0x0407, .caption = QStringLiteral("Hallo") });
        ProgramForm program(folders);
        program.list->Loaded();
        program.list->Enumerate();
        program.list->SetLanguageIndex(0);
        QList<std::pair<quint32, quint32>> asked;
        program.list->SetBeforeLanguageSwitch([&asked](TLangList*, quint32 oldCode, quint32 newCode, bool& canChange) {
            asked.append({ oldCode, newCode });
            canChange = false;
        });

        program.list->SetLanguageIndex(1);
        QCOMPARE(asked, (QList<std::pair<quint32, quint32>> { { 0x040C, 0x0407 } }));
        QCOMPARE(program.list->LanguageIndex(), 0);
        QCOMPARE(Folders::Stored(), 0x040C);
        QCOMPARE(program.label->text(), QStringLiteral("Bonjour"));
        QCOMPARE(program.afterSwitches, 1);
    }

    void fileGoneWhenChosenKeepsFormsAndSendsNothing()
    {
        Folders folders;
        folders.Write({ .code = 0x040C });
        folders.Write({ .code = 0x0407, .caption = QStringLiteral("Hallo") });
        ProgramForm program(folders);
        program.list->Loaded();
        program.list->Enumerate();
        program.list->SetLanguageIndex(0);
        QVERIFY(QFile::remove(folders.FileOf(0x0407)));

        program.list->SetLanguageIndex(1);
        QCOMPARE(program.label->text(), QStringLiteral("Bonjour"));
        QVERIFY(!program.list->LanguageLoaded());
        QCOMPARE(program.list->CurrentHeaderName(), QString());
        QCOMPARE(program.afterSwitches, 1);
        // The choice itself stands, as the user made it.
        QCOMPARE(program.list->LanguageIndex(), 1);
        QCOMPARE(Folders::Stored(), 0x0407);
    }

    void restoreAtFirstActivation_data()
    {
        QTest::addColumn<Codes>("files");
        QTest::addColumn<std::optional<qint32>>("stored");
        QTest::addColumn<int>("userLanguage");
        QTest::addColumn<quint32>("expected"); // 0: nothing applied
        const std::optional<qint32> none;
        QTest::newRow("stored code") << Codes { 0x040C, 0x1040C } << std::optional<qint32>(0x1040C) << 0x0409
                                     << 0x1040Cu;
        QTest::newRow("same language identifier")
            << Codes { 0x040C } << std::optional<qint32>(0x1040C) << 0x0409 << 0x040Cu;
        QTest::newRow("same primary language")
            << Codes { 0x0407, 0x040C } << std::optional<qint32>(0x080C) << 0x0407 << 0x040Cu;
        QTest::newRow("stored matches nothing: built-in, user's file ignored")
            << Codes { 0x0407 } << std::optional<qint32>(0x0411) << 0x0407 << 0u;
        QTest::newRow("no stored value: user's language") << Codes { 0x040C, 0x0C0C } << none << 0x0C0C << 0x0C0Cu;
        QTest::newRow("no stored value: user's primary language")
            << Codes { 0x0407, 0x040C } << none << 0x0C0C << 0x040Cu;
        QTest::newRow("no stored value, no file for the user") << Codes { 0x0407 } << none << 0x040C << 0u;
        QTest::newRow("user's language unknown") << Codes { 0x0400 } << none << 0 << 0u;
    }

    void restoreAtFirstActivation()
    {
        QFETCH(Codes, files);
        QFETCH(std::optional<qint32>, stored);
        QFETCH(int, userLanguage);
        QFETCH(quint32, expected);
        Folders folders;
        for (quint32 code : files)
            folders.Write({ .code = code, .caption = QStringLiteral("caption %1").arg(code, 0, 16) });
        if (stored)
            Folders::Store(*stored);
        ProgramForm program(folders, {}, static_cast<quint16>(userLanguage));
        program.list->Loaded();

        Activate();
        QVERIFY(program.list->Activated());
        QCOMPARE(program.errors, QStringList());
        if (expected == 0) {
            QCOMPARE(program.list->LanguageIndex(), 0);
            QVERIFY(!program.list->LanguageLoaded());
            QCOMPARE(program.label->text(), kBuiltIn);
            QCOMPARE(program.afterSwitches, 0);
            QCOMPARE(Folders::Stored(), stored);
        } else {
            QCOMPARE(program.list->CodeAt(program.list->LanguageIndex()), expected);
            QCOMPARE(program.label->text(), QStringLiteral("caption %1").arg(expected, 0, 16));
            QCOMPARE(program.afterSwitches, 1);
            QCOMPARE(Folders::Stored(), qint32(expected));
        }

        // Later activations leave everything as it is.
        folders.Write({ .code = files.value(0, 0x0409), .caption = QStringLiteral("changed") });
        Activate();
        QVERIFY(program.label->text() != QStringLiteral("changed"));
    }

    void withoutAutoloadTheStoreIsNeverUsed()
    {
        Folders folders;
        folders.Write({ .code = 0x040C });
        folders.Write({ .code = 0x0407, .caption = QStringLiteral("Hallo") });
        Folders::Store(0x040C);
        ProgramForm program(folders, {}, 0x0407);
        program.list->SetAutoload(false);
        program.list->Loaded();

        Activate();
        QVERIFY(program.list->Activated());
        QCOMPARE(program.label->text(), kBuiltIn);
        program.list->SetLanguageIndex(1);
        QCOMPARE(program.label->text(), QStringLiteral("Hallo"));
        QCOMPARE(Folders::Stored(), 0x040C);
    }

    void laterRevisionFailsTheStartUpUntilAnActivationSucceeds()
    {
        Folders folders;
        folders.WriteRaw(0x040C, 5, "Futur", "France");
        Folders::Store(0x040C);
        ProgramForm program(folders);
        program.list->Loaded();

        Activate();
        QCOMPARE(program.errors, QStringList { QStringLiteral("Format not supported in this revision") });
        QVERIFY(!program.list->Activated());
        QCOMPARE(program.label->text(), kBuiltIn);
        QCOMPARE(program.list->CurrentHeaderName(), QString());
        QCOMPARE(Folders::Stored(), 0x040C);

        folders.Write({ .code = 0x040C });
        Activate();
        QCOMPARE(program.errors.size(), 1);
        QVERIFY(program.list->Activated());
        QCOMPARE(program.label->text(), QStringLiteral("Bonjour"));
        QCOMPARE(program.afterSwitches, 1);
    }

    void templateExport_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("exported");
        QTest::newRow("/CO") << QStringList { "/CO" } << true;
        QTest::newRow("-co") << QStringList { "-co" } << true;
        QTest::newRow("mixed case after another argument") << QStringList { "picture.jpg", "/cO" } << true;
        QTest::newRow("longer option starting so") << QStringList { "-COPY" } << true;
        QTest::newRow("none") << QStringList {} << false;
        QTest::newRow("no dash") << QStringList { "co" } << false;
        QTest::newRow("double dash") << QStringList { "--co" } << false;
        QTest::newRow("backslash") << QStringList { "\\co" } << false;
        QTest::newRow("a picture in a folder named so") << QStringList { "/covers/photo.jpg" } << false;
        QTest::newRow("option beside a picture") << QStringList { "/home/photo.jpg", "-co" } << true;
    }

    void templateExport()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, exported);
        Folders folders;
        folders.Write({ .code = 0x040C });
        Folders::Store(0x040C);
        const QString templateFile = folders.ProgramDir() + QStringLiteral("BVN_ORIGINAL.SPK");
        {
            QFile older(templateFile);
            QVERIFY(older.open(QIODevice::WriteOnly));
            older.write("an older template");
        }
        ProgramForm program(folders, arguments);
        program.list->Loaded();

        Activate();
        QCOMPARE(program.errors, QStringList());
        // The remembered language is applied after the export either way.
        QCOMPARE(program.label->text(), QStringLiteral("Bonjour"));
        LanguageFile written;
        const LanguageFileStatus status = ReadLanguageFile(templateFile, written);
        if (!exported) {
            QCOMPARE(status, LanguageFileStatus::NotALanguageFile);
            return;
        }
        QCOMPARE(status, LanguageFileStatus::Read);
        QCOMPARE(written.description.revision, quint16(4));
        QCOMPARE(written.description.programVersion, PackVersion(2, 1, 0, 57));
        QCOMPARE(written.description.imeName, QStringLiteral("test input method"));
        QCOMPARE(written.description.fontName, program.form->font().family());
        const auto block = std::find_if(written.blocks.begin(), written.blocks.end(),
            [](const LanguageBlock& b) { return b.path == QStringLiteral("MainDlg.caption_lbl"); });
        QVERIFY(block != written.blocks.end());
        QCOMPARE(block->caption.text, kBuiltIn);
    }

    void installedCopyReadsItsFilesElsewhereAndWritesTheTemplateWhereItMay()
    {
        // An installed copy's language files lie in a folder of their own, which the user may not write;
        // the template goes to the folder the environment names instead.
        Folders folders;
        const QString shipped = folders.ProgramDir() + QStringLiteral("../share/brevlin/");
        const QString writable = folders.ProgramDir() + QStringLiteral("../data/");
        QVERIFY(QDir().mkpath(shipped) && QDir().mkpath(writable));
        folders.Write({ .code = 0x040C });
        QVERIFY(QFile::rename(folders.FileOf(0x040C), shipped + QStringLiteral("BVN_0000040C.SPK")));
        Folders::Store(0x040C);
        ProgramForm program(folders, { "-co" });
        LangListEnvironment environment;
        environment.programFile = folders.ProgramFile();
        environment.arguments = { "-co" };
        environment.filesFolder = shipped;
        environment.templateFolder = [writable] { return writable; };
        auto* list = new TLangList(program.form.get(), QStringLiteral("installed"), environment);
        list->SetFilePrefix(QStringLiteral("BVN_"));
        list->SetRegKey(kKey);
        list->SetErrorShower([&program](const QString& message) { program.errors.append(message); });
        delete program.list;
        list->setObjectName(QStringLiteral("langue"));
        list->Loaded();

        Activate();
        QCOMPARE(program.errors, QStringList());
        QCOMPARE(list->LanguageFolder(), QDir::cleanPath(shipped) + QLatin1Char('/'));
        QCOMPARE(list->Languages().size(), 1);
        QCOMPARE(program.label->text(), QStringLiteral("Bonjour"));
        QCOMPARE(list->TemplateFileName(), writable + QStringLiteral("BVN_ORIGINAL.SPK"));
        LanguageFile written;
        QCOMPARE(ReadLanguageFile(writable + QStringLiteral("BVN_ORIGINAL.SPK"), written), LanguageFileStatus::Read);
        QVERIFY(!QFile::exists(shipped + QStringLiteral("BVN_ORIGINAL.SPK")));
        QVERIFY(!QFile::exists(folders.ProgramDir() + QStringLiteral("BVN_ORIGINAL.SPK")));
    }

    void templateThatCannotBeWrittenIsReportedAndStartUpGoesOn()
    {
        Folders folders;
        folders.Write({ .code = 0x040C });
        Folders::Store(0x040C);
        // A folder where the template should be: it cannot be replaced.
        QVERIFY(QDir().mkpath(folders.ProgramDir() + QStringLiteral("BVN_ORIGINAL.SPK/inside")));
        ProgramForm program(folders, { "/co" });
        program.list->Loaded();

        Activate();
        QCOMPARE(program.errors.size(), 1);
        QVERIFY2(program.errors[0].contains(QStringLiteral("BVN_ORIGINAL.SPK")), qPrintable(program.errors[0]));
        QVERIFY(program.list->Activated());
        QCOMPARE(program.label->text(), QStringLiteral("Bonjour"));
        QVERIFY(QFileInfo(folders.ProgramDir() + QStringLiteral("BVN_ORIGINAL.SPK/inside")).isDir());
    }

    void translatedTree_data()
    {
        QTest::addColumn<bool>("ownerOnly");
        QTest::addColumn<QStringList>("excluded");
        QTest::addColumn<QString>("mainCaption");
        QTest::addColumn<QString>("otherCaption");
        QTest::newRow("all forms") << false << QStringList {} << "Bonjour"
                                   << "Salut";
        QTest::newRow("owner form only") << true << QStringList {} << "Bonjour" << kBuiltIn;
        QTest::newRow("excluded component")
            << false << QStringList { "x", "MAINDLG.caption_lbl", "maindlg.caption_lbl" } << kBuiltIn << "Salut";
    }

    void translatedTree()
    {
        QFETCH(bool, ownerOnly);
        QFETCH(QStringList, excluded);
        QFETCH(QString, mainCaption);
        QFETCH(QString, otherCaption);
        Folders folders;
        LanguageFile file;
        file.description.revision = 4;
        file.description.languageCode = 0x040C;
        LanguageBlock mainBlock;
        mainBlock.path = QStringLiteral("MainDlg.caption_lbl");
        mainBlock.caption = { QStringLiteral("Bonjour"), true };
        LanguageBlock otherBlock;
        otherBlock.path = QStringLiteral("OtherDlg.other_lbl");
        otherBlock.caption = { QStringLiteral("Salut"), true };
        file.blocks = { mainBlock, otherBlock };
        QVERIFY(WriteLanguageFile(folders.FileOf(0x040C), file));
        ProgramForm program(folders);
        QDialog other;
        other.setObjectName(QStringLiteral("OtherDlg"));
        auto* otherLabel = new QLabel(kBuiltIn, &other);
        otherLabel->setObjectName(QStringLiteral("other_lbl"));
        program.list->SetCplCompatibility(ownerOnly);
        program.list->SetExcludedComps(excluded);
        program.list->Loaded();
        program.list->Enumerate();

        program.list->SetLanguageIndex(0);
        QCOMPARE(program.label->text(), mainCaption);
        QCOMPARE(otherLabel->text(), otherCaption);
    }

    void excludedNamesAreSortedOnceEach()
    {
        Folders folders;
        ProgramForm program(folders);
        program.list->SetExcludedComps({ "b", "A", "a", "C", "B" });
        QCOMPARE(program.list->ExcludedComps(), (QStringList { "A", "b", "C" }));
    }

    void languageFolder_data()
    {
        QTest::addColumn<QString>("subDir");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("expected"); // below the program folder; "@" for the current folder
        QTest::newRow("program folder") << QString() << QStringList {} << QString();
        QTest::newRow("sub-folder") << "lang" << QStringList { "lang", "system/lang" } << "lang/";
        QTest::newRow("sub-folder of system") << "lang" << QStringList { "system/lang" } << "system/lang/";
        QTest::newRow("missing: current folder") << "lang" << QStringList {} << "@lang/";
    }

    void languageFolder()
    {
        QFETCH(QString, subDir);
        QFETCH(QStringList, folders);
        QFETCH(QString, expected);
        Folders home;
        for (const QString& folder : folders)
            QVERIFY(QDir().mkpath(home.ProgramDir() + folder));
        ProgramForm program(home);
        program.list->SetSubDir(subDir);
        const QString wanted = expected.startsWith(QLatin1Char('@'))
            ? QDir::currentPath() + QLatin1Char('/') + expected.mid(1)
            : home.ProgramDir() + expected;
        QCOMPARE(program.list->LanguageFolder(), wanted);
    }

    void flags()
    {
        Folders folders;
        QImage flag(20, 14, QImage::Format_RGB32);
        flag.fill(QColor(200, 10, 30));
        folders.Write({ .code = 0x040C, .flag = flag });
        folders.Write({ .code = 0x1040C });
        folders.Write({ .code = 0x0407 });
        ProgramForm program(folders);

        QImage picture(3, 3, QImage::Format_RGB32);
        QVERIFY(program.list->LoadFlag(0x040C, picture));
        QCOMPARE(picture.size(), QSize(20, 14));
        QCOMPARE(picture.pixelColor(5, 5), QColor(200, 10, 30));
        // A file without a flag, and no file at all: an empty picture.
        for (quint16 languageId : { quint16(0x0407), quint16(0x0409) }) {
            picture = flag;
            QVERIFY(!program.list->LoadFlag(languageId, picture));
            QVERIFY(picture.isNull());
        }
        // Looking never creates a file.
        QVERIFY(!QFileInfo::exists(folders.FileOf(0x0409)));
    }

    void windowsLanguageIdOfLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("expected");
        QTest::newRow("French, Canada") << "fr_CA" << 0x0C0C;
        QTest::newRow("French, France") << "fr_FR" << 0x040C;
        QTest::newRow("French elsewhere: first French") << "fr_SN" << 0x040C;
        QTest::newRow("Chinese, Taiwan") << "zh_TW" << 0x0404;
        QTest::newRow("Chinese, Hong Kong") << "zh_HK" << 0x0C04;
        QTest::newRow("Chinese, China") << "zh_CN" << 0x0804;
        QTest::newRow("Serbian, Cyrillic") << "sr_RS" << 0x0C1A;
        QTest::newRow("Serbian, Latin") << "sr_Latn_RS" << 0x081A;
        QTest::newRow("Uzbek, Cyrillic") << "uz_Cyrl_UZ" << 0x0843;
        QTest::newRow("Spanish, Spain") << "es_ES" << 0x0C0A;
        QTest::newRow("Portuguese, Portugal") << "pt_PT" << 0x0816;
        QTest::newRow("Norwegian Bokmal") << "nb_NO" << 0x0414;
        QTest::newRow("English, Barbados") << "en_BB" << 0x2409;
        QTest::newRow("English, United States") << "en_US" << 0x0409;
        QTest::newRow("no language: neutral") << "C" << 0x0400;
        QTest::newRow("language without identifier") << "cy_GB" << 0;
    }

    void windowsLanguageIdOfLocale()
    {
        QFETCH(QString, locale);
        QFETCH(int, expected);
        QCOMPARE(int(WindowsLanguageId(QLocale(locale))), expected);
    }

    void everyProbedIdentifierHasALocaleOfItsLanguage()
    {
        QCOMPARE(ProbedLanguageIds().size(), 145);
        for (const quint16 languageId : ProbedLanguageIds()) {
            const auto row = std::find_if(LanguageLocales().begin(), LanguageLocales().end(),
                [languageId](const LanguageLocale& r) { return r.languageId == languageId; });
            QVERIFY2(row != LanguageLocales().end(), qPrintable(QString::number(languageId, 16)));
            const QLocale locale(
                QLocale::Language(row->language), QLocale::Script(row->script), QLocale::Territory(row->territory));
            // A locale this system's locale data cannot represent is one it never reports.
            if (locale.language() != row->language)
                continue;
            QVERIFY2((WindowsLanguageId(locale) & 0x3FF) == (languageId & 0x3FF),
                qPrintable(QStringLiteral("%1 -> %2").arg(languageId, 0, 16).arg(WindowsLanguageId(locale), 0, 16)));
        }
    }
};

QTEST_MAIN(TestLangList)
#include "tst_langlist.moc"
