// TApplicationEvents: application activation from Qt's application state.
#include "app/AppEvents.h"

#include <QGuiApplication>

TApplicationEvents::TApplicationEvents(QObject* owner, const QString& name)
    : QObject(owner)
{
    setObjectName(name);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            emit OnActivate();
    });
}
