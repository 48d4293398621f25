// Tests of the settings dialog: its chooser shows the main window's language list, and a pick in the dialog
// switches every window of the program.
#include "app/U_SettingsDlg.h"

#include "lang/C_LangPack.h"
#include "lang/Lang_langChoice.h"
#include "tests/lang/LangListFixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QListWidget>

using namespace langfixture;

// Each slot builds its own Folders and ProgramForm from the fixture and loads the program's list
// before it creates the dialog.
class TestSettingsDlg : public QObject {
    Q_OBJECT

private slots:
    void chooserShowsTheMainWindowsList_data()
    {
        // When withList is false, the list is renamed to "other" and the dialog then finds no
        // list, so the dialog looks for the list by its object name.
        QTest::addColumn<bool>("withList");
        QTest::newRow("main window with its list") << true;
        QTest::newRow("owner without a list") << false;
    }

    void chooserShowsTheMainWindowsList()
    {
        QFETCH(bool, withList);
        Folders folders;
        folders.Write({ .code = 0x040C });
        ProgramForm program(folders);
        if (!withList)
            program.list->setObjectName(QStringLiteral("other"));
        program.list->Loaded();

        TSettingsDlg dialog(program.form.get());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
        // Without a list the chooser holds nullptr and shows zero rows instead of failing.
        QCOMPARE(dialog.LanguageChoice1()->LanguageList(), withList ? program.list : nullptr);
        QCOMPARE(dialog.LanguageChoice1()->InnerList()->count(), withList ? 1 : 0);
    }

    void pickInTheDialogSwitchesEveryWindow()
    {
        Folders folders;
        LanguageFile file;
        file.description.revision = 4;
        // The code matches the one passed to FileOf below and the one Folders::Stored() must
        // report after the pick.
        file.description.languageCode = 0x0407;
        file.description.headerName = QStringLiteral("Deutsch");
        LanguageBlock label;
        label.path = QStringLiteral("MainDlg.caption_lbl");
        label.caption = { QStringLiteral("Hallo"), true };
        LanguageBlock caption;
        caption.path = QStringLiteral("SettingsDlg");
        caption.caption = { QStringLiteral("Einstellungen"), true };
        // One block captions the main window's label and the other, with the path "SettingsDlg",
        // captions the dialog itself, so one pick must retitle both windows.
        file.blocks = { label, caption };
        // The file is written before ProgramForm is built, so that Loaded() finds it.
        QVERIFY(WriteLanguageFile(folders.FileOf(0x0407), file));
        ProgramForm program(folders);
        program.list->Loaded();
        TSettingsDlg dialog(program.form.get());
        dialog.show();
        // Waiting for exposure gives the rows their geometry, so the centre of visualItemRect is a
        // real point on row 0.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QListWidget* rows = dialog.LanguageChoice1()->InnerList();
        // Row 0 is the only language file, the German one.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(0)).center());
        QCOMPARE(program.label->text(), QStringLiteral("Hallo"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Einstellungen"));
        // lastSender must be the dialog's chooser and not the main window's list, which shows that
        // the change started in the dialog.
        QCOMPARE(program.lastSender, dialog.LanguageChoice1());
        // The pick is stored at once, before any OK.
        QCOMPARE(Folders::Stored(), 0x0407);
    }

    // A pick switches at once; Cancel brings back the language shown when the window opened, OK keeps the pick.
    void cancelGoesBackOkKeeps()
    {
        Folders folders;
        for (const auto& [code, hello] : { std::pair { 0x040C, "Bonjour" }, std::pair { 0x0407, "Hallo" } }) {
            LanguageFile file;
            file.description.revision = 4;
            file.description.languageCode = quint16(code);
            file.description.headerName = QString::fromLatin1(hello);
            LanguageBlock label;
            label.path = QStringLiteral("MainDlg.caption_lbl");
            label.caption = { QString::fromLatin1(hello), true };
            file.blocks = { label };
            QVERIFY(WriteLanguageFile(folders.FileOf(code), file));
        }
        ProgramForm program(folders);
        program.list->Loaded();
        // Finds the row for a code by the low 16 bits of each entry's code, because the order of
        // rows is not fixed here; returns -1 when no entry matches.
        const auto rowOf = [&](quint32 code) {
            const auto& entries = program.list->Languages();
            for (qsizetype i = 0; i < entries.size(); ++i)
                if ((entries[i].code & 0xFFFF) == code)
                    return int(i);
            return -1;
        };
        TSettingsDlg dialog(program.form.get());
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttons_box"));
        QVERIFY(buttons);
        QListWidget* rows = dialog.LanguageChoice1()->InnerList();
        const auto pick = [&](quint32 code) {
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(rowOf(code))).center());
        };
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The first session picks French and keeps it with OK, so French becomes the language that
        // later sessions open on.
        pick(0x040C);
        buttons->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(program.label->text(), QStringLiteral("Bonjour"));
        const auto pickGerman = [&] {
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // The header shows the current language's name with two leading spaces; on reopening
            // it must still read Bonjour.
            QCOMPARE(dialog.LanguageChoice1()->HeaderLabel()->text(), QStringLiteral("  Bonjour"));
            pick(0x0407);
            QCOMPARE(program.label->text(), QStringLiteral("Hallo"));
        };
        pickGerman();
        // Cancel must undo the pick that switched the label at once: the label and the stored code
        // both go back to French.
        buttons->button(QDialogButtonBox::Cancel)->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(program.label->text(), QStringLiteral("Bonjour"));
        QCOMPARE(Folders::Stored(), 0x040C);
        pickGerman();
        // The same pick followed by OK keeps German as both the shown and the stored language.
        buttons->button(QDialogButtonBox::Ok)->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(program.label->text(), QStringLiteral("Hallo"));
        QCOMPARE(Folders::Stored(), 0x0407);
    }

    void templateLeavesTheChoosersOwnControlsOut()
    {
        Folders folders;
        folders.Write({ .code = 0x040C });
        // This case starts the program with "/CO"; activating the list's hook is then expected to
        // write BVN_ORIGINAL.SPK into the program folder, which is read back below.
        ProgramForm program(folders, { "/CO" });
        program.list->Loaded();
        // The dialog exists before the hook runs, so its texts can appear among the written
        // blocks.
        TSettingsDlg dialog(program.form.get());
        program.list->ActivationHookActivate();
        QCOMPARE(program.errors, QStringList());

        LanguageFile written;
        QCOMPARE(ReadLanguageFile(folders.ProgramDir() + QStringLiteral("BVN_ORIGINAL.SPK"), written),
            LanguageFileStatus::Read);
        QStringList paths;
        for (const LanguageBlock& block : written.blocks)
            paths.append(block.path);
        // The dialog's own caption must be in the written file; when it is missing, the message
        // lists every path that is there.
        QVERIFY2(paths.contains(QStringLiteral("SettingsDlg")), qPrintable(paths.join(u' ')));
        // The rows and the header are the program's data, not texts to translate.
        for (const QString& path : paths)
            QVERIFY2(!path.startsWith(QStringLiteral("SettingsDlg.LanguageChoice1.")), qPrintable(path));
    }
};

// QTEST_MAIN supplies main(); the moc include that follows is needed because the class is declared
// with Q_OBJECT in this .cpp file.
QTEST_MAIN(TestSettingsDlg)
#include "tst_settingsdlg.moc"
