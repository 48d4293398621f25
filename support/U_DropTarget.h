// TMyWideDropTarget: lets one window take files dropped on it from a file manager, as full Unicode paths.
#pragma once

#include <QObject>
#include <QPoint>
#include <QStringList>

#include <functional>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QUrl;
class QWidget;

// The local file path a dropped URL names, or an empty text when it names none: only "file" URLs count, on
// no host, "localhost" or this machine's own name; a file on another host is not a local file even though
// its path would look like one here. Every character of the path arrives whole, whatever its length.
QString DroppedLocalPath(const QUrl& url);
// The local file paths that `data` carries as a URL list, in the order given; other URLs are left out.
QStringList DroppedLocalPaths(const QMimeData* data);

// The drop target of one window. Watches the window's drag and drop events and, on a drop of files, appends
// their paths to the caller's list `Files` and calls `OnDrop`. A drag is taken only when it carries at least
// one local file and its source offers to copy; the drop is always taken as a copy, so the source never
// deletes the files it gave us. Only the caller empties `Files`. Owned by the window it is registered for
// (created by RegisterDropTarget, destroyed by RevokeDropTarget or with the window); user-interface thread only.
class TMyWideDropTarget : public QObject {
    Q_OBJECT

public:
    using TDropEvent = std::function<void(TMyWideDropTarget& sender)>;
    // The cursor point is in screen coordinates.
    using TDragOverEvent = std::function<void(TMyWideDropTarget& sender, QPoint point)>;

    // True after a drag entered with a URL list that names a local file; false before any drag and after one
    // without.
    bool HasFileList() const { return m_hasFileList; }
    // The caller's list that dropped paths are appended to.
    QStringList& Files() const { return m_files; }

    // The four steps of a drag over the window, as the window's events deliver them.
    void DragEnter(QDragEnterEvent& event);
    void DragOver(QDragMoveEvent& event);
    void DragLeave();
    void Drop(QDropEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend TMyWideDropTarget* RegisterDropTarget(QWidget*, QStringList&, TDragOverEvent, TDropEvent);
    friend bool RevokeDropTarget(QWidget*);

    TMyWideDropTarget(QWidget* window, QStringList& files, TDragOverEvent onDragOver, TDropEvent onDrop);
    // Takes the event as a copy when the source offers one; refuses it otherwise.
    static bool AcceptCopy(QDragMoveEvent& event);

    QWidget* m_window;
    QStringList& m_files;
    TDragOverEvent m_onDragOver;
    TDropEvent m_onDrop;
    bool m_hadAcceptDrops = false;
    bool m_hasFileList = false;
    bool m_handling = false; // while an event of the window is being handled here
    bool m_revoked = false; // revoked while handling: destroyed once the handling ends
};

// Makes `window` take dropped files: paths are appended to `files` and `onDrop` is called after each drop that
// named at least one local file; `onDragOver` is called while a drag that can be dropped moves over the
// window. Either callback may be empty. `files` must outlive the registration. Returns the drop target, or
// nothing (and stores nothing) when there is no window or the window has a drop target already.
TMyWideDropTarget* RegisterDropTarget(QWidget* window, QStringList& files, TMyWideDropTarget::TDragOverEvent onDragOver,
    TMyWideDropTarget::TDropEvent onDrop);
// Ends `window`'s drop target: no further drag reaches it and it is destroyed (at the end of the drop when
// called from a callback). True when the window had one.
bool RevokeDropTarget(QWidget* window);
