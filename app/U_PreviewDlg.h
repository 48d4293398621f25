// Tpreviewdlg: the preview window, created once for the whole run, and the three ways out of it.
#pragma once

#include "platform/RemovableDrives.h"
#include "sheet/LabPapers.h"
#include "sheet/SheetRenderer.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class TTextStorage;
class TWideOpenDialog;
namespace platform {
class Launcher;
}
namespace Ui {
class previewdlg;
}

// What the preview borrows from the main window. Every pointer may be null: without the open-file dialog
// "Save as image" does nothing, without a launcher nothing is opened afterwards, without texts the English
// ones are shown.
struct PreviewContext {
    TWideOpenDialog* openDialog = nullptr; // the main window's dialog, also used to load pictures
    const TTextStorage* texts = nullptr; // main_ts, for "Done !" in the user's language
    QString title = QStringLiteral("Brevlin"); // names the file written to a removable drive
    platform::Launcher* launcher = nullptr; // opens the saved sheet or the drive's folder
    platform::DriveSources drives; // where removable drives are looked for
};

// What a sheet for a photo lab's paper is made from: the photo's official size, how many photos the user
// asked for, and the picture painted into a photo of any size in dots (white ground, as for printing); and
// the picture file the user last loaded successfully (not the working copy in the data folder, not a load
// that failed), which a saved sheet is named after, proposed beside, and never written over. Without it the
// sheet is proposed in the save dialog's folder under the context's title.
struct SheetSource {
    PhotoSize size;
    int count = 0;
    std::function<QImage(QSize)> paintPhoto;
    QString pictureFile;
};

// The name a sheet is saved under: `chosen` itself when its extension is ".jpg" or ".jpeg" in any case,
// else `chosen` + ".jpg" ("x.png" becomes "x.png.jpg").
QString WithJpegExtension(const QString& chosen);
// The caption of usb_btn for `drive`: "USB", line feed, carriage return, "(", the label without blanks at
// either end + " [" + device + "]" (or the device alone when it has no label), ")".
QString UsbButtonText(const platform::RemovableDrive& drive);
// The size of the page shown in an area: its proportions kept, as large as the area allows.
QSize PreviewViewSize(QSize page, QSize area);

// Shows the sheet as it will be printed and lets the user print it, save it as a JPEG file or write it to
// a removable drive. Holds the sheet as a renderer (layout and one photo), never as a full-resolution page:
// the view is drawn at its own size and files are streamed band by band. Created once, reused for every
// print; user-interface thread only.
class Tpreviewdlg : public QDialog {
    Q_OBJECT

public:
    explicit Tpreviewdlg(QWidget* parent = nullptr);
    ~Tpreviewdlg() override;

    // Hands over what the dialog needs from the main window.
    void SetContext(const PreviewContext& context);
    // The sheet to show and export: `photo` at each place of `layout`, on a white page, with cut guides
    // when the user has them on; `source` makes the lab sheets. Redraws the view. Without a printer the
    // layout may be empty: the lab sheet is made from `source` alone.
    void SetSheet(const SheetLayout& layout, const QImage& photo, SheetSource source = {});
    // Whether a printer is there to print on. Without one "Print Now" is disabled, the printer's page cannot
    // be chosen, and a lab paper is chosen instead: the stored one, else 10 x 15 cm (a choice the user did
    // not make is not stored). With one again, the stored choice comes back.
    void SetPrinterAvailable(bool available);
    bool PrinterAvailable() const { return m_printerAvailable; }
    // The printer's page.
    const SheetRenderer& Renderer() const { return m_renderer; }
    // The sheet "Save as image" and "USB Key" write, and the view shows: the printer's page, or the chosen
    // lab paper's sheet.
    const SheetRenderer& ShownRenderer() const { return m_labSheet ? *m_labSheet : m_renderer; }
    SheetRenderer ExportRenderer() const { return ShownRenderer(); }
    // The lab paper chosen for saved sheets, or none for the printer's page; and its resolution.
    std::optional<LabPaper> ChosenLabPaper() const;
    int ChosenLabResolution() const;

    // Looks for a removable drive, shows the dialog modally; true only when the user pressed "Print Now".
    bool ShowPreview();
    // Asks for a file name, proposing a new one beside the picture (ProposedSheetFile), and saves the sheet
    // there as a JPEG; on success says "Done !", opens the file and closes the preview. A name is taken with
    // ".jpg" added unless it ends in ".jpg" or ".jpeg"; the loaded picture is refused, and an existing file is
    // replaced only when the user says yes to replacing that very file. A failure is shown as an error and
    // the preview stays open.
    void saveimg_btnClick();
    // Writes the sheet as title + ".jpg" to the root of the removable drive, unless that is the picture the
    // photos are made from; then as saveimg_btnClick.
    void usb_btnClick();
    // The mount point of the drive found when the dialog was last shown, with a trailing "/"; empty if none.
    QString UsbRoot() const { return m_usbRoot; }

private:
    void FindUsbDrive();
    void RedrawView();
    // The choices of paper, resolution and cut guides, as stored, and their effect on the sheet.
    void RestoreChoices();
    void labpaper_cmbChange();
    void labdpi_cmbChange();
    void cutguides_chkClick();
    // The printer's sheet with or without cut guides, then the lab sheet.
    void MakeSheets();
    // Makes the chosen lab paper's sheet from the source (the photo painted again only when its size
    // changes), says what will be saved, and redraws the view.
    void UpdateLabSheet();
    // The name first proposed to save the sheet under.
    QString ProposedName() const;
    // Asks for the file to save the sheet in with the main window's dialog, set up to save this once; empty
    // when cancelled.
    QString AskSaveTarget(TWideOpenDialog& dialog);
    // Whether `target` is the picture the photos are made from, which is then refused with a message.
    bool IsPicture(const QString& target);
    // Whether the sheet may go to `target`: never the picture itself; an existing file only when the user says
    // so.
    bool MayWrite(const QString& target);
    // Streams the page into a JPEG at `target`; shows the reason and gives false when it fails.
    bool Export(const QString& target);
    // Says "Done !", opens `target` with the desktop and closes the preview without printing.
    void Finish(const QString& target);

    std::unique_ptr<Ui::previewdlg> m_ui;
    PreviewContext m_context;
    SheetRenderer m_renderer;
    SheetLayout m_layout;  // the printer's sheet without cut guides
    QImage m_photo;
    SheetSource m_source;
    QImage m_labPhoto;  // the photo of the last lab sheet, at its resolution
    std::optional<SheetRenderer> m_labSheet;  // the chosen lab paper's sheet; none for the printer's page
    bool m_printerAvailable = true;
    platform::RemovableDrive m_usbDrive;
    QString m_usbRoot;
};
