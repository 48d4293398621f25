// Tests of the open-file dialog: file types, choices split into paths, options, events, Unicode names, and the
// real file chooser driven offscreen.
#include "support/C_WideDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// Registers the options flag type with the meta-type system, so that test data columns can carry
// TOpenOptions and QFETCH can read them back.
Q_DECLARE_METATYPE(TOpenOptions)

namespace {

// Answers every open-file dialog while it lives: each call pops the next answer (nothing: cancel) after
// letting `inspect` look at the dialog.
class Answering {
public:
    // Takes the answers in the order the dialog will be shown. The default `inspect` does nothing,
    // so tests that only need the answers can leave it out.
    explicit Answering(
        QList<std::optional<QStringList>> answers, std::function<void(QFileDialog&)> inspect = [](QFileDialog&) {})
        : m_answers(std::move(answers))
    {
        // The previous answerer is kept and restored by the destructor, so Answering objects nest.
        // A later one takes over while it lives, and unwinding in reverse order restores each
        // earlier one.
        m_previous = SetOpenDialogAnswerer([this, inspect](QFileDialog& dialog) -> std::optional<QStringList> {
            // Counts every call, including cancels and refused choices. Because QCOMPARE inside
            // `inspect` only returns from the lambda, checking `asked` afterwards is what proves
            // the inspection really ran.
            ++asked;
            inspect(dialog);
            // An empty queue answers std::nullopt (a cancel). An answer that is an empty
            // QStringList is still taken from the queue; emptyAnswerIsACancel shows that Execute
            // treats it as a cancel too.
            return m_answers.isEmpty() ? std::nullopt : m_answers.takeFirst();
        });
    }
    ~Answering() { SetOpenDialogAnswerer(std::move(m_previous)); }
    // Copying is forbidden because the installed lambda captures `this`. A copy would leave the
    // answerer pointing at the original object's queue and counter.
    Answering(const Answering&) = delete;
    Answering& operator=(const Answering&) = delete;

    // Public so tests can check how many times the dialog was shown during Execute.
    int asked = 0;

private:
    // Consumed front to back by takeFirst, one answer for each showing of the dialog.
    QList<std::optional<QStringList>> m_answers;
    OpenDialogAnswerer m_previous;
};

// Creates or truncates the file and writes a single byte. It returns false if the file cannot be
// opened or the byte is not written.
bool WriteFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// Runs `act` on the file dialog as soon as it is on screen; a dialog that `act` left open is then cancelled,
// so a failing test ends instead of waiting for a person.
void WhenDialogShows(std::function<void(QFileDialog&)> act)
{
    // The timer has no parent. It deletes itself with deleteLater once a visible file dialog is
    // found, so it outlives this function.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // QPointer is used because `act` may close and destroy the dialog. The pointer then
        // becomes null instead of dangling.
        QPointer dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Keeps polling until a modal QFileDialog is actually visible. Before Execute opens its
        // modal loop, the active modal widget is null or belongs to another dialog.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopping first ensures the timer cannot fire again, so `act` runs exactly once per call.
        timer->stop();
        timer->deleteLater();
        act(*dialog);
        // Rejects the dialog if `act` left it visible. Execute then returns instead of blocking
        // the test run indefinitely.
        if (dialog && dialog->isVisible()) {
            qWarning("the file dialog was left open");
            dialog->reject();
        }
    });
    // Polls every 20 ms. Timeouts are only delivered once an event loop runs, which here means
    // inside the modal loop that Execute starts.
    timer->start(20);
}

// Mixes accented Latin, Cyrillic and CJK letters with spaces. This checks that names survive the
// dialog and the path joining unchanged.
const QString kUnicodeName = QStringLiteral("Ünïcødé фото 写真.jpg");

} // namespace

// Each private slot is one QTest case. Slots ending in _data supply rows to the slot of the same
// name, and the answerer stands in for the user, except in the two realDialog tests.
class TestWideDialogs : public QObject {
    Q_OBJECT

public:
    // The flag carries the result of an Execute call that main made before any QApplication
    // existed.
    explicit TestWideDialogs(bool executedWithoutApplication)
        : m_executedWithoutApplication(executedWithoutApplication)
    {
    }

private slots:
    // Creates the two folders that Photos() and Other() return. QTest runs this before any _data
    // slot, so the data rows can use their paths.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(QDir(m_root.path()).mkpath("фото"));
        QVERIFY(QDir(m_root.path()).mkpath("other"));
    }

    // Fails if Execute returned true when no application existed to show a dialog.
    void nothingWithoutAnApplication() { QVERIFY(!m_executedWithoutApplication); }

    // The filter text is pairs of description and patterns separated by '|', with patterns
    // separated by ';'. For example, "JPEG|*.jpg;*.jpeg" becomes "JPEG (*.jpg *.jpeg)". Blanks and
    // a trailing ';' are dropped, and "*.*" becomes "*".
    void buildFilterBuffer_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("types");
        QTest::newRow("the program's filter") << "JPEG|*.jpg;*.jpeg" << QStringList { "JPEG (*.jpg *.jpeg)" };
        QTest::newRow("empty: no types") << "" << QStringList {};
        QTest::newRow("two types") << "JPEG|*.jpg|Bitmap|*.bmp" << QStringList { "JPEG (*.jpg)", "Bitmap (*.bmp)" };
        QTest::newRow("every file") << "All|*.*" << QStringList { "All (*)" };
        QTest::newRow("blanks around patterns") << "JPEG | *.jpg ; *.jpeg ;" << QStringList { "JPEG (*.jpg *.jpeg)" };
        // A trailing description with no patterns is dropped, but the complete pair before it is
        // kept.
        QTest::newRow("description without patterns ends the list")
            << "JPEG|*.jpg|All" << QStringList { "JPEG (*.jpg)" };
        // Parsing stops at the first pair with empty patterns, so "B|*.b" after it is never
        // reached and the result is empty.
        QTest::newRow("empty patterns end the list") << "A||B|*.b" << QStringList {};
        QTest::newRow("no description") << "|*.jpg;*.jpeg" << QStringList { "*.jpg *.jpeg" };
        // Text with no '|' separator yields no types at all, even if it looks like a pattern.
        QTest::newRow("patterns only, no separator") << "*.jpg" << QStringList {};
        QTest::newRow("Unicode description") << "Фото|*.jpg" << QStringList { "Фото (*.jpg)" };
    }

    void buildFilterBuffer()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, types);
        QCOMPARE(BuildFilterBuffer(filter), types);
    }

    // Relative names are joined to the folder and absolute names are kept as they are. A single
    // choice keeps only the first non-empty name; for example, { "", "a.jpg" } with "/photos"
    // gives "/photos/a.jpg".
    void splitSelection_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<bool>("multiSelect");
        QTest::addColumn<QStringList>("files");
        const QStringList ab { "/photos/a.jpg", "/photos/b.jpg" };
        QTest::newRow("one full path") << "/photos" << QStringList { "/photos/a.jpg" } << false
                                       << QStringList { "/photos/a.jpg" };
        QTest::newRow("one name in the folder")
            << "/photos" << QStringList { "a.jpg" } << false << QStringList { "/photos/a.jpg" };
        QTest::newRow("single choice keeps the first")
            << "/photos" << QStringList { "a.jpg", "b.jpg" } << false << QStringList { "/photos/a.jpg" };
        QTest::newRow("several names") << "/photos" << QStringList { "a.jpg", "b.jpg" } << true << ab;
        QTest::newRow("several full paths") << "/photos" << ab << true << ab;
        // The folder's trailing delimiter is not doubled: "/photos/" plus "a.jpg" gives
        // "/photos/a.jpg". Likewise "/" gives "/a.jpg".
        QTest::newRow("folder with trailing delimiter") << "/photos/" << QStringList { "a.jpg", "b.jpg" } << true << ab;
        QTest::newRow("root folder") << "/" << QStringList { "a.jpg" } << true << QStringList { "/a.jpg" };
        QTest::newRow("absolute name kept") << "/photos" << QStringList { "a.jpg", "/other/b.jpg" } << true
                                            << QStringList { "/photos/a.jpg", "/other/b.jpg" };
        QTest::newRow("Unicode") << "/фото" << QStringList { kUnicodeName } << true
                                 << QStringList { "/фото/" + kUnicodeName };
        QTest::newRow("empty names skipped")
            << "/photos" << QStringList { "", "a.jpg" } << false << QStringList { "/photos/a.jpg" };
        QTest::newRow("nothing chosen") << "/photos" << QStringList {} << true << QStringList {};
    }

    void splitSelection()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, chosen);
        QFETCH(bool, multiSelect);
        QFETCH(QStringList, files);
        const TSelection selection = SplitSelection(folder, chosen, multiSelect);
        QCOMPARE(selection.files, files);
        // fileName is the first file, or an empty string when nothing was chosen, because value(0)
        // on an empty list returns an empty QString.
        QCOMPARE(selection.fileName, files.value(0));
    }

    // One trailing delimiter is dropped from the stored folder, except for the root "/", which
    // would otherwise become empty.
    void initialDir_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("stored");
        QTest::newRow("trailing delimiter dropped") << "/home/u/Pictures/"
                                                    << "/home/u/Pictures";
        QTest::newRow("root kept") << "/"
                                   << "/";
        QTest::newRow("without delimiter") << "/home/u/Pictures"
                                           << "/home/u/Pictures";
        QTest::newRow("relative") << "Pictures/"
                                  << "Pictures";
        QTest::newRow("empty") << ""
                               << "";
    }

    void initialDir()
    {
        QFETCH(QString, set);
        QFETCH(QString, stored);
        TWideOpenDialog dialog;
        dialog.SetInitialDir(set);
        QCOMPARE(dialog.InitialDir(), stored);
    }

    // FilterIndex starts at 1. It counts types from 1, as filterIndexFollowsTheChoice shows by
    // reading 2 after the second type was chosen.
    void defaults()
    {
        TWideOpenDialog dialog;
        QCOMPARE(dialog.FilterIndex(), 1);
        QCOMPARE(dialog.Options(), TOpenOptions(ofHideReadOnly) | ofEnableSizing);
        QVERIFY(dialog.FileName().isEmpty());
        QVERIFY(dialog.Files().isEmpty());
        QVERIFY(dialog.Filter().isEmpty());
        // The component model reads and writes the published properties by name.
        QVERIFY(dialog.setProperty("Filter", "JPEG|*.jpg;*.jpeg"));
        QCOMPARE(dialog.Filter(), "JPEG|*.jpg;*.jpeg");
        QCOMPARE(dialog.property("FilterIndex").toInt(), 1);
    }

    // Each row checks how one option flag sets up the file chooser. AllowMultiSelect gives
    // ExistingFiles, FileMustExist gives ExistingFile, OverwritePrompt switches to AcceptSave,
    // ForceShowHidden adds QDir::Hidden, and NoDereferenceLinks sets DontResolveSymlinks.
    void options_data()
    {
        QTest::addColumn<TOpenOptions>("options");
        QTest::addColumn<QFileDialog::FileMode>("fileMode");
        QTest::addColumn<QFileDialog::AcceptMode>("acceptMode");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("links");
        const TOpenOptions d = TOpenOptions(ofHideReadOnly) | ofEnableSizing; // the defaults
        using FD = QFileDialog;
        using O = TOpenOptions;
        QTest::newRow("defaults: any name") << d << FD::AnyFile << FD::AcceptOpen << false << false;
        QTest::newRow("several files") << (d | ofAllowMultiSelect) << FD::ExistingFiles << FD::AcceptOpen << false
                                       << false;
        QTest::newRow("file must exist") << (d | ofFileMustExist) << FD::ExistingFile << FD::AcceptOpen << false
                                         << false;
        // These rows use the flag alone, without the defaults, so any effect can only come from
        // that one flag.
        QTest::newRow("overwrite prompt") << O(ofOverwritePrompt) << FD::AnyFile << FD::AcceptSave << false << false;
        QTest::newRow("hidden files") << O(ofForceShowHidden) << FD::AnyFile << FD::AcceptOpen << true << false;
        QTest::newRow("links not followed")
            << O(ofNoDereferenceLinks) << FD::AnyFile << FD::AcceptOpen << false << true;
    }

    void options()
    {
        QFETCH(TOpenOptions, options);
        QFETCH(QFileDialog::FileMode, fileMode);
        QFETCH(QFileDialog::AcceptMode, acceptMode);
        QFETCH(bool, hidden);
        QFETCH(bool, links);
        TWideOpenDialog dialog;
        dialog.SetOptions(options);
        // The single nullopt answer cancels the dialog after the inspection, so Execute returns
        // false. The checks themselves run while the dialog is fully set up.
        Answering answering({ std::nullopt }, [&](QFileDialog& shown) {
            QCOMPARE(shown.fileMode(), fileMode);
            QCOMPARE(shown.acceptMode(), acceptMode);
            QCOMPARE(shown.filter().testFlag(QDir::Hidden), hidden);
            QCOMPARE(shown.testOption(QFileDialog::DontResolveSymlinks), links);
        });
        QVERIFY(!dialog.Execute());
        // One call proves the inspecting lambda, and so every QCOMPARE in it, actually ran.
        QCOMPARE(answering.asked, 1);
    }

    void dialogIsSetUp_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("initialDir");
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("prefilled");
        QTest::addColumn<QString>("type");
        // The data slot runs after initTestCase, so these folders already exist when the chooser
        // opens them.
        const QString photos = Photos();
        const QString other = Other();
        // The initial folder has a trailing "/", yet the chooser opens the folder itself, which
        // matches the stored form of SetInitialDir.
        QTest::newRow("nothing pre-filled") << "" << other + "/" << 1 << other << ""
                                            << "JPEG (*.jpg *.jpeg)";
        QTest::newRow("bare name in the initial folder")
            << kUnicodeName << other << 2 << other << other + "/" + kUnicodeName << "Bitmap (*.bmp)";
        QTest::newRow("full path opens its folder") << photos + "/a.jpg" << other << 1 << photos << photos + "/a.jpg"
                                                    << "JPEG (*.jpg *.jpeg)";
        // FilterIndex counts from 1. Both 9, which is past the two types, and 0 select the first
        // type.
        QTest::newRow("index out of range: first type") << "" << other << 9 << other << ""
                                                        << "JPEG (*.jpg *.jpeg)";
        QTest::newRow("index 0: first type") << "" << other << 0 << other << ""
                                             << "JPEG (*.jpg *.jpeg)";
    }

    void dialogIsSetUp()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, initialDir);
        QFETCH(int, filterIndex);
        QFETCH(QString, directory);
        QFETCH(QString, prefilled);
        QFETCH(QString, type);
        TWideOpenDialog dialog;
        dialog.SetFilter("JPEG|*.jpg;*.jpeg|Bitmap|*.bmp");
        dialog.SetFilterIndex(filterIndex);
        dialog.SetFileName(fileName);
        dialog.SetInitialDir(initialDir);
        dialog.SetTitle("Choose a picture");
        dialog.SetDefaultExt(".jpg");
        Answering answering({ std::nullopt }, [&](QFileDialog& shown) {
            QCOMPARE(shown.windowTitle(), "Choose a picture");
            QCOMPARE(shown.nameFilters(), QStringList({ "JPEG (*.jpg *.jpeg)", "Bitmap (*.bmp)" }));
            QCOMPARE(shown.selectedNameFilter(), type);
            QCOMPARE(shown.directory().absolutePath(), directory);
            // SetDefaultExt was given ".jpg", but the chooser's default suffix has no leading dot.
            QCOMPARE(shown.defaultSuffix(), "jpg");
            if (!prefilled.isEmpty()) {
                QCOMPARE(shown.selectedFiles().value(0), prefilled);
                // While the chooser is open, FileName reflects its current selection, not the
                // value set before Execute.
                QCOMPARE(dialog.FileName(), prefilled); // read live while the dialog is open
            }
        });
        QVERIFY(!dialog.Execute());
        QCOMPARE(answering.asked, 1);
        // After a cancel, FileName and FilterIndex read back exactly what was set before Execute.
        QCOMPARE(dialog.FileName(), fileName);
        QCOMPARE(dialog.FilterIndex(), filterIndex);
    }

    void choicesComeBackAsFullPaths_data()
    {
        QTest::addColumn<TOpenOptions>("options");
        QTest::addColumn<QStringList>("answer");
        QTest::addColumn<QStringList>("files");
        const QString folder = Photos();
        QTest::newRow("one Unicode name")
            << TOpenOptions() << QStringList { kUnicodeName } << QStringList { folder + "/" + kUnicodeName };
        QTest::newRow("one full path elsewhere")
            << TOpenOptions() << QStringList { Other() + "/写真.jpeg" } << QStringList { Other() + "/写真.jpeg" };
        QTest::newRow("several files") << TOpenOptions(ofAllowMultiSelect) << QStringList { "a.jpg", kUnicodeName }
                                       << QStringList { folder + "/a.jpg", folder + "/" + kUnicodeName };
        // With multi-select off, only the first of several answered names comes back.
        QTest::newRow("several names, single choice")
            << TOpenOptions() << QStringList { "a.jpg", "b.jpg" } << QStringList { folder + "/a.jpg" };
    }

    void choicesComeBackAsFullPaths()
    {
        QFETCH(TOpenOptions, options);
        QFETCH(QStringList, answer);
        QFETCH(QStringList, files);
        TWideOpenDialog dialog;
        dialog.SetFilter("JPEG|*.jpg;*.jpeg");
        dialog.SetInitialDir(Photos() + "/");
        dialog.SetOptions(options);
        // Relative answers are resolved against the initial folder, Photos(), whose trailing "/"
        // is dropped when stored.
        Answering answering({ answer });
        QVERIFY(dialog.Execute());
        QCOMPARE(dialog.Files(), files);
        QCOMPARE(dialog.FileName(), files.first());

        // Cancelled the next time: the name stays, the list empties.
        Answering cancelling({ std::nullopt });
        // The `cancelling` answerer takes over from `answering` for this second Execute. The
        // earlier choice remains in FileName but not in Files.
        QVERIFY(!dialog.Execute());
        QCOMPARE(dialog.FileName(), files.first());
        QVERIFY(dialog.Files().isEmpty());
    }

    // An answer of an empty list makes Execute return false and leaves the pre-set FileName
    // untouched, just like a cancel.
    void emptyAnswerIsACancel()
    {
        TWideOpenDialog dialog;
        dialog.SetFileName("/srv/a.jpg");
        Answering answering({ QStringList {} });
        QVERIFY(!dialog.Execute());
        QCOMPARE(dialog.FileName(), "/srv/a.jpg");
    }

    void filterIndexFollowsTheChoice()
    {
        TWideOpenDialog dialog;
        dialog.SetFilter("JPEG|*.jpg|Bitmap|*.bmp");
        {
            // The inspection picks the Bitmap type before the answer is returned, so FilterIndex
            // follows the type that was selected when the user accepted.
            Answering answering(
                { QStringList { "/srv/a.bmp" } }, [](QFileDialog& shown) { shown.selectNameFilter("Bitmap (*.bmp)"); });
            QVERIFY(dialog.Execute());
        }
        QCOMPARE(dialog.FilterIndex(), 2);
        {
            // A cancelled dialog keeps the index the last choice left.
            Answering answering({ std::nullopt }, [](QFileDialog& shown) { shown.selectNameFilter("JPEG (*.jpg)"); });
            QVERIFY(!dialog.Execute());
        }
        QCOMPARE(dialog.FilterIndex(), 2);
    }

    // Extensions are compared without regard to case and ignoring a leading dot in the default. A
    // name with no extension counts as different, and an empty default never does.
    void extensionDifferent_data()
    {
        QTest::addColumn<QString>("defaultExt");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("different");
        QTest::newRow("same") << "jpg"
                              << "/srv/a.jpg" << false;
        QTest::newRow("same, other case, dotted default") << ".jpg"
                                                          << "/srv/a.JPG" << false;
        QTest::newRow("other extension") << "jpg"
                                         << "/srv/a.png" << true;
        QTest::newRow("none") << "jpg"
                              << "/srv/a" << true;
        QTest::newRow("no default extension") << ""
                                              << "/srv/a.png" << false;
    }

    void extensionDifferent()
    {
        QFETCH(QString, defaultExt);
        QFETCH(QString, chosen);
        QFETCH(bool, different);
        TWideOpenDialog dialog;
        dialog.SetDefaultExt(defaultExt);
        // Left over from an earlier run: both are answers of the dialog, never kept from before.
        dialog.SetOptions(TOpenOptions(ofReadOnly) | ofExtensionDifferent | ofEnableSizing);
        Answering answering({ QStringList { chosen } });
        QVERIFY(dialog.Execute());
        QCOMPARE(dialog.Options().testFlag(ofExtensionDifferent), different);
        QVERIFY(!dialog.Options().testFlag(ofReadOnly));
        QVERIFY(dialog.Options().testFlag(ofEnableSizing));
    }

    // A choice refused in OnCanClose sends the dialog back to the answerer. OnShow and OnClose
    // still fire once per Execute, and OnCanClose fires once per answer.
    void canCloseRefusalKeepsTheDialogOpen()
    {
        TWideOpenDialog dialog;
        dialog.SetOptions(ofAllowMultiSelect);
        const QString srv = Other();
        dialog.SetInitialDir(srv);
        QStringList events;
        dialog.SetOnShow([&](TWideOpenDialog&) { events << "show"; });
        dialog.SetOnClose([&](TWideOpenDialog& sender) { events << "close " + sender.FileName(); });
        dialog.SetOnCanClose([&](TWideOpenDialog& sender, bool& canClose) {
            // OnCanClose is always entered with canClose already set to true.
            QVERIFY(canClose);
            // The refused names are already full paths here, because they were resolved against
            // the initial folder before the event fired.
            events << "can close " + sender.Files().join(',');
            // Only a first choice equal to refused.jpg is refused. For example, { "refused.jpg",
            // "b.jpg" } is refused, and { "fine.jpg" } is accepted.
            canClose = sender.FileName() != srv + "/refused.jpg";
        });
        Answering answering({ QStringList { "refused.jpg", "b.jpg" }, QStringList { "fine.jpg" } });
        QVERIFY(dialog.Execute());
        QCOMPARE(answering.asked, 2);
        QCOMPARE(events,
            QStringList({ "show", "can close " + srv + "/refused.jpg," + srv + "/b.jpg",
                "can close " + srv + "/fine.jpg", "close " + srv + "/fine.jpg" }));
        QCOMPARE(dialog.Files(), QStringList { srv + "/fine.jpg" });

        // Refused, then cancelled: nothing of the refused choice stays behind.
        events.clear();
        // First a refused choice, then a cancel. OnClose still fires and reports the previous
        // accepted name, while Files is emptied.
        Answering cancelling({ QStringList { "refused.jpg" }, std::nullopt });
        QVERIFY(!dialog.Execute());
        QCOMPARE(cancelling.asked, 2);
        QCOMPARE(dialog.FileName(), srv + "/fine.jpg");
        QVERIFY(dialog.Files().isEmpty());
        QCOMPARE(events, QStringList({ "show", "can close " + srv + "/refused.jpg", "close " + srv + "/fine.jpg" }));
    }

    // No Answering is alive here, so the chooser is driven through its own widgets by
    // WhenDialogShows. Every step must happen inside that callback.
    void realDialogChoosesAUnicodeFile()
    {
        QTemporaryDir folder;
        // other.png does not match the JPEG filter. Only the Unicode name is typed in, so it is
        // the one that must come back.
        QVERIFY(WriteFile(folder.filePath(kUnicodeName)));
        QVERIFY(WriteFile(folder.filePath("other.png")));
        TWideOpenDialog dialog;
        dialog.SetFilter("JPEG|*.jpg;*.jpeg");
        // The trailing "/" is dropped, so the chooser's directory equals folder.path() exactly, as
        // checked below.
        dialog.SetInitialDir(folder.path() + "/");
        dialog.SetTitle("Load Picture");
        QStringList asked;
        // Refuses the first confirmation and accepts the second, so OnCanClose runs exactly twice.
        dialog.SetOnCanClose([&](TWideOpenDialog& sender, bool& canClose) {
            asked << sender.FileName();
            canClose = asked.size() > 1;
        });
        bool stayedOpen = false;
        QStringList seen;
        WhenDialogShows([&](QFileDialog& shown) {
            seen << shown.windowTitle() << shown.nameFilters() << shown.directory().absolutePath();
            // The user types the name (selectFile leaves a focused name field alone).
            shown.findChild<QLineEdit*>("fileNameEdit")->setText(kUnicodeName);
            // The first click on Open fires OnCanClose, which refuses and keeps the dialog
            // visible.
            QPushButton* open = shown.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
            open->click();
            // Refused once: still open, and a second confirmation closes it.
            stayedOpen = shown.isVisible();
            open->click();
        });
        QVERIFY(dialog.Execute());
        QCOMPARE(seen, QStringList({ "Load Picture", "JPEG (*.jpg *.jpeg)", folder.path() }));
        QVERIFY(stayedOpen);
        // Two equal entries: both confirmations saw the same full path built from the typed name.
        QCOMPARE(asked, QStringList(2, folder.filePath(kUnicodeName)));
        QCOMPARE(dialog.FileName(), folder.filePath(kUnicodeName));
        QCOMPARE(dialog.Files(), QStringList { folder.filePath(kUnicodeName) });
    }

    void realDialogCancelled()
    {
        TWideOpenDialog dialog;
        dialog.SetFileName("/srv/previous.jpg");
        bool shown = false;
        dialog.SetOnShow([&](TWideOpenDialog&) { shown = true; });
        WhenDialogShows([](QFileDialog& fileDialog) {
            // Clicks Cancel from inside the polling callback, which ends Execute's modal loop.
            fileDialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        });
        QVERIFY(!dialog.Execute());
        QVERIFY(shown);
        // A cancel in the real chooser leaves the earlier FileName in place and empties Files,
        // just as with the answerer.
        QCOMPARE(dialog.FileName(), "/srv/previous.jpg");
        QVERIFY(dialog.Files().isEmpty());
    }

private:
    // Two folders that exist: the file chooser opens only folders that do.
    QString Photos() const { return m_root.filePath("фото"); }
    // Both folders live under m_root, which QTemporaryDir removes when the test object is
    // destroyed.
    QString Other() const { return m_root.filePath("other"); }

    bool m_executedWithoutApplication;
    // Created together with the test object. initTestCase checks that it is valid before any
    // folder is made.
    QTemporaryDir m_root;
};

// The first Execute is made before QApplication exists. Its result is passed to the test object,
// so nothingWithoutAnApplication can report it inside the normal QTest run.
int main(int argc, char** argv)
{
    // Before any application exists: there is no dialog to show, and Execute says so.
    bool executed = false;
    {
        TWideOpenDialog dialog;
        executed = dialog.Execute();
    }
    // The widgets need a QApplication, and it must exist before qExec runs the slots that open
    // dialogs.
    QApplication app(argc, argv);
    TestWideDialogs test(executed);
    // Runs every private slot in declaration order and returns the number of failed tests as the
    // exit code.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_widedialogs.moc"
