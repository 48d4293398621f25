// Tests of the printer's settings: the paper chosen stays chosen when the settings window is opened again and
// after a restart, the window's accept button says OK, and the kept choices survive the settings store.
#include "MainDlgFixture.h"
#include "app/PrinterSettingsDialog.h"
#include "app/U_MainDlg.h"
#include "app/U_MsgDlg.h"
#include "support/U_Settings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

// The private scheduler's virtual PDF printer, or a skip (a failure when the suite requires it).
#define REQUIRE_TEST_PRINTER()                                                                                 \
    if (QPrinterInfo::printerInfo(QStringLiteral("TestPDF")).isNull()) {                                        \
        if (qEnvironmentVariableIsSet("BREVLIN_REQUIRE_PRINTER"))                                               \
            QFAIL("the test printer is not running: start it with scripts/cups-sandbox.sh");                     \
        QSKIP("no private CUPS scheduler: run the suite through scripts/test.sh");                              \
    }

QPrintDialog* OpenPrintDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QPrintDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

QDialog* OpenProperties()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QPrintPropertiesDialog") && widget->isVisible())
            return static_cast<QDialog*>(widget);
    return nullptr;
}

// What the print dialog shows and does, once it is open: `steps` runs inside it, then it is accepted.
void WhenPrintDialogOpens(std::function<void(QPrintDialog&)> steps)
{
    QTimer::singleShot(0, [steps] {
        QTRY_VERIFY(OpenPrintDialog());
        QPrintDialog* dialog = OpenPrintDialog();
        steps(*dialog);
        dialog->accept();
    });
}

// Opens the properties, lets `steps` change them, and confirms them.
void InProperties(QPrintDialog& dialog, std::function<void(QDialog&)> steps)
{
    QTimer::singleShot(0, [steps] {
        QTRY_VERIFY(OpenProperties());
        QDialog* properties = OpenProperties();
        // The window puts the printer's choices in once the properties are on screen.
        QTest::qWait(50);
        steps(*properties);
        properties->accept();
    });
    dialog.findChild<QPushButton*>(QStringLiteral("properties"))->click();
}

QPageSize::PageSizeId ShownPaper(QDialog& properties)
{
    return properties.findChild<QComboBox*>(QStringLiteral("pageSizeCombo"))->currentData().value<QPageSize>().id();
}

bool ShownLandscape(QDialog& properties)
{
    return properties.findChild<QRadioButton*>(QStringLiteral("landscape"))->isChecked();
}

// The driver's resolution chooser among the properties' driver options (cups-pdf offers 150 to 2400 DPI).
QComboBox* ResolutionChooser(QDialog& properties)
{
    for (QComboBox* combo : properties.findChildren<QComboBox*>())
        if (combo->property("_q_ppd_option").isValid() && combo->findText(QStringLiteral("600 DPI")) >= 0)
            return combo;
    return nullptr;
}

void ChoosePaper(QDialog& properties, QPageSize::PageSizeId id)
{
    auto* papers = properties.findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
    for (int i = 0; i < papers->count(); ++i)
        if (papers->itemData(i).value<QPageSize>().id() == id)
            papers->setCurrentIndex(i);
}

}  // namespace

class TestPrinterSettings : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        SetMessageBoxAnswerer([](QMessageBox&) { return QMessageBox::Ok; });
    }

    void cleanup() { SetMessageBoxAnswerer({}); }

    void choicesSurviveTheStore_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<int>("orientation");  // -1 none, 0 portrait, 1 landscape
        QTest::addColumn<QStringList>("driverOptions");
        QTest::addColumn<QStringList>("shown");  // caption, choice, caption, choice...
        QTest::newRow("nothing") << "" << -1 << QStringList() << QStringList();
        QTest::newRow("Letter, landscape, 600 dpi") << "Letter" << 1 << QStringList { "Resolution", "600dpi" }
                                                    << QStringList { "Resolution", "600 DPI" };
        QTest::newRow("signs of a query in every part")
            << "Custom:612x792" << 0 << QStringList { "a&b=c", "x y%z", "empty", "" }
            << QStringList { "Quality & speed", "Best = slow", "Tray #2", "Manual ?" };
    }

    void choicesSurviveTheStore()
    {
        QFETCH(QString, paper);
        QFETCH(int, orientation);
        QFETCH(QStringList, driverOptions);
        QFETCH(QStringList, shown);
        PrinterChoices choices;
        choices.paper = paper;
        if (orientation >= 0)
            choices.landscape = orientation == 1;
        choices.driverOptions = driverOptions;
        for (qsizetype i = 0; i + 1 < shown.size(); i += 2)
            choices.shownOptions.append({ shown[i], shown[i + 1] });
        QCOMPARE(DecodePrinterChoices(EncodePrinterChoices(choices)), choices);
    }

    void damagedTextsGiveNoChoices()
    {
        for (const QString& text : { QString(), QStringLiteral("%%%"), QStringLiteral("orientation=sideways&job."),
                 QStringLiteral("shown.=x&=&&") }) {
            const PrinterChoices choices = DecodePrinterChoices(text);
            QVERIFY2(!choices.landscape && choices.paper.isEmpty() && choices.driverOptions.isEmpty()
                    && choices.shownOptions.isEmpty(),
                qPrintable(text));
        }
    }

    // Qt's print dialog builds its properties from the printer's defaults: accepted untouched, it would put
    // the printer back on A4. The settings window opens them on the printer's paper, and its button says OK.
    void theDialogOpensOnThePaperChosen()
    {
        REQUIRE_TEST_PRINTER();
        QPrinter printer(QPrinterInfo::printerInfo(QStringLiteral("TestPDF")), QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setPageOrientation(QPageLayout::Landscape);

        // Accepted without opening the properties.
        QString okText;
        WhenPrintDialogOpens([&](QPrintDialog& dialog) {
            for (QAbstractButton* button : dialog.findChild<QDialogButtonBox*>()->buttons())
                if (dialog.findChild<QDialogButtonBox*>()->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    okText = button->text();
        });
        std::optional<PrinterChoices> chosen = ShowPrinterSettings(printer, nullptr, QStringLiteral("OK"), {});
        QVERIFY(chosen);
        QCOMPARE(okText, QStringLiteral("OK"));
        QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::Letter);
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
        QCOMPARE(chosen->paper, QStringLiteral("Letter"));

        // Opened: they show Letter in landscape, and confirming them keeps it.
        QPageSize::PageSizeId shownPaper = QPageSize::Custom;
        bool shownLandscape = false;
        WhenPrintDialogOpens([&](QPrintDialog& dialog) {
            InProperties(dialog, [&](QDialog& properties) {
                shownPaper = ShownPaper(properties);
                shownLandscape = ShownLandscape(properties);
            });
        });
        QVERIFY(ShowPrinterSettings(printer, nullptr, QStringLiteral("OK"), {}));
        QCOMPARE(shownPaper, QPageSize::Letter);
        QVERIFY(shownLandscape);
        QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::Letter);

        // A paper chosen there is what the printer has afterwards.
        WhenPrintDialogOpens([&](QPrintDialog& dialog) {
            InProperties(dialog, [&](QDialog& properties) { ChoosePaper(properties, QPageSize::A5); });
        });
        chosen = ShowPrinterSettings(printer, nullptr, QStringLiteral("OK"), {});
        QVERIFY(chosen);
        QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A5);
        QCOMPARE(chosen->paper, QStringLiteral("A5"));

        // Cancelled: nothing changes.
        QTimer::singleShot(0, [] {
            QTRY_VERIFY(OpenPrintDialog());
            OpenPrintDialog()->reject();
        });
        QVERIFY(!ShowPrinterSettings(printer, nullptr, QStringLiteral("OK"), {}));
        QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A5);
    }

    // Through the main window on the real printer: Letter chosen, the settings opened again and accepted, then
    // the program started again: still Letter, and the sheet's capacity follows it.
    void theWindowKeepsThePaperAcrossARestart()
    {
        REQUIRE_TEST_PRINTER();
        User user(true);
        MainDlgEnvironment environment = MainDlgEnvironment::System();
        environment.programFile = user.programFolder + "/brevlin";
        environment.arguments = {};
        environment.launcher = std::make_shared<platform::RecordingLauncher>();
        environment.currentPrinter = [] { return QStringLiteral("TestPDF"); };
        const auto paperOf = [](TMainDlg& dlg) {
            return dlg.SheetPrinter()->Printer().Device()->pageLayout().pageSize().id();
        };
        int letterCapacity = 0;
        {
            TMainDlg dlg(environment);
            dlg.show();
            QTRY_VERIFY(dlg.Started());
            QVERIFY(dlg.PrinterAvailable());
            WhenPrintDialogOpens([&](QPrintDialog& dialog) {
                InProperties(dialog, [&](QDialog& properties) {
                    ChoosePaper(properties, QPageSize::Letter);
                    QComboBox* resolution = ResolutionChooser(properties);
                    QVERIFY(resolution);
                    resolution->setCurrentIndex(resolution->findText(QStringLiteral("600 DPI")));
                });
            });
            dlg.opt_btnClick();
            QCOMPARE(paperOf(dlg), QPageSize::Letter);
            letterCapacity = dlg.SheetPrinter()->Capacity();
            // Reopened and accepted without a change.
            WhenPrintDialogOpens([](QPrintDialog&) {});
            dlg.opt_btnClick();
            QCOMPARE(paperOf(dlg), QPageSize::Letter);
            QCOMPARE(dlg.SheetPrinter()->Capacity(), letterCapacity);
            dlg.close();
        }
        TMainDlg again(environment);
        again.show();
        QTRY_VERIFY(again.Started());
        QCOMPARE(paperOf(again), QPageSize::Letter);
        QCOMPARE(again.SheetPrinter()->Capacity(), letterCapacity);
        // Its properties open on the paper and the driver's resolution chosen before the restart.
        QPageSize::PageSizeId shownPaper = QPageSize::Custom;
        QString shownResolution;
        WhenPrintDialogOpens([&](QPrintDialog& dialog) {
            InProperties(dialog, [&](QDialog& properties) {
                shownPaper = ShownPaper(properties);
                if (QComboBox* resolution = ResolutionChooser(properties))
                    shownResolution = resolution->currentText();
            });
        });
        again.opt_btnClick();
        QCOMPARE(shownPaper, QPageSize::Letter);
        QCOMPARE(shownResolution, QStringLiteral("600 DPI"));
        again.close();
    }
};

QTEST_MAIN(TestPrinterSettings)
#include "tst_printersettings.moc"
