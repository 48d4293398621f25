// The printer's settings: the print dialog opened on what was chosen before, and the choices kept per printer.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QPrinter;
class QWidget;

// What the user chose for one printer in its settings: the paper, its orientation and the driver's own
// options (resolution, quality...), both as the print system names them (to hand to a print job) and as the
// settings window shows them (to show them chosen again).
struct PrinterChoices {
    QString paper;  // Qt's name of the paper ("Letter", "A4") or "Custom:<w>x<h>" in points; empty: the default
    std::optional<bool> landscape;
    QStringList driverOptions;  // name, value, name, value... as the print system takes them
    QList<QPair<QString, QString>> shownOptions;  // option caption, choice caption, as the window shows them

    bool operator==(const PrinterChoices&) const = default;
    bool IsEmpty() const { return paper.isEmpty() && !landscape && driverOptions.isEmpty() && shownOptions.isEmpty(); }
};

// The choices as one line of text for the settings store, and back; a damaged text gives no choices.
QString EncodePrinterChoices(const PrinterChoices& choices);
PrinterChoices DecodePrinterChoices(const QString& text);
// The name of the setting that keeps the choices of the printer `printerName`.
QString PrinterChoicesSettingName(const QString& printerName);

// What `printer` is set to now.
PrinterChoices ReadPrinterChoices(QPrinter& printer);
// Sets `printer` to `choices`: the paper (when the printer knows it), the orientation and the driver options.
void ApplyPrinterChoices(QPrinter& printer, const PrinterChoices& choices);

// Shows the print dialog as the printer's settings window over `owner`: its properties open on the paper,
// orientation and driver options `printer` has now (the dialog would otherwise show the printer's defaults,
// and accepting it would silently put them back), its accept button reads `okText`. When accepted, `printer`
// holds the user's choices and they are returned, to be kept for the printer; none when cancelled.
// `remembered` gives the choices kept for a printer (the one chosen in the dialog may be another).
std::optional<PrinterChoices> ShowPrinterSettings(QPrinter& printer, QWidget* owner, const QString& okText,
    const std::function<PrinterChoices(const QString& printerName)>& remembered);
