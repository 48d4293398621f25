// Names for screen readers, taken from the translated hints of the controls that show no caption.
#include "app/ControlNames.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

namespace {

// The words a control shows of itself, which a screen reader already reads as its name.
QString OwnCaption(const QWidget* widget)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    return QString();
}

} // namespace

void NameControlsByHints(QWidget* window)
{
    if (!window)
        return;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const QString hint = widget->toolTip();
        if (hint.isEmpty() || !OwnCaption(widget).trimmed().isEmpty())
            continue;
        widget->setAccessibleName(hint);
        // A control made of parts (the language chooser) hands its focus to the part that takes the keys.
        if (QWidget* focused = widget->focusProxy(); focused && focused->toolTip().isEmpty())
            focused->setAccessibleName(hint);
    }
}

void NameAllControlsByHints()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        NameControlsByHints(window);
}
