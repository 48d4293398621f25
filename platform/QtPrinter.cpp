// Real printers through Qt's print support over CUPS.
#include "platform/Printer.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace platform {
namespace {

class QtPrinter : public Printer, private Canvas {
public:
    explicit QtPrinter(const QPrinterInfo& info) : m_printer(info, QPrinter::HighResolution)
    {
        // Qt starts every printer on the paper of the locale (A4 here): a printer whose own paper is Letter
        // would get a page taller than its sheet. Its default paper is what the user expects until they
        // choose another in the print dialog.
        const QPageSize paper = info.defaultPageSize();
        if (paper.isValid())
            m_printer.setPageSize(paper);
        m_printer.setFullPage(false);
        UsePrintableMargins();
    }

    QString Name() const override { return m_printer.printerName(); }

    PageMetrics Metrics() const override
    {
        if (!m_printer.isValid())
            throw PrinterError("The printer " + Name().toStdString() + " cannot be queried");
        UsePrintableMargins();
        // The printable area in device dots; its top-left corner is also its distance from the paper's
        // edges because the paper rectangle starts at the origin.
        const QRect page = m_printer.pageLayout().paintRectPixels(m_printer.resolution());
        PageMetrics m;
        m.pageWidth = page.width();
        m.pageHeight = page.height();
        m.offsetX = page.left();
        m.offsetY = page.top();
        m.dpiX = m_printer.logicalDpiX();
        m.dpiY = m_printer.logicalDpiY();
        if (m.dpiX <= 0 || m.dpiY <= 0 || m.pageWidth <= 0 || m.pageHeight <= 0)
            throw PrinterError("The printer " + Name().toStdString() + " reports no usable page");
        return m;
    }

    Canvas& BeginJob(const QString& title) override
    {
        if (m_painter.isActive())
            throw PrinterError("A print job is already running on " + Name().toStdString());
        RequireInstalled();
        m_printer.setDocName(title);
        m_printer.setFullPage(false);
        UsePrintableMargins();
        // One sheet per print: copies and a page range chosen in the print dialog would print the sheet
        // several times, or not at all.
        m_printer.setCopyCount(1);
        m_printer.setPrintRange(QPrinter::AllPages);
        m_printer.setFromTo(0, 0);
        if (!m_painter.begin(&m_printer))
            throw PrinterError("The print job could not be started on " + Name().toStdString());
        return *this;
    }

    void EndJob() override
    {
        if (!m_painter.isActive())
            throw PrinterError("No print job is running on " + Name().toStdString());
        // Qt hands the finished job to CUPS without looking at the answer, so a job for a printer removed
        // meanwhile would vanish while it looks printed: ask once more right before it is sent.
        if (!IsInstalled()) {
            m_printer.abort();
            m_painter.end();
            RequireInstalled();
        }
        const bool ok = m_painter.end();
        if (!ok || m_printer.printerState() == QPrinter::Error)
            throw PrinterError("The print job could not be sent to " + Name().toStdString());
    }

    QPrinter* Device() override { return &m_printer; }

private:
    // The page margins are the printer's own unprintable edges for the current paper, as its PPD gives them
    // (zero for a printer that prints to the edge); Qt would otherwise keep its default of 10 points on
    // every side. Qt records those edges as the layout's minimum margins whenever the paper changes,
    // including a paper chosen in the print dialog, so they are taken afresh each time.
    void UsePrintableMargins() const
    {
        const QPageLayout layout = m_printer.pageLayout();
        if (layout.margins() != layout.minimumMargins())
            m_printer.setPageMargins(layout.minimumMargins(), layout.units());
    }

    // Asks the print system afresh: the printer may have been removed since it was opened.
    bool IsInstalled() const { return !QPrinterInfo::printerInfo(Name()).isNull(); }

    void RequireInstalled() const
    {
        if (!IsInstalled())
            throw PrinterError("The printer " + Name().toStdString() + " is no longer installed");
    }

    void DrawBitmap(int x, int y, const QImage& bitmap) override
    {
        // The same QImage drawn at every place keeps one cache key, so the print stream embeds it once.
        m_painter.drawImage(QPoint(x, y), bitmap);
    }

    void FillRect(const QRect& rect, QRgb colour) override { m_painter.fillRect(rect, QColor::fromRgb(colour)); }

    mutable QPrinter m_printer;  // its margins follow the paper, even while only being asked for metrics
    QPainter m_painter;
};

}  // namespace

QStringList InstalledPrinters()
{
    return QPrinterInfo::availablePrinterNames();
}

QString DefaultPrinterName()
{
    return QPrinterInfo::defaultPrinterName();
}

std::unique_ptr<Printer> OpenPrinter(const QString& name)
{
    const QString wanted = name.isEmpty() ? DefaultPrinterName() : name;
    if (wanted.isEmpty())
        throw PrinterError("No printer is installed");
    const QPrinterInfo info = QPrinterInfo::printerInfo(wanted);
    if (info.isNull())
        throw PrinterError("Unknown printer: " + wanted.toStdString());
    return std::make_unique<QtPrinter>(info);
}

}  // namespace platform
