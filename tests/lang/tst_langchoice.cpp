// Tests of the language chooser: its rows, picking with the mouse and the keyboard, the header after a
// switch from elsewhere, its place in the list's after-switch chain, and the drawing of a row.
#include "LangListFixture.h"

#include "lang/C_LangPack.h"
#include "lang/Lang_langChoice.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>

using namespace langfixture;

namespace {

// The colour the row drawing is expected to use for the frame around a flag; the corner pixels of
// the frame are checked against it.
const QColor kCream(255, 251, 240);
// One solid colour fills every test flag, so a pixel of this colour inside the frame belongs to
// the flag and is passed over when looking for the first pixel of text.
const QColor kFlagColour(200, 10, 30);

// The texts of the chooser's rows in row order; an empty list when the chooser has no rows.
QStringList RowTexts(const TLanguageChoice& choice)
{
    QStringList texts;
    for (int i = 0; i < choice.InnerList()->count(); ++i)
        texts.append(choice.InnerList()->item(i)->text());
    return texts;
}

// A flag of the given size filled with the flag colour only.
QImage Flag(int width, int height)
{
    QImage flag(width, height, QImage::Format_RGB32);
    flag.fill(kFlagColour);
    return flag;
}

// Three languages (French, German, Italian) and a chooser attached to the list, shown on screen.
struct ChoiceFixture {
    // Declared first, so it is destroyed last: the chooser and the form go before the settings
    // folder is restored and the test's folder removed.
    Folders folders;
    std::unique_ptr<ProgramForm> program;
    // Held apart from the form so that a test can destroy the chooser alone, as the chain test
    // does.
    std::unique_ptr<TLanguageChoice> choice;

    // When `stored` is given, that code is written to the user's store before the form exists, so
    // the list finds it when the application becomes active.
    explicit ChoiceFixture(std::optional<qint32> stored = std::nullopt)
    {
        // The rows are expected in this order: French at 0, German at 1, Italian at 2. French
        // keeps the other defaults of Language.
        folders.Write({ .code = 0x040C, .headerName = QStringLiteral("Fran\u00E7ais") });
        folders.Write({ .code = 0x0407,
            .listName = QStringLiteral("Deutsch"),
            .headerName = QStringLiteral("Deutsch"),
            .listDetail = QStringLiteral("Deutschland"),
            .caption = QStringLiteral("Hallo") });
        folders.Write({ .code = 0x0410,
            .listName = QStringLiteral("Italiano"),
            .headerName = QStringLiteral("Italiano"),
            .listDetail = QStringLiteral("Italia"),
            .caption = QStringLiteral("Ciao") });
        if (stored)
            Folders::Store(*stored);
        program = std::make_unique<ProgramForm>(folders);
        // The list is told it has loaded before the chooser is attached to it.
        program->list->Loaded();
        choice = std::make_unique<TLanguageChoice>();
        choice->resize(401, 345);
        choice->SetLanguageList(program->list);
    }

    // The row's rectangle in the viewport's coordinates, which is where mouse clicks are sent.
    QRect RowRect(int row) const { return choice->InnerList()->visualItemRect(choice->InnerList()->item(row)); }
};

} // namespace

class TestLangChoice : public QObject {
    Q_OBJECT

private slots:
    // First of all: the application becomes active only once, with the first window shown.
    void activationReachesTheListBeforeTheFormsOwnHandler()
    {
        // The form's own handler is connected before the list exists, as on the main window.
        bool listWasFirst = false;
        // Counts activations seen by a handler that exists before the list. Because it is
        // connected first, it runs before the list's own handler, so Activated() shows whether the
        // list had already reacted.
        int formActivations = 0;
        std::unique_ptr<ChoiceFixture> fixture;
        const QMetaObject::Connection connection
            = connect(qApp, &QGuiApplication::applicationStateChanged, this, [&](Qt::ApplicationState state) {
                  // Activations before the fixture exists, and other states, are ignored.
                  if (state != Qt::ApplicationActive || !fixture)
                      return;
                  ++formActivations;
                  listWasFirst = fixture->program->list->Activated();
              });
        // French is stored, so the list's restore on activation must set the label to "Bonjour".
        fixture = std::make_unique<ChoiceFixture>(0x040C);
        fixture->program->form->show();
        fixture->program->form->activateWindow();
        const bool active = QTest::qWaitForWindowActive(fixture->program->form.get());
        // The lambda captures locals by reference, so it is disconnected before they go out of
        // scope.
        disconnect(connection);
        if (!active || formActivations == 0)
            QSKIP("this platform does not report the application's activation");
        QVERIFY(listWasFirst);
        QCOMPARE(fixture->program->label->text(), QStringLiteral("Bonjour"));
    }

    void attachingShowsTheListsEntries()
    {
        ChoiceFixture fixture;
        // Each row shows the list name, the program version from the file in brackets, then " - "
        // and the detail.
        QCOMPARE(RowTexts(*fixture.choice),
            (QStringList { QStringLiteral("Fran\u00E7ais [3.7.4.12] - France"),
                QStringLiteral("Deutsch [3.7.4.12] - Deutschland"), QStringLiteral("Italiano [3.7.4.12] - Italia") }));
        // A row's user data holds the language code.
        QCOMPARE(fixture.choice->InnerList()->item(1)->data(Qt::UserRole).toUInt(), 0x0407u);
        // No row is current after attaching, yet the language in use is still named and marked.
        QCOMPARE(fixture.choice->InnerList()->currentRow(), -1);
        // The language spoken now is named in the header and marked in its row from the start.
        const int current = fixture.choice->LanguageList()->LanguageIndex();
        QVERIFY(current >= 0);
        const QString name = fixture.choice->InnerList()->item(current)->text();
        // A switch that did not come from a pick in the chooser shows the name after two spaces.
        // After a pick the name has no spaces, as the click and keyboard tests show.
        QCOMPARE(fixture.choice->HeaderLabel()->text(), "  " + name);
        // Only the current row's caption carries a check mark after two spaces; the others are
        // their plain text.
        QCOMPARE(fixture.choice->RowCaption(current), name + "  \u2713");
        QCOMPARE(fixture.choice->RowCaption((current + 1) % 3), fixture.choice->InnerList()->item((current + 1) % 3)->text());
        // Rows are 32 pixels high; the row rectangle in rowDrawing uses the same height.
        QCOMPARE(fixture.RowRect(0).height(), 32);

        // Detaching with nullptr empties the rows.
        fixture.choice->SetLanguageList(nullptr);
        QCOMPARE(fixture.choice->InnerList()->count(), 0);
    }

    // With no language files there are no rows, and a key press switches nothing and leaves the
    // header empty.
    void noLanguageFilesNoRows()
    {
        Folders folders;
        ProgramForm program(folders);
        program.list->Loaded();
        TLanguageChoice choice;
        choice.SetLanguageList(program.list);
        QCOMPARE(choice.InnerList()->count(), 0);
        QTest::keyClick(choice.InnerList(), Qt::Key_Down);
        QCOMPARE(choice.HeaderLabel()->text(), QString());
        QCOMPARE(program.afterSwitches, 0);
    }

    void startUpRestoreSelectsAndShowsNameAfterTwoSpaces()
    {
        ChoiceFixture fixture(0x0407);
        // The activation event is sent straight to the application, so this test does not depend
        // on the platform reporting it.
        QEvent activate(QEvent::ApplicationActivate);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &activate);
        QVERIFY(fixture.program->list->Activated());
        QCOMPARE(fixture.program->label->text(), QStringLiteral("Hallo"));
        QCOMPARE(fixture.choice->InnerList()->currentRow(), 1);
        QCOMPARE(fixture.choice->HeaderLabel()->text(), QStringLiteral("  Deutsch"));
        // The main window's handler hears of the switch, with the chooser as sender.
        QCOMPARE(fixture.program->afterSwitches, 1);
        QCOMPARE(fixture.program->lastSender, fixture.choice.get());
    }

    void clickSwitchesTheProgram()
    {
        ChoiceFixture fixture;
        // Shown and exposed so that the mouse click reaches the viewport.
        fixture.choice->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.choice.get()));
        int clicks = 0;
        // The click handler gets the chooser as sender; the count proves it runs once per click.
        fixture.choice->SetOnClick([&clicks, &fixture](QObject* sender) {
            QCOMPARE(sender, fixture.choice.get());
            ++clicks;
        });

        QTest::mouseClick(fixture.choice->InnerList()->viewport(), Qt::LeftButton, {}, fixture.RowRect(2).center());
        QCOMPARE(fixture.program->label->text(), QStringLiteral("Ciao"));
        QCOMPARE(fixture.program->list->LanguageIndex(), 2);
        QCOMPARE(Folders::Stored(), 0x0410);
        QCOMPARE(fixture.choice->HeaderLabel()->text(), QStringLiteral("Italiano"));
        QCOMPARE(fixture.program->afterSwitches, 1);
        QCOMPARE(fixture.program->lastSender, fixture.choice.get());
        QCOMPARE(clicks, 1);
        // No busy cursor is left behind after the switch.
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        // A click on the row already chosen applies it again, once.
        fixture.program->label->setText(kBuiltIn);
        QTest::mouseClick(fixture.choice->InnerList()->viewport(), Qt::LeftButton, {}, fixture.RowRect(2).center());
        QCOMPARE(fixture.program->label->text(), QStringLiteral("Ciao"));
        QCOMPARE(fixture.program->afterSwitches, 2);
        QCOMPARE(clicks, 2);
    }

    void arrowKeysSwitchAsAClickDoes()
    {
        ChoiceFixture fixture;
        fixture.choice->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.choice.get()));
        fixture.choice->InnerList()->setFocus();

        // From no current row, Down goes to row 0 (French), Down to German, Up back to French and
        // End to the last row (Italian). Each step is exactly one switch.
        const QList<std::pair<Qt::Key, QString>> steps {
            { Qt::Key_Down, QStringLiteral("Bonjour") },
            { Qt::Key_Down, QStringLiteral("Hallo") },
            { Qt::Key_Up, QStringLiteral("Bonjour") },
            { Qt::Key_End, QStringLiteral("Ciao") },
        };
        int switches = 0;
        for (const auto& [key, caption] : steps) {
            QTest::keyClick(fixture.choice->InnerList(), key);
            QCOMPARE(fixture.program->label->text(), caption);
            QCOMPARE(fixture.program->afterSwitches, ++switches);
        }
        QCOMPARE(fixture.choice->HeaderLabel()->text(), QStringLiteral("Italiano"));
    }

    void fileThatFailsKeepsTheClickedRowAndEmptiesTheHeader()
    {
        ChoiceFixture fixture;
        // Setting the current row counts as a pick: the header shows the plain name and one switch
        // is counted.
        fixture.choice->InnerList()->setCurrentRow(0);
        QCOMPARE(fixture.choice->HeaderLabel()->text(), QStringLiteral("Fran\u00E7ais"));
        // German's file is removed, and Italian's is replaced by one of revision 5 that has only
        // the header records.
        QVERIFY(QFile::remove(fixture.folders.FileOf(0x0407)));
        fixture.folders.WriteRaw(0x0410, 5, "Italiano", "Italia");

        // The row stays current although its file is missing. The header empties, the label keeps
        // French and no further switch is counted.
        fixture.choice->InnerList()->setCurrentRow(1);
        QCOMPARE(fixture.choice->InnerList()->currentRow(), 1);
        QCOMPARE(fixture.choice->HeaderLabel()->text(), QString());
        QCOMPARE(fixture.program->label->text(), QStringLiteral("Bonjour"));
        QCOMPARE(fixture.program->afterSwitches, 1);

        // A file of a later revision: the error is shown and the pointer is back.
        fixture.choice->InnerList()->setCurrentRow(2);
        QCOMPARE(fixture.program->errors, QStringList { QStringLiteral("Format not supported in this revision") });
        QCOMPARE(fixture.choice->HeaderLabel()->text(), QString());
        QCOMPARE(fixture.program->label->text(), QStringLiteral("Bonjour"));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void chainIsKeptOnceAndUndoneWithTheChooser()
    {
        ChoiceFixture fixture;
        // Attaching the same list again must not put the chooser behind itself.
        fixture.choice->SetLanguageList(fixture.program->list);
        fixture.program->list->SetLanguageIndex(1);
        QCOMPARE(fixture.program->afterSwitches, 1);
        QCOMPARE(fixture.choice->HeaderLabel()->text(), QStringLiteral("  Deutsch"));

        // With the chooser gone, the main window's handler is called directly, with the list as
        // sender.
        fixture.choice.reset();
        fixture.program->list->SetLanguageIndex(0);
        QCOMPARE(fixture.program->afterSwitches, 2);
        QCOMPARE(fixture.program->lastSender, fixture.program->list);
    }

    void rowDrawing_data()
    {
        QTest::addColumn<QSize>("flagSize"); // empty: no flag
        QTest::newRow("flag 20 x 14") << QSize(20, 14);
        QTest::newRow("flag 28 x 28") << QSize(28, 28);
        QTest::newRow("no flag: empty frame") << QSize();
    }

    void rowDrawing()
    {
        QFETCH(QSize, flagSize);
        Folders folders;
        // 0x1040C has the same low 16 bits, which Write stores as the language code, but a file
        // name of its own.
        folders.Write(
            { .code = 0x040C, .flag = flagSize.isEmpty() ? QImage() : Flag(flagSize.width(), flagSize.height()) });
        // The second variant shows the flag of the first.
        folders.Write({ .code = 0x1040C });
        ProgramForm program(folders);
        TLanguageChoice choice;
        choice.SetLanguageList(program.list);

        const QColor background(0, 0, 128);
        const QColor textColour(255, 255, 0);
        // The second band of a 96-pixel canvas, so that the rows above (y 31) and below (y 64) can
        // be checked as untouched.
        const QRect row(0, 32, 300, 32);
        const int width = flagSize.isEmpty() ? 0 : flagSize.width();
        const int height = flagSize.isEmpty() ? 0 : flagSize.height();
        // (32 + 64 - 28) / 2 = 34: the top of a 28-pixel-high space centred in the row from 32 to
        // 64. The flag's top row is at 34 and the frame begins one pixel above, at 33.
        const int middle = (32 + 64 - 28) / 2;
        for (int index : { 0, 1 }) {
            QImage canvas(300, 96, QImage::Format_RGB32);
            canvas.fill(Qt::white);
            {
                QPainter painter(&canvas);
                choice.DrawRow(painter, index, row, background, textColour);
            }
            // The row is filled, the rows around it untouched.
            QCOMPARE(canvas.pixelColor(299, 32), background);
            QCOMPARE(canvas.pixelColor(299, 31), QColor(Qt::white));
            QCOMPARE(canvas.pixelColor(299, 64), QColor(Qt::white));
            // The frame's corners and the flag inside it.
            QCOMPARE(canvas.pixelColor(3, middle - 1), kCream);
            QCOMPARE(canvas.pixelColor(3 + width + 1, middle + height), kCream);
            QCOMPARE(canvas.pixelColor(2, middle - 1), background);
            QCOMPARE(canvas.pixelColor(3 + width + 2, middle), background);
            if (width > 0) {
                QCOMPARE(canvas.pixelColor(4, middle), kFlagColour);
                QCOMPARE(canvas.pixelColor(3 + width, middle + height - 1), kFlagColour);
            }
            // The text starts at 12 pixels after the flag, never before.
            int firstText = -1;
            for (int x = 0; x < 300 && firstText < 0; ++x) {
                for (int y = 33; y < 63; ++y) {
                    if (canvas.pixelColor(x, y) != background && canvas.pixelColor(x, y) != kCream
                        && canvas.pixelColor(x, y) != kFlagColour) {
                        firstText = x;
                        break;
                    }
                }
            }
            // The text must begin from 12 to 23 pixels after the flag's width.
            QVERIFY2(firstText >= width + 12 && firstText < width + 24, qPrintable(QString::number(firstText)));
        }
    }
};

// QTEST_MAIN provides the full application that the widgets and the cursor checks need.
QTEST_MAIN(TestLangChoice)
#include "tst_langchoice.moc"
