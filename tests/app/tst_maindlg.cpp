// Tests of the main window's start-up and shutdown, on the offscreen platform with virtual printers.
#include "MainDlgFixture.h"
#include "app/U_MainDlg.h"
#include "app/U_MsgDlg.h"
#include "app/U_PreviewDlg.h"
#include "app/U_SettingsDlg.h"
#include "app/U_about.h"
#include "lang/C_LangPack.h"
#include "platform/VirtualPage.h"
#include "support/C_WideDialogs.h"
#include "support/U_Settings.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

class TestMainDlg : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        SetMessageBoxAnswerer([this](QMessageBox& box) {
            m_boxes << box.text();
            return QMessageBox::Ok;
        });
        m_boxes.clear();
    }

    void startUpWritesTheHeaderAndRestoresTheFormat_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("selected");
        QTest::newRow("nothing stored") << QString() << 19;
        QTest::newRow("stored index") << "5" << 5;
        QTest::newRow("not a number") << "abc" << 0;
        QTest::newRow("beyond the last") << "72" << 0;
        QTest::newRow("negative") << "-3" << 0;
    }

    void startUpWritesTheHeaderAndRestoresTheFormat()
    {
        QFETCH(QString, stored);
        QFETCH(int, selected);
        User user(true);
        if (!stored.isNull())
            QVERIFY(WriteProductSetting("PicFormatIdx", stored));
        {
            TMainDlg dlg(Environment(user, { "Office", "TestPDF" }, { "--first", "--second" }));
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            QTRY_VERIFY(dlg.Started());
            const auto* formats = dlg.findChild<QComboBox*>("format_cmb");
            QCOMPARE(formats->count(), 72);
            QCOMPARE(dlg.FormatIndex(), selected);
            QCOMPARE(ReadProductSetting("PicFormatIdx"), QString::number(selected));
            QVERIFY(dlg.windowTitle().startsWith("Brevlin v"));
            QCOMPARE(dlg.findChild<QLabel*>("printer_pnl")->text(), QString("TestPDF"));
            // The slider's maximum is the sheet's capacity and it starts there.
            const auto* count = dlg.findChild<QSlider*>("num_trk");
            QCOMPARE(count->maximum(), dlg.SheetPrinter()->Capacity());
            QCOMPARE(count->value(), count->maximum());
            // A second activation starts nothing again.
            dlg.AppEvtActivate();
            dlg.close();
        }
        const QStringList log = ReadLog(user.DataFolder() + "Brevlin.log");
        QVERIFY2(log.size() >= 16, qPrintable(log.join('\n')));
        QCOMPARE(log[0], QString("Starting"));
        QCOMPARE(log[1], user.programFolder + "/brevlin");
        QVERIFY(log[2].startsWith("Brevlin v"));
        QVERIFY(log[3].startsWith("Linux : "));
        QVERIFY(log[4].startsWith("64Bits : "));
        QVERIFY(log[5].startsWith("Administrator : "));
        QCOMPARE(log[6], QString("Portable : No"));
        QCOMPARE(log[7], QString("--first"));
        QVERIFY(log[8].startsWith("OpenSSL : "));
        QCOMPARE(log[9], QString("2 printer(s) found"));
        QCOMPARE(log[10], QString("Printer 1 : Office"));
        QCOMPARE(log[11], QString("Printer 2 : TestPDF"));
        QCOMPARE(log[12], QString("Selected printer : (2) TestPDF"));
        // A copy that is not installed looks beside itself for what it was shipped with.
        QCOMPARE(log[13], QString("Language files : 0 in " + user.programFolder + "/"));
        QCOMPARE(log[14], QString("Help page : " + user.programFolder + "/help.htm (missing)"));
        QCOMPARE(log[15], QString("Scale mode : Stretch"));
        QCOMPARE(log.count("Starting"), 1);
        QVERIFY(log.contains("Selecting format : "
            + QString(selected == 19 ? "35 x 45 mm (Czech Republic)"
                    : selected == 5  ? "2 x 2 in (Bahamas)"
                                     : "40 x 50 mm (Albania)")));
    }

    // Without a printer the window says so once and stays: pictures load and sheets are laid out for a lab.
    void noPrinterSaysSoAndStays()
    {
        User user(true);
        TMainDlg dlg(Environment(user, {}));
        dlg.show();
        QTRY_VERIFY(dlg.Started());
        QVERIFY(dlg.isVisible());
        QCOMPARE(m_boxes, QStringList { "No printer found ! Brevlin needs at least a printer to be present. Please install a printer." });
        QVERIFY(!dlg.PrinterAvailable());
        QVERIFY(dlg.SheetPrinter() != nullptr);
        QVERIFY(dlg.SheetPrinter()->Capacity() > 0);
        QVERIFY(LogMessages(dlg).contains("0 printer(s) found"));
        // Its format still works, by its catalogue index.
        dlg.SelectFormat(69);
        dlg.format_cmbChange();
        QCOMPARE(dlg.SheetPrinter()->Size(), (PhotoSize { 2, 2, true }));
    }

    // The window grows: the photo area takes the room in the format's proportions, the controls beside and
    // below it move with the edges; it never gets smaller than at first.
    void aLargerWindowGivesThePhotoTheRoom()
    {
        User user(true);
        TMainDlg dlg(Environment(user, { "TestPDF" }));
        dlg.show();
        QTRY_VERIFY(dlg.Started());
        auto* area = dlg.findChild<QWidget*>("img");
        auto* print = dlg.findChild<QWidget*>("print_btn");
        auto* load = dlg.findChild<QWidget*>("JvBitBtn1");
        const QSize first = dlg.size();
        QCOMPARE(dlg.minimumSize(), first);
        QCOMPARE(area->size(), QSize(151, 194));
        const QPoint printAt = print->pos();
        const QPoint loadAt = load->pos();
        dlg.resize(first + QSize(300, 400));
        QTRY_COMPARE(dlg.size(), first + QSize(300, 400));
        QVERIFY2(area->width() > 300 && area->height() > 380, qPrintable(QString("%1 x %2").arg(area->width()).arg(area->height())));
        QVERIFY(std::abs(area->width() * 45.0 / 35 - area->height()) <= 1);
        QVERIFY(area->geometry().right() < dlg.findChild<QWidget*>("preview_grp")->width());
        QCOMPARE(print->pos(), printAt + QPoint(300, 400));
        QCOMPARE(load->pos(), loadAt + QPoint(0, 400));
        // Another format keeps to the larger area.
        dlg.SelectFormat(69);
        dlg.format_cmbChange();
        QCOMPARE(area->width(), area->height());
        QVERIFY(area->width() > 300);
        dlg.resize(first);
        QTRY_COMPARE(area->size(), QSize(151, 151));
        QCOMPARE(print->pos(), printAt);
    }

    // Typing a country's first letters in the format list finds its format, and the choice is kept by its index.
    void typingACountryFindsItsFormat()
    {
        User user(true);
        TMainDlg dlg(Environment(user, { "TestPDF" }));
        dlg.show();
        QTRY_VERIFY(dlg.Started());
        auto* formats = dlg.findChild<QComboBox*>("format_cmb");
        formats->setFocus();
        QTest::keyClicks(formats, "United K");
        QCOMPARE(dlg.FormatIndex(), 68);
        QCOMPARE(formats->currentText(), QString("United Kingdom \u2014 35 x 45 mm"));
        QCOMPARE(ReadProductSetting("PicFormatIdx"), QString("68"));
        // The open dialog lists every kind of picture the program reads.
        const QString filter = dlg.findChild<TWideOpenDialog*>("WOD")->Filter();
        for (const char* pattern : { "*.jpg", "*.png", "*.tif", "*.webp", "*.heic", "*.bmp" })
            QVERIFY2(filter.contains(pattern), qPrintable(filter));
    }

    void portableRoundTrip_data()
    {
        QTest::addColumn<QString>("debugMode");
        QTest::addColumn<bool>("dataKept");
        QTest::newRow("data folder removed") << "0" << false;
        QTest::newRow("debug mode keeps it") << "1" << true;
    }

    void portableRoundTrip()
    {
        // Settings come from settings.ini at start, live in the store during the run, and go back at exit;
        // the store is emptied only after the export succeeded.
        QFETCH(QString, debugMode);
        QFETCH(bool, dataKept);
        User user(false);
        QFile ini(user.programFolder + "/settings.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(
            QString("[Settings]\nPicFormatIdx=67\nDebugMode=%1\n[Settings_DWORD]\nlangue=3\n").arg(debugMode).toUtf8());
        ini.close();
        {
            TMainDlg dlg(Environment(user, { "TestPDF" }));
            QCOMPARE(ReadProductSetting("PicFormatIdx"), QString("67"));
            dlg.show();
            QTRY_VERIFY(dlg.Started());
            dlg.SelectFormat(13);
            dlg.format_cmbChange();
            dlg.close();
            // Exported, then removed from the store.
            QCOMPARE(ReadProductSetting("PicFormatIdx"), QString());
        }
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(ini.readAll());
        QVERIFY2(text.contains("PicFormatIdx=13") && text.contains("langue=3"), qPrintable(text));
        QCOMPARE(QFile::exists(user.DataFolder() + "Brevlin.log"), dataKept);
        QVERIFY(QFile::exists(user.programFolder + "/settings.ini"));
    }

    void failedExportKeepsTheStore()
    {
        User user(false);
        // settings.ini cannot be written: a folder stands in its place.
        QVERIFY(QDir(user.programFolder).mkdir("settings.ini"));
        {
            TMainDlg dlg(Environment(user, { "TestPDF" }));
            dlg.show();
            QTRY_VERIFY(dlg.Started());
            dlg.close();
        }
        QCOMPARE(ReadProductSetting("PicFormatIdx"), QString("19"));
    }

    void portableExitNeverEmptiesTheProgramFolder()
    {
        // No per-user data folder can be made (a file stands where its parent should be): the log and the
        // working copy fall back to the program's folder, which the portable exit must leave alone.
        User user(false);
        QFile blocker(user.home.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("XDG_DATA_HOME", blocker.fileName().toUtf8());
        QFile program(user.programFolder + "/brevlin");
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.close();
        {
            TMainDlg dlg(Environment(user, { "TestPDF" }));
            dlg.show();
            QTRY_VERIFY(dlg.Started());
            QCOMPARE(dlg.DataFolder(), user.programFolder + "/");
            dlg.close();
        }
        QVERIFY(QFile::exists(user.programFolder + "/brevlin"));
        QVERIFY(QFile::exists(user.programFolder + "/settings.ini"));
        QVERIFY(QFile::exists(user.programFolder + "/Brevlin.log"));
    }

    void portableRunLeavesNothingInTheUsersFolders()
    {
        // A whole portable run, the open dialog included: afterwards the user's folders hold what they held
        // before, and only settings.ini beside the program has changed.
        User user(false);
        const QString picture = user.programFolder + "/../portrait.jpg";
        QImage portrait(350, 450, QImage::Format_RGB32);
        portrait.fill(QColor(180, 150, 120));
        QVERIFY(portrait.save(picture, "JPEG"));
        // Where Qt keeps its own settings (the file dialog's) unless told otherwise.
        for (const QSettings::Format format : { QSettings::NativeFormat, QSettings::IniFormat })
            QSettings::setPath(format, QSettings::UserScope, user.home.filePath("config"));
        const QStringList before = UserFolders(user);
        {
            TMainDlg dlg(Environment(user, { "TestPDF" }));
            dlg.show();
            QTRY_VERIFY(dlg.Started());
            SetOpenDialogAnswerer([&](QFileDialog&) -> std::optional<QStringList> { return QStringList { picture }; });
            dlg.open_btnClick();
            SetOpenDialogAnswerer({});
            QCOMPARE(dlg.WorkFile(), user.DataFolder() + "Brevlin.jpg");
            QVERIFY(m_boxes.isEmpty());
            dlg.close();
        }
        QCOMPARE(UserFolders(user).join("\n"), before.join("\n"));
        QVERIFY(QFile::exists(user.programFolder + "/settings.ini"));
    }

    void formHoldsItsComponentsAndSharpPictures()
    {
        User user(true);
        TMainDlg dlg(Environment(user, { "TestPDF" }));
        for (const char* name : { "main_ts", "mask", "AppEvt", "img", "format_cmb", "num_trk", "dynnum_lbl",
                 "normmask_chk", "StatusBar", "Exit1", "Checkforupdate1" })
            QVERIFY2(dlg.findChild<QObject*>(name), name);
        QVERIFY(!dlg.findChild<QWidget*>("mask")->isVisible());
        QCOMPARE(dlg.findChild<QLabel*>("mask")->pixmap().size(), QSize(156, 205));
        // Each button's picture is drawn afresh for the screen's density, never an enlarged small bitmap.
        for (const char* name : { "JvBitBtn1", "rot_btn", "translate_btn", "opt_btn", "print_btn" }) {
            const QIcon icon = dlg.findChild<QPushButton*>(name)->icon();
            QVERIFY2(!icon.isNull(), name);
            const QImage sharp = icon.pixmap(QSize(32, 32), 2.0).toImage();
            QCOMPARE(sharp.size(), QSize(64, 64));
            // Drawn at 64 x 64, an edge has pixels that a 32 x 32 picture doubled could not have: some
            // pixel differs from its right-hand neighbour at an odd column.
            bool detailAtOddColumns = false;
            for (int y = 0; y < 64 && !detailAtOddColumns; ++y)
                for (int x = 1; x < 63 && !detailAtOddColumns; x += 2)
                    detailAtOddColumns = sharp.pixel(x, y) != sharp.pixel(x + 1, y);
            QVERIFY2(detailAtOddColumns, name);
        }
    }

    void ctrlQClosesTheWindowAndKeepsTheFormat()
    {
        User user(true);
        {
            TMainDlg dlg(Environment(user, { "TestPDF" }));
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            QTRY_VERIFY(dlg.Started());
            dlg.activateWindow();
            QTest::keyClick(&dlg, Qt::Key_Q, Qt::ControlModifier);
            QTRY_VERIFY(!dlg.isVisible());
        }
        QCOMPARE(ReadProductSetting("PicFormatIdx"), QString("19"));
        QVERIFY(ReadLog(user.DataFolder() + "Brevlin.log").contains("Selecting format : 35 x 45 mm (Czech Republic)"));
    }

    void languageSwitchReachesEveryWindowAndIsRemembered()
    {
        User user(true);
        QVERIFY(QFile::copy(BREVLIN_LANGUAGE_DIR "/BVN_0000040C.SPK", user.programFolder + "/BVN_0000040C.SPK"));
        const auto printNow = [](QWidget& window) { return window.findChild<QPushButton*>("print_btn")->text(); };
        {
            TMainDlg dlg(Environment(user, { "TestPDF" }));
            TSettingsDlg settings(&dlg);
            Tpreviewdlg preview(&dlg);
            TAboutDlg about(&dlg);
            dlg.SetForms(&settings, &preview, &about);
            dlg.show();
            QTRY_VERIFY(dlg.Started());
            dlg.SelectFormat(4);
            dlg.format_cmbChange();
            QCOMPARE(printNow(dlg), QString("Print Now"));
            TLangList* langue = dlg.langue();
            QCOMPARE(langue->Languages().size(), 1);
            langue->SetLanguageIndex(0);
            QVERIFY(langue->LanguageLoaded());
            // Every window at once, the format labels rebuilt, the selection kept.
            QCOMPARE(printNow(dlg), QString("Imprimer"));
            QCOMPARE(printNow(preview), QString("Imprimer"));
            // Sorted by the French names, each row the country then its size; the stored index unchanged.
            const auto* formats = dlg.findChild<QComboBox*>("format_cmb");
            QCOMPARE(dlg.FormatIndex(), 4);
            QCOMPARE(formats->currentText(), QString("Autriche \u2014 35 x 45 mm"));
            QCOMPARE(formats->itemText(0), QString("Afrique du Sud \u2014 35 x 45 mm"));
            QCOMPARE(formats->itemText(formats->findData(69)), QString("\u00C9tats-Unis \u2014 2 x 2 po"));
            // The log names a format as it always has: its size, then its country in the user's language.
            dlg.format_cmbChange();
            QVERIFY(LogMessages(dlg).contains("Selecting format : 35 x 45 mm (Autriche)"));
            dlg.close();
        }
        TMainDlg dlg(Environment(user, { "TestPDF" }));
        dlg.show();
        QTRY_VERIFY(dlg.Started());
        QCOMPARE(printNow(dlg), QString("Imprimer"));
        QCOMPARE(dlg.FormatIndex(), 4);
        QVERIFY(dlg.findChild<QComboBox*>("format_cmb")->currentText().contains("Autriche"));
    }

private:
    // Every file and folder below the user's home except the program's own folder, as relative paths.
    static QStringList UserFolders(const User& user)
    {
        QStringList entries;
        QDirIterator it(
            user.home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        const QDir home(user.home.path());
        while (it.hasNext()) {
            const QString entry = home.relativeFilePath(it.next());
            if (entry != "program" && !entry.startsWith("program/") && entry != "portrait.jpg")
                entries << entry;
        }
        entries.sort();
        return entries;
    }

    QStringList m_boxes;
};

QTEST_MAIN(TestMainDlg)
#include "tst_maindlg.moc"
