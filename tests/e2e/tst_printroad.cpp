// The whole road from a picture to paper, in the program's own windows, on the private test printer: a
// picture chosen in the open dialog, the format, the count, "Print Now", the preview's "Print Now", and the
// PDF that comes out.
#include "PrintedSheet.h"
#include "app/U_MainDlg.h"
#include "app/U_MsgDlg.h"
#include "app/U_PreviewDlg.h"
#include "support/C_WideDialogs.h"
#include "support/U_Log.h"
#include "tests/app/MainDlgFixture.h"

#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

// Drives the main dialog and its preview in this process, through the slots and buttons a user
// reaches, and then measures the PDF produced by the test printer.
class TestPrintRoad : public QObject {
    Q_OBJECT

private slots:
    void aLoadedPictureComesOutAtItsSize()
    {
        // Gives pdfDir, the folder whose PDFs are listed before printing and searched afterwards.
        REQUIRE_TEST_PRINTER(pdfDir);
        QStringList boxes;
        // Every message box is answered with Ok and its text is kept, so none blocks the run and
        // any that appeared can be shown when the test fails.
        SetMessageBoxAnswerer([&boxes](QMessageBox& box) {
            boxes << box.text();
            return QMessageBox::Ok;
        });
        User user(true);
        QTemporaryDir dir;
        // The picture is square, 800 x 800, to match the 2 x 2 in format chosen below.
        const QString picture = WriteRedBluePicture(dir.filePath("portrait.jpg"), 800, 800);
        MainDlgEnvironment environment = MainDlgEnvironment::System();
        environment.launcher = std::make_shared<platform::RecordingLauncher>();
        TMainDlg dlg(environment);
        Tpreviewdlg preview(&dlg);
        dlg.SetForms(nullptr, &preview, nullptr);
        dlg.show();
        // Start-up may take up to 20 seconds; the printer check that follows needs it to be
        // finished.
        QTRY_VERIFY_WITH_TIMEOUT(dlg.Started(), 20000);
        QCOMPARE(dlg.SheetPrinter()->Printer().Name(), QString("TestPDF"));

        // Index 69 is the 2 x 2 in (United States) entry, the same index brevlin-sheet lists. The
        // change handler is then run directly.
        dlg.SelectFormat(69);  // 2 x 2 in, United States
        dlg.format_cmbChange();
        // The open dialog is answered with the picture, and the answerer is then cleared so no
        // later dialog gets it.
        SetOpenDialogAnswerer([&picture](QFileDialog&) -> std::optional<QStringList> { return QStringList { picture }; });
        dlg.findChild<QPushButton*>("JvBitBtn1")->click();
        SetOpenDialogAnswerer({});
        // Loading copies the picture into the user's data folder as Brevlin.jpg.
        QCOMPARE(dlg.WorkFile(), user.DataFolder() + "Brevlin.jpg");
        dlg.findChild<QSlider*>("num_trk")->setValue(5);
        // Listing the PDFs beforehand lets WaitForNewPdf tell the new one apart.
        const QStringList before = PrintedPdfs(pdfDir);
        // print_btnClick opens the preview and returns only after it closes. The click on the
        // preview's Print Now is therefore queued on a zero timer, which runs inside that wait
        // once the preview is visible.
        QTimer::singleShot(0, &preview, [&preview] {
            QTRY_VERIFY(preview.isVisible());
            QTest::mouseClick(preview.findChild<QPushButton*>("print_btn"), Qt::LeftButton);
        });
        dlg.print_btnClick();
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('\n')));
        // The log is newest first, so oldest first it reads Preview, Operation in progress, Done.
        const QStringList log = dlg.Log()->Lines();
        QVERIFY(log[0].endsWith("Printing : Done"));
        QVERIFY(log[1].endsWith("Printing : Operation in progress"));
        QVERIFY(log[2].endsWith("Printing : Preview"));

        const QString printed = WaitForNewPdf(pdfDir, before, "Brevlin");
        QVERIFY2(!printed.isEmpty(), "no PDF came out of the test printer");
        constexpr int kDpi = 50;
        const QImage raster = Rasterise(printed, kDpi, dir);
        QVERIFY(!raster.isNull());
        const TIDPrinter& sheet = *dlg.SheetPrinter();
        const SheetLayout layout = sheet.Layout();
        const QPoint offset(sheet.PhysicalOffsetX(), sheet.PhysicalOffsetY());
        // The five copies take the first five places of the layout.
        const std::vector<QPoint> expected(layout.places.begin(), layout.places.begin() + 5);
        // Places are shifted by the printer's physical offset and scaled from its resolution to
        // the 50 dpi raster. An empty result means every red block is in place.
        const QString misplaced = MisplacedPhotos(RedBlocks(raster), expected, offset, sheet.DpiX(), kDpi);
        QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
        // On paper the photo is exactly 2 x 2 in: its red half 25.4 mm wide and 50.8 mm high. Measured at 254
        // dpi, a tenth of a millimetre a pixel.
        constexpr int kFineDpi = 254;
        const QImage fine = Rasterise(printed, kFineDpi, dir);
        QVERIFY(!fine.isNull());
        // value(0) gives QPoint(0, 0) when no red block is found.
        const QPoint first = RedBlocks(fine).value(0);
        int width = 0;
        // Counts red pixels along the row five pixels below the photo's top edge, stopping at the
        // image edge. At 254 dpi, 25.4 mm is 254 pixels and 50.8 mm is 508.
        while (first.x() + width < fine.width() && IsRed(fine.pixel(first.x() + width, first.y() + 5)))
            ++width;
        int height = 0;
        while (first.y() + height < fine.height() && IsRed(fine.pixel(first.x() + 5, first.y() + height)))
            ++height;
        // Two pixels either way, 0.2 mm, is allowed.
        QVERIFY2(qAbs(width - 254) <= 2, qPrintable(QString::number(width)));
        QVERIFY2(qAbs(height - 508) <= 2, qPrintable(QString::number(height)));
        // The answerer is removed so it does not outlive this test.
        SetMessageBoxAnswerer({});
    }
};

QTEST_MAIN(TestPrintRoad)
#include "tst_printroad.moc"
