// The component model of the forms: who owns which object, component paths such as "MainDlg.print_btn", and
// the properties that language files read and write, by name and without regard to letter case.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace platform {

// How ownership works here. The application owns its forms: the windows of their own (a main window, a
// dialog, a parentless widget), whatever their parent; menus, tool tips and drop-down lists are not forms.
// A form owns every object placed on it, whatever its visual parent: the widgets inside group boxes, panels,
// menu bars and menus, the actions, the non-visual components. Any other component owns the objects it
// created itself: the inner widgets of a drop-down list, the objects a non-visual component makes. The
// objects that only hold others on a form (plain widgets, frames, group boxes, tab, stack, scroll, splitter
// and tool-box containers, dock widgets, menu bars, menus, tool and status bars, layouts, action and button
// groups) pass what they hold to their own owner. Layouts are not components. A component's name is its
// object name; Qt's inner objects ("qt_..." names) count as unnamed.

// True when `object` is a form: a widget that is a window of its own (not a menu, tool tip or popup).
bool IsForm(const QObject* object);
// The component name of `object`: its object name; empty for the application and Qt's inner objects.
QString ComponentName(const QObject* object);
// The owner of `object`: the application for a form, else the nearest object above it that owns what it
// holds; nullptr for the application and for objects without one.
QObject* ComponentOwner(const QObject* object);
// The components that `owner` owns, a component before the components placed inside it: for the application
// its forms (the main window first, each form before the dialogs it parents), for a form every object on it.
QList<QObject*> OwnedComponents(const QObject* owner);
// Makes a widget of the program's own a container (it passes what it holds to its owner) or, with false, a
// component that owns what it holds. Qt's container classes are containers without this.
void SetComponentContainer(QObject* widget, bool container);
// The program's main window: the first parentless QMainWindow among the forms; nullptr when there is none.
QWidget* MainForm();

// One named component below a root and its path: the names of its owners from the top down and its own,
// joined with ".".
struct ComponentPath {
    QString path;
    QObject* component = nullptr;
};

// Decides which components are left out of a collection by their `name` and `path`; true leaves one out.
using ComponentFilter = std::function<bool(const QString& name, const QString& path)>;

// Every named component under `root` (the application, or one form) with its path, a component before those
// it owns. The path starts below a root without a name; an unnamed component gets no path and the components
// it owns start a new chain from their own names. A component left out by `excluded` has no entry, but the
// components it owns still have theirs (their paths go through its name).
QList<ComponentPath> CollectComponents(QObject* root, const ComponentFilter& excluded = {});
// The first component under `root` whose path equals `path` without regard to letter case; nullptr when none.
QObject* FindComponent(QObject* root, const QString& path);

// Properties by name. The names are matched without regard to letter case; a component that does not publish
// a property answers nothing to reads and false to writes, and is left as it was.
//   Caption    text: window title of a form, text of labels, buttons and actions, title of group boxes and menus
//   Text       text: of a line edit, of an editable drop-down list
//   Hint       text: tool tip of a widget, status tip of an action or a menu
//   ShowHint   0 or 1: whether a widget shows its tool tip
//   ItemIndex  index of the selected entry of a drop-down list or a list, -1 for none
//   alignment  0 left, 1 right, 2 centre: labels and line edits
//   Layout     0 top, 1 centre, 2 bottom: labels
//   Items      entries of a drop-down list or a list
//   Lines      lines of a text edit
//   Font       see ReadFont
// A component of the program's own that is not a widget publishes its Qt properties of the same names and
// matching types (a text store's Items).

// True when `component` publishes the property `name`.
bool HasProperty(const QObject* component, QStringView name);
// A text property (Caption, Text, Hint).
std::optional<QString> ReadTextProperty(const QObject* component, QStringView name);
// Writes a text property; false when it is not published.
bool WriteTextProperty(QObject* component, QStringView name, const QString& value);
// An integer property (ShowHint, ItemIndex, alignment, Layout).
std::optional<int> ReadIntProperty(const QObject* component, QStringView name);
// Writes an integer property; false when it is not published or `value` is out of its range.
bool WriteIntProperty(QObject* component, QStringView name, int value);
// A string-list property (Items, Lines): every entry in order.
std::optional<QStringList> ReadStringsProperty(const QObject* component, QStringView name);
// Replaces entry i of a string-list property by `lines`[i] for every i below both counts: entries without a
// line keep their text, surplus lines are dropped, nothing is added or removed and the selection stays.
// False when the property is not published.
bool ReplaceStrings(QObject* component, QStringView name, const QStringList& lines);

// A widget's font as language files see it. The character set is a Windows font character set, kept with
// the widget (Qt fonts have none): a widget that was given none has its parent's, and 1 (the default
// character set) at the top of its window.
struct ComponentFont {
    QString face;
    int charset = 1;
    int size = 0; // points
};

// The Font property: every widget but menus and menu bars, whose font is the screen's menu font.
std::optional<ComponentFont> ReadFont(const QObject* component);
// Sets face (unless empty), size in points (unless 0 or less) and character set; false when not published.
bool WriteFont(QObject* component, const ComponentFont& font);

// The screen's fonts that belong to no form: tool tips, icon labels and menus.
enum class ScreenFont { Hint, Icon, Menu };
// The character set of a screen font; 1 (the default character set) until one is set.
int ScreenFontCharset(ScreenFont font);
void SetScreenFontCharset(ScreenFont font, int charset);

} // namespace platform
