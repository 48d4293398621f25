// TMyWideDropTarget: the window's drop target over Qt's drag and drop events (URL lists of local files).
#include "support/U_DropTarget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>
#include <QWidget>

#include <utility>

QString DroppedLocalPath(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    // QUrl gives a file on another host as "//host/path", which this system would read as "/host/path".
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0
        && host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0)
        return {};
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1Char('/')))
        return {};
    return path;
}

QStringList DroppedLocalPaths(const QMimeData* data)
{
    QStringList paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        QString path = DroppedLocalPath(url);
        if (!path.isEmpty())
            paths.append(std::move(path));
    }
    return paths;
}

TMyWideDropTarget::TMyWideDropTarget(QWidget* window, QStringList& files, TDragOverEvent onDragOver, TDropEvent onDrop)
    : QObject(window)
    , m_window(window)
    , m_files(files)
    , m_onDragOver(std::move(onDragOver))
    , m_onDrop(std::move(onDrop))
    , m_hadAcceptDrops(window->acceptDrops())
{
    setObjectName(QStringLiteral("DropTarget"));
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

bool TMyWideDropTarget::AcceptCopy(QDragMoveEvent& event)
{
    if (!event.possibleActions().testFlag(Qt::CopyAction)) {
        event.setDropAction(Qt::IgnoreAction);
        event.ignore();
        return false;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return true;
}

void TMyWideDropTarget::DragEnter(QDragEnterEvent& event)
{
    m_hasFileList = !DroppedLocalPaths(event.mimeData()).isEmpty();
    if (!m_hasFileList) {
        event.setDropAction(Qt::IgnoreAction);
        event.ignore();
        return;
    }
    // The enter event also sets the cursor until the first move, so it answers as a move would.
    AcceptCopy(event);
}

void TMyWideDropTarget::DragOver(QDragMoveEvent& event)
{
    if (!m_hasFileList) {
        event.setDropAction(Qt::IgnoreAction);
        event.ignore();
        return;
    }
    if (AcceptCopy(event) && m_onDragOver)
        m_onDragOver(*this, m_window->mapToGlobal(event.position().toPoint()));
}

void TMyWideDropTarget::DragLeave()
{
}

void TMyWideDropTarget::Drop(QDropEvent& event)
{
    // A drop is read afresh: what it carries counts, whatever the last drag that entered carried.
    const QStringList paths = DroppedLocalPaths(event.mimeData());
    if (paths.isEmpty() || !event.possibleActions().testFlag(Qt::CopyAction)) {
        event.setDropAction(Qt::IgnoreAction);
        event.ignore();
        return;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
    m_files.append(paths);
    if (m_onDrop)
        m_onDrop(*this);
}

bool TMyWideDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || m_revoked)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave && type != QEvent::Drop)
        return false;
    // A callback may revoke this target; it then lives on until the event is handled.
    const bool outermost = !m_handling;
    m_handling = true;
    switch (type) {
    case QEvent::DragEnter: DragEnter(static_cast<QDragEnterEvent&>(*event)); break;
    case QEvent::DragMove: DragOver(static_cast<QDragMoveEvent&>(*event)); break;
    case QEvent::DragLeave: DragLeave(); break;
    default: Drop(static_cast<QDropEvent&>(*event)); break;
    }
    if (outermost) {
        m_handling = false;
        if (m_revoked)
            delete this;
    }
    return true;
}

TMyWideDropTarget* RegisterDropTarget(QWidget* window, QStringList& files, TMyWideDropTarget::TDragOverEvent onDragOver,
    TMyWideDropTarget::TDropEvent onDrop)
{
    if (window == nullptr || window->findChild<TMyWideDropTarget*>(QString(), Qt::FindDirectChildrenOnly) != nullptr)
        return nullptr;
    return new TMyWideDropTarget(window, files, std::move(onDragOver), std::move(onDrop));
}

bool RevokeDropTarget(QWidget* window)
{
    if (window == nullptr)
        return false;
    auto* target = window->findChild<TMyWideDropTarget*>(QString(), Qt::FindDirectChildrenOnly);
    if (target == nullptr)
        return false;
    window->removeEventFilter(target);
    window->setAcceptDrops(target->m_hadAcceptDrops);
    if (target->m_handling) {
        // Revoked by its own callback: it ends when its event is handled, and the window is free for another.
        target->m_revoked = true;
        target->setParent(nullptr);
    } else {
        delete target;
    }
    return true;
}
