// The windows as the user meets them: their captions and place, the keyboard (focus, tab order, the language
// list's arrow keys, menu mnemonics) and a name for every control that a screen reader can speak.
#include "ProgramFixture.h"
#include "app/PictureView.h"
#include "app/U_MsgDlg.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSet>

namespace {

// The letter a caption underlines for Alt, lower case; empty when there is none. "&&" is a plain "&".
QStringList Mnemonics(const QString& text)
{
    QStringList found;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            found << text.mid(i + 1, 1).toLower();
        ++i;
    }
    return found;
}

// A menu's problems: an item without exactly one mnemonic, or two items with the same one.
QStringList MenuProblems(const QString& where, const QList<QAction*>& actions)
{
    QStringList problems;
    QSet<QString> taken;
    for (QAction* action : actions) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QStringList mnemonics = Mnemonics(action->text());
        if (mnemonics.size() != 1)
            problems << QStringLiteral("%1: \"%2\" has %3 mnemonics").arg(where, action->text()).arg(mnemonics.size());
        else if (taken.contains(mnemonics[0]))
            problems << QStringLiteral("%1: \"%2\" repeats \"%3\"").arg(where, action->text(), mnemonics[0]);
        taken.unite(QSet<QString>(mnemonics.begin(), mnemonics.end()));
        if (QMenu* menu = action->menu())
            problems << MenuProblems(action->text(), menu->actions());
    }
    return problems;
}

// The controls of a window: what takes the keyboard, and every button, list, slider and picture, leaving
// out the inner parts of a control (a drop-down list's popup, a list's scroll bars, the menu bar's button
// for menus that do not fit).
QList<QWidget*> Controls(QWidget* window)
{
    QList<QWidget*> controls;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        bool inner = false;
        for (QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
            inner = inner || qobject_cast<QComboBox*>(up) || qobject_cast<QAbstractItemView*>(up)
                || qobject_cast<QMenuBar*>(up);
        if (inner || qobject_cast<QMenuBar*>(widget) || qobject_cast<QMenu*>(widget))
            continue;
        const bool control = (widget->focusPolicy() & Qt::TabFocus) || qobject_cast<QAbstractButton*>(widget)
            || qobject_cast<QAbstractSlider*>(widget) || qobject_cast<TPictureView*>(widget);
        if (control)
            controls << widget;
    }
    return controls;
}

// What a screen reader says a control is. A drop-down list's accessible name is its current entry on this
// platform, which says nothing of what the list is for: there it is its own accessible name.
QString SpokenName(QWidget* widget)
{
    if (qobject_cast<QComboBox*>(widget))
        return widget->accessibleName();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

QString Caption(QWidget* widget)
{
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    return QString();
}

} // namespace

class TestAccess : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_captions.clear();
        SetMessageBoxAnswerer([this](QMessageBox& box) {
            m_captions << box.windowTitle();
            return QMessageBox::Ok;
        });
    }

    void captionsAreTheirOwnAndTheWindowOpensCentred()
    {
        // Without a display name of its own, the application adds nothing to the windows' captions: the
        // display name then simply follows the name.
        QCoreApplication::setApplicationName("probe");
        NameApplication();
        QCOMPARE(QCoreApplication::applicationName(), QString("Brevlin"));
        QCoreApplication::setApplicationName("probe");
        QCOMPARE(QGuiApplication::applicationDisplayName(), QString("probe"));
        NameApplication();

        Program program({ 0x0409 });
        program.Start();
        QVERIFY2(program.main->windowTitle().startsWith("Brevlin v"), qPrintable(program.main->windowTitle()));
        QCOMPARE(program.preview->windowTitle(), QString("Preview"));
        QCOMPARE(program.settings->windowTitle(), QString("Settings"));
        program.about->FillAbout();
        QCOMPARE(program.about->windowTitle(), QString("About Brevlin"));
        ShowPlainMessage("plain", program.main.get());
        ShowMessageBox(program.main.get(), "error", 0, 2);
        QCOMPARE(m_captions, QStringList({ "Brevlin", "Error" }));

        const QPoint middle = program.main->screen()->availableGeometry().center();
        const QPoint centre = program.main->frameGeometry().center();
        QVERIFY2((centre - middle).manhattanLength() <= 2,
            qPrintable(QStringLiteral("%1,%2 vs %3,%4").arg(centre.x()).arg(centre.y()).arg(middle.x()).arg(middle.y())));
    }

    void languageListTakesTheArrowKeys()
    {
        Program program({ 0x0409, 0x040C, 0x0407 });
        program.Start();
        program.settings->show();
        QVERIFY(QTest::qWaitForWindowActive(program.settings));
        QListWidget* rows = program.settings->LanguageChoice1()->InnerList();
        QTRY_COMPARE(QApplication::focusWidget(), rows);
        const auto printNow = [&] { return program.main->findChild<QPushButton*>("print_btn")->text(); };
        const QList<QPair<Qt::Key, QString>> steps { { Qt::Key_Down, "Print Now" }, { Qt::Key_Down, "Imprimer" },
            { Qt::Key_Down, "Jetzt drucken" }, { Qt::Key_Up, "Imprimer" }, { Qt::Key_Home, "Print Now" } };
        for (const auto& [key, expected] : steps) {
            QTest::keyClick(rows, key);
            QCOMPARE(printNow(), expected);
        }
        QCOMPARE(program.main->langue()->LanguageIndex(), program.RowOf(0x0409));
    }

    void tabFollowsTheWork()
    {
        Program program({ 0x0409 });
        program.Start();
        QVERIFY(QTest::qWaitForWindowActive(program.main.get()));
        QWidget* picture = program.main->findChild<QWidget*>("img");
        picture->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), picture);
        QStringList order { QApplication::focusWidget()->objectName() };
        for (int i = 0; i < 9; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, QStringList({ "img", "format_cmb", "num_trk", "print_btn", "JvBitBtn1", "rot_btn",
                            "normmask_chk", "translate_btn", "opt_btn", "img" }));
    }

    void menusHaveMnemonicsAndKeepTheirShortcuts_data() { Languages(); }

    void menusHaveMnemonicsAndKeepTheirShortcuts()
    {
        QFETCH(int, id);
        Program program(id ? QList<quint16> { quint16(id) } : QList<quint16> {});
        Apply(program, id);
        // Every menu item, whatever menu it is in and whoever added it.
        const QStringList problems = MenuProblems("menu bar", program.main->menuBar()->actions());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        const QList<QPair<const char*, const char*>> shortcuts { { "LoadPicture1", "Ctrl+O" }, { "Exit1", "Ctrl+Q" },
            { "Rotate1", "Ctrl+R" }, { "AutoResize1", "Ctrl+A" }, { "PrinterSettings1", "Ctrl+P" },
            { "Language1", "Ctrl+S" }, { "Greyscale1", "Ctrl+G" }, { "Sepia1", "Ctrl+H" }, { "Help1", "F1" },
            { "OpenLogFile1", "Ctrl+L" }, { "About1", "Ctrl+B" } };
        for (const auto& [name, keys] : shortcuts)
            QCOMPARE(program.main->findChild<QAction*>(name)->shortcut(), QKeySequence(keys));
    }

    void everyControlHasAName_data() { Languages(); }

    void everyControlHasAName()
    {
        QFETCH(int, id);
        Program program(id ? QList<quint16> { quint16(id) } : QList<quint16> {});
        Apply(program, id);
        QStringList nameless;
        int walked = 0;
        for (QWidget* window : { static_cast<QWidget*>(program.main.get()), static_cast<QWidget*>(program.preview),
                 static_cast<QWidget*>(program.settings), static_cast<QWidget*>(program.about) }) {
            for (QWidget* control : Controls(window)) {
                ++walked;
                const QString where = window->objectName() + "." + control->objectName() + " ("
                    + control->metaObject()->className() + ")";
                if (SpokenName(control).trimmed().isEmpty())
                    nameless << where + " has no name";
                // A control that shows no words of its own explains itself in a tool tip.
                if (Caption(control).trimmed().isEmpty() && control->toolTip().isEmpty()
                    && (!control->focusProxy() || control->focusProxy()->toolTip().isEmpty())
                    && !control->parentWidget()->inherits("TLanguageChoice"))
                    nameless << where + " has no tool tip";
            }
        }
        QVERIFY2(walked >= 20, qPrintable(QString::number(walked)));
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join('\n')));
    }

private:
    // A row for the built-in texts and one for each shipped language.
    static void Languages()
    {
        QTest::addColumn<int>("id");
        QTest::newRow("built in") << 0;
        for (const ShippedLanguage& language : kShippedLanguages)
            QTest::newRow(language.name) << int(language.id);
    }

    // Applies language `id` (nothing for 0) to the program's windows.
    static void Apply(Program& program, int id)
    {
        if (!id)
            return;
        TLangList* langue = program.main->langue();
        langue->Enumerate();
        langue->SetLanguageIndex(program.RowOf(quint16(id)));
        QVERIFY(langue->LanguageLoaded());
    }

    QStringList m_captions;
};

QTEST_MAIN(TestAccess)
#include "tst_access.moc"
