// The lab sheets of the preview and of brevlin-sheet --paper side by side: for every lab paper and a few formats,
// the same page, turned the same way, with the same photos in the same places; and saved files alike.
#include "PrintedSheet.h"

#include "app/U_MsgDlg.h"
#include "app/U_PreviewDlg.h"
#include "sheet/IDPrinter.h"
#include "sheet/LabPapers.h"
#include "sheet/Resample.h"
#include "support/C_WideDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

Q_DECLARE_METATYPE(PhotoSize)

namespace {

QJsonObject SheetLayoutJson(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(BREVLIN_SHEET), QStringList { "layout" } + args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning("brevlin-sheet layout %s: %s", qPrintable(args.join(' ')), process.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

bool Make(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(BREVLIN_SHEET), QStringList { "make" } + args);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QSize SizeOf(const QJsonValue& pair)
{
    return { pair.toArray()[0].toInt(), pair.toArray()[1].toInt() };
}

QList<QPoint> PlacesOf(const QJsonObject& json)
{
    QList<QPoint> places;
    for (const QJsonValue& place : json["places"].toArray())
        places << QPoint(place.toArray()[0].toInt(), place.toArray()[1].toInt());
    return places;
}

QList<QPoint> PlacesOf(const SheetLayout& layout)
{
    return QList<QPoint>(layout.places.begin(), layout.places.end());
}

// The preview as the main window hands it a sheet: the photo painted from `picture`, stretched, at any size.
class Preview {
public:
    Preview(const PhotoSize& size, int count, const QImage& picture)
    {
        PreviewContext context;
        context.openDialog = &m_dialog;
        m_preview.SetContext(context);
        SheetSource source;
        source.size = size;
        source.count = count;
        source.paintPhoto = [picture](QSize dots) {
            QImage photo(dots, QImage::Format_ARGB32);
            FillPhoto(photo, picture, true);
            return photo;
        };
        m_preview.SetSheet(SheetLayout {}, QImage {}, source);
    }

    // Chooses the lab paper stored as `key` at `dpi` in the window's lists, as the user does.
    bool Choose(const QString& key, int dpi)
    {
        auto* papers = m_preview.findChild<QComboBox*>("labpaper_cmb");
        auto* resolutions = m_preview.findChild<QComboBox*>("labdpi_cmb");
        papers->setCurrentIndex(papers->findData(key));
        resolutions->setCurrentIndex(resolutions->findData(dpi));
        return m_preview.ChosenLabPaper() && m_preview.ChosenLabResolution() == dpi;
    }

    Tpreviewdlg& Dialog() { return m_preview; }

private:
    TWideOpenDialog m_dialog;
    Tpreviewdlg m_preview;
};

} // namespace

class TestLabSheets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The preview stores the paper chosen: in a store of the test's own.
        QVERIFY(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toUtf8());
        SetMessageBoxAnswerer([](QMessageBox& box) {
            m_boxes << box.text();
            return QMessageBox::Ok;
        });
        m_picture = QImage(WriteRedBluePicture(m_dir.filePath("portrait.jpg"))).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!m_picture.isNull());
    }

    void cleanupTestCase() { SetMessageBoxAnswerer({}); }

    // Every lab paper with formats in millimetres and in inches, at each resolution, with more photos asked
    // for than fit and fewer.
    void sameLayout_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<int>("format");
        QTest::addColumn<PhotoSize>("size");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("count");
        const struct {
            int index;
            PhotoSize size;
            const char* name;
        } formats[] = {
            { 19, { 35, 45, false }, "35 x 45 mm" },
            { 69, { 2, 2, true }, "2 x 2 in" },
            { 13, { 50, 70, false }, "50 x 70 mm" },
            { 17, { 1.5, 2.5, true }, "1.5 x 2.5 in" },
        };
        int row = 0;
        for (const LabPaper& paper : kLabPapers) {
            for (const auto& format : formats) {
                const int dpi = kLabResolutions[row % kLabResolutions.size()];
                const int count = row % 2 ? 2 : 100;
                QTest::addRow("%s, %s, %d dpi, %d asked", paper.label, format.name, dpi, count)
                    << QString::fromLatin1(paper.key) << format.index << format.size << dpi << count;
                ++row;
            }
        }
    }

    void sameLayout()
    {
        QFETCH(QString, paper);
        QFETCH(int, format);
        QFETCH(PhotoSize, size);
        QFETCH(int, dpi);
        QFETCH(int, count);
        Preview preview(size, count, m_picture);
        QVERIFY(preview.Choose(paper, dpi));
        const SheetLayout window = preview.Dialog().ExportRenderer().Layout();
        const QStringList page { "--format", QString::number(format), "--dpi", QString::number(dpi) };
        const QJsonObject tool
            = SheetLayoutJson(page + QStringList { "--paper", paper, "--count", QString::number(count) });
        QVERIFY(!tool.isEmpty());

        QCOMPARE(QSize(window.page.dpiX, window.page.dpiY), SizeOf(tool["dpi"]));
        QCOMPARE(QSize(window.page.pageWidth, window.page.pageHeight), SizeOf(tool["page_dots"]));
        QCOMPARE(QSize(window.page.offsetX, window.page.offsetY), SizeOf(tool["offset_dots"]));
        QCOMPARE(QSize(window.photoWidth, window.photoHeight), SizeOf(tool["photo_dots"]));
        QCOMPARE(window.Capacity(), tool["capacity"].toInt());
        QCOMPARE(PlacesOf(window), PlacesOf(tool));
        // As many as asked for, up to what the paper holds.
        QCOMPARE(int(window.places.size()), std::min(count, window.Capacity()));

        // The paper turned whichever way holds more photos, upright when both hold as many: measured on plain
        // pages of the paper's dots both ways round.
        const QSize dots = SizeOf(tool["page_dots"]);
        const QSize upright(std::min(dots.width(), dots.height()), std::max(dots.width(), dots.height()));
        const QString margin = QString::number(window.page.offsetX);
        const auto capacity = [&](QSize pageDots) {
            return SheetLayoutJson(page
                + QStringList { "--page-dots", QString("%1,%2").arg(pageDots.width()).arg(pageDots.height()),
                    "--offset-dots", margin + "," + margin })["capacity"]
                .toInt();
        };
        const int uprightHolds = capacity(upright);
        const int turnedHolds = capacity(upright.transposed());
        QVERIFY(uprightHolds > 0 || turnedHolds > 0);
        QCOMPARE(window.Capacity(), std::max(uprightHolds, turnedHolds));
        QCOMPARE(dots, turnedHolds > uprightHolds ? upright.transposed() : upright);
    }

    // The sheet users found differing: 10 x 15 cm at 600 dpi holds eight 35 x 45 mm photos, turned.
    void tenByFifteenHoldsEight()
    {
        Preview preview({ 35, 45, false }, 8, m_picture);
        QVERIFY(preview.Choose("10x15cm", 600));
        const SheetLayout window = preview.Dialog().ExportRenderer().Layout();
        QCOMPARE(QSize(window.page.pageWidth, window.page.pageHeight), QSize(3543, 2362));
        QCOMPARE(window.columns, 4);
        QCOMPARE(window.rows, 2);
        QCOMPARE(window.places.size(), size_t(8));
        const QJsonObject tool
            = SheetLayoutJson({ "--format", "19", "--paper", "10x15cm", "--dpi", "600", "--count", "8" });
        QCOMPARE(PlacesOf(tool), PlacesOf(window));
    }

    // The file "Save as image" writes and the one make writes from the same picture: one size, one
    // resolution, the photos in the same places and alike pixel for pixel (the two resample the picture
    // their own ways, which shows at the edge between its halves only).
    void sameFile_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<int>("format");
        QTest::addColumn<PhotoSize>("size");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("count");
        QTest::newRow("10 x 15 cm, 35 x 45 mm, 600 dpi, 8")
            << "10x15cm" << 19 << PhotoSize { 35, 45, false } << 600 << 8;
        QTest::newRow("4 x 6 in, 2 x 2 in, 300 dpi, 3") << "4x6in" << 69 << PhotoSize { 2, 2, true } << 300 << 3;
        QTest::newRow("5 x 7 in, 1.5 x 2.5 in, 400 dpi, all")
            << "5x7in" << 17 << PhotoSize { 1.5, 2.5, true } << 400 << 100;
    }

    void sameFile()
    {
        QFETCH(QString, paper);
        QFETCH(int, format);
        QFETCH(PhotoSize, size);
        QFETCH(int, dpi);
        QFETCH(int, count);
        QTemporaryDir dir;
        const QString saved = dir.filePath("saved.jpg");
        const QString made = dir.filePath("made.jpg");
        Preview preview(size, count, m_picture);
        QVERIFY(preview.Choose(paper, dpi));
        SetOpenDialogAnswerer([&](QFileDialog&) { return QStringList { saved }; });
        m_boxes.clear();
        preview.Dialog().saveimg_btnClick();
        SetOpenDialogAnswerer({});
        QCOMPARE(m_boxes, QStringList { "Done !" });
        QVERIFY(Make({ m_dir.filePath("portrait.jpg"), "--format", QString::number(format), "--paper", paper, "--dpi",
            QString::number(dpi), "--count", QString::number(count), "-o", made }));

        const QImage window = QImage(saved).convertToFormat(QImage::Format_RGB32);
        const QImage tool = QImage(made).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!window.isNull() && !tool.isNull());
        QCOMPARE(window.size(), tool.size());
        QCOMPARE(window.dotsPerMeterX(), tool.dotsPerMeterX());
        QCOMPARE(window.dotsPerMeterY(), tool.dotsPerMeterY());
        QCOMPARE(qRound(window.dotsPerMeterX() * 0.0254), dpi);
        // Each photo where the layout puts it in both files: red on the left, blue on the right, white around.
        const SheetLayout layout = preview.Dialog().ExportRenderer().Layout();
        QCOMPARE(int(layout.places.size()), std::min(count, layout.Capacity()));
        const QSize photo(layout.photoWidth, layout.photoHeight);
        for (const QImage* sheet : { &window, &tool }) {
            for (const QPoint& place : layout.places) {
                const QPoint middle = place + QPoint(photo.width() / 2, photo.height() / 2);
                QVERIFY(IsRed(sheet->pixel(middle - QPoint(photo.width() / 4, 0))));
                QVERIFY(qBlue(sheet->pixel(middle + QPoint(photo.width() / 4, 0))) > 150);
                QVERIFY(IsWhite(sheet->pixel(place - QPoint(3, 3))));
                QVERIFY(IsWhite(sheet->pixel(place + QPoint(photo.width() + 2, photo.height() + 2))));
            }
        }
        qint64 difference = 0;
        for (int y = 0; y < window.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(window.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(tool.constScanLine(y));
            for (int x = 0; x < window.width(); ++x)
                difference += qAbs(qRed(a[x]) - qRed(b[x])) + qAbs(qGreen(a[x]) - qGreen(b[x]))
                    + qAbs(qBlue(a[x]) - qBlue(b[x]));
        }
        const double mean = double(difference) / (qint64(window.width()) * window.height());
        QVERIFY2(mean < 1.5, qPrintable(QString::number(mean)));
    }

private:
    QTemporaryDir m_dir;
    QImage m_picture;
    static inline QStringList m_boxes;
};

QTEST_MAIN(TestLabSheets)
#include "tst_labsheets.moc"
