// The program in every shipped language and back to English: its own texts, Qt's dialogs, and the sentences
// of pictures, printers and files.
#include "ProgramFixture.h"
#include "app/U_MsgDlg.h"
#include "app/UserMessages.h"
#include "lang/C_LangRecordFile.h"
#include "lang/C_TextStorage.h"
#include "lang/Lang_Storageobj.h"
#include "lang/QtTranslation.h"
#include "platform/Component.h"
#include "sheet/PictureFile.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace {

// Every translatable property of every component of the program, one line a component.
QStringList Snapshot()
{
    using namespace platform;
    // Each component becomes one line: its path, then Caption, Text and Hint, with "-" for any the
    // component lacks, then Items and Lines joined by '|', empty when absent, so a property that
    // appears or vanishes shows as a changed line.
    QStringList lines;
    for (const ComponentPath& entry : CollectComponents(QCoreApplication::instance())) {
        QStringList values { entry.path };
        for (const char* name : { "Caption", "Text", "Hint" })
            values << ReadTextProperty(entry.component, QString::fromLatin1(name)).value_or(QStringLiteral("-"));
        for (const char* name : { "Items", "Lines" })
            values << ReadStringsProperty(entry.component, QString::fromLatin1(name)).value_or(QStringList()).join('|');
        // Only widgets add an accessible name, so lines of other components have one field fewer.
        if (auto* widget = qobject_cast<QWidget*>(entry.component))
            values << widget->accessibleName();
        lines << values.join(QStringLiteral(" ; "));
    }
    return lines;
}

// The lines of `now` that differ from `before`, for a readable failure.
QString Changes(const QStringList& before, const QStringList& now)
{
    QStringList changes;
    // Walks to the end of the longer list; value(i) past the end gives an empty string, so with 3
    // lines before and 2 now, i = 2 yields "- third line" and "+ ".
    for (qsizetype i = 0; i < std::max(before.size(), now.size()); ++i)
        if (before.value(i) != now.value(i))
            changes << "- " + before.value(i) << "+ " + now.value(i);
    return changes.join('\n');
}

// Texts of Qt's own dialogs, as they are made now: message-box buttons, the file dialog, the print dialog.
QStringList QtTexts()
{
    // The dialogs are built anew on each call, so their texts are those of the translation
    // installed at that moment.
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::Cancel);
    QFileDialog files;
    // The widget-based dialog is needed, because its child label "lookInLabel" is searched for
    // below.
    files.setOption(QFileDialog::DontUseNativeDialog);
    QPrinter printer;
    QPrintDialog print(&printer);
    // The order (Yes, Cancel, the look-in label, the print dialog title) is the order the expected
    // lists in the tests use.
    return { box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::Cancel)->text(),
        files.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text(), print.windowTitle() };
}

// The print button's text serves as one sample of the program's own texts in the current language.
QString PrintNow(const Program& program)
{
    return program.main->findChild<QPushButton*>(QStringLiteral("print_btn"))->text();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test: every message box the program opens is recorded in m_boxes and
    // answered with Ok instead of waiting for a user.
    void init()
    {
        m_boxes.clear();
        SetMessageBoxAnswerer([this](QMessageBox& box) {
            m_boxes << box.text();
            return QMessageBox::Ok;
        });
    }

    void englishIsListedWithItsFlag()
    {
        Program program;
        program.Start();
        QCOMPARE(program.main->langue()->Languages().size(), kShippedLanguages.size());
        // 0x0409 is the id the data rows below call English; a negative row means it is not
        // listed.
        const int english = program.RowOf(0x0409);
        QVERIFY(english >= 0);
        QVERIFY(program.main->langue()->Languages()[english].text.startsWith("English"));
        QImage flag;
        QVERIFY(program.main->langue()->LoadFlag(0x0409, flag));
        QCOMPARE(flag.size(), QSize(42, 28));
    }

    void qtTranslationOfEachLanguage_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("file"); // the file of Qt's translation installed; empty for none
        QTest::newRow("French") << 0x040C << "qtbase_fr.qm";
        // 0x0C0C and 0x040C share the low ten bits 0x00C, the primary language of a Windows
        // language id, so both expect the French file.
        QTest::newRow("French (Canada), by its primary language") << 0x0C0C << "qtbase_fr.qm";
        QTest::newRow("German") << 0x0407 << "qtbase_de.qm";
        QTest::newRow("Spanish") << 0x0C0A << "qtbase_es.qm";
        QTest::newRow("Italian") << 0x0410 << "qtbase_it.qm";
        QTest::newRow("Portuguese (Brazil)") << 0x0416 << "qtbase_pt_BR.qm";
        QTest::newRow("Dutch") << 0x0413 << "qtbase_nl.qm";
        QTest::newRow("Polish") << 0x0415 << "qtbase_pl.qm";
        QTest::newRow("Russian") << 0x0419 << "qtbase_ru.qm";
        // An empty file means ApplyQtTranslation returns false and nothing is left installed.
        QTest::newRow("English: Qt's own texts") << 0x0409 << "";
        QTest::newRow("English (United Kingdom)") << 0x0809 << "";
        QTest::newRow("Afrikaans, which Qt does not speak") << 0x0436 << "";
    }

    void qtTranslationOfEachLanguage()
    {
        QFETCH(int, id);
        QFETCH(QString, file);
        // Whatever was installed before is replaced, never kept beside.
        QVERIFY(ApplyQtTranslation(0x0419));
        // The result is true exactly for the rows that name a file.
        QCOMPARE(ApplyQtTranslation(quint16(id)), !file.isEmpty());
        QCOMPARE(QFileInfo(InstalledQtTranslation()).fileName(), file);
        // Going back to English must leave no translation installed, so the next row starts from
        // Qt's built-in texts.
        ApplyQtTranslation(0x0409);
        QCOMPARE(InstalledQtTranslation(), QString());
    }

    void frenchEnglishGermanEnglishRestoresEveryText()
    {
        Program program({ 0x0409, 0x040C, 0x0407 });
        program.Start();
        // Taken before any language is picked, so it holds the built-in English that every return
        // to English must reproduce exactly.
        const QStringList builtIn = Snapshot();
        const QStringList qtEnglish = QtTexts();
        QCOMPARE(qtEnglish, QStringList({ "&Yes", "Cancel", "Look in:", "Print" }));
        program.settings->show();
        QVERIFY(QTest::qWaitForWindowExposed(program.settings));

        program.Pick(0x040C);
        QCOMPARE(PrintNow(program), QString("Imprimer"));
        // Every country of the format list, the last one added to the store included.
        auto* formats = program.main->findChild<QComboBox*>("format_cmb");
        QCOMPARE(formats->itemText(formats->findData(2)), QString("Argentine - Passeport \u2014 40 x 40 mm"));
        QCOMPARE(QtTexts(), QStringList({ "&Oui", "Annuler", "Voir dans :", "Imprimer" }));
        program.Pick(0x0409);
        // Snapshot is taken again for the message, so a failure lists only the differing lines
        // instead of two whole lists.
        QVERIFY2(Snapshot() == builtIn, qPrintable(Changes(builtIn, Snapshot())));
        QCOMPARE(QtTexts(), qtEnglish);

        program.Pick(0x0407);
        QCOMPARE(PrintNow(program), QString("Jetzt drucken"));
        QCOMPARE(QtTexts(), QStringList({ "&Ja", "Abbrechen", "Suchen in:", "Drucken" }));
        program.Pick(0x0409);
        QVERIFY2(Snapshot() == builtIn, qPrintable(Changes(builtIn, Snapshot())));
        QCOMPARE(QtTexts(), qtEnglish);
    }

    void pictureErrorsFollowTheLanguage()
    {
        Program program({ 0x0409, 0x040C });
        program.Start();
        const QString notJpeg = program.user.home.filePath("letter.jpg");
        // Text under a .jpg name, so the failure sentence is the one about a text file.
        WriteFile(notJpeg, "hello, this is no picture");
        program.Pick(0x040C);
        QVERIFY(!program.main->LoadPicture(notJpeg));
        program.Pick(0x0409);
        QVERIFY(!program.main->LoadPicture(notJpeg));
        // Both failures come from the same file; their order shows each sentence is made in the
        // language current when the load fails.
        QCOMPARE(m_boxes, QStringList({
            "Ce fichier n'est pas une photo que Brevlin peut ouvrir (il ressemble à un fichier texte).",
            "This file is not a picture Brevlin can open (it looks like a text file)." }));
    }

    void languageListErrorsFollowTheLanguage()
    {
        Program program({ 0x040C, 0x0407 });
        program.Start();
        // French is picked first, so the expected error appears in French.
        program.Pick(0x040C);
        // The German file, listed at the start, is replaced by one of a later revision than the program reads.
        const QString germanFile = program.user.programFolder + "/BVN_00000407.SPK";
        QVERIFY(QFile::remove(germanFile));
        {
            TStorefile store(LanguageFileSignature(), germanFile);
            QVERIFY(store.Open());
            // The high half carries 5 and the low half the German id: (5 << 16) | 0x0407 =
            // 0x00050407.
            store.AppendInt(0, static_cast<qint32>((5u << 16) | 0x0407));
            store.AppendText(1, "Deutsch");
            store.AppendText(2, "Deutsch");
            store.AppendText(3, "German");
            store.AppendText(4, QByteArray());
            store.AppendText(5, QByteArray());
            // Closed before the click, so the file is complete on disk when the program reads it.
            QVERIFY(store.Close());
        }
        QListWidget* rows = program.settings->LanguageChoice1()->InnerList();
        QListWidgetItem* german = rows->item(program.RowOf(0x0407));
        QVERIFY(german);
        // The click goes to the viewport at the row's centre, the way a user's click arrives.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(german).center());
        QCOMPARE(m_boxes, QStringList({ "Format non pris en charge dans cette révision" }));
    }

    // The engine's own sentences, made by the engine from real files, through a French store.
    void engineSentencesAreTranslated_data()
    {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        // The folder itself is passed as a picture path for the "a folder" row.
        const QString folder = m_dir.path();
        const QString empty = m_dir.filePath("empty.jpg");
        // A zero-byte file for the "empty file" row.
        WriteFile(empty, {});
        // Noise, so that the picture's data and not its tables fill the file, cut short in its data.
        QImage photo(256, 192, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 251, (x * y) % 253, (x + 3 * y) % 255));
        const QString cut = m_dir.filePath("cut.jpg");
        QVERIFY(photo.save(cut, "JPEG"));
        // A 40000-byte file becomes 30000 bytes; because the noisy data fills most of the file,
        // the cut falls inside the image data rather than its headers.
        QFile::resize(cut, QFileInfo(cut).size() * 3 / 4);
        // The English side comes from LoadPictureFile itself, so the row checks the engine's real
        // sentence, path included.
        QTest::newRow("empty file") << LoadPictureFile(empty).error
                                    << "Le fichier de photo " + empty + " est vide.";
        QTest::newRow("a folder, detail translated") << LoadPictureFile(folder).error
                                                     << folder + " n'est pas un fichier de photo : c'est un dossier.";
        QTest::newRow("cut short") << LoadPictureFile(cut).error
                                   << "Le fichier de la photo est incomplet : il s'arrête avant la fin de l'image.";
        QTest::newRow("a detail of the decoder") << "The picture cannot be read: Invalid JPEG file structure: missing SOS marker."
                                                 << "La photo ne peut pas être lue : structure de fichier JPEG invalide : marqueur SOS absent.";
        QTest::newRow("printer") << "No print job is running on Bureau %1"
                                 << "Aucune impression n'est en cours sur Bureau %1";
        // The system's detail "Permission denied" stays in English; only the program's part is
        // translated.
        QTest::newRow("detail of the system kept") << "/media/KEY/Brevlin.jpg cannot be written: Permission denied."
                                                   << "/media/KEY/Brevlin.jpg ne peut pas être écrit : Permission denied.";
        QTest::newRow("greyscale or sepia without memory") << "Not enough memory to change the picture."
                                                           << "Pas assez de mémoire pour modifier la photo.";
        // A sentence the store does not know comes back unchanged.
        QTest::newRow("unknown sentence") << "Something else happened." << "Something else happened.";
    }

    void engineSentencesAreTranslated()
    {
        QFETCH(QString, english);
        QFETCH(QString, french);
        // Guards against a load above that unexpectedly produced no error.
        QVERIFY(!english.isEmpty());
        Program program({ 0x040C });
        // Only the language store is prepared and the program is not started; with French the only
        // language, index 0 is French.
        program.main->langue()->Enumerate();
        program.main->langue()->SetLanguageIndex(0);
        QVERIFY(program.main->langue()->LanguageLoaded());
        QCOMPARE(TranslateMessage(program.main->main_ts(), english), french);
        // With no store the sentence is returned as given.
        QCOMPARE(TranslateMessage(nullptr, english), english);
    }

private:
    // One temporary folder for the whole test object; the data rows' files live in it until it is
    // destroyed.
    QTemporaryDir m_dir;
    QStringList m_boxes;
};

// Creates the application object and runs every private slot as a test, with init before each.
QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
