// TMainDlg: the main window, its start-up on the first activation of the program, and its shutdown.
#pragma once

#include "sheet/FaceMarks.h"
#include "sheet/IDPrinter.h"
#include "sheet/PhotoFormats.h"
#include "sheet/PictureFile.h"
#include "support/DataFolderClaim.h"

#include <QMainWindow>
#include <QStringList>

#include <atomic>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

class FaceFinder;
class QLabel;
class TFramingDlg;
struct FaceSearch;
class TAboutDlg;
class TApplicationEvents;
class TLangList;
class TLogFile;
class TOstrelLite;
class TSettingsDlg;
class TTextStorage;
class TWideOpenDialog;
class Tpreviewdlg;
namespace platform {
class Launcher;
}
namespace Ui {
class MainDlg;
}

// Where the main window finds the system: the program file and the printers. Tests replace the printers
// with virtual pages.
struct MainDlgEnvironment {
    QString programFile; // full path of the running program
    QStringList arguments; // command-line parameters, without the program
    std::function<QStringList()> printers; // installed printers, in the system's order
    std::function<QString()> currentPrinter; // the current (default) printer's name
    std::function<std::unique_ptr<platform::Printer>(const QString&)> openPrinter; // throws PrinterError
    // Shows the print dialog for `printer` over `owner`; true when the user confirmed it. The printer's
    // name and page may have changed afterwards.
    // Its accept button reads `okText`: it sets the printer up, printing starts from the preview.
    std::function<bool(platform::Printer& printer, QWidget* owner, const QString& okText)> choosePrinter;
    // Opens files and addresses (help page, log, maker's pages, saved sheets).
    std::shared_ptr<platform::Launcher> launcher;

    // The real system: this program, its arguments and the printers of CUPS.
    static MainDlgEnvironment System();
};

// The main window. Owns the log, the sheet engine and its printer; everything else is owned by the form.
// Created once; the start-up runs on the first activation of the application, the shutdown when the
// window closes. User-interface thread only.
class TMainDlg : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainDlg(MainDlgEnvironment environment, QWidget* parent = nullptr);
    ~TMainDlg() override;

    // The title that names the log, the working copy, the data folder and the caption.
    static QString AppTitle() { return QStringLiteral("Brevlin"); }
    // True when no installed copy of the program is known: settings then travel in settings.ini.
    static bool PortableMode();

    TTextStorage* main_ts() const { return m_mainTs; }
    TLangList* langue() const { return m_langue; }
    TLogFile* Log() const { return m_log.get(); }
    TIDPrinter* SheetPrinter() const { return m_sheetPrinter.get(); }
    bool Started() const { return m_started; }
    QString ProgramFolder() const;
    // The English help page, in the shipped files' folder (share/brevlin/ once installed, else beside the
    // program); F1 opens the page of the language the windows show, which lies beside it.
    QString HelpPage() const;
    QString DataFolder() const { return m_dataFolder; }
    QString WorkFile() const { return m_workFile; }

    // The windows the main window opens: settings (the language), preview and About. Not owned.
    void SetForms(TSettingsDlg* settings, Tpreviewdlg* preview, TAboutDlg* about);

    // The first activation: log header, printers, sheet engine, mask layer, format list, last format.
    void AppEvtActivate();
    // Caption and format list in the current language.
    void langueAfterLanguageSwitch();
    // Refills format_cmb with the labels, keeping the selected index.
    void BuildFormatList();
    // Applies the selected format: photo size, picture height, slider range, stored index.
    void format_cmbChange();
    // The slider's range from the sheet capacity, its position at the maximum.
    void ResetPhotoCount();
    void num_trkChange(int position);
    // Switches "Auto Resize": stretch the picture or keep its proportions.
    void AutoResize1Click();
    void normmask_chkClick();
    void Exit1Click();

    // Asks for a JPEG picture and loads it.
    void open_btnClick();
    // Copies `path` to the working copy and shows it; an unreadable picture is reported and the picture
    // shown before stays. True when the picture was shown.
    bool LoadPicture(const QString& path);
    // The files dropped on the window: the first one is loaded when it is a JPEG, then the list is emptied.
    void FilesDropped();
    QStringList& DroppedFiles() { return m_droppedFiles; }
    // The adjustments of the picture shown.
    void rot_btnClick();
    void Greyscale1Click();
    void Sepia1Click();
    void Restoreoriginalpicture1Click();
    // Warns when the picture's proportions differ from the format's by more than 2 %, and offers to frame
    // the face.
    void CheckAspectRatio();
    // The framing window over the picture shown; OK makes its frame the part of the picture that prints.
    void Frametheface1Click();
    // The catalogue index of the format chosen, whatever the list's language and order; -1 when none.
    int FormatIndex() const;
    // Chooses the format at catalogue index `index` in the list (the first row when it is not there).
    void SelectFormat(int index);
    // True while a printer is there to print on; without one, sheets are only saved.
    bool PrinterAvailable() const { return m_printerAvailable; }
    // The picture file the user loaded last (not the working copy); empty before the first.
    QString PictureFile() const { return m_pictureFile; }
    // The frame of the picture shown, in its pixels; empty when the whole picture is used.
    QRect PictureFrame() const { return m_frame.value_or(QRect()); }
    // The part of the picture the photo is painted from: the frame, of the format's exact proportions.
    std::optional<QRect> PhotoFrame() const;
    TFramingDlg* FramingDlg() const { return m_framingDlg; }
    // Waits for a face search under way to end and delivers its result (for tests).
    void WaitForFaceSearch();

    // The sheet: photo, preview, then the print job when the preview says so.
    void print_btnClick();
    // The print dialog: another printer or other paper, then the count range again.
    void opt_btnClick();
    // The settings window (the language).
    void translate_btnClick();

    // The "?" menu.
    void Help1Click();
    void OpenLogFile1Click();
    void BugreportFeaturerequestKnownissues1Click();
    void ChangeLog1Click();
    void About1Click();
    // Asks the maker's server whether a newer version exists; the answer arrives in UpdateCheckDone.
    void Checkforupdate1Click();
    void UpdateCheckDone(TOstrelLite& checker);
    TOstrelLite* UpdateChecker() const { return m_updateChecker.get(); }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void FormDestroy();
    QString SettingsIniPath() const;
    // The window caption: title, " v" and the program file's version.
    QString Caption();
    // The program file's version, four numbers joined by dots (empty without a version resource).
    QString VersionText();
    void WriteHeader(qsizetype printerCount);
    // Puts the window in the middle of the screen's free area.
    void CentreOnScreen();
    // Logs where the language files and the help page were found.
    void WriteShippedFiles();
    void ShowSelectedPrinter(const QString& current);
    void SetPhotoCountMaximum(int maximum);
    // Opens the current one of `printers` with the paper kept for it, and lays the sheet out on it; logs the
    // list. False when there is none or it cannot be opened.
    bool OpenPrinter(const QStringList& printers);
    // Says that no printer is installed and lays sheets out on a page of its own meanwhile.
    void NoPrinter();
    // Without a printer, asks the print system again; true when there is a printer now.
    bool FindPrinterAgain();
    // Sizes the photo area to the format's proportions within the picture group.
    void PlacePictureArea();
    void ShowPicture(const QImage& picture);
    // Decodes `file` on a worker thread while the window goes on painting and answering the system (a
    // request to end the program gives the decoding up); the user's input waits, under a busy cursor.
    PictureResult DecodeInBackground(const QString& file);
    void AdjustPixels(const char* logLine, QImage (*adjusted)(const QImage&));
    // A text of main_ts in the current language.
    QString Text(int position) const;
    // Shows the frame (or the whole picture) in the picture area.
    void ShowFrame();
    // The face in the picture shown, turned as it is; empty when unknown or not found.
    std::optional<FaceMarks> ShownFace() const;
    QString FaceStatusWords() const;
    // Looks for the face of the loaded picture on a worker thread; the answer arrives in FaceSearchDone.
    void StartFaceSearch();
    void FaceSearchDone(int generation, const FaceSearch& search);
    // A new format: the frame is proposed again for it, from the face when it is known.
    void RefitFrame();
    void ReportPrinterError(const std::exception& error);
    platform::Launcher& Launcher();

    std::unique_ptr<Ui::MainDlg> m_ui;
    MainDlgEnvironment m_environment;
    TTextStorage* m_mainTs = nullptr;
    std::unique_ptr<TLogFile> m_log;
    std::unique_ptr<platform::Printer> m_printer;
    std::unique_ptr<TIDPrinter> m_sheetPrinter;
    QLabel* m_mask = nullptr; // the hidden holder of the norm-mask drawing
    TApplicationEvents* m_appEvt = nullptr;
    TLangList* m_langue = nullptr;
    TWideOpenDialog* m_wod = nullptr;
    TSettingsDlg* m_settingsDlg = nullptr;
    Tpreviewdlg* m_previewDlg = nullptr;
    TAboutDlg* m_aboutDlg = nullptr;
    std::unique_ptr<TOstrelLite> m_updateChecker;
    bool m_silentUpdateCheck = false;
    QStringList m_droppedFiles;
    QStringList m_printers;
    std::optional<QString> m_versionText;
    QString m_workFile;
    QString m_pictureFile;
    bool m_printerAvailable = false;
    QSize m_pictureGroupSpare;
    QImage m_loadedPicture; // the working copy's pixels, shared with the picture shown until it is changed
    // The frame, in the pixels of the picture shown, which is the loaded picture turned m_turns quarter turns
    // clockwise and made grey or sepia as m_tone says.
    std::optional<QRect> m_frame;
    int m_turns = 0;
    enum class Tone { Colour, Grey, Sepia } m_tone = Tone::Colour;
    // The face of the loaded picture, in its pixels, once looked for. A new picture counts up the generation,
    // so a search of the picture before is dropped when it ends.
    struct FaceState {
        bool searched = false;
        bool searching = false;
        int status = 0;  // FaceStatus
        std::optional<FaceMarks> marks;
        QString error;
    } m_face;
    int m_pictureGeneration = 0;
    std::shared_ptr<FaceFinder> m_faceFinder;
    std::thread m_faceThread;
    TFramingDlg* m_framingDlg = nullptr;
    // While a picture decodes on its worker thread: set to give it up (the window is closing).
    std::atomic<bool> m_cancelLoading { false };
    bool m_loading = false;
    bool m_closeWhenLoaded = false;
    QString m_dataFolder;
    bool m_dataFolderIsProgramFolder = false;
    // This copy's hold on the data folder, shared with the other running copies.
    TDataFolderClaim m_dataClaim;
    bool m_activationPending = true;
    bool m_started = false;
    bool m_closed = false;
    bool m_placed = false;
};

// The picture named on the command line, as an absolute path: the first argument that is neither an option
// ("-..." or the template's "/CO") nor empty; a file: address counts as its path. Empty when there is none.
QString PictureArgument(const QStringList& arguments);

// Names the application after its title. No display name is set: the system would append it to every
// window's caption ("Preview — Brevlin"), and each window's caption is to read exactly as it is set.
void NameApplication();

// Makes log-out, shutdown and Ctrl+C in a terminal close the program as its Exit command does: open
// message boxes and dialogs first, then `mainDlg` with its shutdown.
void CloseOnTerminationRequest(TMainDlg& mainDlg);
