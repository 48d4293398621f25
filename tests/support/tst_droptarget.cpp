// Tests of the file drop target: synthetic drags and drops of URL lists on an offscreen window.
#include "support/U_DropTarget.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <memory>

// Q_DECLARE_METATYPE lets QTest data columns hold Qt::DropActions and Qt::KeyboardModifiers, since
// QFETCH needs a registered metatype for each column type.
Q_DECLARE_METATYPE(Qt::DropActions)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace {

// Window-local position shared by the synthetic events. The move and the drop in DragAndDrop use
// kPoint + (1, 1) = (13, 8). dragOverGivesScreenPoint compares the reported point with
// mapToGlobal(kPoint).
const QPoint kPoint(12, 7);

// A URL list as a file manager puts it on the clipboard: one percent-encoded URL a line.
std::unique_ptr<QMimeData> UriList(const QByteArray& lines)
{
    // The bytes go in raw under text/uri-list, so percent escapes and CR LF separators reach the
    // target exactly as the row writes them.
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/uri-list"), lines);
    return data;
}

// QUrl::fromLocalFile builds the file URLs and setUrls encodes them, so characters such as %, #
// and ? are escaped here. The target must decode them back to exactly the paths listed.
std::unique_ptr<QMimeData> FileUrls(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

// What the window made of one drag: whether entering and moving were taken, and the drop's answer.
struct DragOutcome {
    bool enterAccepted = false;
    bool moveAccepted = false;
    bool dropAccepted = false;
    // Starts as IgnoreAction and is overwritten with whatever the drop event reports.
    Qt::DropAction dropAction = Qt::IgnoreAction;
};

// Drags `data` over `window` and drops it there, as the window system delivers it.
DragOutcome DragAndDrop(
    QWidget& window, const QMimeData& data, Qt::DropActions actions, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Each event goes through QApplication::sendEvent, which delivers synchronously, so its
    // acceptance can be read right after. The drop is built and sent even when the enter was
    // refused, so the target has to refuse that drop itself.
    DragOutcome outcome;
    QDragEnterEvent enter(kPoint, actions, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(&window, &enter);
    outcome.enterAccepted = enter.isAccepted();
    QDragMoveEvent move(kPoint + QPoint(1, 1), actions, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(&window, &move);
    outcome.moveAccepted = move.isAccepted();
    QDropEvent drop(kPoint + QPoint(1, 1), actions, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(&window, &drop);
    outcome.dropAccepted = drop.isAccepted();
    outcome.dropAction = drop.dropAction();
    return outcome;
}

// 120 components of 26 to 28 characters each plus "/photo.jpg" come to about 3,260 characters, far
// longer than any ordinary path.
QString LongPath()
{
    QString path;
    for (int i = 0; i < 120; ++i)
        path += QStringLiteral("/folder-%1-with-a-long-name").arg(i);
    return path + QStringLiteral("/photo.jpg");
}

} // namespace

// QtTest runs each private slot as a test function. drop_data supplies the rows for drop.
class TestDropTarget : public QObject {
    Q_OBJECT

private slots:
    void drop_data();
    void drop();
    void secondDropAppends();
    void refusedDragStaysRefused();
    void dragOverGivesScreenPoint();
    void registerOncePerWindow();
    void revokeStopsDelivery();
    void revokeFromDropCallback();
};

void TestDropTarget::drop_data()
{
    // The MIME data is held in a QSharedPointer because QMimeData cannot be copied while QTest
    // copies row values. The row lambda moves ownership from the unique_ptr into it.
    QTest::addColumn<QSharedPointer<QMimeData>>("data");
    QTest::addColumn<Qt::DropActions>("actions");
    QTest::addColumn<QStringList>("expected"); // paths appended; none: the drag is refused
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    const Qt::DropActions copyMove = Qt::CopyAction | Qt::MoveAction;
    // Modifiers default to none, so only the Shift row passes them.
    auto row = [](const char* name, std::unique_ptr<QMimeData> data, Qt::DropActions actions, QStringList expected,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::newRow(name) << QSharedPointer<QMimeData>(data.release()) << actions << expected << modifiers;
    };
    const QStringList three { "/home/ann/a.jpg", "/home/ann/b.jpeg", "/home/ann/c.JPG" };
    row("three files", FileUrls(three), copyMove, three);
    row("copy only", FileUrls(three), Qt::CopyAction, three);
    // Shift over a copy-or-move drag is a request to move, yet drop() still expects CopyAction.
    row("user asks to move", FileUrls(three), copyMove, three, Qt::ShiftModifier);
    // Covers non-ASCII characters, a path of about 3,260 characters, %, # and ?, an embedded
    // newline, and a literal "%41". That last one must come back as written, not decoded a second
    // time.
    const QStringList unusual { QStringLiteral("/home/zoë/Фото/証明写真 1.jpg"), LongPath(),
        QStringLiteral("/tmp/50% #1 ?.jpg"), QStringLiteral("/tmp/line\nbreak.jpg"), QStringLiteral("/tmp/%41.jpg") };
    row("non-ASCII, long and odd names", FileUrls(unusual), Qt::CopyAction, unusual);
    row("png among them", FileUrls({ "/p/a.png", "/p/b.jpg" }), Qt::CopyAction, { "/p/a.png", "/p/b.jpg" });
    row("encoded list from a file manager",
        UriList("file:///home/ann/%E8%A8%BC%E6%98%8E%20photo.jpg\r\nfile://localhost/tmp/a%23b.jpg\r\n"),
        Qt::CopyAction, { QStringLiteral("/home/ann/証明 photo.jpg"), "/tmp/a#b.jpg" });
    // Only local file URLs are taken: the https entry is skipped while the file entry in the same
    // list is still accepted.
    row("web address left out", UriList("https://example.org/a.jpg\r\nfile:///tmp/b.jpg\r\n"), Qt::CopyAction,
        { "/tmp/b.jpg" });
    // A list with no local file at all is refused outright.
    row("web address only", UriList("https://example.org/a.jpg\r\n"), Qt::CopyAction, {});
    // A file URL naming another host is not a local path and is refused.
    row("file on another host", UriList("file://otherhost/etc/photo.jpg\r\n"), Qt::CopyAction, {});
    // The target only ever copies, so a drag that offers move and link but not copy is refused.
    row("no copy offered", FileUrls(three), Qt::MoveAction | Qt::LinkAction, {});
    auto text = std::make_unique<QMimeData>();
    text->setText(QStringLiteral("/home/ann/a.jpg"));
    // Text that happens to look like a path is not a URL list and is refused.
    row("plain text", std::move(text), Qt::CopyAction, {});
}

void TestDropTarget::drop()
{
    QFETCH(QSharedPointer<QMimeData>, data);
    QFETCH(Qt::DropActions, actions);
    QFETCH(QStringList, expected);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    QWidget window;
    QStringList files;
    int drops = 0;
    // Arguments are the window, the list that drops append to, a drag-over callback (left empty
    // here) and a drop callback. The drop callback checks that the sender's Files() is already
    // complete when it runs.
    TMyWideDropTarget* target = RegisterDropTarget(&window, files, {}, [&](TMyWideDropTarget& sender) {
        ++drops;
        QCOMPARE(sender.Files(), expected);
    });
    QVERIFY(target);
    const DragOutcome outcome = DragAndDrop(window, *data, actions, modifiers);

    // A row with no expected paths means every stage of the drag (enter, move and drop) must be
    // refused.
    const bool taken = !expected.isEmpty();
    QCOMPARE(outcome.enterAccepted, taken);
    QCOMPARE(outcome.moveAccepted, taken);
    QCOMPARE(outcome.dropAccepted, taken);
    if (taken) // never a move: the source would delete the files it gave us
        QCOMPARE(outcome.dropAction, Qt::CopyAction);
    QCOMPARE(files, expected);
    QCOMPARE(drops, taken ? 1 : 0);

    if (!taken) {
        // Qt delivers no drop after a refused drag; a drop that arrives all the same is refused as well.
        QDropEvent drop(kPoint, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
        // Calling Drop directly skips Qt's own filtering, so only the target's refusal is tested.
        target->Drop(drop);
        QVERIFY(!drop.isAccepted());
        QCOMPARE(drop.dropAction(), Qt::IgnoreAction);
        QVERIFY(files.isEmpty());
        QCOMPARE(drops, 0);
    }
}

// The list passed at registration is appended to, not replaced. The callback records its size at
// each drop: 2 after the first, then 3.
void TestDropTarget::secondDropAppends()
{
    QWidget window;
    QStringList files;
    QList<int> sizesSeen;
    QVERIFY(RegisterDropTarget(
        &window, files, {}, [&](TMyWideDropTarget& sender) { sizesSeen.append(int(sender.Files().size())); }));
    DragAndDrop(window, *FileUrls({ "/a/1.jpg", "/a/2.jpg" }), Qt::CopyAction);
    DragAndDrop(window, *FileUrls({ "/b/3.jpg" }), Qt::CopyAction);
    QCOMPARE(files, QStringList({ "/a/1.jpg", "/a/2.jpg", "/b/3.jpg" }));
    QCOMPARE(sizesSeen, QList<int>({ 2, 3 }));

    // The caller empties the list after handling a drop; the next drop starts afresh.
    files.clear();
    DragAndDrop(window, *FileUrls({ "/c/4.jpg" }), Qt::CopyAction);
    QCOMPARE(files, QStringList({ "/c/4.jpg" }));
}

// HasFileList follows the latest enter: true after a file drag and back to false after a text
// drag. State left over from the earlier file drag must not let the text drag through.
void TestDropTarget::refusedDragStaysRefused()
{
    QWidget window;
    QStringList files;
    int overs = 0;
    // overs counts drag-over callbacks. No move of an accepted drag is sent, so it must stay 0.
    TMyWideDropTarget* target = RegisterDropTarget(&window, files, [&](TMyWideDropTarget&, QPoint) { ++overs; }, {});
    QVERIFY(target);
    QVERIFY(!target->HasFileList());

    const auto images = FileUrls({ "/a/1.jpg" });
    QDragEnterEvent enterFiles(kPoint, Qt::CopyAction, images.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enterFiles);
    QVERIFY(target->HasFileList());
    // The leave ends the first drag, as the cursor leaving the window would.
    QDragLeaveEvent leave;
    QApplication::sendEvent(&window, &leave);

    // A drag of text after one of files: moving it over the window keeps the no-drop cursor.
    auto text = std::make_unique<QMimeData>();
    text->setText(QStringLiteral("hello"));
    QDragEnterEvent enterText(kPoint, Qt::CopyAction, text.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enterText);
    QVERIFY(!enterText.isAccepted());
    QVERIFY(!target->HasFileList());
    QDragMoveEvent move(kPoint, Qt::CopyAction, text.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    QVERIFY(!move.isAccepted());
    // Whether Qt passes on moves after a refused enter depends on the widget under the cursor: the target
    // refuses them by itself.
    QDragMoveEvent moveAgain(kPoint, Qt::CopyAction, text.get(), Qt::LeftButton, Qt::NoModifier);
    // Called directly so the refusal does not depend on Qt forwarding the event.
    target->DragOver(moveAgain);
    QVERIFY(!moveAgain.isAccepted());
    QCOMPARE(overs, 0);
    QVERIFY(files.isEmpty());
}

// The window is placed at (300, 200) and must be exposed, so that mapToGlobal gives a real screen
// position that differs from the local kPoint.
void TestDropTarget::dragOverGivesScreenPoint()
{
    QWidget window;
    window.setGeometry(300, 200, 100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList files;
    QList<QPoint> points;
    QVERIFY(RegisterDropTarget(&window, files, [&](TMyWideDropTarget&, QPoint point) { points.append(point); }, {}));

    const auto images = FileUrls({ "/a/1.jpg" });
    // The move is built first but sent after the enter; only the order of sending matters.
    QDragMoveEvent move(kPoint, Qt::CopyAction, images.get(), Qt::LeftButton, Qt::NoModifier);
    QDragEnterEvent enter(kPoint, Qt::CopyAction, images.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QApplication::sendEvent(&window, &move);
    QCOMPARE(points.size(), 1);
    // Guards against a mapping that returns the local point unchanged, which would make the next
    // comparison prove nothing.
    QVERIFY(points[0] != kPoint);
    QCOMPARE(points[0], window.mapToGlobal(kPoint));
}

// Registration fails for a null window. A second registration on a window that already has a
// target returns null and leaves the first target and its list in charge.
void TestDropTarget::registerOncePerWindow()
{
    QWidget window;
    QStringList first;
    QStringList second;
    int secondDrops = 0;
    QVERIFY(!RegisterDropTarget(nullptr, first, {}, {}));
    QVERIFY(RegisterDropTarget(&window, first, {}, {}));
    // A successful registration turns on acceptDrops for the window.
    QVERIFY(window.acceptDrops());
    QVERIFY(!RegisterDropTarget(&window, second, {}, [&](TMyWideDropTarget&) { ++secondDrops; }));

    DragAndDrop(window, *FileUrls({ "/a/1.jpg" }), Qt::CopyAction);
    QCOMPARE(first, QStringList({ "/a/1.jpg" }));
    QVERIFY(second.isEmpty());
    QCOMPARE(secondDrops, 0);
}

// RevokeDropTarget returns true only when a target was registered. It turns acceptDrops off, so a
// second revoke and a revoke before any registration both return false.
void TestDropTarget::revokeStopsDelivery()
{
    QWidget window;
    QStringList files;
    int drops = 0;
    QVERIFY(!RevokeDropTarget(&window));
    QVERIFY(RegisterDropTarget(&window, files, {}, [&](TMyWideDropTarget&) { ++drops; }));
    QVERIFY(RevokeDropTarget(&window));
    QVERIFY(!RevokeDropTarget(&window));
    QVERIFY(!window.acceptDrops());

    const DragOutcome outcome = DragAndDrop(window, *FileUrls({ "/a/1.jpg" }), Qt::CopyAction);
    QVERIFY(!outcome.dropAccepted);
    QVERIFY(files.isEmpty());
    QCOMPARE(drops, 0);

    // The window can take a drop target again.
    QVERIFY(RegisterDropTarget(&window, files, {}, {}));
    DragAndDrop(window, *FileUrls({ "/a/2.jpg" }), Qt::CopyAction);
    QCOMPARE(files, QStringList({ "/a/2.jpg" }));
}

// Revokes the target from inside its own drop callback, then registers and revokes a new one
// there. The drop in progress must finish with its file appended. After the callback no target
// remains, so the second drag adds nothing and drops stays 1.
void TestDropTarget::revokeFromDropCallback()
{
    QWidget window;
    QStringList files;
    int drops = 0;
    QVERIFY(RegisterDropTarget(&window, files, {}, [&](TMyWideDropTarget&) {
        ++drops;
        QVERIFY(RevokeDropTarget(&window));
        QVERIFY(RegisterDropTarget(&window, files, {}, {}));
        QVERIFY(RevokeDropTarget(&window));
    }));
    DragAndDrop(window, *FileUrls({ "/a/1.jpg" }), Qt::CopyAction);
    DragAndDrop(window, *FileUrls({ "/a/2.jpg" }), Qt::CopyAction);
    QCOMPARE(files, QStringList({ "/a/1.jpg" }));
    QCOMPARE(drops, 1);
}

// QTEST_MAIN creates the QApplication that QWidget windows need.
QTEST_MAIN(TestDropTarget)
#include "tst_droptarget.moc"
