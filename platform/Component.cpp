// The component model of the forms: who owns which object, component paths such as "MainDlg.print_btn", and
// the properties that language files read and write, by name and without regard to letter case.
#include "platform/Component.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <array>

using namespace platform;

namespace {

// Dynamic property written by SetComponentContainer; IsContainer reads it before its class-name
// list, so an explicit mark beats the class check in either direction, though never for a form.
constexpr const char* kContainerProperty = "componentContainer";
// Dynamic bool property written by WriteIntProperty for ShowHint and read by ReadIntProperty and
// HintGate; a widget without it counts as showing its hint.
constexpr const char* kShowHintProperty = "ShowHint";
// Dynamic int property written by WriteFont on the widget itself; ReadFont looks for it on the
// widget and then on its parents, up to and including its window.
constexpr const char* kCharsetProperty = "fontCharset";

// ---- ownership ----

bool IsContainerClass(const QObject* object)
{
    // The match is on the exact class name, not on inheritance: a subclass that declares its own
    // meta-object reports its own name and is not a container unless marked with
    // SetComponentContainer.
    static const std::array<QLatin1String, 14> kContainers { QLatin1String("QWidget"), QLatin1String("QFrame"),
        QLatin1String("QGroupBox"), QLatin1String("QTabWidget"), QLatin1String("QStackedWidget"),
        QLatin1String("QScrollArea"), QLatin1String("QSplitter"), QLatin1String("QToolBox"),
        QLatin1String("QDockWidget"), QLatin1String("QMenuBar"), QLatin1String("QMenu"), QLatin1String("QToolBar"),
        QLatin1String("QStatusBar"), QLatin1String("QMdiArea") };
    const QLatin1String className(object->metaObject()->className());
    return std::find(kContainers.begin(), kContainers.end(), className) != kContainers.end();
}

// True when `object` passes what it holds to its own owner.
bool IsContainer(const QObject* object)
{
    // Forms are tested first, so a form always owns what it holds, even when it is a plain QWidget
    // or is marked as a container.
    if (IsForm(object))
        return false;
    const QVariant marked = object->property(kContainerProperty);
    if (marked.isValid())
        return marked.toBool();
    // An unmarked widget goes by its class name; an unmarked non-widget is a container only if it
    // is a layout, action group or button group.
    if (object->isWidgetType())
        return IsContainerClass(object);
    return qobject_cast<const QLayout*>(object) || qobject_cast<const QActionGroup*>(object)
        || qobject_cast<const QButtonGroup*>(object);
}

// Depth-first and pre-order: each child is appended before the walk enters it, so a component
// comes before the ones placed inside it. A nested form is skipped along with everything inside
// it, because that form owns its own contents.
void CollectOwned(const QObject* holder, QList<QObject*>& owned)
{
    for (QObject* child : holder->children()) {
        if (IsForm(child))
            continue;
        // Layouts arrange what a form holds; they are not components (QMainWindow has one of its own).
        if (!qobject_cast<const QLayout*>(child))
            owned.append(child);
        // Layouts are not appended but are still entered, since IsContainer is true for them. A
        // non-container child such as a combo box is not entered: its children belong to it and
        // come from OwnedComponents on that child.
        if (IsContainer(child))
            CollectOwned(child, owned);
    }
}

// Pre-order over widget children: a form comes before the forms nested in it, in children() order.
// Non-form widgets are walked through so that forms deeper down are still found.
void CollectForms(QWidget* widget, QList<QObject*>& forms)
{
    if (IsForm(widget))
        forms.append(widget);
    for (QObject* child : widget->children()) {
        if (child->isWidgetType())
            CollectForms(static_cast<QWidget*>(child), forms);
    }
}

// Every form of the application: the parentless windows, main windows first and then by name, each followed
// by the forms inside it in creation order.
QList<QObject*> ApplicationForms()
{
    // Without a QApplication instance there are no widgets, and so no forms.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return {};
    QList<QWidget*> tops;
    // The top-level list also holds windows that have a parent widget, such as dialogs. The loop
    // climbs each one to its outermost widget and keeps each outermost widget once, so a parented
    // dialog is reached through its parent's CollectForms walk.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QWidget* top = window;
        while (top->parentWidget())
            top = top->parentWidget();
        if (!tops.contains(top))
            tops.append(top);
    }
    // Main windows sort first, then the rest by case-insensitive object name, and ties keep their
    // top-level order. Example: [dlgB, Main (a QMainWindow), dlgA] becomes [Main, dlgA, dlgB].
    std::stable_sort(tops.begin(), tops.end(), [](const QWidget* a, const QWidget* b) {
        const bool aMain = qobject_cast<const QMainWindow*>(a) != nullptr;
        const bool bMain = qobject_cast<const QMainWindow*>(b) != nullptr;
        if (aMain != bMain)
            return aMain;
        return a->objectName().compare(b->objectName(), Qt::CaseInsensitive) < 0;
    });
    QList<QObject*> forms;
    for (QWidget* top : tops)
        CollectForms(top, forms);
    return forms;
}

// `prefix` is the path of the nearest named owner followed by ".", or empty. Example: root
// "MainDlg" owning "print_btn" yields "MainDlg" and then "MainDlg.print_btn".
void CollectPaths(
    QObject* component, const QString& prefix, const ComponentFilter& excluded, QList<ComponentPath>& paths)
{
    const QString name = ComponentName(component);
    if (!name.isEmpty() && !(excluded && excluded(name, prefix + name)))
        paths.append({ prefix + name, component });
    // The inner prefix depends only on the name, not on `excluded`, so a left-out component still
    // lends its name to its owned components. An unnamed one resets the prefix to empty.
    const QString inner = name.isEmpty() ? QString() : prefix + name + QLatin1Char('.');
    for (QObject* owned : OwnedComponents(component))
        CollectPaths(owned, inner, excluded, paths);
}

// ---- property names ----

enum class Property { None, Caption, Text, Hint, ShowHint, ItemIndex, Alignment, Layout, Items, Lines, Font };

// Linear scan with case-insensitive matching: "caption" and "CAPTION" both give Caption, and any
// other name gives None.
Property PropertyByName(QStringView name)
{
    static const std::array<std::pair<QLatin1String, Property>, 10> kNames { {
        { QLatin1String("Caption"), Property::Caption },
        { QLatin1String("Text"), Property::Text },
        { QLatin1String("Hint"), Property::Hint },
        { QLatin1String("ShowHint"), Property::ShowHint },
        { QLatin1String("ItemIndex"), Property::ItemIndex },
        { QLatin1String("Alignment"), Property::Alignment },
        { QLatin1String("Layout"), Property::Layout },
        { QLatin1String("Items"), Property::Items },
        { QLatin1String("Lines"), Property::Lines },
        { QLatin1String("Font"), Property::Font },
    } };
    for (const auto& [known, property] : kNames) {
        if (name.compare(known, Qt::CaseInsensitive) == 0)
            return property;
    }
    return Property::None;
}

// Components of the program's own that are not widgets publish their Qt properties of the same name.
bool IsPlainComponent(const QObject* object)
{
    // Actions are left out because the read and write functions give them fixed mappings. Layouts
    // and button or action groups pass this test too; they publish a property only if they have a
    // matching Qt property.
    return !object->isWidgetType() && !qobject_cast<const QAction*>(object);
}

// Returns the first readable property whose name matches without regard to case and whose type
// fits. For an Int request, bool, uint and enum properties also fit, so a bool ShowHint qualifies.
// A same-named property of another type is skipped, and the search goes on.
std::optional<QMetaProperty> OwnProperty(const QObject* object, QStringView name, QMetaType::Type type)
{
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (QLatin1String(property.name()).compare(name, Qt::CaseInsensitive) != 0 || !property.isReadable())
            continue;
        const int id = property.metaType().id();
        const bool integer = type == QMetaType::Int
            && (id == QMetaType::Int || id == QMetaType::Bool || id == QMetaType::UInt || property.isEnumType());
        if (id == type || integer)
            return property;
    }
    return std::nullopt;
}

// ---- hints ----

// Keeps tool tips of widgets whose ShowHint is 0 from showing; lives as long as the application.
class HintGate : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on the application, so this filter sees the ToolTip event of every widget.
    // Returning true swallows the event and no tip appears. Widgets without the property, or with
    // it set to true, pass through.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
            const QVariant show = watched->property(kShowHintProperty);
            if (show.isValid() && !show.toBool())
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Creates one gate, parented to the application, on the first ShowHint write. The QPointer turns
// null when the gate dies with its application, so a later application gets a new gate. With no
// application instance nothing is installed, but the caller still stores the property.
void EnsureHintGate()
{
    static QPointer<HintGate> gate;
    if (!gate && QCoreApplication::instance()) {
        gate = new HintGate(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(gate);
    }
}

// A widget with a tool tip and a font of its own: every widget but menus and menu bars.
bool IsControl(const QObject* object)
{
    return object->isWidgetType() && !qobject_cast<const QMenu*>(object) && !qobject_cast<const QMenuBar*>(object);
}

// ---- alignment ----

int HorizontalOrdinal(Qt::Alignment alignment)
{
    // Right or trailing is tested before centre, so only 0, 1 or 2 come out. Left, justify or no
    // horizontal flag gives 0. Example: AlignRight|AlignVCenter gives 1.
    if (alignment & (Qt::AlignRight | Qt::AlignTrailing))
        return 1;
    if (alignment & Qt::AlignHCenter)
        return 2;
    return 0;
}

// Top gives 0 and bottom gives 2; AlignVCenter, AlignBaseline or no vertical flag gives 1.
int VerticalOrdinal(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignTop)
        return 0;
    if (alignment & Qt::AlignBottom)
        return 2;
    return 1;
}

// Clears every horizontal bit and keeps the vertical ones. Example: AlignLeft|AlignTop with
// ordinal 2 gives AlignHCenter|AlignTop. An ordinal outside 0..2 gives nullopt, so the write is
// refused.
std::optional<Qt::Alignment> WithHorizontal(Qt::Alignment alignment, int ordinal)
{
    static const Qt::Alignment kHorizontal[] = { Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter };
    if (ordinal < 0 || ordinal > 2)
        return std::nullopt;
    return (alignment & ~Qt::AlignHorizontal_Mask) | kHorizontal[ordinal];
}

// Clears every vertical bit and keeps the horizontal ones, indexing top, centre, bottom by 0..2.
// Any other ordinal gives nullopt.
std::optional<Qt::Alignment> WithVertical(Qt::Alignment alignment, int ordinal)
{
    static const Qt::Alignment kVertical[] = { Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom };
    if (ordinal < 0 || ordinal > 2)
        return std::nullopt;
    return (alignment & ~Qt::AlignVertical_Mask) | kVertical[ordinal];
}

// ---- text documents ----

QTextDocument* DocumentOf(const QObject* object)
{
    if (const auto* edit = qobject_cast<const QTextEdit*>(object))
        return edit->document();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(object))
        return plain->document();
    return nullptr;
}

// The lines of a document as a text list holds them: none for an empty document, and no empty line for the
// break at the very end.
int DocumentLineCount(const QTextDocument* document)
{
    // Qt documents always have at least one block. An empty document has one empty block and
    // counts 0. The text "a\nb\n" has blocks "a", "b" and "" and counts 2.
    int count = document->blockCount();
    if (count > 0 && document->lastBlock().text().isEmpty())
        --count;
    return count;
}

QStringList DocumentLines(const QTextDocument* document)
{
    QStringList lines;
    const int count = DocumentLineCount(document);
    QTextBlock block = document->begin();
    // The count comes from DocumentLineCount, so a trailing empty block is never returned. The
    // validity check only ends the walk early if blocks run out.
    for (int i = 0; i < count && block.isValid(); ++i, block = block.next())
        lines.append(block.text());
    return lines;
}

void ReplaceDocumentLines(QTextDocument* document, const QStringList& lines)
{
    // Only the first min(line count, lines given) blocks change: extra lines are dropped and extra
    // blocks keep their text. The edit block makes the whole replacement a single undo step.
    const int count = std::min<int>(DocumentLineCount(document), static_cast<int>(lines.size()));
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // Each paragraph keeps its own format; only its characters change.
    for (int i = 0; i < count; ++i) {
        const QTextBlock block = document->findBlockByNumber(i);
        // The selection runs from the block's start to its end with the anchor kept, so insertText
        // replaces the characters but not the paragraph separator.
        cursor.setPosition(block.position());
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(lines[i]);
    }
    cursor.endEditBlock();
}

// ---- screen fonts ----

std::array<int, 3>& ScreenCharsets()
{
    // One slot per ScreenFont value, indexed by the enum's value (Hint 0, Icon 1, Menu 2). Every
    // slot starts at 1 and is shared by the whole program.
    static std::array<int, 3> charsets { 1, 1, 1 };
    return charsets;
}

} // namespace

namespace platform {

// Window, Dialog, Sheet and Drawer windows are forms. Popups such as menus and drop-down lists,
// tool tips and the other window types are not.
bool IsForm(const QObject* object)
{
    if (!object || !object->isWidgetType())
        return false;
    const auto* widget = static_cast<const QWidget*>(object);
    if (!widget->isWindow())
        return false;
    switch (widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer: return true;
    default: return false;
    }
}

QString ComponentName(const QObject* object)
{
    // The "qt_" test is case-sensitive: a name beginning with "qt_" gives an empty name, so
    // CollectPaths gives that object no path and restarts the chain below it.
    if (!object || object == QCoreApplication::instance())
        return {};
    const QString name = object->objectName();
    return name.startsWith(QLatin1String("qt_")) ? QString() : name;
}

// A form belongs to the application whatever its parent. Any other object climbs its parents past
// containers to the first non-container, which matches how CollectOwned walks down through
// containers. Example: a button in a group box on a form gets the form. The result is null when
// there is no parent or every ancestor is a container.
QObject* ComponentOwner(const QObject* object)
{
    if (!object || object == QCoreApplication::instance())
        return nullptr;
    if (IsForm(object))
        return QCoreApplication::instance();
    for (QObject* above = object->parent(); above; above = above->parent()) {
        if (!IsContainer(above))
            return above;
    }
    return nullptr;
}

// A container owns nothing: what it holds is listed under its own owner instead. The application's
// list is its forms, nested ones included.
QList<QObject*> OwnedComponents(const QObject* owner)
{
    if (!owner)
        return {};
    if (owner == QCoreApplication::instance())
        return ApplicationForms();
    QList<QObject*> owned;
    if (!IsContainer(owner))
        CollectOwned(owner, owned);
    return owned;
}

void SetComponentContainer(QObject* widget, bool container)
{
    // The mark is checked in IsContainer before the class-name list, so it also turns a Qt
    // container class into an owner, with false. It has no effect on a form.
    widget->setProperty(kContainerProperty, container);
}

// ApplicationForms also lists nested forms, so the parent check keeps only top windows. Since main
// windows are sorted first by name, this gives the first parentless main window in name order.
QWidget* MainForm()
{
    for (QObject* form : ApplicationForms()) {
        auto* window = qobject_cast<QMainWindow*>(form);
        if (window && !window->parentWidget())
            return window;
    }
    return nullptr;
}

// The root itself gets an entry when it has a name and is not left out. Its name then begins every
// path below it.
QList<ComponentPath> CollectComponents(QObject* root, const ComponentFilter& excluded)
{
    QList<ComponentPath> paths;
    if (root)
        CollectPaths(root, QString(), excluded, paths);
    return paths;
}

// Builds the whole list on every call, unfiltered. When two paths differ only in letter case, the
// one earlier in pre-order wins.
QObject* FindComponent(QObject* root, const QString& path)
{
    for (const ComponentPath& entry : CollectComponents(root)) {
        if (entry.path.compare(path, Qt::CaseInsensitive) == 0)
            return entry.component;
    }
    return nullptr;
}

// Each name is sent to its reader, so a property counts as published exactly when it can be read.
// The return after the switch only covers enum values outside the listed cases.
bool HasProperty(const QObject* component, QStringView name)
{
    switch (PropertyByName(name)) {
    case Property::Caption:
    case Property::Text:
    case Property::Hint: return ReadTextProperty(component, name).has_value();
    case Property::ShowHint:
    case Property::ItemIndex:
    case Property::Alignment:
    case Property::Layout: return ReadIntProperty(component, name).has_value();
    case Property::Items:
    case Property::Lines: return ReadStringsProperty(component, name).has_value();
    case Property::Font: return ReadFont(component).has_value();
    case Property::None: return false;
    }
    return false;
}

// Actions and menus are handled before the widget branch; QMenu is a widget, but its caption is
// its title and its hint is its menu action's status tip. Neither publishes Text.
std::optional<QString> ReadTextProperty(const QObject* component, QStringView name)
{
    if (!component)
        return std::nullopt;
    const Property property = PropertyByName(name);
    if (const auto* action = qobject_cast<const QAction*>(component)) {
        if (property == Property::Caption)
            return action->text();
        if (property == Property::Hint)
            return action->statusTip();
        return std::nullopt;
    }
    if (const auto* menu = qobject_cast<const QMenu*>(component)) {
        if (property == Property::Caption)
            return menu->title();
        if (property == Property::Hint)
            return menu->menuAction()->statusTip();
        return std::nullopt;
    }
    // Other non-widgets publish Caption, Text or Hint only through a QString Qt property of the
    // same name.
    if (!component->isWidgetType()) {
        if (property == Property::Caption || property == Property::Text || property == Property::Hint) {
            if (const auto own = OwnProperty(component, name, QMetaType::QString))
                return own->read(component).toString();
        }
        return std::nullopt;
    }
    const auto* widget = static_cast<const QWidget*>(component);
    switch (property) {
    case Property::Caption:
        // A form's caption is its window title even when its class is also a label, button or
        // group box.
        if (IsForm(widget))
            return widget->windowTitle();
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            return label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            return button->text();
        if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            return group->title();
        return std::nullopt;
    case Property::Text:
        if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            return edit->text();
        // A non-editable combo box has no Text, so WriteTextProperty refuses to write one.
        if (const auto* combo = qobject_cast<const QComboBox*>(widget); combo && combo->isEditable())
            return combo->currentText();
        return std::nullopt;
    case Property::Hint:
        // Menus returned earlier, so every widget except a menu bar, forms included, publishes its
        // tool tip as Hint.
        if (qobject_cast<const QMenuBar*>(widget))
            return std::nullopt;
        return widget->toolTip();
    default: return std::nullopt;
    }
}

// The read comes first, so every later branch can assume the property exists. That is why
// OwnProperty is dereferenced without a check, and why the last branch is reached only for Text on
// line edits or editable combos.
bool WriteTextProperty(QObject* component, QStringView name, const QString& value)
{
    if (!ReadTextProperty(component, name))
        return false;
    const Property property = PropertyByName(name);
    if (auto* action = qobject_cast<QAction*>(component)) {
        // The shortcut is a property of its own: a new caption keeps it, "&" marks stay accelerators.
        if (property == Property::Caption)
            action->setText(value);
        else
            action->setStatusTip(value);
        return true;
    }
    if (auto* menu = qobject_cast<QMenu*>(component)) {
        if (property == Property::Caption)
            menu->setTitle(value);
        else
            menu->menuAction()->setStatusTip(value);
        return true;
    }
    if (!component->isWidgetType())
        return OwnProperty(component, name, QMetaType::QString)->write(component, value);
    auto* widget = static_cast<QWidget*>(component);
    if (property == Property::Hint) {
        widget->setToolTip(value);
        return true;
    }
    if (property == Property::Caption) {
        if (IsForm(widget))
            widget->setWindowTitle(value);
        else if (auto* label = qobject_cast<QLabel*>(widget))
            label->setText(value);
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            button->setText(value);
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            group->setTitle(value);
        return true;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(value);
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->setEditText(value);
    return true;
}

// Plain components are asked for their Qt properties only under the four integer names. Actions
// are not plain and fail every case of the switch, so they publish no integer property.
std::optional<int> ReadIntProperty(const QObject* component, QStringView name)
{
    if (!component)
        return std::nullopt;
    const Property property = PropertyByName(name);
    if (IsPlainComponent(component)) {
        if (property == Property::ShowHint || property == Property::ItemIndex || property == Property::Alignment
            || property == Property::Layout) {
            if (const auto own = OwnProperty(component, name, QMetaType::Int))
                return own->read(component).toInt();
        }
        return std::nullopt;
    }
    switch (property) {
    case Property::ShowHint:
        if (!IsControl(component))
            return std::nullopt;
        // Qt shows every tool tip: a widget that was never told otherwise shows its hint.
        return component->property(kShowHintProperty).isValid() && !component->property(kShowHintProperty).toBool() ? 0
                                                                                                                    : 1;
    case Property::ItemIndex:
        if (const auto* combo = qobject_cast<const QComboBox*>(component))
            return combo->currentIndex();
        if (const auto* list = qobject_cast<const QListWidget*>(component))
            return list->currentRow();
        return std::nullopt;
    case Property::Alignment:
        if (const auto* label = qobject_cast<const QLabel*>(component))
            return HorizontalOrdinal(label->alignment());
        if (const auto* edit = qobject_cast<const QLineEdit*>(component))
            return HorizontalOrdinal(edit->alignment());
        return std::nullopt;
    case Property::Layout:
        if (const auto* label = qobject_cast<const QLabel*>(component))
            return VerticalOrdinal(label->alignment());
        return std::nullopt;
    default: return std::nullopt;
    }
}

// Validated by a read first, so the OwnProperty result dereferenced below always exists and the
// component has the property.
bool WriteIntProperty(QObject* component, QStringView name, int value)
{
    if (!ReadIntProperty(component, name))
        return false;
    const Property property = PropertyByName(name);
    if (IsPlainComponent(component)) {
        const QMetaProperty own = *OwnProperty(component, name, QMetaType::Int);
        // A bool property receives value != 0, so 5 becomes true. Int, uint and enum properties
        // receive the integer as given.
        return own.metaType().id() == QMetaType::Bool ? own.write(component, value != 0) : own.write(component, value);
    }
    switch (property) {
    case Property::ShowHint:
        // The gate is installed before the property is stored, so it is already filtering when the
        // widget next asks for its tip.
        EnsureHintGate();
        component->setProperty(kShowHintProperty, value != 0);
        return true;
    case Property::ItemIndex:
        if (auto* combo = qobject_cast<QComboBox*>(component)) {
            // -1 clears the selection, and the item count is the upper bound. Example: a combo
            // with 3 items accepts -1 to 2 and refuses 3, leaving its selection unchanged.
            if (value < -1 || value >= combo->count())
                return false;
            combo->setCurrentIndex(value);
        } else if (auto* list = qobject_cast<QListWidget*>(component)) {
            if (value < -1 || value >= list->count())
                return false;
            list->setCurrentRow(value);
        }
        return true;
    case Property::Alignment:
        if (auto* label = qobject_cast<QLabel*>(component)) {
            // An ordinal outside 0..2 returns false and leaves the alignment as it was. A valid
            // one keeps the vertical part.
            const auto alignment = WithHorizontal(label->alignment(), value);
            if (alignment)
                label->setAlignment(*alignment);
            return alignment.has_value();
        }
        if (auto* edit = qobject_cast<QLineEdit*>(component)) {
            const auto alignment = WithHorizontal(edit->alignment(), value);
            if (alignment)
                edit->setAlignment(*alignment);
            return alignment.has_value();
        }
        return false;
    case Property::Layout:
        if (auto* label = qobject_cast<QLabel*>(component)) {
            const auto alignment = WithVertical(label->alignment(), value);
            if (alignment)
                label->setAlignment(*alignment);
            return alignment.has_value();
        }
        return false;
    default: return false;
    }
}

// Items maps to combo boxes and list widgets, and Lines to text edits through DocumentOf. So Items
// on a text edit, or Lines on a combo, is not published. A plain component uses a QStringList Qt
// property with either name.
std::optional<QStringList> ReadStringsProperty(const QObject* component, QStringView name)
{
    if (!component)
        return std::nullopt;
    const Property property = PropertyByName(name);
    if (property != Property::Items && property != Property::Lines)
        return std::nullopt;
    if (IsPlainComponent(component)) {
        if (const auto own = OwnProperty(component, name, QMetaType::QStringList))
            return own->read(component).toStringList();
        return std::nullopt;
    }
    if (property == Property::Items) {
        if (const auto* combo = qobject_cast<const QComboBox*>(component)) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items.append(combo->itemText(i));
            return items;
        }
        if (const auto* list = qobject_cast<const QListWidget*>(component)) {
            QStringList items;
            for (int i = 0; i < list->count(); ++i)
                items.append(list->item(i)->text());
            return items;
        }
        return std::nullopt;
    }
    if (const QTextDocument* document = DocumentOf(component))
        return DocumentLines(document);
    return std::nullopt;
}

// The current entries decide the count: entries [a,b,c] with lines [x] become [x,b,c], and with
// [x,y,z,w] become [x,y,z].
bool ReplaceStrings(QObject* component, QStringView name, const QStringList& lines)
{
    std::optional<QStringList> entries = ReadStringsProperty(component, name);
    if (!entries)
        return false;
    const qsizetype count = std::min(entries->size(), lines.size());
    // A plain component gets its whole list written back in one call, untouched tail included,
    // because the Qt property is set as a unit.
    if (IsPlainComponent(component)) {
        for (qsizetype i = 0; i < count; ++i)
            (*entries)[i] = lines[i];
        return OwnProperty(component, name, QMetaType::QStringList)->write(component, *entries);
    }
    // Widget entries are replaced in place by index, so the current index of a combo or list
    // stays. For text edits, ReplaceDocumentLines recomputes its own count from the document.
    if (auto* combo = qobject_cast<QComboBox*>(component)) {
        for (int i = 0; i < count; ++i)
            combo->setItemText(i, lines[i]);
    } else if (auto* list = qobject_cast<QListWidget*>(component)) {
        for (int i = 0; i < count; ++i)
            list->item(i)->setText(lines[i]);
    } else if (QTextDocument* document = DocumentOf(component)) {
        ReplaceDocumentLines(document, lines);
    }
    return true;
}

// A font set in pixels has pointSize() -1, so QFontInfo supplies the resolved point size. With no
// charset stored along the way, the struct's default of 1 stays.
std::optional<ComponentFont> ReadFont(const QObject* component)
{
    if (!component || !IsControl(component))
        return std::nullopt;
    const auto* widget = static_cast<const QWidget*>(component);
    ComponentFont font;
    font.face = widget->font().family();
    font.size = widget->font().pointSize() > 0 ? widget->font().pointSize() : QFontInfo(widget->font()).pointSize();
    // The walk stops after the window, so a dialog never takes a charset from the form it is
    // parented to.
    for (const QWidget* holder = widget; holder; holder = holder->isWindow() ? nullptr : holder->parentWidget()) {
        const QVariant charset = holder->property(kCharsetProperty);
        if (charset.isValid()) {
            font.charset = charset.toInt();
            break;
        }
    }
    return font;
}

// A copy of the current font is changed, so attributes such as weight are kept. An empty face, or
// a size of 0 or less, keeps the current one. The charset is always stored on this widget, where
// ReadFont finds it for children that have none of their own.
bool WriteFont(QObject* component, const ComponentFont& font)
{
    if (!ReadFont(component))
        return false;
    auto* widget = static_cast<QWidget*>(component);
    QFont qtFont = widget->font();
    if (!font.face.isEmpty())
        qtFont.setFamily(font.face);
    if (font.size > 0)
        qtFont.setPointSize(font.size);
    widget->setFont(qtFont);
    widget->setProperty(kCharsetProperty, font.charset);
    return true;
}

// The enum value indexes ScreenCharsets directly: Hint reads slot 0, Icon 1 and Menu 2.
int ScreenFontCharset(ScreenFont font)
{
    return ScreenCharsets()[static_cast<size_t>(font)];
}

// The value is program-wide, not per form, and is stored as given with no range check.
void SetScreenFontCharset(ScreenFont font, int charset)
{
    ScreenCharsets()[static_cast<size_t>(font)] = charset;
}

} // namespace platform
