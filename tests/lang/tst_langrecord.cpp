// Tests of the language records: language files of every revision applied to small forms built like the
// program's, files refused, the translators' template, and both directions on the program's own forms.
#include "lang/C_LangRecord.h"

#include "app/U_MainDlg.h"
#include "app/U_MainDlgTexts.h"
#include "app/U_PreviewDlg.h"
#include "app/U_SettingsDlg.h"
#include "app/U_about.h"
#include "lang/C_TextStorage.h"
#include "platform/CodePage.h"
#include "platform/Component.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QtEndian>

#include <memory>

using platform::ComponentFont;
using platform::ComponentPath;

namespace {

QByteArray Le32(qint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Writes a language file record by record, with the tags a test chooses.
class FileBuilder {
public:
    explicit FileBuilder(const QString& path)
        : m_store(LanguageFileSignature(), path)
    {
        m_store.Erase();
        m_store.Open();
    }

    void Int(qint32 tag, qint32 value) { m_store.AppendInt(tag, value); }
    void Text(qint32 tag, const QByteArray& text) { m_store.AppendText(tag, text); }

    // Records 0 to 13 as a file of `revision` has them.
    void Header(quint16 revision, quint8 charset = 0, const QByteArray& fontName = "Tahoma", qint32 minFontSize = 9)
    {
        Int(0, (qint32(revision) << 16) | 0x040C);
        Description();
        Int(512, 0x0307100C);
        if (revision >= 2) {
            Int(516, 7);
            Text(517, "spare one");
            Text(518, "spare two");
        }
        Text(513, "ime");
        Text(514, fontName);
        Int(515, charset);
        if (revision >= 4)
            Int(516, minFontSize);
    }

    // Records 1 to 5.
    void Description()
    {
        Text(1,
            "Fran\xE7"
            "ais");
        Text(2, "Langue");
        Text(3, "France");
        Text(4, "first note\r\nsecond note\r\n");
        Text(5, QByteArray());
    }

    // A block of revision 3 or 4 (with a layout record) or of revision 1 or 2 (without).
    void Block(const QByteArray& path, qint32 captionTag, const QByteArray& caption, qint32 hintTag = 0,
        const QByteArray& hint = {}, qint32 itemsTag = 0, const QByteArray& items = {}, qint32 layout = 0,
        bool withLayout = true)
    {
        Text(531, path);
        if (withLayout)
            Int(768, layout);
        Text(captionTag, caption);
        Text(hintTag, hint);
        Text(itemsTag, items);
    }

private:
    TStorefile m_store;
};

// Small forms with every widget kind the program's forms use: a main window and a dialog parented to it.
struct SmallForms {
    std::unique_ptr<QMainWindow> main = std::make_unique<QMainWindow>();
    QDialog* settings = nullptr;
    QPushButton* print = nullptr;
    QLabel* number = nullptr;
    QLabel* code = nullptr;
    QComboBox* formats = nullptr;
    QLineEdit* name = nullptr;
    QTextEdit* notes = nullptr;
    QAction* load = nullptr;
    QMenu* file = nullptr;
    TTextStorage* texts = nullptr;

    SmallForms()
    {
        main->setObjectName("MainDlg");
        main->setWindowTitle("Brevlin");
        main->setFont(Font("MS Sans Serif", 8));
        auto* client = new QWidget(main.get());
        client->setObjectName("client");
        main->setCentralWidget(client);
        print = Named(new QPushButton("Print Now", client), "print_btn");
        print->setToolTip("Prints the sheet");
        number = Named(new QLabel("Number of pictures :", client), "num_lbl");
        code = Named(new QLabel("0", client), "code_lbl");
        code->setFont(Font("Courier New", 6));
        formats = Named(new QComboBox(client), "format_cmb");
        formats->addItems({ "A", "B", "C" });
        formats->setCurrentIndex(2);
        name = Named(new QLineEdit("typed", client), "name_edt");
        notes = Named(new QTextEdit(client), "notes_mem");
        notes->setPlainText("one\ntwo\nthree");
        Named(new QPushButton(" \t ", client), "blank_btn");
        Named(new QSlider(client), "num_trk");
        load = Named(new QAction("Load Picture...", main.get()), "LoadPicture1");
        load->setShortcut(QKeySequence("Ctrl+O"));
        auto* bar = Named(new QMenuBar(main.get()), "MainMenu");
        main->setMenuBar(bar);
        file = Named(new QMenu("&File", bar), "File1");
        file->addAction(load);
        bar->addMenu(file);
        texts = new TTextStorage(main.get(), "main_ts", { "Load a picture first", "Done !", "Kenya" });
        settings = Named(new QDialog(main.get()), "SettingsDlg");
        settings->setWindowTitle("Settings");
        settings->setFont(Font("MS Sans Serif", 8));
        Named(new QLabel("Language", settings), "lang_lbl");
    }

    static QFont Font(const QString& face, int size)
    {
        QFont font(face);
        font.setPointSize(size);
        return font;
    }

    template <typename T> static T* Named(T* object, const char* name)
    {
        object->setObjectName(QLatin1String(name));
        return object;
    }
};

// The blocks of a template or language file by path, each as its records after the path: layout, caption, hint,
// items; and the path record's tag.
struct Blocks {
    QList<StoredRecord> header;
    QStringList paths;
    QHash<QString, QList<StoredRecord>> records;
    QHash<QString, qint32> pathTags;

    explicit Blocks(const QString& fileName)
    {
        const auto all = ReadAllRecords(fileName, LanguageFileSignature());
        if (!all || all->size() < 14)
            return;
        header = all->mid(0, 14);
        for (qsizetype i = 14; i + 4 < all->size(); i += 5) {
            const QString path = QString::fromLatin1(all->at(i).data);
            paths.append(path);
            pathTags.insert(path, all->at(i).tag);
            records.insert(path, all->mid(i + 1, 4));
        }
    }
};

// A text store whose texts cannot be read.
class Failing : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ Items)

public:
    explicit Failing(QObject* owner)
        : QObject(owner)
    {
        setObjectName("broken_ts");
    }
    QStringList Items() const { throw std::runtime_error("Broken store"); }
};

ComponentFont FontOf(QObject* component)
{
    return platform::ReadFont(component).value_or(ComponentFont { "none", -1, -1 });
}

} // namespace

class TestLangRecord : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        for (platform::ScreenFont font :
            { platform::ScreenFont::Hint, platform::ScreenFont::Icon, platform::ScreenFont::Menu })
            platform::SetScreenFontCharset(font, 1);
    }

    void applyTranslatesTheForms()
    {
        SmallForms forms;
        const QString path = m_dir.filePath("BVN_0000040C.SPK");
        {
            FileBuilder file(path);
            file.Header(4);
            file.Block("MainDlg.print_btn", 33, "Imprimer", 50, "Imprime la feuille");
            // A component that no longer exists is passed over; the next blocks still count.
            file.Block("MainDlg.gone_btn", 33, "Parti", 50, "Parti", 35, "a\r\nb\r\n");
            file.Block("MAINDLG.NUM_LBL", 33, "Nombre de photos :");
            file.Block("MainDlg.format_cmb", 0, "", 0, "", 35, "un\r\ndeux\r\ntrois\r\nquatre\r\ncinq\r\n");
            file.Block("MainDlg.notes_mem", 0, "", 0, "", 35, "un\r\ndeux\r\n");
            file.Block("MainDlg.name_edt", 33, "tap\xE9");
            file.Block("MainDlg.main_ts", 0, "", 0, "", 35, "Chargez une image\r\nTermin\xE9 !\r\n");
            file.Block("MainDlg.LoadPicture1", 33, "&Charger une image...", 34, "Ouvre une image");
            file.Block("mainDlg.File1", 33, "&Fichier");
            file.Block("SettingsDlg", 33, "R\xE9glages");
            file.Block("SettingsDlg.lang_lbl", 33, "Langue");
        }
        TLanguageRecord record(4, QCoreApplication::instance());
        QVERIFY(record.ApplyFile(path));
        QCOMPARE(forms.print->text(), QString("Imprimer"));
        QCOMPARE(forms.print->toolTip(), QString("Imprime la feuille"));
        QCOMPARE(platform::ReadIntProperty(forms.print, u"ShowHint"), 1);
        QCOMPARE(forms.number->text(), QString("Nombre de photos :"));
        // Lists: entries replaced in place, none added or removed, the selection kept.
        QCOMPARE(*platform::ReadStringsProperty(forms.formats, u"Items"), QStringList({ "un", "deux", "trois" }));
        QCOMPARE(forms.formats->currentIndex(), 2);
        QCOMPARE(forms.notes->toPlainText(), QString("un\ndeux\nthree"));
        // A caption for a component that has only a text goes to its text.
        QCOMPARE(forms.name->text(), QString("tapé"));
        QCOMPARE(forms.texts->Translate("Done !"), QString("Terminé !"));
        QCOMPARE(forms.texts->Translate("Kenya"), QString("Kenya"));
        QCOMPARE(forms.load->text(), QString("&Charger une image..."));
        QCOMPARE(forms.load->statusTip(), QString("Ouvre une image"));
        QCOMPARE(forms.load->shortcut(), QKeySequence("Ctrl+O"));
        QCOMPARE(forms.file->title(), QString("&Fichier"));
        QCOMPARE(forms.settings->windowTitle(), QString("Réglages"));
        QCOMPARE(forms.settings->findChild<QLabel*>("lang_lbl")->text(), QString("Langue"));

        // The description of the file.
        const LanguageDescription& description = record.Description();
        QCOMPARE(description.revision, 4);
        QCOMPARE(description.languageCode, 0x040C);
        QCOMPARE(description.listName, QString("Français"));
        QCOMPARE(description.headerName, QString("Langue"));
        QCOMPARE(description.listDetail, QString("France"));
        QCOMPARE(description.notes, QStringList({ "first note", "second note" }));
        QCOMPARE(description.programVersion, 0x0307100Cu);
        QCOMPARE(description.spareFlag, 7);
        QCOMPARE(description.spareText1, QString("spare one"));
        QCOMPARE(description.imeName, QString("ime"));
        QCOMPARE(description.fontName, QString("Tahoma"));
        QCOMPARE(description.minFontSize, 9);
        QVERIFY(record.FlagPicture().isNull());

        // Fonts: the main window's face is replaced, other faces stay; all take the character set and the
        // smallest size. The dialog shares the main window's face.
        QCOMPARE(FontOf(forms.print).face, QString("Tahoma"));
        QCOMPARE(FontOf(forms.settings).face, QString("Tahoma"));
        QCOMPARE(FontOf(forms.code).face, QString("Courier New"));
        for (QObject* component : QList<QObject*> { forms.main.get(), forms.print, forms.code, forms.settings }) {
            QCOMPARE(FontOf(component).size, 9);
            QCOMPARE(FontOf(component).charset, 0);
        }
        QCOMPARE(platform::ScreenFontCharset(platform::ScreenFont::Menu), 0);
    }

    void translationMarks_data()
    {
        QTest::addColumn<int>("captionTag");
        QTest::addColumn<int>("hintTag");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<int>("showHint");
        QTest::newRow("hint shown") << 1 << 50 << "Print Now"
                                    << "Nouveau" << 1;
        QTest::newRow("hint hidden") << 1 << 34 << "Print Now"
                                     << "Nouveau" << 0;
        QTest::newRow("hint without bit 5") << 1 << 2 << "Print Now"
                                            << "Prints the sheet" << 1;
        QTest::newRow("hint of a template") << 1 << 18 << "Print Now"
                                            << "Prints the sheet" << 1;
        QTest::newRow("negative hint") << 1 << int(0x80000032) << "Print Now"
                                       << "Prints the sheet" << 1;
        QTest::newRow("caption") << 33 << 0 << "Nouveau"
                                 << "Prints the sheet" << 1;
        QTest::newRow("bit 5 alone") << 32 << 0 << "Nouveau"
                                     << "Prints the sheet" << 1;
        QTest::newRow("negative caption") << int(0x80000021) << 0 << "Print Now"
                                          << "Prints the sheet" << 1;
        QTest::newRow("caption of a template") << 1 << 0 << "Print Now"
                                               << "Prints the sheet" << 1;
    }

    void translationMarks()
    {
        QFETCH(int, captionTag);
        QFETCH(int, hintTag);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(int, showHint);
        SmallForms forms;
        const QString path = m_dir.filePath("marks.spk");
        {
            FileBuilder file(path);
            file.Header(4);
            file.Block("MainDlg.print_btn", captionTag, "Nouveau", hintTag, "Nouveau");
        }
        TLanguageRecord record(4, QCoreApplication::instance());
        QVERIFY(record.ApplyFile(path));
        QCOMPARE(forms.print->text(), caption);
        QCOMPARE(forms.print->toolTip(), hint);
        QCOMPARE(platform::ReadIntProperty(forms.print, u"ShowHint"), showHint);
    }

    void layout_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("vertical");
        // The label starts centred on both axes.
        QTest::newRow("no change") << 0 << 2 << 1;
        QTest::newRow("right-justified") << 1 << 1 << 0;
        QTest::newRow("left-justified") << 2 << 0 << 1;
        QTest::newRow("unknown value") << 7 << 2 << 1;
    }

    void layout()
    {
        QFETCH(int, layout);
        QFETCH(int, alignment);
        QFETCH(int, vertical);
        SmallForms forms;
        forms.number->setAlignment(Qt::AlignCenter);
        const QString path = m_dir.filePath("layout.spk");
        {
            FileBuilder file(path);
            file.Header(3);
            file.Block("MainDlg.num_lbl", 0, "", 0, "", 0, "", layout);
            file.Block("MainDlg.name_edt", 0, "", 0, "", 0, "", layout);
        }
        TLanguageRecord record(4, QCoreApplication::instance());
        QVERIFY(record.ApplyFile(path));
        QCOMPARE(platform::ReadIntProperty(forms.number, u"alignment"), alignment);
        QCOMPARE(platform::ReadIntProperty(forms.number, u"Layout"), vertical);
        QCOMPARE(platform::ReadIntProperty(forms.name, u"alignment"), layout == 1 ? 1 : 0);
    }

    void revisions_data()
    {
        QTest::addColumn<int>("revision");
        QTest::addColumn<QString>("spare");
        QTest::addColumn<int>("size");
        QTest::newRow("1: no spare records") << 1 << "" << 6;
        QTest::newRow("2: no layout records") << 2 << "spare two" << 6;
        QTest::newRow("3: no smallest size") << 3 << "spare two" << 6;
        QTest::newRow("4") << 4 << "spare two" << 9;
    }

    void revisions()
    {
        QFETCH(int, revision);
        QFETCH(QString, spare);
        QFETCH(int, size);
        SmallForms forms;
        const QString path = m_dir.filePath("revision.spk");
        {
            FileBuilder file(path);
            file.Header(quint16(revision), 238, "");
            for (const char* button : { "MainDlg.print_btn", "MainDlg.num_lbl" })
                file.Block(button, 33, "Nouveau", 0, "", 0, "", 0, revision >= 3);
        }
        TLanguageRecord record(4, QCoreApplication::instance());
        record.Description().spareText2 = "kept";
        QVERIFY(record.ApplyFile(path));
        QCOMPARE(record.Description().revision, revision);
        QCOMPARE(record.Description().spareText2, spare.isEmpty() ? QString("kept") : spare);
        QCOMPARE(forms.print->text(), QString("Nouveau"));
        QCOMPARE(forms.number->text(), QString("Nouveau"));
        // An empty font name leaves the faces as they were.
        QCOMPARE(FontOf(forms.print).face, QString("MS Sans Serif"));
        QCOMPARE(FontOf(forms.print).charset, 238);
        QCOMPARE(FontOf(forms.code).size, size);
    }

    void oldestRevision_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("2-byte header") << QByteArray("\x0C\x04", 2);
        QTest::newRow("zero upper half") << Le32(0x040C);
    }

    void oldestRevision()
    {
        QFETCH(QByteArray, header);
        SmallForms forms;
        forms.print->setFont(SmallForms::Font("MS Sans Serif", 6));
        platform::WriteFont(forms.print, ComponentFont { QString(), 204, 0 });
        const QString path = m_dir.filePath("old.spk");
        {
            FileBuilder file(path);
            file.Text(0, header);
            file.Description();
            file.Text(6, "MainDlg.print_btn");
            file.Text(0, "Imprimer");
            file.Text(0, "");
            file.Text(99, "MainDlg.alone"); // a path record of no known kind: nothing follows it
            file.Text(7, "MainDlg.gone_btn");
            file.Text(0, "x");
            file.Text(0, "y");
            file.Text(11, "MainDlg.format_cmb");
            file.Text(0, "");
            file.Text(0, "Formats");
            file.Text(0, "un\r\ndeux\r\ntrois\r\nquatre\r\n");
            file.Text(12, "MainDlg.main_ts");
            file.Text(0, "Chargez une image\r\n");
            file.Text(13, "MainDlg.LoadPicture1");
            file.Text(0, "&Charger");
            file.Text(0, "Ouvre");
            file.Text(8, "SettingsDlg.lang_lbl");
            file.Text(0, "Langue");
            file.Text(0, "");
        }
        TLanguageRecord record(4, QCoreApplication::instance());
        QVERIFY(record.ApplyFile(path));
        QCOMPARE(record.Description().revision, 0);
        QCOMPARE(record.Description().languageCode, 0x040C);
        QCOMPARE(record.Description().charset, 1);
        QCOMPARE(record.Description().listName, QString("Français"));
        QCOMPARE(forms.print->text(), QString("Imprimer"));
        QCOMPARE(forms.print->toolTip(), QString("Prints the sheet"));
        QCOMPARE(forms.formats->toolTip(), QString("Formats"));
        QCOMPARE(*platform::ReadStringsProperty(forms.formats, u"Items"), QStringList({ "un", "deux", "trois" }));
        QCOMPARE(forms.texts->Translate("Load a picture first"), QString("Chargez une image"));
        QCOMPARE(forms.texts->Translate("Done !"), QString("Done !"));
        QCOMPARE(forms.load->text(), QString("&Charger"));
        QCOMPARE(forms.load->statusTip(), QString("Ouvre"));
        QCOMPARE(forms.settings->findChild<QLabel*>("lang_lbl")->text(), QString("Langue"));
        // The default character set everywhere, no smallest size, no face replaced.
        QCOMPARE(FontOf(forms.print).charset, 1);
        QCOMPARE(FontOf(forms.print).size, 6);
        QCOMPARE(FontOf(forms.print).face, QString("MS Sans Serif"));
    }

    void laterRevisionIsRefused()
    {
        SmallForms forms;
        const QString path = m_dir.filePath("BVN_0000040C.SPK");
        {
            FileBuilder file(path);
            file.Header(5);
            file.Block("MainDlg.print_btn", 33, "Imprimer");
        }
        TLanguageRecord record(4, QCoreApplication::instance());
        record.Description().fontName = "Kept";
        try {
            record.ApplyFile(path);
            QFAIL("no error");
        } catch (const LanguageFileError& error) {
            QCOMPARE(QByteArray(error.what()), QByteArray("Format not supported in this revision"));
        }
        // Records 0 to 5 were taken; nothing else, and no component changed.
        QCOMPARE(record.Description().revision, 5);
        QCOMPARE(record.Description().listName, QString("Français"));
        QCOMPARE(record.Description().fontName, QString("Kept"));
        QCOMPARE(forms.print->text(), QString("Print Now"));
        QCOMPARE(FontOf(forms.print).charset, 1);
    }

    void refusedFilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty: no file
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("other signature") << QByteArray("ZAV LANGUAGE FILA\x00\x00\x00\x00", 21);
        QByteArray five = LanguageFileSignature() + Le32(5);
        for (int i = 0; i < 5; ++i)
            five += Le32(8) + Le32(i) + Le32(12);
        QTest::newRow("five records") << five;
    }

    void refusedFilesChangeNothing()
    {
        QFETCH(QByteArray, bytes);
        SmallForms forms;
        const QString path = m_dir.filePath("refused.spk");
        QFile::remove(path);
        if (!bytes.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        TLanguageRecord record(4, QCoreApplication::instance());
        record.Description().listName = "Before";
        QVERIFY(!record.ApplyFile(path));
        QCOMPARE(record.Description().listName, QString("Before"));
        QCOMPARE(FontOf(forms.print).charset, 1);
        // A missing file is not created by looking for it.
        QCOMPARE(QFile::exists(path), !bytes.isEmpty());
    }

    void cyrillicFile()
    {
        SmallForms forms;
        const QString path = m_dir.filePath("BVN_00000419.SPK");
        {
            FileBuilder file(path);
            file.Int(0, (4 << 16) | 0x0419);
            file.Text(1, "\xD0\xF3\xF1\xF1\xEA\xE8\xE9"); // Русский
            for (qint32 tag : { 2, 3, 4, 5 })
                file.Text(tag, "");
            file.Int(512, 0);
            file.Int(516, 0);
            file.Text(517, "");
            file.Text(518, "");
            file.Text(513, "");
            file.Text(514, "");
            file.Int(515, 204);
            file.Int(516, 8);
            file.Block("MainDlg.print_btn", 33, "\xCF\xE5\xF7\xE0\xF2\xFC"); // Печать
            file.Block("MainDlg.main_ts", 0, "", 0, "", 35, "\xC7\xE0\xE3\xF0\xF3\xE7\xE8\xF2\xE5\r\n");
        }
        TLanguageRecord record(4, QCoreApplication::instance());
        QVERIFY(record.ApplyFile(path));
        QCOMPARE(record.Description().listName, QString::fromUtf8("Русский"));
        QCOMPARE(forms.print->text(), QString::fromUtf8("Печать"));
        QCOMPARE(forms.texts->Translate("Load a picture first"), QString::fromUtf8("Загрузите"));
        QCOMPARE(FontOf(forms.print).charset, 204);

        // The template of the translated forms is written in the Cyrillic code page as well.
        record.Description().charset = 204;
        const QString exported = m_dir.filePath("ru.spk");
        QVERIFY(record.ExportTemplate(exported));
        const Blocks blocks(exported);
        QCOMPARE(blocks.header[1].data, QByteArray("\xD0\xF3\xF1\xF1\xEA\xE8\xE9"));
        QCOMPARE(blocks.records.value("MainDlg.print_btn").value(1).data, QByteArray("\xCF\xE5\xF7\xE0\xF2\xFC"));
    }

    void exportTemplate()
    {
        SmallForms forms;
        platform::WriteIntProperty(forms.print, u"ShowHint", 0);
        const QStringList excluded { "SETTINGSDLG", "MainDlg.Name_Edt" };
        TLanguageRecord record(4, QCoreApplication::instance(), &excluded);
        LanguageDescription& description = record.Description();
        description.languageCode = 0x0409;
        description.listName = "English";
        description.notes = QStringList { "line one", "line two" };
        description.programVersion = 0x01000001;
        description.imeName = "ime";
        description.fontName = "MS Sans Serif";
        description.charset = 0;
        description.minFontSize = 8;
        QImage flag(4, 3, QImage::Format_RGB32);
        flag.fill(Qt::red);
        record.SetFlagPicture(flag);
        const QString path = m_dir.filePath("BVN_ORIGINAL.SPK");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older template");
        }
        QVERIFY(record.ExportTemplate(path));
        const Blocks blocks(path);

        QCOMPARE(blocks.header.size(), 14);
        const QList<qint32> headerTags { 0, 1, 2, 3, 4, 5, 512, 516, 517, 518, 513, 514, 515, 516 };
        for (int i = 0; i < 14; ++i)
            QCOMPARE(blocks.header[i].tag, headerTags[i]);
        QCOMPARE(blocks.header[0].data, Le32((4 << 16) | 0x0409));
        QCOMPARE(blocks.header[4].data, QByteArray("line one\r\nline two\r\n"));
        QCOMPARE(QImage::fromData(blocks.header[5].data, "BMP").convertToFormat(QImage::Format_RGB32), flag);
        QCOMPARE(blocks.header[6].data, Le32(0x01000001));
        QCOMPARE(blocks.header[13].data, Le32(8));

        // Components with nothing translatable have no block; an excluded component has none, what it owns has.
        for (const char* absent : { "MainDlg.client", "MainDlg.num_trk", "MainDlg.blank_btn", "MainDlg.MainMenu",
                 "MainDlg.name_edt", "SettingsDlg" })
            QVERIFY2(!blocks.paths.contains(absent), absent);
        QVERIFY(blocks.paths.contains("SettingsDlg.lang_lbl"));
        QCOMPARE(blocks.paths.first(), QString("MainDlg"));
        QCOMPARE(blocks.paths.count("MainDlg.print_btn"), 1);

        const auto check = [&](const char* block, qint32 pathTag, QList<qint32> tags, QList<QByteArray> data) {
            const QList<StoredRecord> records = blocks.records.value(block);
            QCOMPARE(records.size(), 4);
            QCOMPARE(blocks.pathTags.value(block), pathTag);
            QCOMPARE(records[0].tag, 768);
            QCOMPARE(records[0].data, Le32(0));
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(records[i + 1].tag, tags[i]);
                QCOMPARE(records[i + 1].data, data[i]);
            }
        };
        check("MainDlg.print_btn", 530, { 1, 2, 0 }, { "Print Now", "Prints the sheet", "" });
        check("MainDlg.num_lbl", 529, { 1, 0, 0 }, { "Number of pictures :", "", "" });
        check("MainDlg.format_cmb", 529, { 0, 0, 3 }, { "", "", "A\r\nB\r\nC\r\n" });
        check("MainDlg.notes_mem", 529, { 0, 0, 3 }, { "", "", "one\r\ntwo\r\nthree\r\n" });
        check("MainDlg.main_ts", 529, { 0, 0, 3 }, { "", "", "Load a picture first\r\nDone !\r\nKenya\r\n" });
        check("MainDlg.LoadPicture1", 529, { 1, 0, 0 }, { "Load Picture...", "", "" });
        check("MainDlg.File1", 529, { 1, 0, 0 }, { "&File", "", "" });
        check("SettingsDlg.lang_lbl", 529, { 1, 0, 0 }, { "Language", "", "" });
        forms.print->setToolTip("  ");
        forms.load->setStatusTip("Opens a picture");
        forms.number->setText("  Padded  ");
        QVERIFY(record.ExportTemplate(path));
        const Blocks again(path);
        QCOMPARE(again.records.value("MainDlg.print_btn").value(2).tag, 0);
        // The hint of a component without ShowHint counts as shown; captions are written as they are.
        QCOMPARE(again.records.value("MainDlg.LoadPicture1").value(2).tag, 18);
        QCOMPARE(again.records.value("MainDlg.num_lbl").value(1).data, QByteArray("  Padded  "));
        QCOMPARE(again.paths.size(), blocks.paths.size());
    }

    void applyingATemplateChangesOnlyFonts()
    {
        SmallForms forms;
        const QString path = m_dir.filePath("template.spk");
        TLanguageRecord exporter(4, QCoreApplication::instance());
        exporter.Description().fontName = "Verdana";
        exporter.Description().charset = 238;
        QVERIFY(exporter.ExportTemplate(path));
        TLanguageRecord record(4, QCoreApplication::instance());
        QVERIFY(record.ApplyFile(path));
        QCOMPARE(forms.print->text(), QString("Print Now"));
        QCOMPARE(*platform::ReadStringsProperty(forms.formats, u"Items"), QStringList({ "A", "B", "C" }));
        QCOMPARE(FontOf(forms.print).face, QString("Verdana"));
        QCOMPARE(FontOf(forms.print).charset, 238);
        QCOMPARE(FontOf(forms.code).face, QString("Courier New"));
        QCOMPARE(FontOf(forms.code).size, 8);
    }

    void exportGoesOnAfterAFailingComponent()
    {
        SmallForms forms;
        auto* failing = new Failing(forms.main.get());
        QStringList shown;
        TLanguageRecord record(4, QCoreApplication::instance());
        record.SetMessageShower([&shown](const QString& text) { shown << text; });
        const QString path = m_dir.filePath("failing.spk");
        QVERIFY(record.ExportTemplate(path));
        const QList<ComponentPath> paths = platform::CollectComponents(QCoreApplication::instance());
        qsizetype index = -1;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (paths[i].component == failing)
                index = i;
        }
        QCOMPARE(shown, QStringList { QString("Exception Broken store - component No %1").arg(index) });
        // The failing component left nothing; every block after it is whole.
        const Blocks blocks(path);
        QVERIFY(!blocks.paths.contains("MainDlg.broken_ts"));
        QVERIFY(blocks.paths.contains("MainDlg.main_ts"));
        QVERIFY(blocks.paths.contains("SettingsDlg.lang_lbl"));
        QCOMPARE(blocks.records.value("SettingsDlg.lang_lbl").value(1).data, QByteArray("Language"));
    }

    void exportThatCannotBeWritten()
    {
        SmallForms forms;
        QFile blocker(m_dir.filePath("plain_file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        TLanguageRecord record(4, QCoreApplication::instance());
        QVERIFY(!record.ExportTemplate(m_dir.filePath("plain_file/sub/BVN_ORIGINAL.SPK")));
    }

    void toolRoundTrip()
    {
        LanguageFile file;
        file.description.languageCode = 0x0419;
        file.description.revision = 2; // written as 4 whatever it was
        file.description.listName = QString::fromUtf8("Русский");
        file.description.notes = { "note" };
        file.description.charset = 204;
        file.description.fontName = "Tahoma";
        file.description.minFontSize = 9;
        LanguageBlock print;
        print.path = "MainDlg.print_btn";
        print.caption = { QString::fromUtf8("Печать"), true };
        print.hint = { QString::fromUtf8("Печатает"), true };
        print.showHint = true;
        LanguageBlock store;
        store.path = "MainDlg.main_ts";
        store.layout = 2;
        store.caption = { "kept in English", false };
        store.items.lines = QStringList { QString::fromUtf8("Загрузите"), QString() };
        store.items.translated = true;
        LanguageBlock empty;
        empty.path = "MainDlg.num_lbl";
        empty.caption = { "", true };
        file.blocks = { print, store, empty };
        const QString path = m_dir.filePath("BVN_00000419.SPK");
        QVERIFY(WriteLanguageFile(path, file));
        QVERIFY(!QFile::exists(path + ".part"));

        const Blocks blocks(path);
        QCOMPARE(blocks.header[0].data, Le32((4 << 16) | 0x0419));
        QCOMPARE(blocks.header[1].data, QByteArray("\xD0\xF3\xF1\xF1\xEA\xE8\xE9"));
        QCOMPARE(blocks.paths, QStringList({ "MainDlg.print_btn", "MainDlg.main_ts", "MainDlg.num_lbl" }));
        QCOMPARE(blocks.pathTags.value("MainDlg.print_btn"), 530);
        const QList<StoredRecord> printRecords = blocks.records.value("MainDlg.print_btn");
        QCOMPARE(printRecords[1].tag, 33);
        QCOMPARE(printRecords[1].data, QByteArray("\xCF\xE5\xF7\xE0\xF2\xFC"));
        QCOMPARE(printRecords[2].tag, 50);
        QCOMPARE(printRecords[3].tag, 0);
        const QList<StoredRecord> storeRecords = blocks.records.value("MainDlg.main_ts");
        QCOMPARE(storeRecords[0].data, Le32(2));
        QCOMPARE(storeRecords[1].tag, 1);
        QCOMPARE(storeRecords[3].tag, 35);
        QCOMPARE(storeRecords[3].data, QByteArray("\xC7\xE0\xE3\xF0\xF3\xE7\xE8\xF2\xE5\r\n\r\n"));
        QCOMPARE(blocks.records.value("MainDlg.num_lbl").value(1).tag, 33);

        LanguageFile read;
        QCOMPARE(ReadLanguageFile(path, read), LanguageFileStatus::Read);
        QCOMPARE(read.description.revision, 4);
        QCOMPARE(read.description.listName, file.description.listName);
        QCOMPARE(read.description.notes, file.description.notes);
        QCOMPARE(read.description.minFontSize, 9);
        QCOMPARE(read.blocks.size(), 3);
        QCOMPARE(read.blocks[0].caption.text, QString::fromUtf8("Печать"));
        QVERIFY(read.blocks[0].caption.translated && read.blocks[0].hint.translated && read.blocks[0].showHint);
        QVERIFY(!read.blocks[1].caption.translated);
        QCOMPARE(read.blocks[1].items.lines, store.items.lines);
        QCOMPARE(read.blocks[1].layout, 2);

        // A file that cannot be written (a folder stands where it is written first) leaves the earlier one as
        // it was.
        QVERIFY(QDir(m_dir.path()).mkdir("taken.SPK.part"));
        QFile::copy(path, m_dir.filePath("taken.SPK"));
        QVERIFY(!WriteLanguageFile(m_dir.filePath("taken.SPK"), LanguageFile()));
        LanguageFile kept;
        QCOMPARE(ReadLanguageFile(m_dir.filePath("taken.SPK"), kept), LanguageFileStatus::Read);
        QCOMPARE(kept.blocks.size(), 3);
    }

    void rewritingKeepsWhatIsRead_data()
    {
        // Hint records a foreign writer may leave: the showing of a hint means something only with a hint.
        QTest::addColumn<qint32>("hintTag");
        QTest::addColumn<QByteArray>("hint");
        QTest::addColumn<bool>("showHint");
        QTest::addColumn<bool>("translated");
        QTest::newRow("empty, untranslated, only bit 4") << 16 << QByteArray() << false << false;
        QTest::newRow("empty, untranslated, hint and bit 4") << 18 << QByteArray() << false << false;
        QTest::newRow("empty, translated, bit 4") << 48 << QByteArray() << true << true;
        QTest::newRow("text, untranslated, bit 4") << 18 << QByteArray("Prints") << true << false;
        QTest::newRow("text, translated, no bit 4") << 34 << QByteArray("Prints") << false << true;
    }

    void rewritingKeepsWhatIsRead()
    {
        // A file read, written as the newest revision and read again says the same about each hint.
        QFETCH(qint32, hintTag);
        QFETCH(QByteArray, hint);
        QFETCH(bool, showHint);
        QFETCH(bool, translated);
        const QString path = m_dir.filePath("BVN_0000040C.SPK");
        {
            FileBuilder file(path);
            file.Header(4);
            file.Block("MainDlg.print_btn", 33, "Imprimer", hintTag, hint);
        }
        LanguageFile read;
        QCOMPARE(ReadLanguageFile(path, read), LanguageFileStatus::Read);
        QCOMPARE(read.blocks.size(), 1);
        QCOMPARE(read.blocks[0].showHint, showHint);
        QCOMPARE(read.blocks[0].hint.translated, translated);
        const QString rewritten = m_dir.filePath("rewritten.SPK");
        QVERIFY(WriteLanguageFile(rewritten, read));
        LanguageFile again;
        QCOMPARE(ReadLanguageFile(rewritten, again), LanguageFileStatus::Read);
        QCOMPARE(again.blocks.size(), 1);
        QCOMPARE(again.blocks[0].showHint, read.blocks[0].showHint);
        QCOMPARE(again.blocks[0].hint.translated, read.blocks[0].hint.translated);
        QCOMPARE(again.blocks[0].hint.text, read.blocks[0].hint.text);
    }

    void oversizedFileIsRefused()
    {
        // A sound description followed by millions of empty records is refused before anything is read.
        const QString path = m_dir.filePath("BVN_0000040C.SPK");
        {
            FileBuilder file(path);
            file.Header(4);
            file.Block("MainDlg.print_btn", 33, "Imprimer");
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        const QByteArray empty = Le32(8) + Le32(0) + Le32(12);
        QVERIFY(file.write(empty.repeated(kStorefileMaxRecords)) == empty.size() * kStorefileMaxRecords);
        file.close();
        LanguageFile read;
        QCOMPARE(ReadLanguageFile(path, read), LanguageFileStatus::TooLarge);
        QCOMPARE(read.blocks.size(), 0);
        SmallForms forms;
        TLanguageRecord record(4, forms.main.get());
        QVERIFY(!record.ApplyFile(path));
        QCOMPARE(forms.print->text(), QString("Print Now"));
    }

    void splitLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << "" << QStringList {};
        QTest::newRow("one") << "a" << QStringList { "a" };
        QTest::newRow("break at the end") << "a\r\n" << QStringList { "a" };
        QTest::newRow("empty line at the end") << "a\r\n\r\n" << QStringList { "a", "" };
        QTest::newRow("lone break") << "\n" << QStringList { "" };
        QTest::newRow("mixed breaks") << "a\rb\nc\r\nd" << QStringList { "a", "b", "c", "d" };
        QTest::newRow("LF CR is two breaks") << "a\n\rb" << QStringList { "a", "", "b" };
    }

    void splitLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(SplitLines(text), lines);
        QCOMPARE(SplitLines(JoinLines(lines)), lines);
    }

    void charsetTable()
    {
        const QList<CharsetInfo>& charsets = Charsets();
        QCOMPARE(charsets.size(), 19);
        QStringList rightToLeft;
        for (const CharsetInfo& charset : charsets) {
            if (charset.rightToLeft)
                rightToLeft << charset.name;
        }
        QCOMPARE(rightToLeft, QStringList({ "Hebrew characters", "Arabic characters" }));
        QCOMPARE(QString(charsets[15].name), QString("Cyrillic characters"));
        QCOMPARE(charsets[15].value, 204);
    }

    void programForms()
    {
        // The program's four windows as the program entry makes them; no printer, so nothing starts.
        const QString home = m_dir.filePath("home");
        for (const char* name : { "config", "data", "state", "system", "program" })
            QDir(home).mkpath(name);
        qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home + "/data").toUtf8());
        qputenv("XDG_STATE_HOME", (home + "/state").toUtf8());
        qputenv("XDG_DATA_DIRS", (home + "/system").toUtf8());
        MainDlgEnvironment environment;
        environment.programFile = home + "/program/brevlin";
        environment.printers = [] { return QStringList(); };
        environment.currentPrinter = [] { return QString(); };
        environment.openPrinter = [](const QString&) -> std::unique_ptr<platform::Printer> { return nullptr; };
        TMainDlg mainDlg(environment);
        TSettingsDlg settingsDlg(&mainDlg);
        Tpreviewdlg previewDlg(&mainDlg);
        TAboutDlg aboutDlg(&mainDlg);

        TLanguageRecord base(4, QCoreApplication::instance());
        base.Description().fontName = "MS Sans Serif";
        const QString path = m_dir.filePath("BVN_ORIGINAL.SPK");
        QVERIFY(base.ExportTemplate(path));
        const Blocks blocks(path);
        const QList<StoredRecord> texts = blocks.records.value("MainDlg.main_ts");
        QCOMPARE(texts.size(), 4);
        QCOMPARE(blocks.pathTags.value("MainDlg.main_ts"), 529);
        QCOMPARE(texts[3].tag, 3);
        // Written in the template's code page (1252): "…" is one byte there.
        const QStringList lines = SplitLines(platform::DecodeCodePage(texts[3].data, 1252));
        QCOMPARE(lines.size(), kMainDlgTextCount);
        QCOMPARE(lines, MainDlgBuiltInTexts());
        QCOMPARE(blocks.records.value("MainDlg.print_btn").value(1).data, QByteArray("Print Now"));
        QCOMPARE(blocks.records.value("MainDlg.File1").value(1).data, QByteArray("&File"));
        // Controls without a caption of their own carry their hint.
        QCOMPARE(blocks.records.value("MainDlg.rot_btn").value(2).data, QByteArray("Rotates the picture a quarter turn"));
        for (const char* absent : { "MainDlg.client", "MainDlg.StatusBar", "MainDlg.MainMenu" })
            QVERIFY2(!blocks.paths.contains(absent), absent);
        for (const QString& blockPath : blocks.paths) {
            const QString form = blockPath.section('.', 0, 0);
            QVERIFY2(QStringList({ "MainDlg", "SettingsDlg", "previewdlg", "AboutDlg" }).contains(form),
                qPrintable(blockPath));
        }

        // A translation made from that template reaches the windows and the text store.
        LanguageFile translation;
        QCOMPARE(ReadLanguageFile(path, translation), LanguageFileStatus::Read);
        for (LanguageBlock& block : translation.blocks) {
            if (block.path == "MainDlg.print_btn")
                block.caption = { "Imprimer", true };
            if (block.path == "MainDlg.File1")
                block.caption = { "&Fichier", true };
            if (block.path == "MainDlg.main_ts") {
                block.items.lines[block.items.lines.indexOf("Done !")] = QString::fromUtf8("Terminé !");
                block.items.translated = true;
            }
        }
        const QString french = m_dir.filePath("BVN_0000040C.SPK");
        QVERIFY(WriteLanguageFile(french, translation));
        TLanguageRecord current(4, QCoreApplication::instance());
        QVERIFY(current.ApplyFile(french));
        QCOMPARE(mainDlg.findChild<QPushButton*>("print_btn")->text(), QString("Imprimer"));
        QCOMPARE(mainDlg.findChild<QMenu*>("File1")->title(), QString("&Fichier"));
        QCOMPARE(mainDlg.main_ts()->Translate("Done !"), QString::fromUtf8("Terminé !"));
        QCOMPARE(mainDlg.main_ts()->Translate("Kenya"), QString("Kenya"));
        QCOMPARE(mainDlg.findChild<QPushButton*>("opt_btn")->text(), QString("Options"));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestLangRecord)
#include "tst_langrecord.moc"
