// TMainDlg: the main window, its start-up on the first activation of the program, and its shutdown.
#include "app/U_MainDlg.h"

#include "app/AppEvents.h"
#include "app/ControlNames.h"
#include "app/PrinterSettingsDialog.h"
#include "app/Drawings.h"
#include "app/HelpWindow.h"
#include "app/U_FramingDlg.h"
#include "app/U_MainDlgTexts.h"
#include "app/U_MsgDlg.h"
#include "app/U_PreviewDlg.h"
#include "app/U_SettingsDlg.h"
#include "app/UserMessages.h"
#include "app/U_about.h"
#include "face/FaceFinder.h"
#include "lang/C_LangPack.h"
#include "lang/C_TextStorage.h"
#include "lang/QtTranslation.h"
#include "platform/InstallLayout.h"
#include "platform/Launcher.h"
#include "platform/RegistryStore.h"
#include "platform/RegularFile.h"
#include "platform/TerminationSignals.h"
#include "platform/VirtualPage.h"
#include "sheet/Adjustments.h"
#include "sheet/FormatRules.h"
#include "sheet/LabPapers.h"
#include "sheet/Framing.h"
#include "sheet/PictureFile.h"
#include "sheet/PictureTypes.h"
#include "sheet/Resample.h"
#include "sheet/Rounding.h"
#include "support/C_WideDialogs.h"
#include "support/U_DropTarget.h"
#include "support/U_Log.h"
#include "support/U_Settings.h"
#include "support/U_ShellFile.h"
#include "support/U_SystemInfo.h"
#include "update/U_HTTP_Custo.h"
#include "update/U_OstrelLite.h"

#include "ui_U_MainDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QPrinter>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace {

constexpr int kPictureAreaWidth = 151;
constexpr int kPictureAreaHeight = 201;
constexpr const char* kProductInstalled = "Quillmoor Brevlin";
// Positions of texts in main_ts.
constexpr int kTextAspectRatio = 5;
constexpr int kTextLoadFirst = 69;
constexpr int kTextNewVersion = 70;
constexpr int kTextUpToDate = 71;
constexpr int kTextFrameTheFace = 78;
constexpr int kTextLookingForFace = 83;
constexpr int kTextNoFace = 84;
constexpr int kTextSeveralFaces = 85;
constexpr int kTextFaceTurned = 86;
constexpr int kTextNoFaceFinder = 87;
constexpr int kTextOk = 81;
constexpr int kTextInchUnit = 148;
constexpr int kTextPictures = 149;
// The resolution of the page the window lays sheets out on while no printer is installed: a sheet saved for a
// photo lab is made afresh at the lab's resolution, so this page only sets how many photos may be asked for.
constexpr int kNoPrinterDpi = 300;
// How long the closing window waits for a settings store that another program keeps locked, to save the
// settings kept meanwhile.
constexpr int kSettingsExitWaitMs = 2000;

// With BREVLIN_TIMING set to the wall-clock time (nanoseconds since the epoch) at which the program was
// started, each moment of the start-up is written to the standard error as "brevlin timing MOMENT MS"; the
// start-up benchmark reads them. BREVLIN_QUIT_WHEN_STARTED ends the program once the start-up is done.
void ReportMoment(const char* moment)
{
    static const qint64 started = qEnvironmentVariable("BREVLIN_TIMING").toLongLong();
    if (started <= 0)
        return;
    const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "brevlin timing %s %.1f\n", moment, (now - started) / 1e6);
}

// The choices kept for the printer `name` in the settings.
PrinterChoices RememberedPrinterChoices(const QString& name)
{
    return DecodePrinterChoices(ReadProductSetting(PrinterChoicesSettingName(name)));
}

// The printer's settings over the printer's own object; what the user chose is kept for that printer.
bool ShowPrintDialog(platform::Printer& printer, QWidget* owner, const QString& okText)
{
    QPrinter* device = printer.Device();
    if (!device)
        return false;
    const std::optional<PrinterChoices> chosen = ShowPrinterSettings(*device, owner, okText, RememberedPrinterChoices);
    if (!chosen)
        return false;
    WriteProductSetting(PrinterChoicesSettingName(printer.Name()), EncodePrinterChoices(*chosen));
    return true;
}

// The open dialog's filter: every kind of picture the program reads, under `label`.
QString OpenDialogFilter(const QString& label = QStringLiteral("Pictures"))
{
    QStringList patterns;
    for (const QString& suffix : ReadablePictureSuffixes())
        patterns << QStringLiteral("*.") + suffix;
    return label + QLatin1Char('|') + patterns.join(QLatin1Char(';'));
}

// Copies `source` to `target` through a temporary file beside it, readable by its owner only; a failed
// copy leaves `target` as it was.
bool CopyPrivately(const QString& source, const QString& target)
{
    QFile in;
    if (!platform::OpenRegularFile(source, in).isEmpty())
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(chunk.data(), chunk.size());
        if (read < 0)
            return false;
        if (read == 0)
            break;
        if (out.write(chunk.constData(), read) != read)
            return false;
    }
    return out.commit();
}

} // namespace

QString PictureArgument(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')) || IsTemplateOption(argument))
            continue;
        // File managers may hand over an address instead of a path.
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        return QFileInfo(path).absoluteFilePath();
    }
    return QString();
}

MainDlgEnvironment MainDlgEnvironment::System()
{
    MainDlgEnvironment environment;
    environment.programFile = QCoreApplication::applicationFilePath();
    environment.arguments = QCoreApplication::arguments().mid(1);
    environment.printers = platform::InstalledPrinters;
    environment.currentPrinter = platform::DefaultPrinterName;
    environment.openPrinter = platform::OpenPrinter;
    environment.choosePrinter = ShowPrintDialog;
    environment.launcher = std::make_shared<platform::DesktopLauncher>();
    return environment;
}

void NameApplication()
{
    QCoreApplication::setApplicationName(TMainDlg::AppTitle());
}

void CloseOnTerminationRequest(TMainDlg& mainDlg)
{
    platform::CallOnTerminationRequest([&mainDlg] {
        for (int guard = 0; guard < 16 && QApplication::activeModalWidget(); ++guard)
            QApplication::activeModalWidget()->close();
        QTimer::singleShot(0, &mainDlg, &QWidget::close);
    });
}

TMainDlg::TMainDlg(MainDlgEnvironment environment, QWidget* parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::MainDlg>())
    , m_environment(std::move(environment))
{
    m_ui->setupUi(this);
    m_mainTs = new TTextStorage(this, QStringLiteral("main_ts"), MainDlgBuiltInTexts());
    SetMessageBoxCaptionTranslator([texts = QPointer<TTextStorage>(m_mainTs)](const QString& caption) {
        return texts ? texts->Translate(caption) : caption;
    });
    // The client area is 390 x 299 below the menu bar, status bar included, at first and at least; a larger
    // window gives the photo area the room.
    auto* printerPanel = new QLabel(this);
    printerPanel->setObjectName(QStringLiteral("printer_pnl"));
    printerPanel->setMinimumWidth(50);
    m_ui->StatusBar->addWidget(printerPanel);
    // The group's margins around the photo area, kept as the window grows.
    m_pictureGroupSpare = m_ui->preview_grp->size() - QSize(kPictureAreaWidth, kPictureAreaHeight);
    const QSize initial(390, m_ui->MainMenu->sizeHint().height() + 299);
    setMinimumSize(initial);
    resize(initial);
    m_ui->img->SetPicture(PlaceholderPicture());
    m_ui->JvBitBtn1->setIcon(QIcon(QStringLiteral(":/icons/load.svg")));
    m_ui->rot_btn->setIcon(QIcon(QStringLiteral(":/icons/rotate.svg")));
    m_ui->translate_btn->setIcon(QIcon(QStringLiteral(":/icons/translate.svg")));
    m_ui->opt_btn->setIcon(QIcon(QStringLiteral(":/icons/options.svg")));
    m_ui->print_btn->setIcon(QIcon(QStringLiteral(":/icons/print.svg")));
    // The norm mask waits in a hidden picture holder until the start-up lays it over the picture.
    m_mask = new QLabel(this);
    m_mask->setObjectName(QStringLiteral("mask"));
    m_mask->hide();
    m_mask->setPixmap(QPixmap::fromImage(NormMaskDrawing()));
    m_appEvt = new TApplicationEvents(this, QStringLiteral("AppEvt"));
    m_wod = new TWideOpenDialog(this);
    m_wod->setObjectName(QStringLiteral("WOD"));
    m_wod->SetFilter(OpenDialogFilter());
    m_wod->SetOptions(m_wod->Options() | ofFileMustExist);
    // The slider starts at 0 to 10, position 0, and its label stays empty until the position changes.
    m_ui->num_trk->setRange(0, 10);
    m_ui->num_trk->setValue(0);
    m_ui->dynnum_lbl->clear();

    connect(m_ui->format_cmb, &QComboBox::activated, this, [this] { format_cmbChange(); });
    connect(m_ui->num_trk, &QSlider::valueChanged, this, &TMainDlg::num_trkChange);
    connect(m_ui->normmask_chk, &QCheckBox::clicked, this, &TMainDlg::normmask_chkClick);
    connect(m_ui->AutoResize1, &QAction::triggered, this, [this] {
        // The action has already toggled itself; the handler toggles the check mark on its own.
        m_ui->AutoResize1->setChecked(!m_ui->AutoResize1->isChecked());
        AutoResize1Click();
    });
    connect(m_ui->Exit1, &QAction::triggered, this, &TMainDlg::Exit1Click);
    connect(m_ui->JvBitBtn1, &QPushButton::clicked, this, &TMainDlg::open_btnClick);
    connect(m_ui->LoadPicture1, &QAction::triggered, this, &TMainDlg::open_btnClick);
    connect(m_ui->rot_btn, &QPushButton::clicked, this, &TMainDlg::rot_btnClick);
    connect(m_ui->Rotate1, &QAction::triggered, this, &TMainDlg::rot_btnClick);
    connect(m_ui->Frametheface1, &QAction::triggered, this, &TMainDlg::Frametheface1Click);
    connect(m_ui->img, &TPictureView::doubleClicked, this, &TMainDlg::Frametheface1Click);
    connect(m_ui->Greyscale1, &QAction::triggered, this, &TMainDlg::Greyscale1Click);
    connect(m_ui->Sepia1, &QAction::triggered, this, &TMainDlg::Sepia1Click);
    connect(m_ui->Restoreoriginalpicture1, &QAction::triggered, this, &TMainDlg::Restoreoriginalpicture1Click);
    connect(m_ui->print_btn, &QPushButton::clicked, this, &TMainDlg::print_btnClick);
    connect(m_ui->opt_btn, &QPushButton::clicked, this, &TMainDlg::opt_btnClick);
    connect(m_ui->PrinterSettings1, &QAction::triggered, this, &TMainDlg::opt_btnClick);
    connect(m_ui->translate_btn, &QPushButton::clicked, this, &TMainDlg::translate_btnClick);
    connect(m_ui->Language1, &QAction::triggered, this, &TMainDlg::translate_btnClick);
    connect(m_ui->Help1, &QAction::triggered, this, &TMainDlg::Help1Click);
    connect(m_ui->OpenLogFile1, &QAction::triggered, this, &TMainDlg::OpenLogFile1Click);
    connect(m_ui->Checkforupdate1, &QAction::triggered, this, &TMainDlg::Checkforupdate1Click);
    connect(m_ui->BugreportFeaturerequestKnownissues1, &QAction::triggered, this,
        &TMainDlg::BugreportFeaturerequestKnownissues1Click);
    connect(m_ui->ChangeLog1, &QAction::triggered, this, &TMainDlg::ChangeLog1Click);
    connect(m_ui->About1, &QAction::triggered, this, &TMainDlg::About1Click);
    connect(m_appEvt, &TApplicationEvents::OnActivate, this, &TMainDlg::AppEvtActivate);
    // The language list comes last, so the remembered language is applied before the window's own start-up.
    LangListEnvironment languages = LangListEnvironment::System(m_environment.programFile, m_environment.arguments);
    // An installed copy cannot write beside its language files: its template goes to the user's data folder.
    if (platform::IsInstalledLayout(m_environment.programFile)) {
        languages.templateFolder
            = [programFile = m_environment.programFile] { return LocateDataFolder(programFile, AppTitle()).path; };
    }
    m_langue = new TLangList(this, QStringLiteral("langue"), std::move(languages));
    m_langue->SetFilePrefix(QStringLiteral("BVN_"));
    m_langue->SetRegKey(QStringLiteral("Software\\Quillmoor\\Brevlin"));
    m_langue->SetAfterLanguageSwitch([this](QObject*) { langueAfterLanguageSwitch(); });
    // Its errors (a template that cannot be written, a language file of a later revision) in the user's words.
    m_langue->SetErrorShower(
        [this](const QString& message) { ShowMessageBox(this, TranslateMessage(m_mainTs, message), 0, 2); });
    m_langue->Loaded();
    NameControlsByHints(this);
    FormCreate();
}

TMainDlg::~TMainDlg()
{
    FormDestroy();
}

bool TMainDlg::PortableMode()
{
    return !IsProductInstalled(QString::fromLatin1(kProductInstalled));
}

QString TMainDlg::ProgramFolder() const
{
    return QFileInfo(m_environment.programFile).absolutePath() + QLatin1Char('/');
}

QString TMainDlg::SettingsIniPath() const
{
    return ProgramFolder() + QStringLiteral("settings.ini");
}

QString TMainDlg::VersionText()
{
    // The program file does not change while it runs: its version is read once.
    if (!m_versionText)
        m_versionText = FileVersionText(m_environment.programFile);
    return *m_versionText;
}

QString TMainDlg::Caption()
{
    return AppTitle() + QStringLiteral(" v") + VersionText();
}

void TMainDlg::SetForms(TSettingsDlg* settings, Tpreviewdlg* preview, TAboutDlg* about)
{
    m_settingsDlg = settings;
    m_previewDlg = preview;
    m_aboutDlg = about;
    if (m_previewDlg) {
        PreviewContext context;
        context.openDialog = m_wod;
        context.texts = m_mainTs;
        context.title = AppTitle();
        context.launcher = &Launcher();
        m_previewDlg->SetContext(context);
    }
    if (m_aboutDlg) {
        m_aboutDlg->SetProgram(&Launcher(), AppTitle(), VersionText());
    }
}

platform::Launcher& TMainDlg::Launcher()
{
    static platform::DesktopLauncher desktop;
    return m_environment.launcher ? *m_environment.launcher : desktop;
}

void TMainDlg::FormCreate()
{
    m_faceFinder = std::make_shared<FaceFinder>();
    if (PortableMode()) {
        ImportSettingsFromIni(AppTitle(), SettingsIniPath());
        // A portable copy leaves nothing in the user's folders, not even the face models' prepared copy.
        m_faceFinder->SetCacheFolder({});
    }
}

void TMainDlg::showEvent(QShowEvent* event)
{
    // Centred once, when it first shows; where the user moves it afterwards is where it stays.
    if (!m_placed) {
        m_placed = true;
        CentreOnScreen();
    }
    QMainWindow::showEvent(event);
    ReportMoment("shown");
    // The start-up waits for the window to be on screen. Activation may come before the window shows, or
    // never (an X display without a window manager gives no focus): the first of the two starts it.
    QTimer::singleShot(0, this, &TMainDlg::AppEvtActivate);
}

void TMainDlg::CentreOnScreen()
{
    const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shownOn)
        return;
    QRect placed = frameGeometry();
    placed.moveCenter(shownOn->availableGeometry().center());
    move(placed.topLeft());
}

void TMainDlg::AppEvtActivate()
{
    // Once per run: later activations (switching back from another program) do nothing.
    if (!m_activationPending || m_closed)
        return;
    m_activationPending = false;
    disconnect(m_appEvt, &TApplicationEvents::OnActivate, this, nullptr);
    // The language first, whichever of activation and showing came first.
    m_langue->ActivationHookActivate();

    WriteMakerValue(AppTitle(), m_environment.programFile);
    setWindowTitle(Caption());
    m_workFile.clear();
    const ::DataFolder folder = LocateDataFolder(m_environment.programFile, AppTitle());
    m_dataFolder = folder.path;
    m_dataFolderIsProgramFolder = folder.isProgramFolder;
    // Qt's own per-user settings (the file dialog's last folder and history) would land in ~/.config; a
    // portable copy keeps them in its data folder, which goes when it ends.
    if (PortableMode())
        KeepToolkitSettingsIn(m_dataFolder);
    if (!m_dataFolderIsProgramFolder)
        m_dataClaim.Take(m_dataFolder, AppTitle());
    m_log = std::make_unique<TLogFile>(m_dataFolder + AppTitle() + QStringLiteral(".log"), false, 10000, false);
    // The print system is asked once; the header, the list and the selection all use this answer.
    const QStringList printers = m_environment.printers();
    WriteHeader(printers.size());
    // What the settings store had to say before the log existed (a damaged store set aside at the import)
    // comes now, after the header; later reports come as they happen.
    platform::RegistryStore::SetReportHandler(
        [this](const QString& message, bool error) { AddLogLine(m_log.get(), message, error ? kLogError : kLogInfo); });
    ReportMoment("header");
    // Without a printer the window still frames pictures and saves sheets for a photo lab; printing waits
    // for a printer, which is looked for again at the next print.
    const bool printing = OpenPrinter(printers);
    WriteShippedFiles();
    if (!printing)
        NoPrinter();

    RegisterDropTarget(this, m_droppedFiles, {}, [this](TMyWideDropTarget&) { FilesDropped(); });
    // The mask lies over the area the picture fills now and stays there when the area changes height.
    m_ui->img->SetLayer(m_mask->pixmap().toImage(), m_ui->img->PictureRect(), 120);
    normmask_chkClick();
    ResetPhotoCount();
    AutoResize1Click();
    langueAfterLanguageSwitch();
    const QString stored = ReadProductSetting(QStringLiteral("PicFormatIdx"));
    bool numeric = false;
    const int index = (stored.isEmpty() ? QString::number(kDefaultFormatIndex) : stored).toInt(&numeric);
    SelectFormat(numeric && index >= 0 && index < kFormatCount ? index : 0);
    format_cmbChange();
    m_started = true;
    ReportMoment("ready");
    // A picture named on the command line (a file manager's "Open With") is loaded as the dialog loads one.
    if (const QString picture = PictureArgument(m_environment.arguments); !picture.isEmpty()) {
        m_wod->SetFileName(picture);
        LoadPicture(picture);
    }
    if (qEnvironmentVariableIsSet("BREVLIN_QUIT_WHEN_STARTED"))
        QTimer::singleShot(0, this, &QWidget::close);

    m_updateChecker = std::make_unique<TOstrelLite>(m_log.get(), AppTitle());
    m_silentUpdateCheck = true;
    Checkforupdate1Click();
}

void TMainDlg::WriteHeader(qsizetype printerCount)
{
    const auto info = [this](const QString& line) { m_log->AddLine(line, kLogInfo); };
    info(QStringLiteral("Starting"));
    info(m_environment.programFile);
    info(windowTitle());
    info(SystemNameLine());
    info(QStringLiteral("64Bits : ") + YesNo(IsWow64()));
    info(QStringLiteral("Administrator : ") + YesNo(IsAdministrator()));
    info(QStringLiteral("Portable : ") + YesNo(PortableMode()));
    if (!m_environment.arguments.isEmpty())
        info(m_environment.arguments.first());
    info(QStringLiteral("OpenSSL : ") + GetSSLVersionText());
    info(QStringLiteral("%1 printer(s) found").arg(printerCount));
}

QString TMainDlg::HelpPage() const
{
    return platform::ShippedFilesFolder(m_environment.programFile) + QStringLiteral("help.htm");
}

void TMainDlg::WriteShippedFiles()
{
    // Where this copy found what it was shipped with: beside itself, or in share/brevlin/ once installed.
    m_log->AddLine(
        QStringLiteral("Language files : %1 in %2").arg(m_langue->Languages().size()).arg(m_langue->LanguageFolder()),
        kLogInfo);
    const QString help = HelpPage();
    m_log->AddLine(
        QStringLiteral("Help page : ") + help + (QFileInfo(help).isFile() ? QString() : QStringLiteral(" (missing)")),
        kLogInfo);
}

void TMainDlg::ShowSelectedPrinter(const QString& current)
{
    findChild<QLabel*>(QStringLiteral("printer_pnl"))->setText(current);
    AddLogLine(m_log.get(),
        QStringLiteral("Selected printer : (%1) %2").arg(m_printers.indexOf(current) + 1).arg(current), kLogInfo);
}

bool TMainDlg::OpenPrinter(const QStringList& printers)
{
    for (qsizetype i = 0; i < printers.size(); ++i)
        m_log->AddLine(QStringLiteral("Printer %1 : %2").arg(i + 1).arg(printers[i]), kLogInfo);
    m_printers = printers;
    if (printers.isEmpty())
        return false;
    const QString current = m_environment.currentPrinter();
    ShowSelectedPrinter(current);
    try {
        std::unique_ptr<platform::Printer> printer = m_environment.openPrinter(current);
        // The paper, orientation and driver options the user chose for this printer last time.
        if (QPrinter* device = printer->Device())
            ApplyPrinterChoices(*device, RememberedPrinterChoices(printer->Name()));
        auto engine = std::make_unique<TIDPrinter>(*printer);
        if (m_sheetPrinter)
            engine->SetPhotoSize(m_sheetPrinter->Size());
        m_sheetPrinter = std::move(engine);
        m_printer = std::move(printer);
        m_printerAvailable = true;
        return true;
    } catch (const std::exception& error) {
        m_log->AddLine(QString::fromStdString(error.what()), kLogError);
        return false;
    }
}

void TMainDlg::NoPrinter()
{
    m_printerAvailable = false;
    // The sheet engine lays sheets out on an A4 page meanwhile, so that the format, the count and the lab
    // sheets work as they do with a printer.
    const PaperSize a4 = *ParsePaper(QStringLiteral("A4"));
    const PhotoSize size = m_sheetPrinter ? m_sheetPrinter->Size() : PhotoSize {};
    m_sheetPrinter.reset();
    m_printer = std::make_unique<platform::VirtualPage>(PaperPage(a4, kNoPrinterDpi, kNoPrinterDpi));
    m_sheetPrinter = std::make_unique<TIDPrinter>(*m_printer);
    m_sheetPrinter->SetPhotoSize(size);
    findChild<QLabel*>(QStringLiteral("printer_pnl"))->clear();
    ShowMessageBox(this, Text(0), 0, 2);
}

bool TMainDlg::FindPrinterAgain()
{
    if (m_printerAvailable)
        return true;
    const QStringList printers = m_environment.printers();
    if (printers.isEmpty())
        return false;
    AddLogLine(m_log.get(), QStringLiteral("%1 printer(s) found").arg(printers.size()), kLogInfo);
    QSlider* slider = m_ui->num_trk;
    const int remembered = slider->value();
    if (!OpenPrinter(printers))
        return false;
    ResetPhotoCount();
    if (remembered >= slider->minimum() && remembered <= slider->maximum())
        slider->setValue(remembered);
    return true;
}

void TMainDlg::langueAfterLanguageSwitch()
{
    setWindowTitle(Caption());
    BuildFormatList();
    m_ui->Frametheface1->setText(Text(kTextFrameTheFace));
    m_wod->SetFilter(OpenDialogFilter(Text(kTextPictures)));
    if (m_framingDlg) {
        m_framingDlg->Retranslate();
        m_framingDlg->SetFace(ShownFace(), FaceStatusWords());
    }
    // The hints of every window have changed language, and with them what a screen reader says.
    NameAllControlsByHints();
}

void TMainDlg::BuildFormatList()
{
    QComboBox* list = m_ui->format_cmb;
    const int selected = FormatIndex();
    const QSignalBlocker quiet(list);
    list->clear();
    const auto rows = FormatListByCountry([this](const QString& text) { return m_mainTs->Translate(text); },
        Text(kTextInchUnit), ShownLanguageLocale());
    for (const FormatListRow& row : rows)
        list->addItem(row.text, row.index);
    SelectFormat(selected);
}

int TMainDlg::FormatIndex() const
{
    bool ok = false;
    const int index = m_ui->format_cmb->currentData().toInt(&ok);
    return ok && index >= 0 && index < kFormatCount ? index : -1;
}

void TMainDlg::SelectFormat(int index)
{
    QComboBox* list = m_ui->format_cmb;
    const int row = list->findData(index);
    list->setCurrentIndex(row >= 0 ? row : list->findData(0));
    if (list->currentIndex() < 0 && list->count() > 0)
        list->setCurrentIndex(0);
}

void TMainDlg::format_cmbChange()
{
    const int index = FormatIndex();
    const std::optional<PhotoFormat> format = CatalogueFormat(index);
    // The log names the format as it always has: its size, then its country in the user's language.
    AddLogLine(m_log.get(),
        QStringLiteral("Selecting format : ")
            + (format ? FormatLabel(kPhotoFormats[index], [this](const QString& text) { return m_mainTs->Translate(text); })
                      : m_ui->format_cmb->currentText()),
        kLogInfo);
    m_ui->normmask_chk->setEnabled(NormMaskAllowed(format));
    normmask_chkClick();
    if (!format) {
        ShowPlainMessage(m_mainTs->Translate(MainDlgBuiltInTexts()[65]), this);
        AddLogLine(m_log.get(), QStringLiteral("Unable to determine picture format."), kLogInfo);
    } else if (m_sheetPrinter) {
        m_sheetPrinter->SetPhotoSize(SheetPhotoSize(*format));
        PlacePictureArea();
    }
    RefitFrame();
    if (m_sheetPrinter) {
        QSlider* slider = m_ui->num_trk;
        const bool atMaximum = slider->value() == slider->maximum();
        SetPhotoCountMaximum(m_sheetPrinter->Capacity());
        if (atMaximum)
            slider->setValue(slider->maximum());
    }
    CheckAspectRatio();
    WriteProductSettingInt(QStringLiteral("PicFormatIdx"), index);
}

void TMainDlg::SetPhotoCountMaximum(int maximum)
{
    // A maximum below the minimum is ignored, as the slider of the original form did.
    if (maximum >= m_ui->num_trk->minimum())
        m_ui->num_trk->setMaximum(maximum);
}

void TMainDlg::ResetPhotoCount()
{
    if (!m_sheetPrinter)
        return;
    m_sheetPrinter->UpdateMetrics();
    QSlider* slider = m_ui->num_trk;
    SetPhotoCountMaximum(m_sheetPrinter->Capacity());
    slider->setMinimum(0);
    if (slider->maximum() > 1)
        slider->setMinimum(1);
    slider->setValue(slider->maximum());
}

void TMainDlg::PlacePictureArea()
{
    const std::optional<PhotoFormat> format = CatalogueFormat(FormatIndex());
    if (!format)
        return;
    // At the window's first size the area is 151 pixels wide and as high as the format's proportions make
    // it; a larger window scales it up as far as the picture group lets it grow in both directions.
    const QSize room = m_ui->preview_grp->size() - m_pictureGroupSpare;
    const double scale = std::max(1.0,
        std::min(double(room.width()) / kPictureAreaWidth, double(room.height()) / kPictureAreaHeight));
    const int width = RoundHalfEven(kPictureAreaWidth * scale);
    m_ui->img->resize(width, RoundHalfEven(double(width) * format->height / format->width));
}

void TMainDlg::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (!event->oldSize().isValid() || event->oldSize().isEmpty())
        return;
    const int dx = event->size().width() - event->oldSize().width();
    const int dy = event->size().height() - event->oldSize().height();
    if (dx == 0 && dy == 0)
        return;
    // The picture group takes the room; the controls on its right move right, those below it move down,
    // wherever a language file has put them.
    m_ui->preview_grp->resize(m_ui->preview_grp->size() + QSize(dx, dy));
    m_ui->opt_grp->move(m_ui->opt_grp->pos() + QPoint(dx, 0));
    for (QWidget* button : { static_cast<QWidget*>(m_ui->translate_btn), static_cast<QWidget*>(m_ui->opt_btn),
             static_cast<QWidget*>(m_ui->print_btn) })
        button->move(button->pos() + QPoint(dx, dy));
    for (QWidget* button : { static_cast<QWidget*>(m_ui->JvBitBtn1), static_cast<QWidget*>(m_ui->rot_btn) })
        button->move(button->pos() + QPoint(0, dy));
    PlacePictureArea();
}

void TMainDlg::num_trkChange(int position)
{
    m_ui->dynnum_lbl->setText(QString::number(position));
}

void TMainDlg::AutoResize1Click()
{
    QAction* item = m_ui->AutoResize1;
    item->setChecked(!item->isChecked());
    const bool stretch = item->isChecked();
    AddLogLine(m_log.get(), stretch ? QStringLiteral("Scale mode : Stretch") : QStringLiteral("Scale mode : Resize"),
        kLogInfo);
    m_ui->img->SetScaleMode(stretch ? TPictureView::ScaleMode::Stretch : TPictureView::ScaleMode::Resize);
}

void TMainDlg::normmask_chkClick()
{
    m_ui->img->SetLayerVisible(m_ui->normmask_chk->isChecked() && m_ui->normmask_chk->isEnabled());
}

void TMainDlg::Exit1Click()
{
    close();
}

void TMainDlg::closeEvent(QCloseEvent* event)
{
    // A picture still decoding is given up first; the window closes as soon as its decoding has stopped.
    if (m_loading) {
        m_cancelLoading = true;
        m_closeWhenLoaded = true;
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TMainDlg::FormClose()
{
    // Every step runs whatever happened to the one before; a second close does nothing more.
    if (m_closed)
        return;
    m_closed = true;
    const QString cleaned = CleanVirtualStore(ProgramFolder());
    if (!cleaned.isEmpty())
        AddLogLine(m_log.get(), QStringLiteral("Cleaning VirtualStore : ") + cleaned, kLogVerbose);
    if (!m_dataFolder.isEmpty())
        QFile::remove(m_dataClaim.WorkingCopy(m_dataFolder, AppTitle()));
    // Another copy still running keeps the folder, its working copy and the settings it works with.
    const bool alone = m_dataClaim.HoldAlone();
    // Settings kept while another program held the store are saved now, or named in the log as lost; a
    // portable copy carries them into settings.ini either way.
    SaveDeferredSettings(kSettingsExitWaitMs);
    if (!PortableMode()) {
        if (alone)
            m_dataClaim.RemoveLeftWorkingCopies();
        m_dataClaim.Release();
        return;
    }
    // The program's own folder (where the data folder falls back to) is never emptied.
    if (ReadProductSetting(QStringLiteral("DebugMode")) != QLatin1String("1") && !m_dataFolder.isEmpty()
        && !m_dataFolderIsProgramFolder && alone) {
        if (m_dataClaim.Held())
            m_dataClaim.DeleteFolder();
        else
            DeleteFilesByExtension(m_dataFolder, QStringLiteral("*"));
    }
    RemoveEmptyMakerDataFolder();
    if (ExportSettingsToIni(AppTitle(), SettingsIniPath()) && alone) {
        DeleteProductKey(AppTitle());
        DeleteMakerValue(AppTitle());
        DeleteMakerKeyIfEmpty();
        // Nothing of the run stays in the user's folders, not even an empty store.
        RemoveSettingsStoreIfEmpty();
    }
    m_dataClaim.Release();
}

void TMainDlg::FormDestroy()
{
    // A face search under way ends first: it works with the finder and reports to this window.
    if (m_faceThread.joinable())
        m_faceThread.join();
    // In this order; objects the start-up never created are simply absent. The update checker logs
    // through the log, so it goes first.
    m_sheetPrinter.reset();
    m_printer.reset();
    m_updateChecker.reset();
    RevokeDropTarget(this);
    platform::RegistryStore::SetReportHandler({});
    m_log.reset();
}

// --- Picture ----------------------------------------------------------------------------------------------

void TMainDlg::open_btnClick()
{
    if (m_wod->Execute())
        LoadPicture(m_wod->FileName());
}

bool TMainDlg::LoadPicture(const QString& path)
{
    if (m_dataFolder.isEmpty())
        m_dataFolder = LocateDataFolder(m_environment.programFile, AppTitle()).path;
    const QString workFile = m_dataClaim.WorkingCopy(m_dataFolder, AppTitle());
    AddLogLine(m_log.get(), QStringLiteral("Loading : ") + path, kLogInfo);
    if (path == m_workFile && !m_loadedPicture.isNull()) {
        // Going back to the picture as loaded: the working copy is ours and has not changed since it was
        // decoded, so its pixels are still at hand. The frame turns back with it.
        if (m_frame)
            m_frame = TurnRect(*m_frame, m_ui->img->Picture().size(), 4 - m_turns);
        m_turns = 0;
        ShowPicture(m_loadedPicture);
        CheckAspectRatio();
        return true;
    }
    // What can be told before copying is told first: a pipe, a device or a file far too large is never
    // copied, and no message names the private copy instead of the user's file.
    if (const QString problem = CheckPictureFile(path); !problem.isEmpty()) {
        AddLogLine(m_log.get(), problem, kLogError);
        ShowMessageBox(this, TranslateMessage(m_mainTs, problem), 0, 2);
        return false;
    }
    // The picture is decoded from a private copy written beside the working copy; only a picture that
    // decodes replaces the working copy, so a damaged file never costs the picture loaded before.
    const QString pending = workFile + QStringLiteral(".new");
    const bool copied = path != workFile && CopyPrivately(path, pending);
    PictureResult loaded = DecodeInBackground(copied ? pending : path);
    if (m_closeWhenLoaded) {
        if (copied)
            QFile::remove(pending);
        QTimer::singleShot(0, this, &QWidget::close);
        return false;
    }
    if (loaded.picture.isNull()) {
        if (copied)
            QFile::remove(pending);
        loaded.error.replace(pending, path);
        AddLogLine(m_log.get(), loaded.error, kLogError);
        ShowMessageBox(this, TranslateMessage(m_mainTs, loaded.error), 0, 2);
        return false;
    }
    if (copied) {
        QFile::remove(workFile);
        // When the copy cannot take the working copy's name, the original stays the picture to go back to.
        m_workFile = QFile::rename(pending, workFile) ? workFile : path;
        QFile::remove(pending);
    } else {
        m_workFile = path;
    }
    // The user's own file, which a saved sheet is named after and must never replace.
    if (path != workFile)
        m_pictureFile = path;
    m_loadedPicture = loaded.picture;
    // Another picture: no frame, no face known yet.
    m_frame.reset();
    m_turns = 0;
    m_tone = Tone::Colour;
    m_face = {};
    ++m_pictureGeneration;
    ShowPicture(loaded.picture);
    CheckAspectRatio();
    return true;
}

PictureResult TMainDlg::DecodeInBackground(const QString& file)
{
    m_cancelLoading = false;
    m_loading = true;
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    PictureResult result;
    std::atomic<bool> done { false };
    {
        QEventLoop loop;
        std::thread worker([&] {
            result = LoadPictureFile(file, {}, &m_cancelLoading);
            done = true;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // The loop may also end because the program is ending: the decoding is then not waited for long.
        if (!done)
            m_cancelLoading = true;
        worker.join();
    }
    QGuiApplication::restoreOverrideCursor();
    m_loading = false;
    return result;
}

void TMainDlg::ShowPicture(const QImage& picture)
{
    m_ui->img->SetPicture(picture);
    ShowFrame();
}

QString TMainDlg::Text(int position) const
{
    return m_mainTs->Translate(MainDlgBuiltInTexts()[position]);
}

std::optional<QRect> TMainDlg::PhotoFrame() const
{
    if (!m_frame || !m_sheetPrinter)
        return std::nullopt;
    return FrameSource(*m_frame, m_sheetPrinter->Size().AspectRatio());
}

void TMainDlg::ShowFrame()
{
    m_ui->img->SetFrame(PhotoFrame().value_or(QRect()));
}

void TMainDlg::FilesDropped()
{
    if (m_droppedFiles.isEmpty())
        return;
    const QString first = m_droppedFiles.first();
    m_droppedFiles.clear();
    // Whatever its name says, the file is looked at: a picture opens, anything else is told for what it is.
    LoadPicture(first);
}

void TMainDlg::rot_btnClick()
{
    AddLogLine(m_log.get(), QStringLiteral("Rotating..."), kLogInfo);
    const QImage turned = RotateQuarter(m_ui->img->Picture());
    // Without memory for the turned picture the picture stays as it is.
    if (turned.isNull() && !m_ui->img->Picture().isNull()) {
        const QString error = QStringLiteral("Not enough memory to rotate the picture.");
        AddLogLine(m_log.get(), error, kLogError);
        ShowMessageBox(this, TranslateMessage(m_mainTs, error), 0, 2);
        return;
    }
    if (m_frame)
        m_frame = TurnRect(*m_frame, m_ui->img->Picture().size(), 1);
    m_turns = (m_turns + 1) % 4;
    ShowPicture(turned);
}

void TMainDlg::AdjustPixels(const char* logLine, QImage (*adjusted)(const QImage&))
{
    if (m_workFile.isEmpty()) {
        ShowMessageBox(this, m_mainTs->Translate(MainDlgBuiltInTexts()[kTextLoadFirst]), 0, 4);
        return;
    }
    AddLogLine(m_log.get(), QString::fromLatin1(logLine), kLogInfo);
    // Every adjustment starts again from the picture as it was loaded.
    if (!LoadPicture(m_workFile))
        return;
    // Adjusted into pixels of its own: the loaded picture, which the one shown shares, stays as it was.
    const QImage picture = adjusted(m_ui->img->Picture());
    if (picture.isNull() && !m_ui->img->Picture().isNull()) {
        const QString error = QStringLiteral("Not enough memory to change the picture.");
        AddLogLine(m_log.get(), error, kLogError);
        ShowMessageBox(this, TranslateMessage(m_mainTs, error), 0, 2);
        return;
    }
    ShowPicture(picture);
}

void TMainDlg::Greyscale1Click()
{
    AdjustPixels("Transform : GreyScale", Greyscaled);
    if (!m_workFile.isEmpty())
        m_tone = Tone::Grey;
}

void TMainDlg::Sepia1Click()
{
    AdjustPixels("Transform : Sepia", SepiaToned);
    if (!m_workFile.isEmpty())
        m_tone = Tone::Sepia;
}

void TMainDlg::Restoreoriginalpicture1Click()
{
    if (m_workFile.isEmpty())
        return;
    AddLogLine(m_log.get(), QStringLiteral("Transform : Retoring original picture"), kLogInfo);
    if (!LoadPicture(m_workFile))
        return;
    m_frame.reset();
    m_tone = Tone::Colour;
    ShowFrame();
    CheckAspectRatio();
}

void TMainDlg::CheckAspectRatio()
{
    const QImage& picture = m_ui->img->Picture();
    if (m_workFile.isEmpty() || !m_sheetPrinter || picture.height() <= 0)
        return;
    const double actual = double(picture.width()) / picture.height();
    // The format's exact proportions: 1.5 x 2.5 in is 0.6, not the 38 / 63 of its whole millimetres.
    const double target = m_sheetPrinter->Size().AspectRatio();
    AddLogLine(m_log.get(),
        QString::asprintf("Actual aspect ratio : %.2f, target aspect ratio : %.2f", actual, target), kLogInfo);
    // A framed photo has the format's proportions whatever the picture's.
    if (m_frame || !AspectDiffers(actual, target))
        return;
    // The picture would be squeezed into the photo: the face is offered its frame, and a user who declines
    // keeps the picture stretched as before.
    if (OfferAction(this, Text(kTextAspectRatio), Text(kTextFrameTheFace), Text(kTextOk)))
        QTimer::singleShot(0, this, &TMainDlg::Frametheface1Click);
}

// --- Framing ----------------------------------------------------------------------------------------------

std::optional<FaceMarks> TMainDlg::ShownFace() const
{
    if (!m_face.marks)
        return std::nullopt;
    return TurnMarks(*m_face.marks, m_loadedPicture.size(), m_turns);
}

QString TMainDlg::FaceStatusWords() const
{
    if (!m_face.searched)
        return Text(kTextLookingForFace);
    switch (FaceStatus(m_face.status)) {
    case FaceStatus::Found: return {};
    case FaceStatus::NoFace: return Text(kTextNoFace);
    case FaceStatus::SeveralFaces: return Text(kTextSeveralFaces);
    case FaceStatus::Turned: return Text(kTextFaceTurned);
    case FaceStatus::ModelUnavailable: return Text(kTextNoFaceFinder).arg(m_face.error);
    }
    return {};
}

void TMainDlg::StartFaceSearch()
{
    if (m_face.searched || m_face.searching || m_loadedPicture.isNull())
        return;
    if (m_faceThread.joinable())
        m_faceThread.join();
    m_face.searching = true;
    // The models load on this thread the first time, never on the window's.
    m_faceThread = std::thread([finder = m_faceFinder, picture = m_loadedPicture, generation = m_pictureGeneration,
                                   window = QPointer<TMainDlg>(this)] {
        const FaceSearch search = finder->Find(picture);
        QMetaObject::invokeMethod(qApp, [window, generation, search] {
            if (window)
                window->FaceSearchDone(generation, search);
        }, Qt::QueuedConnection);
    });
}

void TMainDlg::WaitForFaceSearch()
{
    if (m_faceThread.joinable())
        m_faceThread.join();
    QCoreApplication::sendPostedEvents(qApp);
}

void TMainDlg::FaceSearchDone(int generation, const FaceSearch& search)
{
    if (generation != m_pictureGeneration)
        return;
    m_face.searching = false;
    m_face.searched = true;
    m_face.status = int(search.status);
    m_face.error = search.error;
    m_face.marks.reset();
    if (search.status == FaceStatus::Found)
        m_face.marks = search.marks;
    AddLogLine(m_log.get(), QStringLiteral("Framing : ") + QString::fromLatin1(FaceStatusText(search.status)),
        search.status == FaceStatus::ModelUnavailable ? kLogError : kLogInfo);
    if (!search.error.isEmpty())
        AddLogLine(m_log.get(), search.error, kLogError);
    if (m_framingDlg && m_framingDlg->isVisible())
        m_framingDlg->SetFace(ShownFace(), FaceStatusWords());
}

void TMainDlg::Frametheface1Click()
{
    const QImage& picture = m_ui->img->Picture();
    if (m_workFile.isEmpty() || picture.isNull()) {
        ShowMessageBox(this, Text(kTextLoadFirst), 0, 4);
        return;
    }
    const int index = FormatIndex();
    const std::optional<PhotoFormat> format = CatalogueFormat(index);
    if (!format)
        return;
    FramingSubject subject;
    subject.picture = picture;
    subject.aspect = SheetPhotoSize(*format).AspectRatio();
    subject.rule = FormatRuleAt(index);
    subject.formatLabel = m_ui->format_cmb->currentText();
    subject.colourLost = m_tone != Tone::Colour;
    if (m_frame)
        subject.frame = FrameSource(*m_frame, subject.aspect);
    if (!m_framingDlg)
        m_framingDlg = new TFramingDlg([this](int position) { return Text(position); }, this);
    m_framingDlg->SetSubject(subject);
    m_framingDlg->SetFace(ShownFace(), FaceStatusWords());
    StartFaceSearch();
    AddLogLine(m_log.get(), QStringLiteral("Framing : ") + subject.formatLabel, kLogInfo);
    if (m_framingDlg->exec() != QDialog::Accepted)
        return;
    const QRect frame = m_framingDlg->Frame();
    if (frame.isEmpty())
        return;
    m_frame = frame;
    AddLogLine(m_log.get(),
        QStringLiteral("Framing : frame %1,%2,%3,%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()),
        kLogInfo);
    ShowFrame();
}

void TMainDlg::RefitFrame()
{
    const int index = FormatIndex();
    const std::optional<PhotoFormat> format = CatalogueFormat(index);
    if (!m_frame || !format)
        return;
    const double aspect = SheetPhotoSize(*format).AspectRatio();
    const QSize size = m_ui->img->Picture().size();
    if (const std::optional<FaceMarks> face = ShownFace())
        m_frame = ProposeFrame(size, *face, FormatRuleAt(index), aspect).frame;
    else
        m_frame = ScaleFrame(FrameSource(*m_frame, aspect), 1.0, aspect, size);
    ShowFrame();
}

// --- Sheet ------------------------------------------------------------------------------------------------

void TMainDlg::print_btnClick()
{
    const QImage& picture = m_ui->img->Picture();
    if (picture.width() <= 0 || !m_previewDlg)
        return;
    // A printer installed since the start is taken now, without starting the program again.
    FindPrinterAgain();
    if (!m_sheetPrinter)
        return;
    try {
        m_sheetPrinter->SetCount(m_ui->num_trk->value());
        m_sheetPrinter->UpdateMetrics();
        // The photo is painted from the picture itself, so the norm mask never reaches the sheet.
        const bool stretch = m_ui->AutoResize1->isChecked();
        // A framed picture prints its frame, never deformed.
        const auto paint = [picture, stretch, frame = PhotoFrame()](QImage& photo) {
            if (frame)
                FillPhotoFrom(photo, picture, *frame);
            else
                FillPhoto(photo, picture, stretch);
        };
        paint(m_sheetPrinter->Photo());
        SheetSource source;
        source.size = m_sheetPrinter->Size();
        source.count = m_sheetPrinter->Count();
        source.pictureFile = m_pictureFile;
        source.paintPhoto = [paint](QSize size) {
            QImage photo(size, QImage::Format_ARGB32);
            if (!photo.isNull())
                paint(photo);
            return photo;
        };
        m_previewDlg->SetPrinterAvailable(m_printerAvailable);
        m_previewDlg->SetSheet(m_sheetPrinter->Layout(), m_sheetPrinter->Photo(), std::move(source));
        AddLogLine(m_log.get(), QStringLiteral("Printing : Preview"), kLogInfo);
        if (!m_previewDlg->ShowPreview() || !m_printerAvailable)
            return;
        // The cut guides as the preview last showed them.
        m_sheetPrinter->SetCutGuides(ReadProductSetting(QStringLiteral("CutGuides")) == QLatin1String("1"));
        AddLogLine(m_log.get(), QStringLiteral("Printing : Operation in progress"), kLogInfo);
        m_sheetPrinter->PrintSheet(AppTitle());
        AddLogLine(m_log.get(), QStringLiteral("Printing : Done"), kLogInfo);
    } catch (const std::exception& error) {
        ReportPrinterError(error);
    }
}

void TMainDlg::ReportPrinterError(const std::exception& error)
{
    const QString text = QString::fromStdString(error.what());
    AddLogLine(m_log.get(), text, kLogError);
    ShowMessageBox(this, TranslateMessage(m_mainTs, text), 0, 2);
}

void TMainDlg::opt_btnClick()
{
    if (!FindPrinterAgain()) {
        ShowMessageBox(this, Text(0), 0, 2);
        return;
    }
    QSlider* slider = m_ui->num_trk;
    const int remembered = slider->value();
    if (m_environment.choosePrinter && m_environment.choosePrinter(*m_printer, this, Text(kTextOk))) {
        try {
            ResetPhotoCount();
            if (remembered <= slider->maximum())
                slider->setValue(remembered);
        } catch (const std::exception& error) {
            ReportPrinterError(error);
        }
    }
    ShowSelectedPrinter(m_printer->Name());
}

void TMainDlg::translate_btnClick()
{
    if (m_settingsDlg)
        m_settingsDlg->exec();
}

// --- The "?" menu -----------------------------------------------------------------------------------------

void TMainDlg::Help1Click()
{
    // The page of the language the windows show, English when that language has none; on a desktop that opens
    // nothing, the program shows it in a window of its own.
    const quint32 language = m_langue->LanguageLoaded() ? m_langue->CodeAt(m_langue->LanguageIndex()) : 0;
    const QString page = HelpPageOfLanguage(platform::ShippedFilesFolder(m_environment.programFile), language);
    if (RunShell(Launcher(), page))
        return;
    AddLogLine(m_log.get(), QStringLiteral("Help window : ") + page, kLogInfo);
    ShowHelpWindow(page, Launcher(), [this](const QString& english) { return m_mainTs->Translate(english); }, this);
}

void TMainDlg::OpenLogFile1Click()
{
    if (!m_log)
        return;
    // The log reaches the disk at exit; written now, it shows this run too.
    m_log->Save();
    RunShell(Launcher(), m_log->FileName());
}

void TMainDlg::BugreportFeaturerequestKnownissues1Click()
{
    ShellOpen(Launcher(), MakerSite() + QStringLiteral("/bugs/view_all_bug_page.php?project_id=6"));
}

void TMainDlg::ChangeLog1Click()
{
    ShellOpen(Launcher(), MakerSite() + QStringLiteral("/bugs/changelog_page.php?project_id=6"));
}

void TMainDlg::About1Click()
{
    if (m_aboutDlg)
        m_aboutDlg->ShowAbout();
}

void TMainDlg::Checkforupdate1Click()
{
    if (!m_updateChecker || m_updateChecker->Busy())
        return;
    m_ui->Checkforupdate1->setEnabled(false);
    AddLogLine(m_log.get(), QStringLiteral("Self update check..."), kLogInfo);
    m_updateChecker->Check(m_environment.programFile, [this](TOstrelLite& checker) { UpdateCheckDone(checker); });
}

void TMainDlg::UpdateCheckDone(TOstrelLite& checker)
{
    if (checker.NewVersion()) {
        AddLogLine(m_log.get(), QStringLiteral("New version of Brevlin is detected"), kLogInfo);
        if (AskYesNo(this, m_mainTs->Translate(MainDlgBuiltInTexts()[kTextNewVersion])) == kMsgYes)
            RunShell(Launcher(), MakerSite());
    } else if (checker.ReplyValid()) {
        AddLogLine(m_log.get(), QStringLiteral("Brevlin is already up to date."), kLogInfo);
        if (!m_silentUpdateCheck)
            ShowPlainMessage(m_mainTs->Translate(MainDlgBuiltInTexts()[kTextUpToDate]), this);
    }
    m_ui->Checkforupdate1->setEnabled(true);
    m_silentUpdateCheck = false;
}
