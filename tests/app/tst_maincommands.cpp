// Tests of the main window's commands: loading and adjusting the picture, the count and the print road, the
// print dialog, the "?" menu and the update check. Offscreen, with virtual printers; boxes and dialogs are
// answered through their test seams.
#include "app/FramingView.h"
#include "app/PictureView.h"
#include "app/U_FramingDlg.h"
#include "app/U_MainDlg.h"
#include "app/U_MsgDlg.h"
#include "face/FaceFinder.h"
#include "app/U_PreviewDlg.h"
#include "app/U_about.h"
#include "lang/C_LangPack.h"
#include "sheet/Adjustments.h"
#include "sheet/FormatRules.h"
#include "sheet/Framing.h"
#include "sheet/PictureFile.h"
#include "sheet/Resample.h"
#include "support/C_WideDialogs.h"
#include "support/U_Log.h"
#include "update/U_OstrelLite.h"

#include "MainDlgFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {

// A picture file of `size` in one colour.
QString WritePicture(const QString& path, QSize size, QColor colour = QColor(200, 120, 40))
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    // A gradient row so that a rotation or a colour change is visible in the pixels.
    for (int x = 0; x < size.width(); ++x)
        picture.setPixel(x, 0, qRgb(x % 256, 255 - x % 256, 60));
    if (!picture.save(path, path.endsWith(".bmp") ? "BMP" : "JPEG", 95))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A printer whose job cannot be sent.
class FailingPage : public platform::VirtualPage {
public:
    using VirtualPage::VirtualPage;
    void EndJob() override
    {
        VirtualPage::EndJob();
        throw platform::PrinterError("The print job could not be sent to Broken");
    }
};

// Answers every HTTP request with `body`.
class VersionServer : public QTcpServer {
public:
    explicit VersionServer(QByteArray body)
        : m_body(std::move(body))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                        + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                    socket->disconnectFromHost();
                });
            }
        });
        listen(QHostAddress::LocalHost);
        qputenv("BREVLIN_UPDATE_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(serverPort()));
    }
    ~VersionServer() override { qputenv("BREVLIN_UPDATE_URL", "http://127.0.0.1:9"); }

private:
    QByteArray m_body;
};

} // namespace

class TestMainCommands : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_boxes.clear();
        m_answer = QMessageBox::Ok;
        SetMessageBoxAnswerer([this](QMessageBox& box) {
            m_boxes << box.text();
            return m_answer;
        });
        m_user = std::make_unique<User>(true);
    }

    void cleanup()
    {
        m_preview.reset();
        m_dlg.reset();
        SetOpenDialogAnswerer({});
    }

    void loadingGoesThroughAPrivateWorkingCopy()
    {
        Start();
        // A name outside any 8-bit code page, chosen in the open dialog.
        const QString chosen = WritePicture(m_user->home.filePath("Фото été 照片.jpg"), { 350, 450 });
        SetOpenDialogAnswerer([&](QFileDialog& dialog) -> std::optional<QStringList> {
            [&] { QVERIFY(dialog.nameFilters().join(';').contains("*.jpg *.jpeg")); }();
            return QStringList { chosen };
        });
        m_dlg->open_btnClick();
        const QString workFile = m_user->DataFolder() + "Brevlin.jpg";
        QCOMPARE(m_dlg->WorkFile(), workFile);
        QCOMPARE(Picture().size(), QSize(350, 450));
        const QFile::Permissions permissions = QFile::permissions(workFile);
        QVERIFY(permissions.testFlags(QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(permissions & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
        QVERIFY(LogMessages(*m_dlg).contains("Loading : " + chosen));
        QVERIFY(m_boxes.isEmpty());
        // The working copy goes at exit.
        m_dlg->close();
        QVERIFY(!QFile::exists(workFile));
    }

    void pictureArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected"); // "@" stands for the current folder
        QTest::newRow("none") << QStringList {} << QString();
        QTest::newRow("options only") << QStringList { "--from-test", "-co", "/CO" } << QString();
        QTest::newRow("after the options") << QStringList { "-co", "/tmp/a.jpg" } << "/tmp/a.jpg";
        QTest::newRow("a folder named like the option") << QStringList { "/covers/a.jpg" } << "/covers/a.jpg";
        QTest::newRow("file address") << QStringList { "file:///tmp/a%20b.jpg" } << "/tmp/a b.jpg";
        QTest::newRow("relative") << QStringList { "a.jpg" } << "@/a.jpg";
        QTest::newRow("empty argument first") << QStringList { "", "b.bmp" } << "@/b.bmp";
        QTest::newRow("first of two") << QStringList { "/tmp/1.jpg", "/tmp/2.jpg" } << "/tmp/1.jpg";
    }

    void pictureArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        expected.replace("@", QDir::currentPath());
        QCOMPARE(PictureArgument(arguments), expected);
    }

    void pictureOnTheCommandLineLoadsAsTheDialogLoadsIt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // empty: a real picture of 350 x 450
        QTest::addColumn<bool>("loaded");
        QTest::newRow("JPEG") << "portrait.jpg" << QByteArray() << true;
        QTest::newRow("bitmap") << "portrait.bmp" << QByteArray() << true;
        QTest::newRow("missing") << "gone.jpg" << QByteArray("-") << false;
        QTest::newRow("not a picture") << "notes.jpg" << QByteArray("shopping list") << false;
    }

    void pictureOnTheCommandLineLoadsAsTheDialogLoadsIt()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, loaded);
        const QString path = m_user->home.filePath(name);
        if (content.isEmpty()) {
            WritePicture(path, { 350, 450 });
        } else if (content != "-") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        m_environment = Environment(*m_user, { "TestPDF" }, { "--from-test", path });
        Open();
        const QStringList log = LogMessages(*m_dlg);
        QVERIFY(log.contains("Loading : " + path));
        if (!loaded) {
            // Said once, and the window stays as it was: no working copy, the placeholder shown.
            QCOMPARE(m_boxes.size(), 1);
            QVERIFY(m_dlg->WorkFile().isEmpty());
            QCOMPARE(Picture().size(), QSize(119, 157));
            return;
        }
        QCOMPARE(m_boxes, QStringList());
        QCOMPARE(m_dlg->WorkFile(), m_user->DataFolder() + "Brevlin.jpg");
        QCOMPARE(Picture().size(), QSize(350, 450));
        QVERIFY(log.contains("Actual aspect ratio : 0.78, target aspect ratio : 0.78"));
        // The next open dialog starts from that picture, as after choosing it there.
        QCOMPARE(m_dlg->findChild<TWideOpenDialog*>("WOD")->FileName(), path);
    }

    void aspectCheck_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("warns");
        // 35 x 45 mm is 0.7778: a picture more than 2 % away from it is warned about.
        QTest::newRow("800 x 600") << kDefaultFormatIndex << QSize(800, 600) << "0.78" << true;
        QTest::newRow("600 x 800, 3.6 % narrower") << kDefaultFormatIndex << QSize(600, 800) << "0.78" << true;
        QTest::newRow("853 x 1000, 9.7 % wider") << kDefaultFormatIndex << QSize(853, 1000) << "0.78" << true;
        QTest::newRow("794 x 1000, 2.1 % wider") << kDefaultFormatIndex << QSize(794, 1000) << "0.78" << true;
        QTest::newRow("793 x 1000, 1.96 % wider") << kDefaultFormatIndex << QSize(793, 1000) << "0.78" << false;
        QTest::newRow("35 x 45 itself") << kDefaultFormatIndex << QSize(700, 900) << "0.78" << false;
        // 1,5 x 2,5 in is exactly 0.6, not the 38 / 63 of its whole millimetres.
        QTest::newRow("1,5 x 2,5 in, 613 x 1000") << 17 << QSize(613, 1000) << "0.60" << true;
        QTest::newRow("1,5 x 2,5 in, 611 x 1000") << 17 << QSize(611, 1000) << "0.60" << false;
    }

    void aspectCheck()
    {
        QFETCH(int, format);
        QFETCH(QSize, size);
        QFETCH(QString, target);
        QFETCH(bool, warns);
        Start();
        m_dlg->SelectFormat(format);
        m_dlg->format_cmbChange();
        m_boxes.clear();
        QVERIFY(m_dlg->LoadPicture(WritePicture(m_user->home.filePath("p.jpg"), size)));
        QCOMPARE(m_boxes.contains("Incorrect aspect ratio. Picture may be deformed"), warns);
        QVERIFY(LogMessages(*m_dlg).contains(QString("Actual aspect ratio : %1, target aspect ratio : %2")
                .arg(double(size.width()) / size.height(), 0, 'f', 2)
                .arg(target)));
    }

    void aFiftyMegapixelPhotoLoads()
    {
        // An ordinary phone photo today: above the 256 MB that Qt's own image readers allow by default.
        Start();
        const QString file = m_user->home.filePath("phone.jpg");
        {
            QImage picture(6300, 8100, QImage::Format_RGB32);
            picture.fill(QColor(90, 140, 200));
            QVERIFY(picture.save(file, "JPEG", 80));
        }
        QVERIFY(m_dlg->LoadPicture(file));
        QCOMPARE(Picture().size(), QSize(6300, 8100));
        QVERIFY(m_boxes.isEmpty());
    }

    void aBadFileKeepsThePictureShownBefore_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("truncated") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
        QTest::newRow("not a picture") << QByteArray("hello");
        QTest::newRow("missing") << QByteArray();
    }

    void aBadFileKeepsThePictureShownBefore()
    {
        QFETCH(QByteArray, content);
        Start();
        QVERIFY(m_dlg->LoadPicture(WritePicture(m_user->home.filePath("good.jpg"), { 350, 450 })));
        const QString bad = m_user->home.filePath("bad.jpg");
        if (!content.isEmpty()) {
            QFile file(bad);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QVERIFY(!m_dlg->LoadPicture(bad));
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(!m_boxes[0].isEmpty());
        QCOMPARE(Picture().size(), QSize(350, 450));
        // The working copy is still the good picture: going back to it works.
        m_dlg->Restoreoriginalpicture1Click();
        QCOMPARE(Picture().size(), QSize(350, 450));
        QCOMPARE(m_boxes.size(), 1);
    }

    void restoreBringsBackTheLastPictureLoaded()
    {
        Start();
        QVERIFY(m_dlg->LoadPicture(WritePicture(m_user->home.filePath("a.jpg"), { 350, 450 })));
        const QString second = WritePicture(m_user->home.filePath("b.jpg"), { 175, 225 }, Qt::blue);
        QVERIFY(m_dlg->LoadPicture(second));
        QVERIFY(m_dlg->LoadPicture(second));
        m_dlg->rot_btnClick();
        QCOMPARE(Picture().size(), QSize(225, 175));
        m_dlg->Restoreoriginalpicture1Click();
        QCOMPARE(Picture().size(), QSize(175, 225));
        QCOMPARE(Picture().pixel(75, 100), LoadPictureFile(second).picture.pixel(75, 100));
    }

    void adjustmentsStartFromTheLoadedPicture()
    {
        Start();
        const QString file = WritePicture(m_user->home.filePath("p.bmp"), { 350, 450 });
        QVERIFY(m_dlg->LoadPicture(file));
        const QImage loaded = LoadPictureFile(file).picture;
        // Greyscale after a rotation is the unrotated picture in grey; sepia after greyscale is the sepia of
        // the picture as loaded.
        m_dlg->rot_btnClick();
        m_dlg->Greyscale1Click();
        QImage expected = loaded;
        ApplyGreyscale(expected);
        QCOMPARE(Picture(), expected);
        m_dlg->Sepia1Click();
        expected = loaded;
        ApplySepia(expected);
        QCOMPARE(Picture(), expected);
        const QStringList log = LogMessages(*m_dlg);
        QVERIFY(log.contains("Rotating..."));
        QVERIFY(log.indexOf("Transform : GreyScale") < log.indexOf("Transform : Sepia"));
    }

    void adjustmentsWithoutAPicture()
    {
        Start();
        const QImage placeholder = Picture();
        m_dlg->Restoreoriginalpicture1Click();
        QVERIFY(m_boxes.isEmpty());
        m_dlg->Greyscale1Click();
        m_dlg->Sepia1Click();
        QCOMPARE(m_boxes, QStringList({ "Load a picture first", "Load a picture first" }));
        QCOMPARE(Picture(), placeholder);
        QVERIFY(!LogMessages(*m_dlg).contains("Transform : GreyScale"));
    }

    void drops_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("three files: the first") << QStringList { "one.jpg", "two.jpg", "three.jpg" } << QSize(100, 130);
        // The file is looked at, not its name: a JPEG called .png opens.
        QTest::newRow("a JPEG named .png") << QStringList { "photo.png" } << QSize(100, 130);
        QTest::newRow("capital extension") << QStringList { "PHOTO.JPEG" } << QSize(100, 130);
    }

    void drops()
    {
        QFETCH(QStringList, names);
        QFETCH(QSize, shown);
        Start();
        QSize size(100, 130);
        QList<QUrl> urls;
        for (const QString& name : names) {
            urls << QUrl::fromLocalFile(WritePicture(m_user->home.filePath(name), size));
            size += QSize(10, 10);
        }
        // Dropped from a file manager onto the window.
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_dlg.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_dlg.get(), &drop);
        QCOMPARE(Picture().size(), shown);
        QVERIFY(m_dlg->DroppedFiles().isEmpty());
    }

    void formatChangeMovesOnlyACountAtTheMaximum()
    {
        Start();
        auto* count = m_dlg->findChild<QSlider*>("num_trk");
        const int capacity35x45 = m_dlg->SheetPrinter()->Capacity();
        // A format with room for more photos on the page: 25 x 30 mm (Mexico).
        const int smaller = 43;
        QCOMPARE(count->value(), capacity35x45);
        m_dlg->SelectFormat(smaller);
        m_dlg->format_cmbChange();
        QVERIFY(count->maximum() > capacity35x45);
        QCOMPARE(count->value(), count->maximum());
        // Below the maximum, the chosen count stays.
        m_dlg->SelectFormat(19);
        m_dlg->format_cmbChange();
        count->setValue(3);
        m_dlg->SelectFormat(smaller);
        m_dlg->format_cmbChange();
        QCOMPARE(count->value(), 3);
        QCOMPARE(m_dlg->findChild<QLabel*>("dynnum_lbl")->text(), QString("3"));
    }

    void aPageForOnePhoto()
    {
        // 35 x 45 mm at 300 dpi is 413 x 531 dots: one fits on this page.
        Start({ 500, 600, 0, 0, 300, 300 });
        const auto* count = m_dlg->findChild<QSlider*>("num_trk");
        QCOMPARE(count->minimum(), 0);
        QCOMPARE(count->maximum(), 1);
        QCOMPARE(count->value(), 1);
    }

    void printingGoesThroughThePreview()
    {
        Start();
        QVERIFY(m_dlg->LoadPicture(WritePicture(m_user->home.filePath("p.jpg"), { 350, 450 })));
        m_dlg->findChild<QSlider*>("num_trk")->setValue(4);
        auto& page = dynamic_cast<platform::VirtualPage&>(m_dlg->SheetPrinter()->Printer());
        // Closed with its window button: nothing printed.
        Answer(false);
        m_dlg->print_btnClick();
        QCOMPARE(page.JobCount(), 0);
        QVERIFY(LogMessages(*m_dlg).contains("Printing : Preview"));
        QVERIFY(!LogMessages(*m_dlg).contains("Printing : Operation in progress"));
        QCOMPARE(m_preview->Renderer().Layout().places.size(), size_t(4));
        // "Print Now" in the preview: one job with the photo at four places.
        Answer(true);
        m_dlg->print_btnClick();
        QCOMPARE(page.JobCount(), 1);
        QCOMPARE(page.Draws().size(), size_t(4));
        const QStringList log = LogMessages(*m_dlg);
        QVERIFY(log.indexOf("Printing : Operation in progress") < log.indexOf("Printing : Done"));
    }

    // What the user chose in the preview reaches the printer: cut guides on or off, and an inch format at its
    // exact size (2 x 2 in at 300 dpi is 600 dots, not the 590 of 50 mm).
    void cutGuidesAndExactSizeReachThePrinter()
    {
        Start();
        m_dlg->SelectFormat(69);
        m_dlg->format_cmbChange();
        QCOMPARE(m_dlg->SheetPrinter()->Photo().size(), QSize(600, 600));
        QVERIFY(m_dlg->LoadPicture(WritePicture(m_user->home.filePath("p.jpg"), { 400, 400 })));
        auto& page = dynamic_cast<platform::VirtualPage&>(m_dlg->SheetPrinter()->Printer());
        for (const bool guides : { true, false }) {
            QTimer::singleShot(0, m_preview.get(), [this, guides] {
                QTRY_VERIFY(m_preview->isVisible());
                m_preview->findChild<QCheckBox*>("cutguides_chk")->setChecked(guides);
                QTest::mouseClick(m_preview->findChild<QPushButton*>("print_btn"), Qt::LeftButton);
            });
            m_dlg->print_btnClick();
            QCOMPARE(page.Draws().front().bitmap.size(), QSize(600, 600));
            QCOMPARE(page.Fills().empty(), !guides);
        }
    }

    // A lab sheet saved from the preview is made from the picture shown, at the lab's resolution.
    void labSheetFromThePreview()
    {
        Start();
        m_dlg->SelectFormat(69);
        m_dlg->format_cmbChange();
        QVERIFY(m_dlg->LoadPicture(WritePicture(m_user->home.filePath("p.jpg"), { 400, 400 }, QColor(200, 30, 30))));
        const QString target = m_user->home.filePath("lab.jpg");
        SetOpenDialogAnswerer([&](QFileDialog&) { return QStringList { target }; });
        QTimer::singleShot(0, m_preview.get(), [this] {
            QTRY_VERIFY(m_preview->isVisible());
            auto* papers = m_preview->findChild<QComboBox*>("labpaper_cmb");
            papers->setCurrentIndex(papers->findText("4 x 6 in"));
            QTest::mouseClick(m_preview->findChild<QPushButton*>("saveimg_btn"), Qt::LeftButton);
        });
        m_dlg->print_btnClick();
        SetOpenDialogAnswerer({});
        const QImage saved(target);
        QCOMPARE(saved.size(), QSize(1200, 1800));
        // The first photo, 600 x 600 pixels, lies centred across the paper: 300 pixels from either side.
        const auto red = [&saved](int x, int y) { return qRed(saved.pixel(x, y)) > 150 && qGreen(saved.pixel(x, y)) < 90; };
        const auto white = [&saved](int x, int y) { return qGray(saved.pixel(x, y)) > 240; };
        QVERIFY(red(305, 300) && red(600, 300) && red(894, 300));
        QVERIFY(white(294, 300) && white(905, 300));
    }

    void aFailedJobIsReported()
    {
        Start(kA4At300, true);
        QVERIFY(m_dlg->LoadPicture(WritePicture(m_user->home.filePath("p.jpg"), { 350, 450 })));
        Answer(true);
        m_dlg->print_btnClick();
        QCOMPARE(m_boxes, QStringList { "The print job could not be sent to Broken" });
        QVERIFY(!LogMessages(*m_dlg).contains("Printing : Done"));
        QVERIFY(m_dlg->isVisible());
    }

    void printerDialogKeepsACountThatStillFits_data()
    {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("after");
        // A5 at 300 dpi holds 3 x 4 photos of 35 x 45 mm.
        QTest::newRow("fits") << 5 << 5;
        QTest::newRow("no longer fits") << 20 << 12;
    }

    void printerDialogKeepsACountThatStillFits()
    {
        QFETCH(int, chosen);
        QFETCH(int, after);
        m_dialogShown = 0;
        Start(kA4At300, false, {}, [this](platform::Printer& printer, QWidget*, const QString&) {
            ++m_dialogShown;
            dynamic_cast<platform::VirtualPage&>(printer).SetMetrics({ 1700, 2400, 40, 40, 300, 300 });
            return true;
        });
        auto* count = m_dlg->findChild<QSlider*>("num_trk");
        count->setValue(chosen);
        m_dlg->opt_btnClick();
        QCOMPARE(m_dialogShown, 1);
        QCOMPARE(count->maximum(), 12);
        QCOMPARE(count->value(), after);
        QCOMPARE(LogMessages(*m_dlg).count("Selected printer : (1) TestPDF"), 2);
    }

    // No printer at start: the window stays, its preview saves a lab sheet beside the picture; a printer
    // installed meanwhile is taken at the next print, without starting again.
    void withoutAPrinterALabSheetSavesAndAPrinterIsFoundLater()
    {
        QStringList printers;
        m_environment = Environment(*m_user, {});
        m_environment.printers = [&printers] { return printers; };
        m_environment.currentPrinter = [&printers] { return printers.value(0); };
        Open();
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(!m_dlg->PrinterAvailable());
        const QString picture = WritePicture(m_user->home.filePath("portrait.jpg"), { 350, 450 });
        QVERIFY(m_dlg->LoadPicture(picture));
        SetOpenDialogAnswerer([](QFileDialog& dialog) { return QStringList { dialog.selectedFiles().value(0) }; });
        QTimer::singleShot(0, m_preview.get(), [this] {
            QTRY_VERIFY(m_preview->isVisible());
            QVERIFY(!m_preview->findChild<QPushButton*>("print_btn")->isEnabled());
            QTest::mouseClick(m_preview->findChild<QPushButton*>("saveimg_btn"), Qt::LeftButton);
        });
        m_dlg->print_btnClick();
        SetOpenDialogAnswerer({});
        const QString saved = m_user->home.filePath("portrait-sheet-35x45mm.jpg");
        QVERIFY(QFile::exists(saved));
        QCOMPARE(LoadPictureFile(picture).picture.size(), QSize(350, 450));
        QVERIFY(LogMessages(*m_dlg).contains("0 printer(s) found"));

        printers = QStringList { "TestPDF" };
        Answer(false);
        m_dlg->print_btnClick();
        QVERIFY(m_dlg->PrinterAvailable());
        QCOMPARE(m_dlg->SheetPrinter()->Printer().Name(), QString("TestPDF"));
        QCOMPARE(m_dlg->findChild<QLabel*>("printer_pnl")->text(), QString("TestPDF"));
    }

    // The warning offers to frame the face: taking the offer opens the framing window with its proposal, and
    // OK there frames the picture; declining keeps the picture stretched, as before.
    void aspectWarningOffersFraming()
    {
        Start();
        m_answer = QMessageBox::Ok;
        QVERIFY(m_dlg->LoadPicture(WritePicture(m_user->home.filePath("wide.jpg"), { 800, 600 })));
        QCOMPARE(m_boxes, QStringList { "Incorrect aspect ratio. Picture may be deformed" });
        QTest::qWait(20);
        QVERIFY(m_dlg->PictureFrame().isEmpty());
        m_answer = QMessageBox::Yes;
        m_boxes.clear();
        QVERIFY(m_dlg->LoadPicture(WritePicture(m_user->home.filePath("wide2.jpg"), { 800, 600 })));
        QCOMPARE(m_boxes.size(), 1);
        AnswerFraming(true, {});
        QTRY_VERIFY(!m_dlg->PictureFrame().isEmpty());
        QVERIFY(std::abs(m_dlg->PictureFrame().width() - m_dlg->PictureFrame().height() * 35.0 / 45) <= 1);
    }

    // The framing window's frame becomes the part of the picture that shows, prints and previews; it turns
    // with the picture, stays through greyscale and sepia, follows a new format, and goes with "Restore
    // original picture" and another picture.
    void framingFromTheWindow()
    {
        Start();
        const QString file = WritePicture(m_user->home.filePath("wide.jpg"), { 800, 400 });
        QVERIFY(m_dlg->LoadPicture(file));
        m_boxes.clear();
        // Cancel keeps having no frame.
        AnswerFraming(false, {});
        m_dlg->Frametheface1Click();
        QVERIFY(m_dlg->PictureFrame().isEmpty());
        // OK with the frame nudged ten pixels to the right of the centred one.
        AnswerFraming(true, { Qt::Key_Right });
        m_dlg->Frametheface1Click();
        const QRect frame = m_dlg->PictureFrame();
        QVERIFY(!frame.isEmpty());
        QVERIFY(std::abs(frame.width() - frame.height() * 35.0 / 45) <= 1);
        QVERIFY(frame.x() > CentredFrame(QSize(800, 400), 35.0 / 45).x());
        QCOMPARE(m_dlg->findChild<TPictureView*>("img")->Frame(), frame);
        // A framed photo is never warned about, though the picture is twice as wide as high.
        m_dlg->CheckAspectRatio();
        QVERIFY(m_boxes.isEmpty());
        // What prints is the frame, undeformed.
        Answer(true);
        m_dlg->print_btnClick();
        QImage expected(m_dlg->SheetPrinter()->Photo().size(), QImage::Format_ARGB32);
        FillPhotoFrom(expected, Picture(), frame);
        QCOMPARE(m_dlg->SheetPrinter()->Photo(), expected);
        // Turns, adjustments, formats.
        m_dlg->rot_btnClick();
        QCOMPARE(m_dlg->PictureFrame(), TurnRect(frame, QSize(800, 400), 1));
        m_dlg->Greyscale1Click();
        QCOMPARE(m_dlg->PictureFrame(), frame);
        m_dlg->rot_btnClick();
        m_dlg->Sepia1Click();
        QCOMPARE(m_dlg->PictureFrame(), frame);
        m_dlg->SelectFormat(69);  // 2 x 2 in: square
        m_dlg->format_cmbChange();
        QCOMPARE(m_dlg->PictureFrame().width(), m_dlg->PictureFrame().height());
        QVERIFY(frame.contains(m_dlg->PictureFrame()));
        m_dlg->Restoreoriginalpicture1Click();
        QVERIFY(m_dlg->PictureFrame().isEmpty());
        QVERIFY(m_dlg->findChild<TPictureView*>("img")->Frame().isEmpty());
        AnswerFraming(true, {});
        m_dlg->Frametheface1Click();
        QVERIFY(!m_dlg->PictureFrame().isEmpty());
        QVERIFY(m_dlg->LoadPicture(WritePicture(m_user->home.filePath("other.jpg"), { 350, 450 })));
        QVERIFY(m_dlg->PictureFrame().isEmpty());
    }

    // On a real face the window proposes the frame from the face found on a worker thread, and OK keeps it.
    void framingProposesFromTheFace()
    {
        const QString shipped = "/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg";
        if (!QFile::exists(shipped))
            QSKIP("the face photo of python3-matplotlib is not installed");
        qputenv("BREVLIN_FACE_CACHE", m_user->home.filePath("face-cache").toLocal8Bit());
        Start();
        const QString file = m_user->home.filePath("hopper.jpg");
        QVERIFY(QFile::copy(shipped, file));
        QVERIFY(m_dlg->LoadPicture(file));
        QTimer::singleShot(0, m_dlg.get(), [this] {
            TFramingDlg* framing = m_dlg->FramingDlg();
            QTRY_VERIFY(framing && framing->isVisible());
            m_dlg->WaitForFaceSearch();
            framing->accept();
        });
        m_dlg->Frametheface1Click();
        FaceFinder finder;
        const FaceSearch search = finder.Find(Picture());
        QCOMPARE(search.status, FaceStatus::Found);
        const QRect proposed = ProposeFrame(Picture().size(), search.marks, FormatRuleAt(kDefaultFormatIndex), 35.0 / 45).frame;
        QCOMPARE(m_dlg->PictureFrame(), proposed);
        QVERIFY(LogMessages(*m_dlg).contains(QStringLiteral("Framing : ") + FaceStatusText(FaceStatus::Found)));
        qunsetenv("BREVLIN_FACE_CACHE");
    }

    void helpMenu()
    {
        Start();
        auto& launcher = dynamic_cast<platform::RecordingLauncher&>(*m_environment.launcher);
        QFile help(m_user->programFolder + "/help.htm");
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.close();
        // F1 opens the page beside the program, whatever the working folder.
        m_dlg->activateWindow();
        QTest::keyClick(m_dlg.get(), Qt::Key_F1);
        m_dlg->OpenLogFile1Click();
        m_dlg->BugreportFeaturerequestKnownissues1Click();
        m_dlg->ChangeLog1Click();
        const QList<QUrl> opened = launcher.Opened();
        QCOMPARE(opened.size(), 4);
        QCOMPARE(opened[0], QUrl::fromLocalFile(m_user->programFolder + "/help.htm"));
        // The log is written when asked for, so it shows this run.
        QCOMPARE(opened[1], QUrl::fromLocalFile(m_user->DataFolder() + "Brevlin.log"));
        QVERIFY(ReadLog(m_user->DataFolder() + "Brevlin.log").contains("Starting"));
        QCOMPARE(opened[2].toString(), MakerSite() + "/bugs/view_all_bug_page.php?project_id=6");
        QCOMPARE(opened[3].toString(), MakerSite() + "/bugs/changelog_page.php?project_id=6");
    }

    void installedCopyFindsItsShippedFiles()
    {
        // Installed below a prefix: the language files and the help page lie in share/brevlin/, not beside
        // the program.
        const QDir prefix(m_user->home.filePath("prefix"));
        QVERIFY(prefix.mkpath("bin") && prefix.mkpath("share/brevlin"));
        const QString shipped = prefix.filePath("share/brevlin/");
        QVERIFY(QFile::copy(BREVLIN_LANGUAGE_DIR "/BVN_0000040C.SPK", shipped + "BVN_0000040C.SPK"));
        QFile help(shipped + "help.htm");
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.close();
        Start(kA4At300, false, prefix.filePath("bin/brevlin"));
        QCOMPARE(m_dlg->langue()->Languages().size(), 1);
        const QStringList log = LogMessages(*m_dlg);
        QVERIFY2(log.contains("Language files : 1 in " + shipped), qPrintable(log.join('\n')));
        QVERIFY(log.contains("Help page : " + shipped + "help.htm"));
        m_dlg->Help1Click();
        auto& launcher = dynamic_cast<platform::RecordingLauncher&>(*m_environment.launcher);
        QCOMPARE(launcher.Opened().value(0), QUrl::fromLocalFile(shipped + "help.htm"));
    }

    void updateCheck_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("startUpAsks");
        QTest::addColumn<QStringList>("onRequest");
        const QString question = "A new version of Brevlin is available. Do you want to download update now ?";
        QTest::newRow("same version") << QByteArray(BREVLIN_VERSION) << false
                                      << QStringList { "Brevlin is already up to date." };
        QTest::newRow("newer") << QByteArray("99.0.0.0") << true << QStringList { question };
        QTest::newRow("not a version") << QByteArray("<html>Not Found</html>") << false << QStringList {};
    }

    void updateCheck()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, startUpAsks);
        QFETCH(QStringList, onRequest);
        VersionServer server(body);
        // The real program file carries the version the request names.
        Start(kA4At300, false, BREVLIN_PROGRAM);
        QAction* item = m_dlg->findChild<QAction*>("Checkforupdate1");
        QTRY_VERIFY(!m_dlg->UpdateChecker()->Busy());
        QVERIFY(item->isEnabled());
        QCOMPARE(m_boxes.size(), startUpAsks ? 1 : 0);
        m_boxes.clear();
        m_answer = QMessageBox::Yes;
        m_dlg->Checkforupdate1Click();
        QVERIFY(!item->isEnabled());
        // A second request while one runs does nothing.
        m_dlg->Checkforupdate1Click();
        QTRY_VERIFY(item->isEnabled());
        QCOMPARE(m_boxes, onRequest);
        auto& launcher = dynamic_cast<platform::RecordingLauncher&>(*m_environment.launcher);
        QCOMPARE(launcher.Opened().size(), startUpAsks ? 1 : 0);
        QCOMPARE(LogMessages(*m_dlg).count("Self update check..."), 2);
    }

private:
    // A started main window with a preview, on a page of `metrics`.
    void Start(platform::PageMetrics metrics = kA4At300, bool failing = false, const QString& program = {},
        std::function<bool(platform::Printer&, QWidget*, const QString&)> choosePrinter = {})
    {
        m_environment = Environment(*m_user, { "TestPDF" }, {}, metrics);
        if (choosePrinter)
            m_environment.choosePrinter = std::move(choosePrinter);
        if (failing)
            m_environment.openPrinter = [metrics](const QString& name) -> std::unique_ptr<platform::Printer> {
                return std::make_unique<FailingPage>(metrics, name);
            };
        if (!program.isEmpty())
            m_environment.programFile = program;
        Open();
    }

    void Open()
    {
        m_dlg = std::make_unique<TMainDlg>(m_environment);
        m_preview = std::make_unique<Tpreviewdlg>(m_dlg.get());
        m_dlg->SetForms(nullptr, m_preview.get(), nullptr);
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
        QTRY_VERIFY(m_dlg->Started());
    }

    // The next preview is answered: "Print Now", or closed with its window button.
    void Answer(bool print)
    {
        QTimer::singleShot(0, m_preview.get(), [this, print] {
            QTRY_VERIFY(m_preview->isVisible());
            if (print)
                QTest::mouseClick(m_preview->findChild<QPushButton*>("print_btn"), Qt::LeftButton);
            else
                m_preview->close();
        });
    }

    // The next framing window is answered: the keys pressed in it, then OK or Cancel.
    void AnswerFraming(bool ok, QList<Qt::Key> keys)
    {
        QTimer::singleShot(0, m_dlg.get(), [this, ok, keys] {
            TFramingDlg* framing = m_dlg->FramingDlg();
            QTRY_VERIFY(framing && framing->isVisible());
            for (Qt::Key key : keys)
                QTest::keyClick(framing->View(), key, Qt::ShiftModifier);
            if (ok)
                framing->accept();
            else
                framing->reject();
        });
    }

    const QImage& Picture() const { return m_dlg->findChild<TPictureView*>("img")->Picture(); }

    std::unique_ptr<User> m_user;
    MainDlgEnvironment m_environment;
    std::unique_ptr<TMainDlg> m_dlg;
    std::unique_ptr<Tpreviewdlg> m_preview;
    QStringList m_boxes;
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;
    int m_dialogShown = 0;
};

QTEST_MAIN(TestMainCommands)
#include "tst_maincommands.moc"
