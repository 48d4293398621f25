// Tests of the component model: owners and paths on small forms built like the program's, properties by name
// on every widget kind the forms use, fonts with their character set, and hints that are not shown.
#include "platform/Component.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>

#include <memory>

using namespace platform;

// A non-visual component of the program's own, like a text store: publishes Items as a Qt property, and owns
// what it creates.
class Store : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList Items MEMBER m_items)
    Q_PROPERTY(QString Caption MEMBER m_caption)

public:
    Store(QObject* owner, const QString& name)
        : QObject(owner)
    {
        setObjectName(name);
    }
    // The MEMBER binding means reads and writes of the Items property go straight to this list.
    // The "store" row of listsReplaceEntriesInPlace replaces its first entry through that
    // property.
    QStringList m_items;
    // Caption starts empty, which is why the "store caption" row expects "" rather than a null
    // string.
    QString m_caption;
};

// A composite widget of the program's own: the label inside it is its own, not the form's.
class Composite : public QWidget {
    Q_OBJECT

public:
    // The label is a Qt child of the composite, so its path is "TestDlg.comp.inner". Once the
    // composite is marked with SetComponentContainer, the same label appears as "TestDlg.inner".
    explicit Composite(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName("comp");
        auto* inner = new QLabel("inside", this);
        inner->setObjectName("inner");
    }
};

// A main window laid out as the program's forms are: controls inside a client widget and group boxes, a menu
// bar with menus, actions owned by the form, non-visual components, and a dialog parented to it.
struct Forms {
    // The unique_ptr destroys the window at the end of each test, and its Qt children go with it.
    // Every test therefore builds and checks a fresh form, and global lookups from the application
    // see no leftovers.
    std::unique_ptr<QMainWindow> main = std::make_unique<QMainWindow>();
    // The dialog is a Qt child of main and is deleted with it; this pointer does not own it.
    QDialog* dialog = nullptr;

    Forms()
    {
        main->setObjectName("TestDlg");
        main->setWindowTitle("Test window");
        // fontsKeepTheirCharacterSet expects the label to inherit exactly this face and size, with
        // charset 1.
        QFont font("MS Sans Serif");
        font.setPointSize(8);
        main->setFont(font);
        // The client widget has a path of its own, "TestDlg.client", but the controls placed in it
        // do not include it in theirs.
        auto* client = Named(new QWidget(main.get()), "client");
        main->setCentralWidget(client);
        // Layouts are named so that their absence from the collected paths is a real check rather
        // than an effect of empty names.
        auto* layout = new QVBoxLayout(client);
        layout->setObjectName("client_layout");
        auto* group = Named(new QGroupBox("Options", client), "opt_grp");
        layout->addWidget(group);
        auto* inGroup = new QVBoxLayout(group);
        inGroup->addWidget(Named(new QLabel("Number of pictures :", group), "num_lbl"));
        auto* combo = Named(new QComboBox(group), "format_cmb");
        combo->addItems({ "one", "two", "three" });
        // The item data 42 and the selection at index 1 are checked after every list replacement.
        // Replacing the texts must keep both, so entries have to be renamed in place rather than
        // cleared and added again.
        combo->setItemData(1, 42);
        combo->setCurrentIndex(1);
        inGroup->addWidget(combo);
        inGroup->addWidget(Named(new QCheckBox("Show norm mask", group), "normmask_chk"));
        inGroup->addWidget(Named(new QSlider(group), "num_trk"));
        layout->addWidget(Named(new QPushButton("Print Now", client), "print_btn"));
        auto* list = Named(new QListWidget(client), "lang_lst");
        list->addItems({ "English", "French" });
        layout->addWidget(list);
        layout->addWidget(Named(new QLineEdit("typed", client), "name_edt"));
        auto* memo = Named(new QTextEdit(client), "notes_mem");
        // Three lines with no final break; listsThatAreNotPublished reads them back as exactly
        // three Lines.
        memo->setPlainText("first\nsecond\nthird");
        layout->addWidget(memo);
        auto* plain = Named(new QPlainTextEdit(client), "log_mem");
        // The trailing newline lets the "break at the end is no line" row show that only two
        // lines, alpha and beta, exist to be replaced.
        plain->setPlainText("alpha\nbeta\n");
        layout->addWidget(plain);
        // Composite names itself "comp" in its constructor, so it needs no Named call.
        layout->addWidget(new Composite(client));
        // Actions belong to the form; menus hang in the menu bar and in each other.
        auto* open = Named(new QAction("Load Picture...", main.get()), "LoadPicture1");
        open->setShortcut(QKeySequence("Ctrl+O"));
        auto* log = Named(new QAction("Open &Log File", main.get()), "OpenLogFile1");
        auto* bar = Named(new QMenuBar(main.get()), "MainMenu");
        main->setMenuBar(bar);
        // Menus are Qt children of the bar and of each other, not of main, yet the expected paths
        // list them directly under TestDlg.
        auto* file = Named(new QMenu("File", bar), "File1");
        file->addAction(open);
        auto* sub = Named(new QMenu("Transform", file), "ransform1");
        sub->addAction(log);
        file->addMenu(sub);
        bar->addMenu(file);
        // The status bar is parented to main here and then installed by setStatusBar.
        auto* status = Named(new QStatusBar(main.get()), "StatusBar");
        main->setStatusBar(status);
        // QStatusBar::addWidget reparents the panel into the status bar, but its expected path is
        // still "TestDlg.printer_pnl".
        auto* panel = Named(new QLabel("TestPDF", main.get()), "printer_pnl");
        status->addWidget(panel);
        // A store with a hook of its own; an unnamed store whose hook starts a chain of its own.
        auto* store = new Store(main.get(), "main_ts");
        // The "store" row replaces only the first of these two entries, so "Done !" must survive.
        store->m_items = { "Load a picture first", "Done !" };
        Named(new QObject(store), "hook");
        // This store has a null name and so gets no path. Its named child, created on the next
        // line, is listed on its own as "orphan_hook".
        auto* unnamed = new Store(main.get(), QString());
        Named(new QObject(unnamed), "orphan_hook");
        // Although the dialog is a Qt child of main, it is listed at the top as "AboutDlg" and its
        // owner is the application.
        dialog = Named(new QDialog(main.get()), "AboutDlg");
        dialog->setWindowTitle("About");
        Named(new QPushButton("OK", dialog), "ok_btn");
    }

    // Named sets the object name and returns the object with its own type, so creating, naming and
    // using an object fit in one expression.
    template <typename T> static T* Named(T* object, const char* name)
    {
        object->setObjectName(QLatin1String(name));
        return object;
    }

    // The search starts at the application object, so each path must begin with the name of a
    // top-level window such as "TestDlg" or "AboutDlg".
    QObject* Find(const QString& path) const { return FindComponent(QCoreApplication::instance(), path); }
};

// Keeps the paths that begin with prefix, in the order CollectComponents gave them. The match is
// case-sensitive, and "TestDlg" also matches everything below the form.
QStringList PathsStartingWith(const QList<ComponentPath>& paths, const QString& prefix)
{
    QStringList found;
    for (const ComponentPath& entry : paths) {
        if (entry.path.startsWith(prefix))
            found.append(entry.path);
    }
    return found;
}

class TestComponent : public QObject {
    Q_OBJECT

private slots:
    void formsOwnEverythingPlacedOnThem()
    {
        Forms forms;
        const QList<ComponentPath> paths = CollectComponents(QCoreApplication::instance());
        // Visual parents (client, group box, menus, status bar) never show in a path, layouts are no components;
        // the composite's own label and the store's hook go through their owner; the unnamed store breaks the
        // chain.
        const QStringList expected { "TestDlg", "TestDlg.client", "TestDlg.opt_grp", "TestDlg.num_lbl",
            "TestDlg.format_cmb", "TestDlg.normmask_chk", "TestDlg.num_trk", "TestDlg.print_btn", "TestDlg.lang_lst",
            "TestDlg.name_edt", "TestDlg.notes_mem", "TestDlg.log_mem", "TestDlg.comp", "TestDlg.comp.inner",
            "TestDlg.LoadPicture1", "TestDlg.OpenLogFile1", "TestDlg.MainMenu", "TestDlg.File1", "TestDlg.ransform1",
            "TestDlg.StatusBar", "TestDlg.printer_pnl", "TestDlg.main_ts", "TestDlg.main_ts.hook" };
        // QCOMPARE on lists checks order as well as content, so the order in which the form's
        // components are collected is part of what is tested.
        QCOMPARE(PathsStartingWith(paths, "TestDlg"), expected);
        QCOMPARE(PathsStartingWith(paths, "orphan_hook"), QStringList { "orphan_hook" });
        QCOMPARE(PathsStartingWith(paths, "AboutDlg"), QStringList({ "AboutDlg", "AboutDlg.ok_btn" }));
        // The main window comes first, its dialog after everything on it; Qt's inner objects have no path.
        QCOMPARE(paths.first().path, QString("TestDlg"));
        for (const ComponentPath& entry : paths)
            QVERIFY2(!entry.path.contains("qt_"), qPrintable(entry.path));
        QCOMPARE(ComponentOwner(forms.dialog), QCoreApplication::instance());
        // The label's owner is the main window, even though its Qt parent is the group box.
        QCOMPARE(ComponentOwner(forms.Find("TestDlg.num_lbl")), forms.main.get());
        QCOMPARE(ComponentOwner(forms.Find("TestDlg.comp.inner")), forms.Find("TestDlg.comp"));
        // The group box owns nothing, because the controls inside it belong to the form.
        QVERIFY(OwnedComponents(forms.Find("TestDlg.opt_grp")).isEmpty());
        QCOMPARE(MainForm(), forms.main.get());
    }

    // Each row gives a path and the objectName expected, with "" meaning nothing is found. A path
    // through the group box fails because the label's path skips it, and the empty path finds
    // nothing.
    void pathsIgnoreLetterCase_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("exact") << "TestDlg.print_btn"
                               << "print_btn";
        QTest::newRow("other case") << "TESTDLG.Print_Btn"
                                    << "print_btn";
        QTest::newRow("form") << "testdlg"
                              << "TestDlg";
        QTest::newRow("dialog") << "aboutdlg.OK_BTN"
                                << "ok_btn";
        QTest::newRow("owned by a component") << "TestDlg.Main_TS.Hook"
                                              << "hook";
        QTest::newRow("through a visual parent") << "TestDlg.opt_grp.num_lbl"
                                                 << "";
        QTest::newRow("unknown") << "TestDlg.nothing"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void pathsIgnoreLetterCase()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        Forms forms;
        QObject* found = forms.Find(path);
        // A null result is turned into an empty name so that the "not found" rows compare equal to
        // "".
        QCOMPARE(found ? found->objectName() : QString(), name);
    }

    void formAsRootAndExclusion()
    {
        Forms forms;
        // After marking, the composite's label counts as owned by the form, so it appears as
        // "TestDlg.inner".
        SetComponentContainer(forms.Find("TestDlg.comp"), true);
        // The filter receives each name plus a second string it ignores here, and returns true for
        // the component to be left out.
        const QList<ComponentPath> paths = CollectComponents(
            forms.main.get(), [](const QString& name, const QString&) { return name == "main_ts"; });
        // Only the form and what it owns; the excluded store is left out, what it owns is not.
        QVERIFY(PathsStartingWith(paths, "AboutDlg").isEmpty());
        QCOMPARE(PathsStartingWith(paths, "TestDlg.main_ts"), QStringList { "TestDlg.main_ts.hook" });
        QCOMPARE(PathsStartingWith(paths, "TestDlg.inner"), QStringList { "TestDlg.inner" });
    }

    // Row property names vary in letter case to show that names are matched ignoring case. A null
    // before marks a property the kind does not publish, while "" marks one that is published and
    // empty; for example, labels publish Caption but not Text.
    void textProperties_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("before"); // null: not published
        QTest::newRow("form caption") << "TestDlg"
                                      << "Caption"
                                      << "Test window";
        QTest::newRow("dialog caption") << "AboutDlg"
                                        << "caption"
                                        << "About";
        QTest::newRow("label caption") << "TestDlg.num_lbl"
                                       << "Caption"
                                       << "Number of pictures :";
        QTest::newRow("label has no text") << "TestDlg.num_lbl"
                                           << "Text" << QString();
        QTest::newRow("button") << "TestDlg.print_btn"
                                << "CAPTION"
                                << "Print Now";
        QTest::newRow("check box") << "TestDlg.normmask_chk"
                                   << "Caption"
                                   << "Show norm mask";
        QTest::newRow("group box") << "TestDlg.opt_grp"
                                   << "Caption"
                                   << "Options";
        QTest::newRow("panel has no caption") << "TestDlg.client"
                                              << "Caption" << QString();
        QTest::newRow("line edit text") << "TestDlg.name_edt"
                                        << "text"
                                        << "typed";
        QTest::newRow("line edit has no caption") << "TestDlg.name_edt"
                                                  << "Caption" << QString();
        QTest::newRow("drop-down list has no text") << "TestDlg.format_cmb"
                                                    << "Text" << QString();
        QTest::newRow("slider hint") << "TestDlg.num_trk"
                                     << "Hint"
                                     << "";
        QTest::newRow("action caption") << "TestDlg.OpenLogFile1"
                                        << "Caption"
                                        << "Open &Log File";
        QTest::newRow("action hint") << "TestDlg.LoadPicture1"
                                     << "hint"
                                     << "";
        QTest::newRow("menu caption") << "TestDlg.ransform1"
                                      << "Caption"
                                      << "Transform";
        QTest::newRow("menu hint") << "TestDlg.File1"
                                   << "Hint"
                                   << "";
        QTest::newRow("menu bar has no hint") << "TestDlg.MainMenu"
                                              << "Hint" << QString();
        QTest::newRow("store caption") << "TestDlg.main_ts"
                                       << "Caption"
                                       << "";
        QTest::newRow("store has no text") << "TestDlg.main_ts"
                                           << "Text" << QString();
        QTest::newRow("unknown property") << "TestDlg.print_btn"
                                          << "Colour" << QString();
    }

    void textProperties()
    {
        QFETCH(QString, path);
        QFETCH(QString, property);
        QFETCH(QString, before);
        Forms forms;
        QObject* component = forms.Find(path);
        QVERIFY(component);
        // ReadTextProperty and HasProperty must agree on whether the property exists, and for
        // unpublished ones the write must be refused.
        QCOMPARE(ReadTextProperty(component, property).has_value(), !before.isNull());
        QCOMPARE(HasProperty(component, property), !before.isNull());
        if (before.isNull()) {
            QVERIFY(!WriteTextProperty(component, property, "changed"));
            return;
        }
        QCOMPARE(*ReadTextProperty(component, property), before);
        // The written text holds an ampersand and a non-ASCII letter, so it must be stored and
        // read back as given, without any change.
        QVERIFY(WriteTextProperty(component, property, QString::fromUtf8("Imprimer &maintenant é")));
        QCOMPARE(*ReadTextProperty(component, property), QString::fromUtf8("Imprimer &maintenant é"));
    }

    // The same property names land on different Qt fields per kind: Caption becomes the window
    // title, the group box title or the menu action text, and Hint becomes a button's tool tip or
    // an action's status tip.
    void captionsReachWhatTheUserSees()
    {
        Forms forms;
        WriteTextProperty(forms.Find("TestDlg"), u"Caption", "Fenêtre");
        WriteTextProperty(forms.Find("TestDlg.opt_grp"), u"Caption", "Réglages");
        WriteTextProperty(forms.Find("TestDlg.print_btn"), u"Hint", "Imprime la feuille");
        WriteTextProperty(forms.Find("TestDlg.LoadPicture1"), u"Caption", "&Charger...");
        WriteTextProperty(forms.Find("TestDlg.LoadPicture1"), u"Hint", "Ouvre une image");
        WriteTextProperty(forms.Find("TestDlg.File1"), u"Caption", "&Fichier");
        QCOMPARE(forms.main->windowTitle(), QString("Fenêtre"));
        QCOMPARE(forms.main->findChild<QGroupBox*>("opt_grp")->title(), QString("Réglages"));
        QCOMPARE(forms.main->findChild<QPushButton*>("print_btn")->toolTip(), QString("Imprime la feuille"));
        auto* open = forms.main->findChild<QAction*>("LoadPicture1");
        QCOMPARE(open->text(), QString("&Charger..."));
        QCOMPARE(open->statusTip(), QString("Ouvre une image"));
        // The shortcut stays; the menu shows the new title with its accelerator.
        QCOMPARE(open->shortcut(), QKeySequence("Ctrl+O"));
        QCOMPARE(forms.main->findChild<QMenu*>("File1")->menuAction()->text(), QString("&Fichier"));
    }

    // ReplaceStrings renames entries from the start, as many as there are both lines and entries.
    // Five lines on three entries rename the three and drop the rest, two lines leave "three", and
    // no lines change nothing; "premier","" replace "first","second" and keep "third".
    void listsReplaceEntriesInPlace_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("more lines than entries") << "TestDlg.format_cmb"
                                                 << "Items" << QStringList { "un", "deux", "trois", "quatre", "cinq" }
                                                 << QStringList { "un", "deux", "trois" };
        QTest::newRow("fewer lines") << "TestDlg.format_cmb"
                                     << "items" << QStringList { "un", "deux" }
                                     << QStringList { "un", "deux", "three" };
        QTest::newRow("no line") << "TestDlg.format_cmb"
                                 << "Items" << QStringList {} << QStringList { "one", "two", "three" };
        QTest::newRow("list") << "TestDlg.lang_lst"
                              << "Items" << QStringList { "Anglais", "Français", "x" }
                              << QStringList { "Anglais", "Français" };
        QTest::newRow("text edit lines") << "TestDlg.notes_mem"
                                         << "Lines" << QStringList { "premier", "" }
                                         << QStringList { "premier", "", "third" };
        QTest::newRow("break at the end is no line")
            << "TestDlg.log_mem"
            << "LINES" << QStringList { "A", "B", "C" } << QStringList { "A", "B" };
        QTest::newRow("store") << "TestDlg.main_ts"
                               << "Items" << QStringList { "Chargez une image" }
                               << QStringList { "Chargez une image", "Done !" };
    }

    void listsReplaceEntriesInPlace()
    {
        QFETCH(QString, path);
        QFETCH(QString, property);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, after);
        Forms forms;
        QObject* component = forms.Find(path);
        QVERIFY(ReplaceStrings(component, property, lines));
        QCOMPARE(*ReadStringsProperty(component, property), after);
        auto* combo = forms.main->findChild<QComboBox*>("format_cmb");
        // Checked after every row: on combo rows it shows the renaming kept the selection and item
        // data, and on other rows it shows the combo was untouched.
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(combo->itemData(1).toInt(), 42);
    }

    void listsThatAreNotPublished()
    {
        Forms forms;
        // The list properties depend on the kind: the combo has Items but no Lines, the text edit
        // has Lines but no Items, and the button has neither.
        QVERIFY(!ReplaceStrings(forms.Find("TestDlg.format_cmb"), u"Lines", { "x" }));
        QVERIFY(!ReplaceStrings(forms.Find("TestDlg.notes_mem"), u"Items", { "x" }));
        QVERIFY(!ReplaceStrings(forms.Find("TestDlg.print_btn"), u"Items", { "x" }));
        // Caption is a text property, so reading it as a list of strings must fail.
        QVERIFY(!ReadStringsProperty(forms.Find("TestDlg.main_ts"), u"Caption"));
        QCOMPARE(*ReadStringsProperty(forms.Find("TestDlg.notes_mem"), u"Lines"),
            QStringList({ "first", "second", "third" }));
        forms.main->findChild<QTextEdit*>("notes_mem")->clear();
        // A cleared text edit reads as an empty list, not as one empty line.
        QCOMPARE(*ReadStringsProperty(forms.Find("TestDlg.notes_mem"), u"Lines"), QStringList());
    }

    // A before of -2 marks a property the kind does not publish, matching value_or(-2) in the
    // test. On the three-item combo, -1 is accepted for no selection and 3 is refused; Alignment
    // accepts 0 to 2 and refuses 3.
    void integerProperties_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("before"); // -2: not published
        QTest::addColumn<int>("written");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("selection") << "TestDlg.format_cmb"
                                   << "ItemIndex" << 1 << 2 << true;
        QTest::newRow("no selection") << "TestDlg.format_cmb"
                                      << "itemindex" << 1 << -1 << true;
        QTest::newRow("selection past the end") << "TestDlg.format_cmb"
                                                << "ItemIndex" << 1 << 3 << false;
        QTest::newRow("list selection") << "TestDlg.lang_lst"
                                        << "ItemIndex" << -1 << 1 << true;
        QTest::newRow("button has no selection") << "TestDlg.print_btn"
                                                 << "ItemIndex" << -2 << 0 << false;
        QTest::newRow("label right") << "TestDlg.num_lbl"
                                     << "ALIGNMENT" << 0 << 1 << true;
        QTest::newRow("label centre") << "TestDlg.num_lbl"
                                      << "Alignment" << 0 << 2 << true;
        QTest::newRow("alignment out of range") << "TestDlg.num_lbl"
                                                << "Alignment" << 0 << 3 << false;
        QTest::newRow("label top") << "TestDlg.num_lbl"
                                   << "Layout" << 1 << 0 << true;
        QTest::newRow("label bottom") << "TestDlg.num_lbl"
                                      << "layout" << 1 << 2 << true;
        QTest::newRow("line edit right") << "TestDlg.name_edt"
                                         << "Alignment" << 0 << 1 << true;
        QTest::newRow("line edit has no layout") << "TestDlg.name_edt"
                                                 << "Layout" << -2 << 0 << false;
        QTest::newRow("hidden hint") << "TestDlg.print_btn"
                                     << "ShowHint" << 1 << 0 << true;
        QTest::newRow("action has no ShowHint") << "TestDlg.LoadPicture1"
                                                << "ShowHint" << -2 << 0 << false;
        QTest::newRow("menu has no ShowHint") << "TestDlg.File1"
                                              << "ShowHint" << -2 << 0 << false;
    }

    void integerProperties()
    {
        QFETCH(QString, path);
        QFETCH(QString, property);
        QFETCH(int, before);
        QFETCH(int, written);
        QFETCH(bool, accepted);
        Forms forms;
        QObject* component = forms.Find(path);
        QCOMPARE(ReadIntProperty(component, property).value_or(-2), before);
        QCOMPARE(WriteIntProperty(component, property, written), accepted);
        // After a refused write the value read back must still be the before value, so a rejected
        // write changes nothing.
        QCOMPARE(ReadIntProperty(component, property).value_or(-2), accepted ? written : before);
    }

    // Alignment changes only the horizontal flags and Layout only the vertical ones. From
    // Left|Bottom, alignment 1 gives Right|Bottom, and Layout 0 then gives Right|Top.
    void alignmentKeepsTheOtherDirection()
    {
        Forms forms;
        auto* label = forms.main->findChild<QLabel*>("num_lbl");
        label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        QVERIFY(WriteIntProperty(label, u"alignment", 1));
        QCOMPARE(label->alignment(), Qt::AlignRight | Qt::AlignBottom);
        QVERIFY(WriteIntProperty(label, u"Layout", 0));
        QCOMPARE(label->alignment(), Qt::AlignRight | Qt::AlignTop);
    }

    void hiddenHintIsNotShown()
    {
        Forms forms;
        // The window is shown and exposed first so that tool tips can actually appear for the
        // button.
        forms.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(forms.main.get()));
        auto* button = forms.main->findChild<QPushButton*>("print_btn");
        WriteTextProperty(button, u"Hint", "Prints the sheet");
        // A ToolTip help event is sent straight to the button. Requiring the expected text as well
        // as visibility means a leftover tip with other text does not count.
        const auto askForTip = [button] {
            QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(button, &event);
            return QToolTip::isVisible() && QToolTip::text() == "Prints the sheet";
        };
        QVERIFY(askForTip());
        QToolTip::hideText();
        // QTRY_VERIFY polls until the tip is gone, so the next check does not see the previous
        // tip.
        QTRY_VERIFY(!QToolTip::isVisible());
        QVERIFY(WriteIntProperty(button, u"ShowHint", 0));
        QVERIFY(!askForTip());
        // Setting ShowHint back to 1 restores the tip without writing the hint again, so the hint
        // text was kept while hidden.
        QVERIFY(WriteIntProperty(button, u"ShowHint", 1));
        QVERIFY(askForTip());
        QToolTip::hideText();
    }

    void fontsKeepTheirCharacterSet()
    {
        Forms forms;
        QObject* label = forms.Find("TestDlg.num_lbl");
        const ComponentFont initial = *ReadFont(label);
        QCOMPARE(initial.face, QString("MS Sans Serif"));
        QCOMPARE(initial.size, 8);
        // Charset 1 comes from the form's font, on which no character set was ever set.
        QCOMPARE(initial.charset, 1);
        // A character set given to the form reaches what is on it, unless they have their own.
        QVERIFY(WriteFont(forms.main.get(), ComponentFont { QString(), 204, 0 }));
        QCOMPARE(ReadFont(label)->charset, 204);
        QCOMPARE(ReadFont(forms.Find("TestDlg.comp.inner"))->charset, 204);
        QVERIFY(WriteFont(label, ComponentFont { "Tahoma", 238, 10 }));
        const ComponentFont changed = *ReadFont(label);
        QCOMPARE(changed.face, QString("Tahoma"));
        QCOMPARE(changed.size, 10);
        QCOMPARE(changed.charset, 238);
        // Writing the label's font does not flow back up to the form.
        QCOMPARE(ReadFont(forms.main.get())->charset, 204);
        // A dialog is a window of its own: it does not take the main window's character set.
        QCOMPARE(ReadFont(forms.Find("AboutDlg.ok_btn"))->charset, 1);
        // Bold stays bold when the face changes.
        auto* button = forms.main->findChild<QPushButton*>("print_btn");
        QFont bold = button->font();
        bold.setBold(true);
        button->setFont(bold);
        QVERIFY(WriteFont(button, ComponentFont { "Arial", 1, 0 }));
        QVERIFY(button->font().bold());
        QCOMPARE(button->font().pointSize(), 8);
    }

    void fontsThatAreNotPublished()
    {
        Forms forms;
        // Menus, the menu bar, actions and stores publish no font, so reading, checking and
        // writing all fail.
        for (const char* path : { "TestDlg.File1", "TestDlg.MainMenu", "TestDlg.LoadPicture1", "TestDlg.main_ts" }) {
            QVERIFY2(!ReadFont(forms.Find(path)), path);
            QVERIFY2(!HasProperty(forms.Find(path), u"font"), path);
            QVERIFY2(!WriteFont(forms.Find(path), ComponentFont { "Arial", 204, 12 }), path);
        }
        // The slider publishes a font, and the name is matched ignoring case.
        QVERIFY(HasProperty(forms.Find("TestDlg.num_trk"), u"FONT"));
    }

    void screenFontsHoldACharacterSet()
    {
        // The screen font character sets start at 1.
        QCOMPARE(ScreenFontCharset(ScreenFont::Menu), 1);
        SetScreenFontCharset(ScreenFont::Menu, 204);
        SetScreenFontCharset(ScreenFont::Hint, 161);
        QCOMPARE(ScreenFontCharset(ScreenFont::Menu), 204);
        QCOMPARE(ScreenFontCharset(ScreenFont::Hint), 161);
        QCOMPARE(ScreenFontCharset(ScreenFont::Icon), 1);
        // The three sets are restored to 1 at the end, so this global state does not leak into
        // later tests or reruns.
        for (ScreenFont font : { ScreenFont::Hint, ScreenFont::Icon, ScreenFont::Menu })
            SetScreenFontCharset(font, 1);
    }

    void noMainFormWithoutMainWindow()
    {
        QDialog dialog;
        dialog.setObjectName("Lonely");
        // No QMainWindow exists here because each earlier Forms object destroyed its window.
        QVERIFY(MainForm() == nullptr);
        // The lone dialog on the stack is the only top-level component, so the application owns
        // just it.
        QCOMPARE(OwnedComponents(QCoreApplication::instance()), QList<QObject*> { &dialog });
        QVERIFY(CollectComponents(nullptr).isEmpty());
    }
};

// QTEST_MAIN creates a QApplication, which these tests need for widgets, fonts and tool tips.
QTEST_MAIN(TestComponent)
#include "tst_component.moc"
