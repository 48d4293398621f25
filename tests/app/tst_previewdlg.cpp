// Tests of the preview window: its form, the view of the page, the three ways out, saving, the removable
// drive and the failures, offscreen with a recording launcher and a fixture tree of drives.
#include "app/U_MsgDlg.h"
#include "app/U_PreviewDlg.h"
#include "lang/C_TextStorage.h"
#include "platform/Launcher.h"
#include "platform/VirtualPage.h"
#include "sheet/IDPrinter.h"
#include "support/C_WideDialogs.h"
#include "support/U_Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>

// Lets PhotoSize be a QTest data column and come back through QFETCH, as in saveAsImage_data and
// labSheet_data.
Q_DECLARE_METATYPE(PhotoSize)

namespace {

using platform::PageMetrics;

// A small 150-dpi page with offsets and a last row that is only partly filled.
struct Sheet {
    // The 600 x 840 pixel page at 150 dpi is what the saved-sheet tests read back; 150 dpi is
    // about 5906 dots per metre.
    platform::VirtualPage page { PageMetrics { 600, 840, 10, 6, 150, 150 } };
    // Built on page, which the member order creates first.
    TIDPrinter engine { page };
    Sheet()
    {
        // Five photos; savedSheetHasTheFullPage checks that the layout holds exactly five places.
        engine.SetPhotoSize(25, 30);
        engine.SetCount(5);
        // Red follows x, green follows y and blue is always 128, so no photo pixel is white and
        // the view test can tell photos from blank paper; the gradient also gives the JPEG
        // comparisons something to differ on.
        for (int y = 0; y < engine.Photo().height(); ++y)
            for (int x = 0; x < engine.Photo().width(); ++x)
                engine.Photo().setPixel(x, y, qRgb((x * 2) % 256, (y * 3) % 256, 128));
    }
};

// A message box as it was answered.
struct Box {
    QString caption;
    QString text;
};

// Creates any missing parent folders first. The result is true only when the file opened and every
// byte was written, so a partial write counts as failure.
bool WriteFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that is missing or cannot be opened gives an empty array, which compares unequal to any
// expected content.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Calls POSIX symlink directly. The target is stored as given, so a relative target resolves from
// the link's folder, and a target that does not exist makes a dangling link.
bool Link(const QString& target, const QString& link)
{
    QDir().mkpath(QFileInfo(link).path());
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// What a folder holds, by relative path: each file's bytes, where each link points, and the folders.
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    // Map keys are sorted, so two snapshots compare equal whatever order QDirIterator walks in.
    QMap<QString, QByteArray> entries;
    // Hidden and system entries are included, so dotfiles and broken links are not missed; the
    // iterator also descends into subfolders.
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString name = QDir(folder).relativeFilePath(entry.filePath());
        // The link test comes first: otherwise a link to a folder would be recorded as a folder,
        // and a dangling link would be read as an empty file.
        if (entry.isSymLink())
            entries[name] = "link to " + QFile::encodeName(entry.symLinkTarget());
        else if (entry.isDir())
            entries[name] = "folder";
        else
            entries[name] = ReadAll(entry.filePath());
    }
    return entries;
}

// A system with two removable memory keys: sdb1 labelled " KEY " and sdc1 without label, whose file
// systems are mounted (in that order, when both are) at media/KEY and media/sdc1 of the fixture.
class Drives {
public:
    // Builds a small sysfs-like tree: each disk has a removable flag of 1 and a partition, sdb1 or
    // sdc1, that carries a partition file.
    Drives()
    {
        for (const QString& disk : { QStringLiteral("sdb"), QStringLiteral("sdc") }) {
            const QString folder = "devices/usb/block/" + disk;
            WriteFile(Path("sys/" + folder + "/removable"), "1\n");
            WriteFile(Path("sys/" + folder + "/" + disk + "1/partition"), "1\n");
        }
        // Device numbers 8:17 and 8:33 lead through relative links to the partition folders; Mount
        // writes the same numbers into the mount table.
        Link("../../devices/usb/block/sdb/sdb1", Path("sys/dev/block/8:17"));
        Link("../../devices/usb/block/sdc/sdc1", Path("sys/dev/block/8:33"));
        // The link's name writes each blank of the label " KEY " as \x20, and usbDriveFound
        // expects the caption to show KEY trimmed.
        Link("../../sdb1", Path("dev/by-label/\\x20KEY\\x20"));
        // Both mount folders exist from the start, so unmounting in a test leaves an empty folder
        // behind.
        QDir().mkpath(Path("media/KEY"));
        QDir().mkpath(Path("media/sdc1"));
        // Every source path points inside the temporary folder, so no real drive of the machine is
        // ever seen.
        m_sources.mountInfo = Path("mountinfo");
        m_sources.sysBlock = Path("sys/dev/block");
        m_sources.byLabel = Path("dev/by-label");
        // Starts with no key mounted.
        Mount({});
    }

    QString Path(const QString& relative) const { return m_dir.filePath(relative); }
    const platform::DriveSources& Sources() const { return m_sources; }

    // Mounts the keys named ("sdb1", "sdc1") in that order; all others are taken out.
    void Mount(const QStringList& devices) const
    {
        // Each line follows the mountinfo layout: mount id, parent id, major:minor, root, mount
        // point, options, a dash, file system type, source and options. The proc line keeps the
        // table non-empty when no key is mounted.
        QByteArray table = "21 1 0:20 / /proc rw - proc proc rw\n";
        for (const QString& device : devices) {
            // Any name other than sdb1 is treated as sdc1.
            const QByteArray number = device == "sdb1" ? "8:17" : "8:33";
            const QString point = Path(device == "sdb1" ? "media/KEY" : "media/sdc1");
            table
                += "40 1 " + number + " / " + QFile::encodeName(point) + " rw - vfat /dev/" + device.toUtf8() + " rw\n";
        }
        // Rewrites the whole table, so any earlier mount left out of the list is gone.
        WriteFile(m_sources.mountInfo, table);
    }

private:
    // Removed, with everything in it, when the fixture is destroyed.
    QTemporaryDir m_dir;
    platform::DriveSources m_sources;
};

// Shows the preview and runs `act` once it is on screen; a preview `act` leaves open is closed with its
// window button afterwards, and `stayedOpen` says so.
bool RunPreview(Tpreviewdlg& preview, const std::function<void()>& act, bool* stayedOpen = nullptr)
{
    // A zero-time timer on the preview fires only once the event loop inside ShowPreview runs.
    // Because the preview is the timer's context, the timer is dropped if the preview goes away
    // first. act is copied into the lambda.
    QTimer::singleShot(0, &preview, [&preview, act, stayedOpen] {
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        act();
        // Visibility is read right after act, so stayedOpen tells whether act itself closed the
        // preview, before the fallback close below.
        const bool open = preview.isVisible();
        if (stayedOpen)
            *stayedOpen = open;
        if (open)
            preview.close();
    });
    // The result is what ShowPreview reports; showPreview expects true only after Print Now.
    return preview.ShowPreview();
}

QPushButton* Button(Tpreviewdlg& preview, const char* name)
{
    // Looks the button up by object name; a name that does not exist gives null.
    return preview.findChild<QPushButton*>(name);
}

// The German item that init sets for Done !, so a box showing it proves that the preview
// translated through the texts it was given.
const QString kDone = QStringLiteral("Fertig !");
// The open dialog's filter: the pictures it loads.
const QString kPictures = QStringLiteral("Pictures|*.jpg;*.jpeg;*.png");

} // namespace

class TestPreviewDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The choices of lab paper, resolution and cut guides are settings: kept in a store of the test's own.
        qputenv("XDG_CONFIG_HOME", m_config.filePath("config").toUtf8());
    }

    void init()
    {
        // Each test starts from fresh objects; anything a test installs or changes is rebuilt
        // here.
        m_boxes.clear();
        // A question about replacing a file is answered yes.
        SetMessageBoxAnswerer([this](QMessageBox& box) {
            // Records every box; a box offering Yes is answered Yes and any other box is answered
            // Ok.
            m_boxes.push_back({ box.windowTitle(), box.text() });
            return box.standardButtons().testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
        // The recording launcher lets tests check which files or folders would have been opened,
        // without opening them.
        m_launcher = std::make_unique<platform::RecordingLauncher>();
        m_openDialog = std::make_unique<TWideOpenDialog>();
        m_openDialog->SetFilter(kPictures);
        // The English keys and the German items come in the same order, so each English text maps
        // to the item at its position.
        m_texts = std::make_unique<TTextStorage>(
            nullptr, "main_ts", QStringList { "Load a picture first", "Done !", "Saved as %1 at %2 dpi" });
        m_texts->SetItems({ "Erst ein Bild laden", kDone, "Gespeichert als %1 mit %2 dpi" });
        m_drives = std::make_unique<Drives>();
        m_folder = std::make_unique<QTemporaryDir>();
        // Created last, after the objects whose raw pointers go into its context and after the
        // drive sources it reads.
        m_preview = std::make_unique<Tpreviewdlg>();
        m_preview->SetContext({ m_openDialog.get(), m_texts.get(), "Brevlin", m_launcher.get(), m_drives->Sources() });
        m_preview->SetSheet(m_sheet.engine.Layout(), m_sheet.engine.Photo());
    }

    void cleanup()
    {
        // Clearing both answerers keeps lambdas that capture a finished test's locals from
        // answering later boxes.
        SetMessageBoxAnswerer({});
        SetOpenDialogAnswerer({});
        // The preview goes first, before init replaces the open dialog, texts and launcher whose
        // raw pointers it was given.
        m_preview.reset();
    }

    void withJpegExtension_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("target");
        // The rows spell out the rule: an extension of .jpg or .jpeg in any letter case is kept.
        // Anything else gets .jpg appended, whether that is another extension, no extension or a
        // trailing dot. A dot in a folder name does not count.
        QTest::newRow("no extension") << "/home/u/sheet"
                                      << "/home/u/sheet.jpg";
        QTest::newRow(".jpg") << "/home/u/sheet.jpg"
                              << "/home/u/sheet.jpg";
        QTest::newRow(".JPEG kept") << "/home/u/Sheet.JPEG"
                                    << "/home/u/Sheet.JPEG";
        QTest::newRow(".Jpg kept") << "/home/u/Sheet.Jpg"
                                   << "/home/u/Sheet.Jpg";
        QTest::newRow(".png gets .jpg after it") << "/home/u/x.png"
                                                 << "/home/u/x.png.jpg";
        QTest::newRow("dot in the folder only") << "/home/u/my.photos/sheet"
                                                << "/home/u/my.photos/sheet.jpg";
        QTest::newRow("name ending in a dot") << "/home/u/sheet."
                                              << "/home/u/sheet..jpg";
        QTest::newRow("Unicode") << "/home/u/фото 写真.jpeg"
                                 << "/home/u/фото 写真.jpeg";
    }

    void withJpegExtension()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, target);
        QCOMPARE(WithJpegExtension(chosen), target);
    }

    void usbButtonText_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        // The label is trimmed and followed by the device in brackets. A label that is empty, or
        // blank after trimming, leaves the device alone in brackets. The mount point plays no part
        // in the caption.
        QTest::newRow("label") << "KEY"
                               << "USB\n\r(KEY [sdb1])";
        QTest::newRow("label with blanks around it") << "  MY KEY "
                                                     << "USB\n\r(MY KEY [sdb1])";
        QTest::newRow("no label") << ""
                                  << "USB\n\r(sdb1)";
        QTest::newRow("blanks only") << "   "
                                     << "USB\n\r(sdb1)";
        QTest::newRow("Unicode label") << "Фото"
                                       << "USB\n\r(Фото [sdb1])";
    }

    void usbButtonText()
    {
        QFETCH(QString, label);
        QFETCH(QString, caption);
        QCOMPARE(UsbButtonText({ "sdb1", label, "/media/u/x" }), caption);
    }

    void previewViewSize_data()
    {
        QTest::addColumn<QSize>("page");
        QTest::addColumn<QSize>("view");
        // The page is scaled to fit 420 x 594 keeping its proportions. 2400 x 3400 is bound by
        // height: 594 × 2400 / 3400 ≈ 419.3, giving 419. 3400 x 2400 is bound by width: 420 × 2400
        // / 3400 ≈ 296.5, giving 296.
        QTest::newRow("A4 portrait: full height") << QSize(2400, 3400) << QSize(419, 594);
        QTest::newRow("landscape: full width") << QSize(3400, 2400) << QSize(420, 296);
        QTest::newRow("square") << QSize(1000, 1000) << QSize(420, 420);
        // Pages smaller than the bounds are scaled up too. At full height, 10 x 14 would be 424
        // wide, so width binds and 420 × 14 / 10 = 588. An empty page gives an invalid size.
        QTest::newRow("small page is enlarged") << QSize(10, 14) << QSize(420, 588);
        QTest::newRow("empty page") << QSize(0, 0) << QSize();
    }

    void previewViewSize()
    {
        QFETCH(QSize, page);
        QFETCH(QSize, view);
        QCOMPARE(PreviewViewSize(page, QSize(420, 594)), view);
    }

    void form_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("print_btn") << "print_btn" << QRect(8, 8, 130, 43) << "Print Now";
        QTest::newRow("saveimg_btn") << "saveimg_btn" << QRect(148, 8, 129, 43) << "Save as image";
        QTest::newRow("usb_btn") << "usb_btn" << QRect(284, 8, 129, 43) << "USB Key";
    }

    void form()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        // A bare preview with no context or sheet; only the form is checked.
        Tpreviewdlg preview;
        QCOMPARE(preview.windowTitle(), "Preview");
        QCOMPARE(preview.size(), QSize(427, 656));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(preview.minimumSize(), preview.maximumSize());
        // The row of lab paper, resolution and cut guides sits between the buttons and the page.
        QCOMPARE(preview.findChild<QLabel*>("img")->geometry(), QRect(3, 84, 420, 544));
        // Below it, the line that says how a lab sheet is saved: empty for the printer's page.
        QCOMPARE(preview.findChild<QLabel*>("savedas_lbl")->geometry(), QRect(8, 631, 411, 19));
        // Empty while the printer's page is chosen.
        QVERIFY(preview.findChild<QLabel*>("savedas_lbl")->text().isEmpty());
        auto* button = preview.findChild<QPushButton*>(name);
        QVERIFY(button);
        QCOMPARE(button->geometry(), geometry);
        QCOMPARE(button->text(), caption);
        // Only the print button is bold.
        QCOMPARE(button->font().bold(), name == "print_btn");
        // The picture comes from the program's resources and is drawn from its SVG at any size.
        QVERIFY(!button->icon().isNull());
        // An exact 96 x 96 pixmap shows that the icon scales to any size asked for.
        QCOMPARE(button->icon().pixmap(QSize(96, 96)).size(), QSize(96, 96));
        // Nothing found yet: the drive button cannot be pressed.
        QVERIFY(!preview.findChild<QPushButton*>("usb_btn")->isEnabled());
    }

    void viewShowsTheWholePageScaled()
    {
        // Taken from the preview built in init, which already holds the shared sheet.
        const QPixmap shown = m_preview->findChild<QLabel*>("img")->pixmap();
        // 420 x 544 is the image label's size in the form test. 600 x 840 is bound by height: 544
        // × 600 / 840 ≈ 388.6, giving 389.
        const QSize size = PreviewViewSize(QSize(600, 840), QSize(420, 544));
        QCOMPARE(size, QSize(389, 544));
        QCOMPARE(shown.size(), size);
        // Both images are converted to RGB32, so a difference in format alone cannot fail the
        // test.
        QCOMPARE(shown.toImage().convertToFormat(QImage::Format_RGB32),
            m_preview->Renderer().RenderView(size).convertToFormat(QImage::Format_RGB32));
        // The view is no blank page: the photos are on it.
        QVERIFY(shown.toImage().pixel(size.width() / 4, size.height() / 8) != qRgb(255, 255, 255));
    }

    void showPreview_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("printed");
        QTest::newRow("Print Now") << "print" << true;
        QTest::newRow("window button") << "close" << false;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("Save as image") << "save" << false;
        QTest::newRow("USB Key") << "usb" << false;
    }

    void showPreview()
    {
        QFETCH(QString, action);
        QFETCH(bool, printed);
        // A key is mounted so that the USB button is enabled and its click has somewhere to write.
        m_drives->Mount({ "sdb1" });
        // Save as image gets a fixed new name, so no replace question is asked.
        SetOpenDialogAnswerer([this](QFileDialog&) { return QStringList { m_folder->filePath("sheet.jpg") }; });
        bool stayedOpen = true;
        const bool result = RunPreview(
            *m_preview,
            [&] {
                if (action == "print")
                    QTest::mouseClick(Button(*m_preview, "print_btn"), Qt::LeftButton);
                else if (action == "close")
                    m_preview->close();
                else if (action == "escape")
                    QTest::keyClick(m_preview.get(), Qt::Key_Escape);
                else if (action == "save")
                    QTest::mouseClick(Button(*m_preview, "saveimg_btn"), Qt::LeftButton);
                else
                    QTest::mouseClick(Button(*m_preview, "usb_btn"), Qt::LeftButton);
            },
            &stayedOpen);
        QCOMPARE(result, printed);
        // Every action, Print Now included, closes the preview itself, so RunPreview's fallback
        // close is never needed.
        QVERIFY(!stayedOpen);
        const bool exported = action == "save" || action == "usb";
        // Saving and writing to the key each show one box and open one path through the launcher;
        // the other ways out show and open nothing.
        QCOMPARE(m_boxes.size(), size_t(exported ? 1 : 0));
        QCOMPARE(m_launcher->Opened().size(), exported ? 1 : 0);
    }

    // "Save as image" from the choice of name to the file written. Files in `existing` (a "name=>target" is a
    // symbolic link, "name==target" a hard link, "name/" a folder) lie beside the picture the user loaded;
    // `failedLoad` is a name the open dialog last held for a picture that could not be loaded. The user takes
    // the name proposed ("") or types one, in turn, and answers the questions with `replies`; once the
    // answers run out the dialog is cancelled. Names given relative to the folder; "@" in the boxes is the
    // folder.
    void saveAsImage_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("failedLoad");
        QTest::addColumn<PhotoSize>("size");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QStringList>("boxes");
        // 35 x 45 mm gives the size part 35x45mm of the proposal; inch sizes use in and keep
        // decimals, as in 1.5x2.5in.
        const PhotoSize mm { 35, 45, false };
        const QString pic = "astronaut.jpg";
        // Expected boxes are written as caption: text; done is the translated success box.
        const QString done = "Information: " + kDone;
        const QString refused
            = "Error: @%1 is the picture the photos are made from: the sheet cannot replace it.";
        const QString question = "Question: @%1 already exists. Do you want to replace it?";
        const QString proposal = "astronaut-sheet-35x45mm.jpg";
        // The proposal is the picture's name without its last extension, then -sheet-, the size
        // and .jpg, placed in the picture's folder.
        QTest::newRow("beside the picture") << pic << QStringList {} << "" << mm << QStringList { "" } << QStringList {}
                                            << proposal << proposal << QStringList { done };
        QTest::newRow("inch format") << pic << QStringList {} << "" << PhotoSize { 2, 2, true } << QStringList { "" }
                                     << QStringList {} << "astronaut-sheet-2x2in.jpg"
                                     << "astronaut-sheet-2x2in.jpg" << QStringList { done };
        QTest::newRow("inches with a decimal") << pic << QStringList {} << "" << PhotoSize { 1.5, 2.5, true }
                                               << QStringList { "" } << QStringList {}
                                               << "astronaut-sheet-1.5x2.5in.jpg" << "astronaut-sheet-1.5x2.5in.jpg"
                                               << QStringList { done };
        // When the proposal and its -2 are both taken, -3 is proposed.
        QTest::newRow("names taken get a number")
            << pic << QStringList { proposal, "astronaut-sheet-35x45mm-2.jpg" } << "" << mm << QStringList { "" }
            << QStringList {} << "astronaut-sheet-35x45mm-3.jpg" << "astronaut-sheet-35x45mm-3.jpg"
            << QStringList { done };
        // A dangling link still occupies its name, so -2 is proposed.
        QTest::newRow("a dangling link takes its name")
            << pic << QStringList { proposal + "=>gone.jpg" } << "" << mm << QStringList { "" } << QStringList {}
            << "astronaut-sheet-35x45mm-2.jpg" << "astronaut-sheet-35x45mm-2.jpg" << QStringList { done };
        QTest::newRow("PNG picture") << "portrait.png" << QStringList {} << "" << mm << QStringList { "" }
                                     << QStringList {} << "portrait-sheet-35x45mm.jpg" << "portrait-sheet-35x45mm.jpg"
                                     << QStringList { done };
        // Only the last dot starts the extension, so my.best.photo.jpeg gives my.best.photo.
        QTest::newRow("dots in the picture's name")
            << "my.best.photo.jpeg" << QStringList {} << "" << mm << QStringList { "" } << QStringList {}
            << "my.best.photo-sheet-35x45mm.jpg" << "my.best.photo-sheet-35x45mm.jpg" << QStringList { done };
        // A name the open dialog kept from a failed load does not change the proposal.
        QTest::newRow("after a failed load of x.png")
            << pic << QStringList { "x.png" } << "x.png" << mm << QStringList { "" } << QStringList {} << proposal
            << proposal << QStringList { done };
        QTest::newRow("x.png typed is saved as x.png.jpg")
            << pic << QStringList { "x.png" } << "x.png" << mm << QStringList { "x.png" } << QStringList {} << proposal
            << "x.png.jpg" << QStringList { done };
        // Typing x.png writes x.png.jpg, so the replace question is about x.png.jpg.
        QTest::newRow("the question names x.png.jpg, which is written")
            << pic << QStringList { "x.png", "x.png.jpg" } << "" << mm << QStringList { "x.png" }
            << QStringList { "yes" } << proposal << "x.png.jpg" << QStringList { question.arg("x.png.jpg"), done };
        QTest::newRow("yes replaces the file named")
            << pic << QStringList { "old.jpg" } << "" << mm << QStringList { "old.jpg" } << QStringList { "yes" }
            << proposal << "old.jpg" << QStringList { question.arg("old.jpg"), done };
        // After No the dialog reopens, and the second answer, new, becomes new.jpg; only one
        // question is asked.
        QTest::newRow("no keeps it and the dialog asks again")
            << pic << QStringList { "old.jpg" } << "" << mm << QStringList { "old.jpg", "new" } << QStringList { "no" }
            << proposal << "new.jpg" << QStringList { question.arg("old.jpg"), done };
        QTest::newRow("JPEG in capitals kept") << pic << QStringList {} << "" << mm << QStringList { "Sheet.JPEG" }
                                               << QStringList {} << proposal << "Sheet.JPEG" << QStringList { done };
        QTest::newRow("Unicode name") << pic << QStringList {} << "" << mm << QStringList { "фото 写真" }
                                      << QStringList {} << proposal << "фото 写真.jpg" << QStringList { done };
        // The rows from here on name the loaded picture in some form. It is named directly,
        // without its extension (.jpg is then appended), through a symbolic or hard link, or
        // through sub/... Each is refused with an error naming the path as typed, and nothing is
        // written.
        QTest::newRow("the picture itself is refused")
            << pic << QStringList {} << "" << mm << QStringList { pic } << QStringList {} << proposal << ""
            << QStringList { refused.arg(pic) };
        QTest::newRow("the picture named without its extension")
            << pic << QStringList {} << "" << mm << QStringList { "astronaut" } << QStringList {} << proposal << ""
            << QStringList { refused.arg(pic) };
        QTest::newRow("the picture through a link")
            << pic << QStringList { "link.jpg=>" + pic } << "" << mm << QStringList { "link.jpg" } << QStringList {}
            << proposal << "" << QStringList { refused.arg("link.jpg") };
        QTest::newRow("the picture through a hard link")
            << pic << QStringList { "hard.jpg==" + pic } << "" << mm << QStringList { "hard.jpg" } << QStringList {}
            << proposal << "" << QStringList { refused.arg("hard.jpg") };
        QTest::newRow("the picture spelt another way")
            << pic << QStringList { "sub/" } << "" << mm << QStringList { "sub/../" + pic } << QStringList {}
            << proposal << "" << QStringList { refused.arg("sub/../" + pic) };
        // After a refusal the dialog comes back, and the second name is saved.
        QTest::newRow("refused, then another name")
            << pic << QStringList {} << "" << mm << QStringList { pic, "other" } << QStringList {} << proposal
            << "other.jpg" << QStringList { refused.arg(pic), done };
        // Without a picture file, the proposal uses the application name given in the context and
        // lies in the dialog's folder.
        QTest::newRow("no picture: in the dialog's folder, after the program")
            << "" << QStringList {} << "" << mm << QStringList { "" } << QStringList {} << "Brevlin-sheet-35x45mm.jpg"
            << "Brevlin-sheet-35x45mm.jpg" << QStringList { done };
    }

    void saveAsImage()
    {
        QFETCH(QString, picture);
        QFETCH(QStringList, existing);
        QFETCH(QString, failedLoad);
        QFETCH(PhotoSize, size);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, replies);
        QFETCH(QString, proposed);
        QFETCH(QString, written);
        QFETCH(QStringList, boxes);
        const QDir folder(m_folder->path());
        // An empty picture leaves the source without a picture file.
        const QString picturePath = picture.isEmpty() ? QString() : folder.filePath(picture);
        if (!picture.isEmpty())
            QVERIFY(WriteFile(picturePath, "the user's photo"));
        // Builds the existing entries. A trailing slash makes a folder, and => makes a symbolic
        // link whose target is kept relative. == makes a hard link through POSIX link. Anything
        // else makes a file whose content is older followed by its name.
        for (const QString& entry : existing) {
            if (entry.endsWith('/'))
                QVERIFY(folder.mkpath(entry));
            else if (entry.contains("=>"))
                QVERIFY(Link(entry.section("=>", 1), folder.filePath(entry.section("=>", 0, 0))));
            else if (entry.contains("=="))
                QVERIFY(::link(QFile::encodeName(folder.filePath(entry.section("==", 1))).constData(),
                            QFile::encodeName(folder.filePath(entry.section("==", 0, 0))).constData())
                    == 0);
            else
                QVERIFY(WriteFile(folder.filePath(entry), "older " + entry.toUtf8()));
        }
        // The folder must equal this snapshot after saving, apart from the written file.
        const QMap<QString, QByteArray> before = Snapshot(folder.path());
        // A failed load leaves its name in the dialog. Otherwise the dialog holds a name in
        // another folder. The save must restore whichever name it held.
        const QString dialogName = failedLoad.isEmpty() ? "/somewhere/portrait.jpg" : folder.filePath(failedLoad);
        m_openDialog->SetFileName(dialogName);
        // The initial folder is where the proposal lies when there is no picture.
        m_openDialog->SetInitialDir(folder.path());
        SheetSource source;
        source.size = size;
        source.count = 5;
        source.pictureFile = picturePath;
        // This source replaces the sheet's default one: it gives the size for the proposed name
        // and the picture for the refusals.
        m_preview->SetSheet(m_sheet.engine.Layout(), m_sheet.engine.Photo(), source);

        QStringList shown;  // the name the dialog proposed
        qsizetype asked = 0;
        // Each call records the proposed name, then gives the next typed answer. When the answers
        // run out it returns nullopt, which cancels.
        SetOpenDialogAnswerer([&](QFileDialog& dialog) -> std::optional<QStringList> {
            // QCOMPARE and QVERIFY return on failure, which only compiles in a function returning
            // void. The lambda called at once provides one inside this answerer, which returns an
            // optional.
            [&] {
                QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
                // The program asks before replacing, about the name it writes.
                QVERIFY(dialog.testOption(QFileDialog::DontConfirmOverwrite));
                QCOMPARE(dialog.nameFilters(), QStringList { "JPEG (*.jpg *.jpeg)" });
            }();
            shown << dialog.selectedFiles().value(0);
            if (asked >= answers.size())
                return std::nullopt;
            const QString answer = answers[asked++];
            // An empty answer accepts the proposed name unchanged; other answers are relative to
            // the folder.
            return QStringList { answer.isEmpty() ? shown.last() : folder.filePath(answer) };
        });
        qsizetype replied = 0;
        // Boxes without Yes are answered Ok. Questions take the replies in order, and once the
        // replies run out, value gives an empty string, which answers No.
        SetMessageBoxAnswerer([&](QMessageBox& box) {
            m_boxes.push_back({ box.windowTitle(), box.text() });
            if (!box.standardButtons().testFlag(QMessageBox::Yes))
                return QMessageBox::Ok;
            return replies.value(replied++) == "yes" ? QMessageBox::Yes : QMessageBox::No;
        });
        m_preview->saveimg_btnClick();

        // The name proposed is new, and asked for each time the dialog comes back.
        QVERIFY(!shown.isEmpty());
        // The first proposal must be the expected name and must not exist before saving.
        QCOMPARE(shown.first(), folder.filePath(proposed));
        QVERIFY(!before.contains(proposed));
        QStringList texts;
        for (const Box& box : m_boxes)
            texts << box.caption + ": " + box.text;
        // Each @ in the expected texts becomes the folder path followed by its slash.
        QCOMPARE(texts, QStringList(boxes).replaceInStrings("@", folder.path() + "/"));
        // The file written is the one named, a JPEG; everything else is as it was, the picture first of all.
        QMap<QString, QByteArray> after = Snapshot(folder.path());
        if (!written.isEmpty()) {
            QCOMPARE(QImageReader(folder.filePath(written)).format(), QByteArray("jpeg"));
            // remove returns how many entries it removed, so 1 means the written file is in the
            // folder.
            QVERIFY(after.remove(written) == 1);
            QCOMPARE(m_launcher->Opened(), QList<QUrl> { QUrl::fromLocalFile(folder.filePath(written)) });
        } else {
            QVERIFY(m_launcher->Opened().isEmpty());
        }
        // written is empty when nothing is saved, and removing an empty key changes nothing. A
        // replaced file is dropped from both sides, so the comparison covers everything else,
        // links and the picture included.
        QMap<QString, QByteArray> untouched = before;
        untouched.remove(written);
        QCOMPARE(after, untouched);
        // The dialog loads pictures again afterwards, from where it did.
        QCOMPARE(m_openDialog->FileName(), dialogName);
        // The options, filter and default extension must be the loading ones again, after saving
        // switched the dialog to JPEG.
        QCOMPARE(m_openDialog->Options(), TOpenOptions(ofHideReadOnly) | ofEnableSizing);
        QCOMPARE(m_openDialog->Filter(), kPictures);
        QVERIFY(m_openDialog->DefaultExt().isEmpty());
    }

    void savedSheetHasTheFullPage()
    {
        // A new file, so no question is asked.
        const QString target = m_folder->filePath("sheet.jpg");
        SetOpenDialogAnswerer([&](QFileDialog&) { return QStringList { target }; });
        m_preview->saveimg_btnClick();
        QImageReader reader(target);
        const QImage read = reader.read().convertToFormat(QImage::Format_RGB32);
        // The saved file holds the full 600 x 840 page, not the scaled view.
        QCOMPARE(read.size(), QSize(600, 840));
        // 150 dpi carried in the file, so the page prints at its true size.
        QVERIFY(qAbs(read.dotsPerMeterX() - 5906) <= 1);
        // The renderer's own page, within what quality-90 compression changes: close on average, and close at
        // the middle of every photo (sharp edges may differ more).
        const QImage page = m_preview->Renderer().RenderPage().convertToFormat(QImage::Format_RGB32);
        // The sum of the absolute red, green and blue differences, from 0 to 765.
        const auto difference = [](QRgb a, QRgb b) {
            return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
        };
        qint64 total = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                total += difference(read.pixel(x, y), page.pixel(x, y));
        const double mean = double(total) / (page.width() * page.height());
        // The mean per pixel must stay below 3 of a possible 765.
        QVERIFY2(mean < 3.0, qPrintable(QString::number(mean)));
        const SheetLayout& layout = m_preview->Renderer().Layout();
        QCOMPARE(layout.places.size(), size_t(5));
        for (const QPoint& place : layout.places) {
            // The probe sits half a photo plus 3 pixels from each place's corner, once on each of
            // the five photos.
            const QPoint middle = place + QPoint(layout.photoWidth / 2 + 3, layout.photoHeight / 2 + 3);
            QVERIFY(difference(read.pixel(middle), page.pixel(middle)) < 24);
        }
    }

    void cancelledSaveChangesNothing()
    {
        // A name in another folder, which must survive the cancelled save.
        m_openDialog->SetFileName("/somewhere/portrait.jpg");
        // nullopt stands for the user cancelling the save dialog.
        SetOpenDialogAnswerer([](QFileDialog&) { return std::nullopt; });
        bool stayedOpen = false;
        const bool printed = RunPreview(
            *m_preview, [&] { QTest::mouseClick(Button(*m_preview, "saveimg_btn"), Qt::LeftButton); }, &stayedOpen);
        QVERIFY(!printed);
        // The preview stays open after a cancelled save, unlike after a successful one.
        QVERIFY(stayedOpen);
        QVERIFY(m_boxes.empty());
        QVERIFY(m_launcher->Opened().isEmpty());
        QCOMPARE(m_openDialog->FileName(), "/somewhere/portrait.jpg");
    }

    void failedSaveIsShownAndTheSheetStaysOpen()
    {
        // We may run as root, for whom no folder is read-only: a "folder" that is a file cannot take a file.
        const QString blocker = m_folder->filePath("not-a-folder");
        // A regular file used as the target's folder makes the write fail whatever rights the user
        // has.
        QVERIFY(WriteFile(blocker));
        const QString target = blocker + "/sheet.jpg";
        SetOpenDialogAnswerer([&](QFileDialog&) { return QStringList { target }; });
        bool stayedOpen = false;
        const bool printed = RunPreview(
            *m_preview, [&] { QTest::mouseClick(Button(*m_preview, "saveimg_btn"), Qt::LeftButton); }, &stayedOpen);
        QVERIFY(!printed);
        QVERIFY(stayedOpen);
        QCOMPARE(m_boxes.size(), size_t(1));
        QCOMPARE(m_boxes[0].caption, "Error");
        // The error names the full target, then the fixed text, then a reason.
        QVERIFY2(m_boxes[0].text.startsWith(target + " cannot be written: "), qPrintable(m_boxes[0].text));
        // The fixed text after the path is 20 characters long, so this requires a reason of at
        // least three characters.
        QVERIFY(m_boxes[0].text.size() > target.size() + 22); // the reason follows
        QVERIFY(m_launcher->Opened().isEmpty());
        // No partial or temporary file is left beside the blocker.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList { "not-a-folder" });
    }

    void failedWriteKeepsTheOldFile()
    {
        // The disk fills up halfway: the file the user chose to replace must survive whole.
        const QString target = m_folder->filePath("kept.jpg");
        QVERIFY(WriteFile(target, "the previous sheet"));
        SetOpenDialogAnswerer([&](QFileDialog&) { return QStringList { target }; });
        // Exceeding the file-size limit raises SIGXFSZ, which would end the process; with the
        // signal ignored, the write fails with an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        // A 4096-byte limit, which the saved sheet must exceed for the Error box expected below.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        m_preview->saveimg_btnClick();
        // The limit is restored before any check, so a failing check cannot leave later tests
        // unable to write files.
        setrlimit(RLIMIT_FSIZE, &saved);
        // Asked first, then told.
        QCOMPARE(m_boxes.size(), size_t(2));
        QCOMPARE(m_boxes[0].caption, "Question");
        // kept.jpg exists, so the answerer from init says Yes to the replace question before the
        // write is tried.
        QCOMPARE(m_boxes[0].text, target + " already exists. Do you want to replace it?");
        QCOMPARE(m_boxes[1].caption, "Error");
        QVERIFY(m_boxes[1].text.startsWith(target));
        // The old content is intact and no other file remains, so the new sheet never replaced the
        // old one part of the way.
        QCOMPARE(ReadAll(target), QByteArray("the previous sheet"));
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList { "kept.jpg" });
        QVERIFY(m_launcher->Opened().isEmpty());
    }

    void usbDriveFound_data()
    {
        QTest::addColumn<QStringList>("mounted");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("root");
        // The caption shows the label KEY when there is one and the device name otherwise. root is
        // relative to the fixture and ends with a slash.
        QTest::newRow("labelled key") << QStringList { "sdb1" } << "USB\n\r(KEY [sdb1])"
                                      << "media/KEY/";
        QTest::newRow("key without label") << QStringList { "sdc1" } << "USB\n\r(sdc1)"
                                           << "media/sdc1/";
        QTest::newRow("two keys: the last by name wins") << QStringList { "sdb1", "sdc1" } << "USB\n\r(sdc1)"
                                                         << "media/sdc1/";
        // The drive whose device name sorts last wins, whatever order the drives were mounted in.
        QTest::newRow("two keys, other order") << QStringList { "sdc1", "sdb1" } << "USB\n\r(sdc1)"
                                               << "media/sdc1/";
    }

    void usbDriveFound()
    {
        QFETCH(QStringList, mounted);
        QFETCH(QString, caption);
        QFETCH(QString, root);
        // The mount table is rewritten before the preview is shown, which is when the drive is
        // looked up.
        m_drives->Mount(mounted);
        QString shownCaption;
        bool enabled = false;
        RunPreview(*m_preview, [&] {
            shownCaption = Button(*m_preview, "usb_btn")->text();
            enabled = Button(*m_preview, "usb_btn")->isEnabled();
            // The caption and the enabled state are read before the click, because the click
            // closes the preview.
            QTest::mouseClick(Button(*m_preview, "usb_btn"), Qt::LeftButton);
        });
        QVERIFY(enabled);
        QCOMPARE(shownCaption, caption);
        // UsbRoot is the mount folder with a trailing slash, like the rows' roots.
        QCOMPARE(m_preview->UsbRoot(), m_drives->Path(root));
        // The sheet is written under the application name given in the context, at the full page
        // size.
        const QString written = m_drives->Path(root + "Brevlin.jpg");
        QCOMPARE(QImageReader(written).size(), QSize(600, 840));
        QCOMPARE(QDir(m_drives->Path(root)).entryList(QDir::Files), QStringList { "Brevlin.jpg" });
        QCOMPARE(m_boxes.size(), size_t(1));
        QCOMPARE(m_boxes[0].text, kDone);
        // The launcher opens the drive's folder, not the file.
        QCOMPARE(m_launcher->Opened(), QList<QUrl> { QUrl::fromLocalFile(m_drives->Path(root)) });
    }

    void usbReplacesTheSheetOnTheKey()
    {
        m_drives->Mount({ "sdb1" });
        const QString written = m_drives->Path("media/KEY/Brevlin.jpg");
        // An older file of the same name is on the key; after the click it holds the new sheet.
        QVERIFY(WriteFile(written, "yesterday's sheet"));
        RunPreview(*m_preview, [&] { QTest::mouseClick(Button(*m_preview, "usb_btn"), Qt::LeftButton); });
        QCOMPARE(QImageReader(written).size(), QSize(600, 840));
    }

    void noDriveKeepsTheButtonDisabledAndItsCaption()
    {
        m_drives->Mount({ "sdb1" });
        // Shown once with the key in, so a root and a caption become known.
        RunPreview(*m_preview, [] {});
        QCOMPARE(m_preview->UsbRoot(), m_drives->Path("media/KEY/"));
        // Taken out before the next showing: disabled, the last caption stays, no root.
        m_drives->Mount({});
        bool enabled = true;
        QString caption;
        RunPreview(*m_preview, [&] {
            enabled = Button(*m_preview, "usb_btn")->isEnabled();
            caption = Button(*m_preview, "usb_btn")->text();
        });
        QVERIFY(!enabled);
        QCOMPARE(caption, "USB\n\r(KEY [sdb1])");
        QVERIFY(m_preview->UsbRoot().isEmpty());
        // Even called directly, there is nowhere to write.
        m_preview->usb_btnClick();
        QVERIFY(m_boxes.empty());
        QVERIFY(m_launcher->Opened().isEmpty());
    }

    void usbFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason"); // after the file's name
        QTest::newRow("key taken out while the preview is open") << "removed" << " cannot be written: ";
        QTest::newRow("key cannot be written") << "unwritable" << " cannot be written: ";
        QTest::newRow("the picture was loaded from the key")
            << "picture" << " is the picture the photos are made from: the sheet cannot replace it.";
    }

    void usbFailures()
    {
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        m_drives->Mount({ "sdb1" });
        const QString root = m_drives->Path("media/KEY");
        const QString picture = root + "/Brevlin.jpg";
        // The picture the sheet is made from is put where the sheet would be written, under the
        // same name.
        if (failure == "picture") {
            QVERIFY(WriteFile(picture, "the user's photo"));
            SheetSource source;
            source.pictureFile = picture;
            m_preview->SetSheet(m_sheet.engine.Layout(), m_sheet.engine.Photo(), source);
        }
        bool stayedOpen = false;
        const bool printed = RunPreview(
            *m_preview,
            [&] {
                if (failure == "removed") {
                    // Only the mount table changes, yet an Error is expected, although the folder
                    // could still take a file.
                    m_drives->Mount({}); // the empty mount folder stays behind
                } else if (failure == "unwritable") {
                    // Something that is no folder where the file should go.
                    QVERIFY(QDir().mkpath(root + "/Brevlin.jpg/inside"));
                }
                QTest::mouseClick(Button(*m_preview, "usb_btn"), Qt::LeftButton);
            },
            &stayedOpen);
        // Each failure keeps the preview open and reports one Error box.
        QVERIFY(!printed);
        QVERIFY(stayedOpen);
        QCOMPARE(m_boxes.size(), size_t(1));
        QCOMPARE(m_boxes[0].caption, "Error");
        QVERIFY2(m_boxes[0].text.startsWith(root + "/Brevlin.jpg" + reason), qPrintable(m_boxes[0].text));
        QVERIFY(m_launcher->Opened().isEmpty());
        // The folder made at the file's path is not counted among files, so the unwritable case
        // also expects no files.
        if (failure == "picture")
            QCOMPARE(ReadAll(picture), QByteArray("the user's photo"));
        else
            QVERIFY(QDir(root).entryList(QDir::Files).isEmpty());
    }

    void withoutOpenDialogOrLauncher()
    {
        // A preview not wired to the main window yet: saving asks nothing, the drive is written, nothing opened.
        Tpreviewdlg preview;
        // A default context: no open dialog, no texts and no launcher, only the drive sources.
        PreviewContext context;
        context.drives = m_drives->Sources();
        preview.SetContext(context);
        preview.SetSheet(m_sheet.engine.Layout(), m_sheet.engine.Photo());
        bool asked = false;
        SetOpenDialogAnswerer([&](QFileDialog&) {
            asked = true;
            return std::nullopt;
        });
        // With no open dialog, saving returns without calling the dialog answerer.
        preview.saveimg_btnClick();
        QVERIFY(!asked);
        // Mounted only now, before the preview is shown and looks for drives.
        m_drives->Mount({ "sdb1" });
        RunPreview(preview, [&] { QTest::mouseClick(Button(preview, "usb_btn"), Qt::LeftButton); });
        QCOMPARE(QImageReader(m_drives->Path("media/KEY/Brevlin.jpg")).size(), QSize(600, 840));
        QCOMPARE(m_boxes.size(), size_t(1));
        // With no texts, the success box keeps the English text.
        QCOMPARE(m_boxes[0].text, "Done !");
    }

    // A sheet for a photo lab: the paper (turned the way that holds more photos) at the chosen resolution,
    // written in the file, with the photos centred at least 3 mm from every edge, each its official size.
    void labSheet_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<PhotoSize>("photo");
        QTest::addColumn<QSize>("page");  // in pixels
        QTest::addColumn<QSize>("photoPixels");
        QTest::addColumn<int>("count");
        // Turned, 10 x 15 cm holds 4 x 2 photos of 35 x 45 mm instead of 2 x 3.
        QTest::newRow("10 x 15 cm, 35 x 45 mm, 300 dpi")
            << "10 x 15 cm" << 300 << PhotoSize { 35, 45, false } << QSize(1771, 1181) << QSize(413, 531) << 8;
        // Pixel sizes are millimetres × dpi / 25.4 with the fraction dropped: 35 mm at 400 dpi is
        // 551.2, giving 551, and 180 mm is 2834.6, giving 2834.
        QTest::newRow("13 x 18 cm, 35 x 45 mm, 400 dpi")
            << "13 x 18 cm" << 400 << PhotoSize { 35, 45, false } << QSize(2047, 2834) << QSize(551, 708) << 9;
        QTest::newRow("4 x 6 in, 2 x 2 in, 300 dpi")
            << "4 x 6 in" << 300 << PhotoSize { 2, 2, true } << QSize(1200, 1800) << QSize(600, 600) << 2;
        QTest::newRow("5 x 7 in, 2 x 2 in, 600 dpi")
            << "5 x 7 in" << 600 << PhotoSize { 2, 2, true } << QSize(3000, 4200) << QSize(1200, 1200) << 6;
        // A4 turned is 3507 x 2480, with about 35 pixels of margin on each side. Without gaps,
        // 3436 / 450 holds 7 photos across and 2409 / 750 holds 3 down, 21 in all. Upright it
        // would hold 5 x 4 = 20.
        QTest::newRow("A4, 1,5 x 2,5 in, 300 dpi")
            << "A4" << 300 << PhotoSize { 1.5, 2.5, true } << QSize(3507, 2480) << QSize(450, 750) << 21;
    }

    void labSheet()
    {
        QFETCH(QString, paper);
        QFETCH(int, dpi);
        QFETCH(PhotoSize, photo);
        QFETCH(QSize, page);
        QFETCH(QSize, photoPixels);
        QFETCH(int, count);
        SheetSource source;
        source.size = photo;
        // 100 asks for more photos than any paper holds, so the paper decides the count.
        source.count = 100;
        // Plain red photos are easy to find in the saved file.
        source.paintPhoto = [](QSize size) {
            QImage red(size, QImage::Format_ARGB32);
            red.fill(qRgb(200, 30, 30));
            return red;
        };
        m_preview->SetSheet(m_sheet.engine.Layout(), m_sheet.engine.Photo(), source);
        auto* papers = m_preview->findChild<QComboBox*>("labpaper_cmb");
        auto* resolutions = m_preview->findChild<QComboBox*>("labdpi_cmb");
        // The resolution is a lab sheet's only.
        papers->setCurrentIndex(0);
        QVERIFY(!resolutions->isEnabled());
        papers->setCurrentIndex(papers->findText(paper));
        QVERIFY(resolutions->isEnabled());
        resolutions->setCurrentIndex(resolutions->findText(QString("%1 dpi").arg(dpi)));
        // The view shows the lab sheet at its proportions, and the line below says how it is saved, in the
        // user's language.
        QCOMPARE(m_preview->ShownRenderer().PageSize(), page);
        const QPixmap view = m_preview->findChild<QLabel*>("img")->pixmap();
        QCOMPARE(view.size(), PreviewViewSize(page, QSize(420, 544)));
        QCOMPARE(view.toImage().convertToFormat(QImage::Format_RGB32),
            m_preview->ShownRenderer().RenderView(view.size()).convertToFormat(QImage::Format_RGB32));
        // The line uses the German item for Saved as %1 at %2 dpi from the texts set in init.
        QCOMPARE(m_preview->findChild<QLabel*>("savedas_lbl")->text(),
            QString("Gespeichert als %1 mit %2 dpi").arg(paper).arg(dpi));
        const QString target = m_folder->filePath("lab.jpg");
        SetOpenDialogAnswerer([&](QFileDialog&) { return QStringList { target }; });
        m_preview->saveimg_btnClick();

        QImageReader reader(target);
        const QImage saved = reader.read();
        QCOMPARE(saved.size(), page);
        // Dots per metre × 0.0254 gives dots per inch.
        QCOMPARE(qRound(saved.dotsPerMeterX() * 0.0254), dpi);
        QCOMPARE(qRound(saved.dotsPerMeterY() * 0.0254), dpi);
        const auto red = [&saved](int x, int y) {
            const QRgb c = saved.pixel(x, y);
            // Loose bounds on red accept the colour shifts of JPEG compression.
            return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90;
        };
        // The photos' bounding box, and the photos along its first row and first column.
        QRect box;
        // The box is the smallest rectangle that holds every red pixel.
        for (int y = 0; y < saved.height(); ++y)
            for (int x = 0; x < saved.width(); ++x)
                if (red(x, y))
                    box |= QRect(x, y, 1, 1);
        const auto runs = [&](bool across) {
            QList<int> lengths;
            const int length = across ? saved.width() : saved.height();
            int run = 0;
            for (int i = 0; i <= length; ++i) {
                const bool inside = i < length && (across ? red(i, box.top() + 5) : red(box.left() + 5, i));
                if (inside) {
                    ++run;
                } else if (run > 0) {
                    lengths << run;
                    run = 0;
                }
            }
            return lengths;
        };
        const QList<int> columns = runs(true);
        const QList<int> rows = runs(false);
        // Photos touching each other would merge into one run, so the count also requires gaps
        // between them.
        QCOMPARE(columns.size() * rows.size(), count);
        for (const int width : columns)
            QVERIFY2(qAbs(width - photoPixels.width()) <= 1, qPrintable(QString::number(width)));
        for (const int height : rows)
            QVERIFY2(qAbs(height - photoPixels.height()) <= 1, qPrintable(QString::number(height)));
        const int left = box.left(), top = box.top();
        const int right = saved.width() - 1 - box.right(), bottom = saved.height() - 1 - box.bottom();
        const QString margins = QString("margins %1 %2 %3 %4").arg(left).arg(top).arg(right).arg(bottom);
        // The smallest margin in millimetres must be at least 3 mm less one pixel, to allow for
        // rounding.
        QVERIFY2(std::min({ left, top, right, bottom }) * 25.4 / dpi >= 3.0 - 25.4 / dpi, qPrintable(margins));
        // Opposite margins within 2 pixels of each other mean the block of photos is centred.
        QVERIFY2(qAbs(left - right) <= 2 && qAbs(top - bottom) <= 2, qPrintable(margins));
        SetOpenDialogAnswerer({});

        // Back on the printer's page: its view, and nothing said.
        papers->setCurrentIndex(0);
        QCOMPARE(m_preview->findChild<QLabel*>("img")->pixmap().size(),
            PreviewViewSize(QSize(600, 840), QSize(420, 544)));
        QVERIFY(m_preview->findChild<QLabel*>("savedas_lbl")->text().isEmpty());
    }

    // Without a printer: nothing to print on, the printer's page not offered, a lab paper chosen without
    // being stored, and the lab sheet shown and saved from the source alone.
    void withoutAPrinter_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QSize>("page");  // 35 x 45 mm photos at 300 dpi
        // An empty stored paper means the printer's page, which is unavailable here, so 10 x 15 cm
        // is shown instead. With 35 x 45 mm photos at 300 dpi it turns to 1771 x 1181.
        QTest::newRow("printer's page stored: 10 x 15 cm") << "" << "10 x 15 cm" << QSize(1771, 1181);
        // A stored lab paper is identified by its item data, 5x7in, and is kept.
        QTest::newRow("lab paper stored: that one") << "5x7in" << "5 x 7 in" << QSize(1500, 2100);
    }

    void withoutAPrinter()
    {
        QFETCH(QString, stored);
        QFETCH(QString, chosen);
        QFETCH(QSize, page);
        // Written to the test's own store before the preview is built, which reads the settings at
        // construction.
        QVERIFY(WriteProductSetting("LabPaper", stored));
        QVERIFY(WriteProductSettingInt("LabDpi", 300));
        Tpreviewdlg preview;
        preview.SetContext({ m_openDialog.get(), m_texts.get(), "Brevlin", m_launcher.get(), m_drives->Sources() });
        preview.SetPrinterAvailable(false);
        SheetSource source;
        source.size = { 35, 45, false };
        source.count = 100;
        source.pictureFile = m_folder->filePath("portrait.jpg");
        source.paintPhoto = [](QSize size) {
            QImage red(size, QImage::Format_ARGB32);
            red.fill(qRgb(200, 30, 30));
            return red;
        };
        // An empty layout and image: without a printer, the lab sheet comes from the source alone.
        preview.SetSheet(SheetLayout {}, QImage {}, source);

        auto* papers = preview.findChild<QComboBox*>("labpaper_cmb");
        QVERIFY(!preview.PrinterAvailable());
        QVERIFY(!Button(preview, "print_btn")->isEnabled());
        // The printer's page stays in the list, but its item is disabled.
        const auto printerPageOffered = [papers] {
            return papers->model()->flags(papers->model()->index(0, 0)).testFlag(Qt::ItemIsEnabled);
        };
        QVERIFY(!printerPageOffered());
        QCOMPARE(papers->currentText(), chosen);
        QVERIFY(preview.findChild<QComboBox*>("labdpi_cmb")->isEnabled());
        QCOMPARE(preview.findChild<QLabel*>("savedas_lbl")->text(),
            QString("Gespeichert als %1 mit 300 dpi").arg(chosen));
        QCOMPARE(preview.ShownRenderer().PageSize(), page);
        QCOMPARE(preview.findChild<QLabel*>("img")->pixmap().size(), PreviewViewSize(page, QSize(420, 544)));
        // The choice made for the user is not theirs: the store keeps what they chose.
        QCOMPARE(ReadProductSetting("LabPaper"), stored);

        // "Print Now" does nothing; "Save as image" saves the lab sheet.
        SetOpenDialogAnswerer([&](QFileDialog& dialog) { return QStringList { dialog.selectedFiles().value(0) }; });
        // The dialog answerer accepts whatever name the dialog proposes.
        bool stayedOpen = false;
        const bool printed = RunPreview(
            preview,
            [&] {
                QTest::mouseClick(Button(preview, "print_btn"), Qt::LeftButton);
                // Checked before saving, because the save closes the preview.
                QVERIFY(preview.isVisible());
                QTest::mouseClick(Button(preview, "saveimg_btn"), Qt::LeftButton);
            },
            &stayedOpen);
        QVERIFY(!printed);
        QVERIFY(!stayedOpen);
        // The proposal follows the picture's name even though no such file exists.
        const QString saved = m_folder->filePath("portrait-sheet-35x45mm.jpg");
        QCOMPARE(QImageReader(saved).size(), page);
        QCOMPARE(m_launcher->Opened(), QList<QUrl> { QUrl::fromLocalFile(saved) });

        // A printer again: printing, the printer's page and the stored choice come back.
        preview.SetPrinterAvailable(true);
        QVERIFY(Button(preview, "print_btn")->isEnabled());
        QVERIFY(printerPageOffered());
        // The stored paper is selected again: index 0 for the printer's page, otherwise the item
        // whose data matches.
        QCOMPARE(papers->currentIndex(), stored.isEmpty() ? 0 : papers->findData(stored));
    }

    // The paper, the resolution and the cut guides are remembered for the next preview, also in another run.
    void choicesAreRemembered()
    {
        auto* papers = m_preview->findChild<QComboBox*>("labpaper_cmb");
        // Choices are made on the preview from init and go to the store in the test's own config
        // folder.
        papers->setCurrentIndex(papers->findText("4 x 6 in"));
        auto* resolutions = m_preview->findChild<QComboBox*>("labdpi_cmb");
        resolutions->setCurrentIndex(resolutions->findText("600 dpi"));
        auto* guides = m_preview->findChild<QCheckBox*>("cutguides_chk");
        QVERIFY(!guides->isChecked());
        const QImage before = m_preview->findChild<QLabel*>("img")->pixmap().toImage();
        guides->setChecked(true);
        // The view shows the guides at once.
        QVERIFY(m_preview->findChild<QLabel*>("img")->pixmap().toImage() != before);
        QVERIFY(!m_preview->Renderer().Layout().guides.empty());

        // A new preview reads the stored choices at construction, just as one in another run
        // would.
        Tpreviewdlg next;
        QCOMPARE(next.findChild<QComboBox*>("labpaper_cmb")->currentText(), QString("4 x 6 in"));
        QCOMPARE(next.findChild<QComboBox*>("labdpi_cmb")->currentText(), QString("600 dpi"));
        QVERIFY(next.findChild<QComboBox*>("labdpi_cmb")->isEnabled());
        QVERIFY(next.findChild<QCheckBox*>("cutguides_chk")->isChecked());
        QCOMPARE(next.ChosenLabResolution(), 600);

        // Back to the printer's page and no guides.
        papers->setCurrentIndex(0);
        guides->setChecked(false);
        Tpreviewdlg last;
        QCOMPARE(last.findChild<QComboBox*>("labpaper_cmb")->currentIndex(), 0);
        // With the printer's page chosen, ChosenLabPaper is empty.
        QVERIFY(!last.ChosenLabPaper());
        QVERIFY(!last.findChild<QCheckBox*>("cutguides_chk")->isChecked());
    }

private:
    // Exists from the test object's construction, so its path is valid when initTestCase points
    // the settings there, and it lasts until the end.
    QTemporaryDir m_config;
    // One sheet for every test; previews receive its layout and photo.
    Sheet m_sheet;
    std::vector<Box> m_boxes;
    std::unique_ptr<platform::RecordingLauncher> m_launcher;
    std::unique_ptr<TWideOpenDialog> m_openDialog;
    std::unique_ptr<TTextStorage> m_texts;
    std::unique_ptr<Drives> m_drives;
    std::unique_ptr<QTemporaryDir> m_folder;
    // Declared last, so it is destroyed before the objects whose pointers its context was given.
    std::unique_ptr<Tpreviewdlg> m_preview;
};

QTEST_MAIN(TestPreviewDlg)
#include "tst_previewdlg.moc"
