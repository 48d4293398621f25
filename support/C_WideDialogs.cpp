// TWideOpenDialog: the open-file dialog of the program over QFileDialog.
#include "support/C_WideDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <utility>

namespace {

OpenDialogAnswerer& Answerer()
{
    static OpenDialogAnswerer answerer;
    return answerer;
}

// "jpg" for both "jpg" and ".jpg".
QString BareExtension(const QString& extension)
{
    return extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
}

// The file dialog with a last word before it closes on a choice: the program may refuse it and keep the
// dialog open. It runs after the dialog's own checks (file exists, overwrite question).
class ChoosingDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    std::function<bool()> m_canAccept;

    void done(int result) override
    {
        if (result == QDialog::Accepted && m_canAccept && !m_canAccept())
            return;
        QFileDialog::done(result);
    }
};

} // namespace

QStringList BuildFilterBuffer(const QString& filter)
{
    QStringList filters;
    if (filter.isEmpty())
        return filters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& part : parts[i + 1].split(QLatin1Char(';'))) {
            const QString pattern = part.trimmed();
            // "*.*" is every file to our users; to the file chooser it would be every name with a dot.
            if (!pattern.isEmpty())
                patterns.append(pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        }
        if (patterns.isEmpty())
            break;
        const QString description = parts[i].trimmed();
        const QString joined = patterns.join(QLatin1Char(' '));
        filters.append(description.isEmpty() ? joined : description + QStringLiteral(" (") + joined + QLatin1Char(')'));
    }
    return filters;
}

TSelection SplitSelection(const QString& folder, const QStringList& chosen, bool multiSelect)
{
    TSelection selection;
    QString prefix = folder;
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    for (const QString& name : chosen) {
        if (name.isEmpty())
            continue;
        selection.files.append(QDir::isAbsolutePath(name) ? name : prefix + name);
        if (!multiSelect)
            break;
    }
    selection.fileName = selection.files.value(0);
    return selection;
}

OpenDialogAnswerer SetOpenDialogAnswerer(OpenDialogAnswerer answerer)
{
    return std::exchange(Answerer(), std::move(answerer));
}

TWideOpenDialog::TWideOpenDialog(QObject* owner)
    : QObject(owner)
{
}

TWideOpenDialog::~TWideOpenDialog() = default;

QString TWideOpenDialog::FileName() const
{
    if (m_dialog && !m_deciding)
        return Chosen(*m_dialog, m_dialog->selectedFiles()).fileName;
    return m_fileName;
}

int TWideOpenDialog::FilterIndex() const
{
    return m_dialog ? IndexOfFilter(*m_dialog) : m_filterIndex;
}

void TWideOpenDialog::SetInitialDir(const QString& folder)
{
    m_initialDir = folder;
    if (m_initialDir.size() > 1 && m_initialDir.endsWith(QLatin1Char('/')))
        m_initialDir.chop(1);
}

bool TWideOpenDialog::Execute()
{
    m_files.clear();
    // The file chooser is a widget: without a widget application there is nothing to show.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString previousName = m_fileName;
    ChoosingDialog dialog(DialogParent());
    Configure(dialog);
    m_liveFilterIndex = IndexOfFilter(dialog);
    dialog.m_canAccept = [this, &dialog] { return CanClose(Chosen(dialog, dialog.selectedFiles())); };
    m_dialog = &dialog;
    Fire(m_onShow);
    const std::optional<TSelection> chosen = Answerer() ? RunAnswered(dialog) : RunShown(dialog);
    const int filterIndex = IndexOfFilter(dialog);
    m_dialog = nullptr;
    if (!chosen || chosen->files.isEmpty()) {
        m_fileName = previousName;
        m_files.clear();
        Fire(m_onClose);
        return false;
    }
    m_fileName = chosen->fileName;
    m_files = chosen->files;
    m_filterIndex = filterIndex;
    // There is no read-only box to tick; the extension is compared with the one a typed name gets.
    m_options &= ~TOpenOptions(ofReadOnly | ofExtensionDifferent);
    const QString extension = BareExtension(m_defaultExt);
    if (!extension.isEmpty() && QFileInfo(m_fileName).suffix().compare(extension, Qt::CaseInsensitive) != 0)
        m_options |= ofExtensionDifferent;
    Fire(m_onClose);
    return true;
}

void TWideOpenDialog::Configure(QFileDialog& dialog) const
{
    if (!m_title.isEmpty())
        dialog.setWindowTitle(m_title);
    dialog.setAcceptMode(m_options.testFlag(ofOverwritePrompt) ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (m_options.testFlag(ofAllowMultiSelect))
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else if (m_options.testFlag(ofFileMustExist))
        dialog.setFileMode(QFileDialog::ExistingFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    QFileDialog::Options options;
    if (m_options.testFlag(ofNoDereferenceLinks))
        options |= QFileDialog::DontResolveSymlinks;
    if (m_options.testFlag(ofNoOverwriteQuestion))
        options |= QFileDialog::DontConfirmOverwrite;
    // A desktop's own chooser closes before the program is asked, so it could not stay open on a refusal.
    if (m_onCanClose)
        options |= QFileDialog::DontUseNativeDialog;
    dialog.setOptions(options);
    if (m_options.testFlag(ofForceShowHidden))
        dialog.setFilter(dialog.filter() | QDir::Hidden);

    const QStringList filters = BuildFilterBuffer(m_filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const bool inRange = m_filterIndex >= 1 && m_filterIndex <= filters.size();
        dialog.selectNameFilter(filters[inRange ? m_filterIndex - 1 : 0]);
    }
    dialog.setDefaultSuffix(BareExtension(m_defaultExt));

    // A FileName with a folder opens that folder; a bare name opens InitialDir.
    if (!m_fileName.isEmpty()) {
        const QDir base(m_initialDir.isEmpty() ? QDir::currentPath() : m_initialDir);
        const QFileInfo file(base.absoluteFilePath(m_fileName));
        dialog.setDirectory(file.absolutePath());
        dialog.selectFile(file.fileName());
    } else if (!m_initialDir.isEmpty()) {
        dialog.setDirectory(m_initialDir);
    }
}

QWidget* TWideOpenDialog::DialogParent() const
{
    // Over whatever the user is looking at: a modal window such as the preview, else the active window.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const auto* owner = qobject_cast<QWidget*>(parent());
    return owner ? owner->window() : nullptr;
}

TSelection TWideOpenDialog::Chosen(const QFileDialog& dialog, const QStringList& names) const
{
    return SplitSelection(dialog.directory().absolutePath(), names, m_options.testFlag(ofAllowMultiSelect));
}

bool TWideOpenDialog::CanClose(const TSelection& selection)
{
    if (!m_onCanClose)
        return true;
    m_fileName = selection.fileName;
    m_files = selection.files;
    m_deciding = true;
    bool canClose = true;
    m_onCanClose(*this, canClose);
    m_deciding = false;
    m_files.clear();
    return canClose;
}

std::optional<TSelection> TWideOpenDialog::RunAnswered(QFileDialog& dialog)
{
    // A copy: the answerer may replace itself while it answers.
    const OpenDialogAnswerer answerer = Answerer();
    while (const std::optional<QStringList> names = answerer(dialog)) {
        const TSelection selection = Chosen(dialog, *names);
        if (selection.files.isEmpty())
            return std::nullopt;
        if (CanClose(selection))
            return selection;
    }
    return std::nullopt;
}

std::optional<TSelection> TWideOpenDialog::RunShown(QFileDialog& dialog)
{
    connect(&dialog, &QFileDialog::directoryEntered, this, [this] { Fire(m_onFolderChange); });
    connect(&dialog, &QFileDialog::currentChanged, this, [this] { Fire(m_onSelectionChange); });
    connect(&dialog, &QFileDialog::filterSelected, this, [this, &dialog] {
        const int index = IndexOfFilter(dialog);
        if (index != m_liveFilterIndex) {
            m_liveFilterIndex = index;
            Fire(m_onTypeChange);
        }
    });
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return Chosen(dialog, dialog.selectedFiles());
}

int TWideOpenDialog::IndexOfFilter(const QFileDialog& dialog) const
{
    const qsizetype index = BuildFilterBuffer(m_filter).indexOf(dialog.selectedNameFilter());
    return index >= 0 ? int(index) + 1 : m_filterIndex;
}

void TWideOpenDialog::Fire(const TNotifyEvent& event)
{
    if (event)
        event(*this);
}
