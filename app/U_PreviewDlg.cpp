// Tpreviewdlg: the preview window: the sheet as it will be printed, printing, saving and the removable drive.
#include "app/U_PreviewDlg.h"

#include "app/ControlNames.h"
#include "app/U_MsgDlg.h"
#include "app/UserMessages.h"
#include "lang/C_TextStorage.h"
#include "platform/Launcher.h"
#include "sheet/Resample.h"
#include "sheet/SheetFileName.h"
#include "sheet/SheetWriter.h"
#include "support/C_WideDialogs.h"
#include "support/U_Settings.h"
#include "support/U_ShellFile.h"

#include "ui_U_PreviewDlg.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include <algorithm>

namespace {

// The window a box goes over: the file dialog while it is open, else `window`.
QWidget* ModalOwner(QWidget* window)
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal : window;
}

}  // namespace

QString WithJpegExtension(const QString& chosen)
{
    // The extension is the text from the last "." of the name; a "." in a folder name does not count.
    const QString name = QFileInfo(chosen).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    if (extension.compare(QLatin1String(".jpg"), Qt::CaseInsensitive) == 0
        || extension.compare(QLatin1String(".jpeg"), Qt::CaseInsensitive) == 0)
        return chosen;
    return chosen + QStringLiteral(".jpg");
}

QString UsbButtonText(const platform::RemovableDrive& drive)
{
    const QString label = drive.label.trimmed();
    const QString part
        = label.isEmpty() ? drive.device : label + QStringLiteral(" [") + drive.device + QLatin1Char(']');
    return QStringLiteral("USB\n\r(") + part + QLatin1Char(')');
}

QSize PreviewViewSize(QSize page, QSize area)
{
    if (page.isEmpty() || area.isEmpty())
        return {};
    return PhotoTarget(area, page, false).size();
}

Tpreviewdlg::Tpreviewdlg(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::previewdlg>())
    , m_renderer(SheetLayout {}, QImage {})
{
    m_ui->setupUi(this);
    // A fixed window with a system menu and a minimise box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(427, 656);
    connect(m_ui->print_btn, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->saveimg_btn, &QPushButton::clicked, this, &Tpreviewdlg::saveimg_btnClick);
    connect(m_ui->usb_btn, &QPushButton::clicked, this, &Tpreviewdlg::usb_btnClick);
    m_ui->usb_btn->setEnabled(false);
    for (const LabPaper& paper : kLabPapers)
        m_ui->labpaper_cmb->addItem(QString::fromUtf8(paper.label), QString::fromLatin1(paper.key));
    for (const int dpi : kLabResolutions)
        m_ui->labdpi_cmb->addItem(QStringLiteral("%1 dpi").arg(dpi), dpi);
    RestoreChoices();
    connect(m_ui->labpaper_cmb, &QComboBox::currentIndexChanged, this, &Tpreviewdlg::labpaper_cmbChange);
    connect(m_ui->labdpi_cmb, &QComboBox::currentIndexChanged, this, &Tpreviewdlg::labdpi_cmbChange);
    connect(m_ui->cutguides_chk, &QCheckBox::toggled, this, &Tpreviewdlg::cutguides_chkClick);
    NameControlsByHints(this);
}

Tpreviewdlg::~Tpreviewdlg() = default;

void Tpreviewdlg::SetContext(const PreviewContext& context)
{
    m_context = context;
}

void Tpreviewdlg::SetSheet(const SheetLayout& layout, const QImage& photo, SheetSource source)
{
    m_layout = layout;
    m_layout.guides.clear();
    m_photo = photo;
    m_source = std::move(source);
    m_labPhoto = QImage();
    MakeSheets();
}

void Tpreviewdlg::MakeSheets()
{
    SheetLayout shown = m_layout;
    if (m_ui->cutguides_chk->isChecked())
        shown.guides = CutGuides(shown);
    m_renderer = SheetRenderer(shown, m_photo);
    UpdateLabSheet();
}

void Tpreviewdlg::SetPrinterAvailable(bool available)
{
    m_printerAvailable = available;
    m_ui->print_btn->setEnabled(available);
    // The entry stays in the list, disabled, so that the language files find every entry at its place.
    if (auto* model = qobject_cast<QStandardItemModel*>(m_ui->labpaper_cmb->model()))
        model->item(0)->setEnabled(available);
    RestoreChoices();
    UpdateLabSheet();
}

bool Tpreviewdlg::ShowPreview()
{
    FindUsbDrive();
    const bool accepted = exec() == QDialog::Accepted;
    // The source holds the main window's whole picture (about 100 MB for a phone photo) for lab sheets made
    // while the preview is open; once it is closed the picture is the main window's business alone.
    m_source.paintPhoto = nullptr;
    return accepted;
}

void Tpreviewdlg::RestoreChoices()
{
    const QSignalBlocker paperQuiet(m_ui->labpaper_cmb);
    const QSignalBlocker dpiQuiet(m_ui->labdpi_cmb);
    const QSignalBlocker guidesQuiet(m_ui->cutguides_chk);
    std::optional<LabPaper> paper = FindLabPaper(ReadProductSetting(QStringLiteral("LabPaper")));
    // Without a printer its page is no choice: the first lab paper stands in for it.
    if (!paper && !m_printerAvailable)
        paper = kLabPapers[0];
    m_ui->labpaper_cmb->setCurrentIndex(
        paper ? m_ui->labpaper_cmb->findData(QString::fromLatin1(paper->key)) : 0);
    const int dpi = m_ui->labdpi_cmb->findData(ReadProductSetting(QStringLiteral("LabDpi")).toInt());
    m_ui->labdpi_cmb->setCurrentIndex(dpi < 0 ? 0 : dpi);
    m_ui->labdpi_cmb->setEnabled(paper.has_value());
    m_ui->cutguides_chk->setChecked(ReadProductSetting(QStringLiteral("CutGuides")) == QLatin1String("1"));
}

void Tpreviewdlg::labpaper_cmbChange()
{
    const std::optional<LabPaper> paper = ChosenLabPaper();
    m_ui->labdpi_cmb->setEnabled(paper.has_value());
    WriteProductSetting(QStringLiteral("LabPaper"), paper ? QString::fromLatin1(paper->key) : QString());
    UpdateLabSheet();
}

void Tpreviewdlg::labdpi_cmbChange()
{
    WriteProductSettingInt(QStringLiteral("LabDpi"), ChosenLabResolution());
    UpdateLabSheet();
}

void Tpreviewdlg::cutguides_chkClick()
{
    WriteProductSetting(QStringLiteral("CutGuides"), m_ui->cutguides_chk->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    MakeSheets();
}

std::optional<LabPaper> Tpreviewdlg::ChosenLabPaper() const
{
    return FindLabPaper(m_ui->labpaper_cmb->currentData().toString());
}

int Tpreviewdlg::ChosenLabResolution() const
{
    const int dpi = m_ui->labdpi_cmb->currentData().toInt();
    return dpi > 0 ? dpi : kLabResolutions[0];
}

void Tpreviewdlg::UpdateLabSheet()
{
    m_labSheet.reset();
    const std::optional<LabPaper> paper = ChosenLabPaper();
    if (paper) {
        const SheetLayout layout = LabLayout(
            paper->size, ChosenLabResolution(), m_source.size, m_source.count, m_ui->cutguides_chk->isChecked());
        // The cut guides or the count change nothing in the photo: only another size paints it again.
        const QSize size(layout.photoWidth, layout.photoHeight);
        if (m_labPhoto.size() != size)
            m_labPhoto = m_source.paintPhoto ? m_source.paintPhoto(size) : QImage();
        if (!m_labPhoto.isNull())
            m_labSheet.emplace(layout, m_labPhoto);
    }
    QString savedAs;
    if (m_labSheet) {
        const QString english = QStringLiteral("Saved as %1 at %2 dpi");
        savedAs = (m_context.texts ? m_context.texts->Translate(english) : english)
                      .arg(m_ui->labpaper_cmb->currentText())
                      .arg(ChosenLabResolution());
    }
    m_ui->savedas_lbl->setText(savedAs);
    RedrawView();
}

void Tpreviewdlg::FindUsbDrive()
{
    m_ui->usb_btn->setEnabled(false);
    m_usbRoot.clear();
    m_usbDrive = {};
    // As with drive letters, the drive whose name sorts last wins, whatever order they were mounted in;
    // without one the button keeps the caption it had.
    const QList<platform::RemovableDrive> drives = platform::RemovableDrives(m_context.drives);
    if (drives.isEmpty())
        return;
    m_usbDrive = *std::max_element(drives.begin(), drives.end(),
        [](const platform::RemovableDrive& a, const platform::RemovableDrive& b) { return a.device < b.device; });
    m_usbRoot = m_usbDrive.root.endsWith(QLatin1Char('/')) ? m_usbDrive.root : m_usbDrive.root + QLatin1Char('/');
    m_ui->usb_btn->setText(UsbButtonText(m_usbDrive));
    m_ui->usb_btn->setEnabled(true);
}

void Tpreviewdlg::RedrawView()
{
    // Drawn at the screen's own pixels, so the view is as sharp as the screen allows.
    const qreal ratio = devicePixelRatioF();
    const QSize size = PreviewViewSize(ShownRenderer().PageSize(), m_ui->img->size() * ratio);
    if (size.isEmpty()) {
        m_ui->img->clear();
        return;
    }
    QPixmap view = QPixmap::fromImage(ShownRenderer().RenderView(size));
    view.setDevicePixelRatio(ratio);
    m_ui->img->setPixmap(view);
}

void Tpreviewdlg::saveimg_btnClick()
{
    if (!m_context.openDialog)
        return;
    const QString target = AskSaveTarget(*m_context.openDialog);
    if (!target.isEmpty() && Export(target))
        Finish(target);
}

QString Tpreviewdlg::ProposedName() const
{
    if (!m_source.pictureFile.isEmpty())
        return ProposedSheetFile(m_source.pictureFile, m_source.size);
    const QString folder = m_context.openDialog && !m_context.openDialog->InitialDir().isEmpty()
        ? m_context.openDialog->InitialDir()
        : QDir::homePath();
    return ProposedSheetFile(QDir(folder).filePath(m_context.title), m_source.size);
}

QString Tpreviewdlg::AskSaveTarget(TWideOpenDialog& dialog)
{
    // The dialog the pictures are loaded with, as a save dialog of JPEG files this once; afterwards it loads
    // pictures again, from where it did. The question before replacing a file is asked here, about the name
    // with the ".jpg" it gets, never by the dialog about the name as typed.
    const TOpenOptions options = dialog.Options();
    const QString defaultExt = dialog.DefaultExt();
    const QString filter = dialog.Filter();
    const int filterIndex = dialog.FilterIndex();
    const QString fileName = dialog.FileName();
    dialog.SetOptions(
        (options | ofOverwritePrompt | ofNoOverwriteQuestion) & ~TOpenOptions(ofFileMustExist | ofAllowMultiSelect));
    dialog.SetDefaultExt(QStringLiteral("jpg"));
    dialog.SetFilter(QStringLiteral("JPEG|*.jpg;*.jpeg"));
    dialog.SetFilterIndex(1);
    dialog.SetFileName(ProposedName());
    QString target;
    dialog.SetOnCanClose([this, &target](TWideOpenDialog& sender, bool& canClose) {
        target = WithJpegExtension(sender.FileName());
        canClose = MayWrite(target);
    });
    const bool chosen = dialog.Execute();
    dialog.SetOnCanClose({});
    dialog.SetOptions(options);
    dialog.SetDefaultExt(defaultExt);
    dialog.SetFilter(filter);
    dialog.SetFilterIndex(filterIndex);
    dialog.SetFileName(fileName);
    return chosen ? target : QString();
}

bool Tpreviewdlg::IsPicture(const QString& target)
{
    if (!SameFile(target, m_source.pictureFile))
        return false;
    const QString refused = QStringLiteral("%1 is the picture the photos are made from: the sheet cannot replace it.");
    ShowMessageBox(ModalOwner(this), TranslateMessage(m_context.texts, refused.arg(target)), 0, 2);
    return true;
}

bool Tpreviewdlg::MayWrite(const QString& target)
{
    if (IsPicture(target))
        return false;
    const QFileInfo existing(target);
    if (!existing.exists() && !existing.isSymLink())
        return true;
    const QString question = QStringLiteral("%1 already exists. Do you want to replace it?");
    return AskYesNo(ModalOwner(this), TranslateMessage(m_context.texts, question.arg(target))) == kMsgYes;
}

void Tpreviewdlg::usb_btnClick()
{
    if (m_usbRoot.isEmpty())
        return;
    const QString target = m_usbRoot + m_context.title + QStringLiteral(".jpg");
    // A drive taken out since the preview opened leaves an empty mount folder behind: writing there would
    // put the sheet on this computer and report it as on the drive.
    if (!platform::RemovableDrives(m_context.drives).contains(m_usbDrive)) {
        const QString reason = QStringLiteral("%1 cannot be written: the drive %2 is no longer there.");
        ShowMessageBox(this, TranslateMessage(m_context.texts, reason.arg(target, m_usbDrive.device)), 0, 2);
        return;
    }
    // A picture loaded from the drive may carry the very name the sheet is written under.
    if (IsPicture(target))
        return;
    if (Export(target))
        Finish(m_usbRoot);
}

bool Tpreviewdlg::Export(const QString& target)
{
    const QString error = WriteSheetFile(target, SheetFileType::Jpeg, ExportRenderer());
    if (error.isEmpty())
        return true;
    ShowMessageBox(this, TranslateMessage(m_context.texts, error), 0, 2);
    return false;
}

void Tpreviewdlg::Finish(const QString& target)
{
    const QString done = QStringLiteral("Done !");
    ShowMessageBox(this, m_context.texts ? m_context.texts->Translate(done) : done, 0, 4);
    if (m_context.launcher)
        RunShell(*m_context.launcher, target);
    reject();
}
