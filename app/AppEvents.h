// TApplicationEvents: the application-events component of a form; tells it when the program becomes the
// active application.
#pragma once

#include <QObject>

// Owned by its form. Emits OnActivate each time the application becomes active (a window of the program
// gets the focus). User-interface thread only.
class TApplicationEvents : public QObject {
    Q_OBJECT

public:
    TApplicationEvents(QObject* owner, const QString& name);

signals:
    void OnActivate();
};
