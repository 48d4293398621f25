// The printer's settings: the print dialog opened on what was chosen before, and the choices kept per printer.
#include "app/PrinterSettingsDialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPageSize>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrlQuery>

namespace {

// The print system's own job options (the driver's resolution, quality...) travel as a property of Qt's
// print engine: a list of names and values that the print dialog fills and every job sends along.
constexpr auto kDriverOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The settings window's properties are a child dialog that Qt makes when the user first opens it, or when
// the print dialog is accepted; it starts on the printer's defaults, not on what the printer is set to.
bool IsPropertiesDialog(const QObject* object)
{
    return object && object->inherits("QPrintPropertiesDialog");
}

// A paper as the settings keep it: Qt's own name of a standard paper ("Letter", "A4"), whatever the printer's
// driver calls it, or "Custom:<width>x<height>" in points.
QString PaperText(const QPageSize& paper)
{
    if (!paper.isValid())
        return {};
    if (paper.id() != QPageSize::Custom)
        return QPageSize::key(paper.id());
    const QSizeF points = paper.size(QPageSize::Point);
    return QStringLiteral("Custom:%1x%2").arg(points.width()).arg(points.height());
}

// True when `paper` is the paper `text` names.
bool IsPaper(const QPageSize& paper, const QString& text)
{
    return paper.isValid() && !text.isEmpty() && PaperText(paper) == text;
}

// The caption of the row that holds `combo` among the properties' driver options: the group's title and the
// option's label, "General/Resolution". The options are rows of a form in one group box per group of the
// printer's description.
QString OptionCaption(QComboBox* combo)
{
    for (QWidget* row = combo; row && row->parentWidget(); row = row->parentWidget()) {
        auto* form = qobject_cast<QFormLayout*>(row->parentWidget()->layout());
        if (!form)
            continue;
        int index = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(row, &index, &role);
        if (index < 0)
            continue;
        const QLayoutItem* labelItem = form->itemAt(index, QFormLayout::LabelRole);
        const auto* label = labelItem ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
        if (!label)
            return {};
        const auto* group = qobject_cast<QGroupBox*>(row->parentWidget());
        return (group ? group->title() + QLatin1Char('/') : QString()) + label->text();
    }
    return {};
}

// The driver options' choosers of a properties dialog, with their captions.
QList<QPair<QString, QComboBox*>> DriverOptionChoosers(QWidget* properties)
{
    QList<QPair<QString, QComboBox*>> choosers;
    for (QComboBox* combo : properties->findChildren<QComboBox*>()) {
        if (!combo->property("_q_ppd_option").isValid())
            continue;
        const QString caption = OptionCaption(combo);
        if (!caption.isEmpty())
            choosers.append({ caption, combo });
    }
    return choosers;
}

void ShowChoicesInProperties(QWidget* properties, const PrinterChoices& choices)
{
    if (!choices.paper.isEmpty()) {
        if (auto* papers = properties->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"))) {
            for (int i = 0; i < papers->count(); ++i) {
                if (IsPaper(papers->itemData(i).value<QPageSize>(), choices.paper)) {
                    papers->setCurrentIndex(i);
                    break;
                }
            }
        }
    }
    if (choices.landscape) {
        const QString name = *choices.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait");
        if (auto* button = properties->findChild<QRadioButton*>(name))
            button->click();
    }
    for (const auto& [caption, combo] : DriverOptionChoosers(properties)) {
        for (const auto& [shownCaption, choice] : choices.shownOptions) {
            if (shownCaption != caption)
                continue;
            const int index = combo->findText(choice);
            if (index >= 0)
                combo->setCurrentIndex(index);
        }
    }
}

QList<QPair<QString, QString>> ShownOptions(QWidget* properties)
{
    QList<QPair<QString, QString>> shown;
    for (const auto& [caption, combo] : DriverOptionChoosers(properties))
        shown.append({ caption, combo->currentText() });
    return shown;
}

// Watches the dialog's properties while it is open: they are set to the kept choices when they show, and what
// the user leaves in them is read when they close.
class PropertiesWatcher : public QObject {
public:
    PropertiesWatcher(QPrintDialog& dialog, std::function<PrinterChoices(const QString&)> choicesFor)
        : m_dialog(dialog)
        , m_choicesFor(std::move(choicesFor))
    {
        qApp->installEventFilter(this);
    }
    ~PropertiesWatcher() override { qApp->removeEventFilter(this); }

    // The printer whose properties the user confirmed last, and what they showed then.
    QString confirmedFor;
    QList<QPair<QString, QString>> confirmedOptions;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !IsPropertiesDialog(object) || !IsOwnedByDialog(object))
            return false;
        auto* properties = static_cast<QDialog*>(object);
        const QString printer = m_dialog.printer()->printerName();
        // The properties fill themselves from the printer's defaults as they show: the choices go in after.
        QTimer::singleShot(0, properties, [this, properties, printer] {
            ShowChoicesInProperties(properties, m_choicesFor(printer));
        });
        if (!m_watched.contains(properties)) {
            m_watched.append(properties);
            connect(properties, &QDialog::finished, this, [this, properties = QPointer<QDialog>(properties)](int result) {
                if (!properties || result != QDialog::Accepted)
                    return;
                confirmedFor = m_dialog.printer()->printerName();
                confirmedOptions = ShownOptions(properties);
            });
        }
        return false;
    }

private:
    // The properties are a window of their own, owned by the print dialog.
    bool IsOwnedByDialog(const QObject* object) const
    {
        for (const QObject* owner = object->parent(); owner; owner = owner->parent())
            if (owner == &m_dialog)
                return true;
        return false;
    }

    QPrintDialog& m_dialog;
    std::function<PrinterChoices(const QString&)> m_choicesFor;
    QList<QPointer<QDialog>> m_watched;
};

}  // namespace

QString EncodePrinterChoices(const PrinterChoices& choices)
{
    // A query string: every part escaped, so a caption with "&" or "=" in it cannot break the line.
    QUrlQuery query;
    if (!choices.paper.isEmpty())
        query.addQueryItem(QStringLiteral("paper"), choices.paper);
    if (choices.landscape)
        query.addQueryItem(QStringLiteral("orientation"), *choices.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    for (qsizetype i = 0; i + 1 < choices.driverOptions.size(); i += 2)
        query.addQueryItem(QStringLiteral("job.") + choices.driverOptions[i], choices.driverOptions[i + 1]);
    for (const auto& [caption, choice] : choices.shownOptions)
        query.addQueryItem(QStringLiteral("shown.") + caption, choice);
    return query.toString(QUrl::FullyEncoded);
}

PrinterChoices DecodePrinterChoices(const QString& text)
{
    PrinterChoices choices;
    const QUrlQuery query(text);
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (name == QLatin1String("paper"))
            choices.paper = value;
        else if (name == QLatin1String("orientation") && (value == QLatin1String("landscape") || value == QLatin1String("portrait")))
            choices.landscape = value == QLatin1String("landscape");
        else if (name.startsWith(QLatin1String("job.")) && name.size() > 4)
            choices.driverOptions << name.mid(4) << value;
        else if (name.startsWith(QLatin1String("shown.")) && name.size() > 6)
            choices.shownOptions.append({ name.mid(6), value });
    }
    return choices;
}

QString PrinterChoicesSettingName(const QString& printerName)
{
    return QStringLiteral("PrinterSettings_") + printerName;
}

PrinterChoices ReadPrinterChoices(QPrinter& printer)
{
    PrinterChoices choices;
    const QPageLayout layout = printer.pageLayout();
    choices.paper = PaperText(layout.pageSize());
    choices.landscape = layout.orientation() == QPageLayout::Landscape;
    if (QPrintEngine* engine = printer.printEngine())
        choices.driverOptions = engine->property(kDriverOptionsKey).toStringList();
    return choices;
}

void ApplyPrinterChoices(QPrinter& printer, const PrinterChoices& choices)
{
    if (!choices.paper.isEmpty()) {
        // Only a paper the printer offers: a key kept from a printer since replaced would give a page the
        // printer cannot feed.
        for (const QPageSize& paper : printer.printerName().isEmpty() ? QList<QPageSize>() : QPrinterInfo(printer).supportedPageSizes()) {
            if (IsPaper(paper, choices.paper)) {
                printer.setPageSize(paper);
                break;
            }
        }
    }
    if (choices.landscape)
        printer.setPageOrientation(*choices.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (!choices.driverOptions.isEmpty() && choices.driverOptions.size() % 2 == 0) {
        if (QPrintEngine* engine = printer.printEngine())
            engine->setProperty(kDriverOptionsKey, choices.driverOptions);
    }
}

std::optional<PrinterChoices> ShowPrinterSettings(QPrinter& printer, QWidget* owner, const QString& okText,
    const std::function<PrinterChoices(const QString& printerName)>& remembered)
{
    const QString startName = printer.printerName();
    PrinterChoices before = ReadPrinterChoices(printer);
    const auto choicesFor = [&](const QString& name) {
        if (name == startName) {
            PrinterChoices current = before;
            if (remembered)
                current.shownOptions = remembered(name).shownOptions;
            return current;
        }
        return remembered ? remembered(name) : PrinterChoices {};
    };
    QPrintDialog dialog(&printer, owner);
    // Page ranges and copies mean nothing for a sheet.
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    // The window only sets the printer up; printing starts from the preview.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        for (QAbstractButton* button : buttons->buttons())
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                button->setText(okText);
    }
    PropertiesWatcher watcher(dialog, choicesFor);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QString chosen = printer.printerName();
    // Accepting builds the properties afresh from the printer's defaults when the user did not confirm them:
    // what was chosen before for this printer is put back.
    const bool confirmed = watcher.confirmedFor == chosen;
    const PrinterChoices kept = choicesFor(chosen);
    if (!confirmed)
        ApplyPrinterChoices(printer, kept);
    PrinterChoices now = ReadPrinterChoices(printer);
    now.shownOptions = confirmed ? watcher.confirmedOptions : kept.shownOptions;
    return now;
}
