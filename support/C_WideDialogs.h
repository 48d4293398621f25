// TWideOpenDialog: the open-file dialog of the program, which keeps every name and path as full Unicode text.
#pragma once

#include <QFlags>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

// The dialog's options, in the order the program has always listed them. Those that act here:
// ofAllowMultiSelect (several files, all in Files), ofFileMustExist (only an existing file is accepted),
// ofOverwritePrompt (a save dialog that asks before replacing a file), ofNoOverwriteQuestion (with
// ofOverwritePrompt: the dialog itself asks nothing, the program asks in OnCanClose about the name it will
// really write), ofForceShowHidden, ofNoDereferenceLinks; ofExtensionDifferent and ofReadOnly are set by
// Execute. The others are kept so settings that name them still read, and change nothing.
enum TOpenOption : quint32 {
    ofReadOnly = 1u << 0,
    ofOverwritePrompt = 1u << 1,
    ofHideReadOnly = 1u << 2,
    ofNoChangeDir = 1u << 3,
    ofShowHelp = 1u << 4,
    ofNoValidate = 1u << 5,
    ofAllowMultiSelect = 1u << 6,
    ofExtensionDifferent = 1u << 7,
    ofPathMustExist = 1u << 8,
    ofFileMustExist = 1u << 9,
    ofCreatePrompt = 1u << 10,
    ofShareAware = 1u << 11,
    ofNoReadOnlyReturn = 1u << 12,
    ofNoTestFileCreate = 1u << 13,
    ofNoNetworkButton = 1u << 14,
    ofNoLongNames = 1u << 15,
    ofOldStyleDialog = 1u << 16,
    ofNoDereferenceLinks = 1u << 17,
    ofEnableIncludeNotify = 1u << 18,
    ofEnableSizing = 1u << 19,
    ofDontAddToRecent = 1u << 20,
    ofForceShowHidden = 1u << 21,
    ofNoOverwriteQuestion = 1u << 22,
};
Q_DECLARE_FLAGS(TOpenOptions, TOpenOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOpenOptions)

// The file types a filter offers, as the dialog lists them: "JPEG|*.jpg;*.jpeg" (description and patterns
// in turns, patterns separated by ";") gives "JPEG (*.jpg *.jpeg)". A description without patterns ends
// the list; an empty description shows the patterns; "*.*" means every file. Empty filter: no types.
QStringList BuildFilterBuffer(const QString& filter);

// What the user chose: the first path, and every path in order.
struct TSelection {
    QString fileName;
    QStringList files;

    bool operator==(const TSelection&) const = default;
};
// The paths of the names chosen in `folder`: a name that is not absolute gets the folder in front (with a
// "/" between them). Without `multiSelect` only the first name counts. Empty names are skipped.
TSelection SplitSelection(const QString& folder, const QStringList& chosen, bool multiSelect);

// Answers an open-file dialog in place of the user: gets the dialog set up as it would be shown and returns
// the names chosen (full paths, or names in the dialog's folder), or nothing to cancel it.
using OpenDialogAnswerer = std::function<std::optional<QStringList>(QFileDialog& dialog)>;
// Routes every open-file dialog of the program to `answerer` instead of the user (tests); an empty answerer
// restores real dialogs. Returns the answerer it replaces. While OnCanClose refuses a choice the dialog
// stays open, so the answerer is asked again until it cancels or a choice is accepted.
OpenDialogAnswerer SetOpenDialogAnswerer(OpenDialogAnswerer answerer);

// A non-visual component that asks the user for one or more files with the system's file chooser. Owned by
// the form it sits on (the main window holds one for loading pictures and saving sheets); the dialog itself
// lives only while Execute runs. User-interface thread only.
class TWideOpenDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString DefaultExt READ DefaultExt WRITE SetDefaultExt)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(int FilterIndex READ FilterIndex WRITE SetFilterIndex)
    Q_PROPERTY(QString InitialDir READ InitialDir WRITE SetInitialDir)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)

public:
    using TNotifyEvent = std::function<void(TWideOpenDialog& sender)>;
    using TCanCloseEvent = std::function<void(TWideOpenDialog& sender, bool& canClose)>;

    explicit TWideOpenDialog(QObject* owner = nullptr);
    ~TWideOpenDialog() override;

    // Shows the dialog modally over the active window; true when the user confirmed a choice, which is then
    // in FileName and Files. Cancelled: false, FileName unchanged, Files empty.
    bool Execute();

    // The extension a typed name without one gets ("jpg"; a leading "." is ignored).
    QString DefaultExt() const { return m_defaultExt; }
    void SetDefaultExt(const QString& extension) { m_defaultExt = extension; }
    // The chosen path; set before Execute it pre-fills the name (and, with a folder, opens there). While the
    // dialog is open: the name selected in it now.
    QString FileName() const;
    void SetFileName(const QString& name) { m_fileName = name; }
    // Every path of the last confirmed choice (several with ofAllowMultiSelect).
    const QStringList& Files() const { return m_files; }
    // The file types offered, in the form "description|patterns|description|patterns".
    QString Filter() const { return m_filter; }
    void SetFilter(const QString& filter) { m_filter = filter; }
    // The file type selected, from 1; out of range selects the first. While open: the one selected now.
    int FilterIndex() const;
    void SetFilterIndex(int index) { m_filterIndex = index; }
    // The folder the dialog opens in when FileName names none.
    QString InitialDir() const { return m_initialDir; }
    // Stores `folder` without its trailing "/" ("/photos/" becomes "/photos"; "/" stays).
    void SetInitialDir(const QString& folder);
    // The options (see TOpenOption); ofHideReadOnly and ofEnableSizing unless set otherwise.
    TOpenOptions Options() const { return m_options; }
    void SetOptions(TOpenOptions options) { m_options = options; }
    // The dialog's caption; empty: the system's own ("Open", or "Save As" with ofOverwritePrompt).
    QString Title() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }

    // Events: the dialog is about to show; it is closed (whatever the answer); the user confirmed a choice, which
    // the handler may refuse to keep the dialog open (FileName and Files hold the choice meanwhile); the
    // folder shown, the selection or the file type changed (the last three come from the real dialog only).
    void SetOnShow(TNotifyEvent handler) { m_onShow = std::move(handler); }
    void SetOnClose(TNotifyEvent handler) { m_onClose = std::move(handler); }
    void SetOnCanClose(TCanCloseEvent handler) { m_onCanClose = std::move(handler); }
    void SetOnFolderChange(TNotifyEvent handler) { m_onFolderChange = std::move(handler); }
    void SetOnSelectionChange(TNotifyEvent handler) { m_onSelectionChange = std::move(handler); }
    void SetOnTypeChange(TNotifyEvent handler) { m_onTypeChange = std::move(handler); }

private:
    void Configure(QFileDialog& dialog) const;
    QWidget* DialogParent() const;
    // What the open dialog holds as chosen now.
    TSelection Chosen(const QFileDialog& dialog, const QStringList& names) const;
    // Asks OnCanClose about `selection`; true when there is no handler.
    bool CanClose(const TSelection& selection);
    std::optional<TSelection> RunAnswered(QFileDialog& dialog);
    std::optional<TSelection> RunShown(QFileDialog& dialog);
    int IndexOfFilter(const QFileDialog& dialog) const;
    void Fire(const TNotifyEvent& event);

    QString m_defaultExt;
    QString m_fileName;
    QStringList m_files;
    QString m_filter;
    int m_filterIndex = 1;
    QString m_initialDir;
    TOpenOptions m_options = TOpenOptions(ofHideReadOnly) | ofEnableSizing;
    QString m_title;
    TNotifyEvent m_onShow;
    TNotifyEvent m_onClose;
    TCanCloseEvent m_onCanClose;
    TNotifyEvent m_onFolderChange;
    TNotifyEvent m_onSelectionChange;
    TNotifyEvent m_onTypeChange;
    QFileDialog* m_dialog = nullptr; // while Execute runs
    bool m_deciding = false; // while OnCanClose runs: FileName is the choice it decides on
    int m_liveFilterIndex = 1;
};
