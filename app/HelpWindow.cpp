// HelpWindow: the help page shown by the program itself, and the page of the language the windows show.
#include "app/HelpWindow.h"

#include "lang/QtTranslation.h"
#include "platform/InstallLayout.h"
#include "platform/Launcher.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QStringDecoder>
#include <QTextBrowser>

namespace {

// The size the window opens at, unless the screen is smaller: wide enough for the page's tables.
constexpr QSize kOpeningSize { 800, 640 };

// True when `url` names a page of the help: an HTML file in the folder of the page `current`.
bool IsHelpPage(const QUrl& url, const QUrl& current)
{
    if (!url.isLocalFile() || !current.isLocalFile())
        return false;
    const QFileInfo file(url.toLocalFile());
    const QString suffix = file.suffix().toLower();
    return (suffix == QLatin1String("htm") || suffix == QLatin1String("html")) && file.isFile()
        && file.absoluteDir() == QFileInfo(current.toLocalFile()).absoluteDir();
}

// The program's own renderer draws no gradients: the page's light header text would stand on the light page.
// The header takes the colours of the headings instead, after the page's own rules so that they win.
const QString kOwnRendererStyle
    = QStringLiteral("<style>header, header h1 { color: #24496f; } header p { color: #627384; }</style>\n");

// A browser that reads the help pages with the header's colours made readable for it.
class HelpBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override
    {
        const QVariant resource = QTextBrowser::loadResource(type, name);
        if (type != QTextDocument::HtmlResource || resource.typeId() != QMetaType::QByteArray)
            return resource;
        const QByteArray bytes = resource.toByteArray();
        QString page = QStringDecoder::decoderForHtml(bytes).decode(bytes);
        const qsizetype head = page.indexOf(QLatin1String("</head>"), 0, Qt::CaseInsensitive);
        if (head >= 0)
            page.insert(head, kOwnRendererStyle);
        return page;
    }
};

} // namespace

QString HelpPageOfLanguage(const QString& folder, quint32 languageCode)
{
    // The translations are named as the language's locale is ("fr_FR" finds help-fr.htm, "pt_BR"
    // help-pt_BR.htm); a language the table does not know gives the C locale, whose name is none.
    return platform::HelpPageFor(folder, LocaleOfLanguageId(static_cast<quint16>(languageCode & 0xFFFF)).name());
}

HelpWindow::HelpWindow(platform::Launcher& launcher, Translate translate, QWidget* parent)
    : QDialog(parent)
    , m_launcher(launcher)
    , m_translate(std::move(translate))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
        | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    m_browser = new HelpBrowser(this);
    m_browser->setObjectName(QStringLiteral("page_brw"));
    // Every link comes to FollowLink: the browser alone would try to show a web address as a page.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::FollowLink);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpWindow::ShowTitle);

    auto* buttons = new QDialogButtonBox(this);
    m_close_btn = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    m_close_btn->setObjectName(QStringLiteral("close_btn"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_browser, 1);
    layout->addWidget(buttons);
    Retranslate();

    QSize size = kOpeningSize;
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

bool HelpWindow::ShowPage(const QString& page)
{
    Retranslate();
    QFile file(page);
    if (!file.open(QIODevice::ReadOnly)) {
        m_browser->setPlainText(m_translate(QStringLiteral("The help page %1 cannot be read."))
                                    .arg(QDir::toNativeSeparators(QFileInfo(page).absoluteFilePath())));
        m_showsPage = false;
        ShowTitle();
        return false;
    }
    file.close();
    const QUrl url = QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath());
    const bool readAgain = !m_showsPage;
    m_showsPage = true;
    // The page shown already keeps the place the user reads at; another one opens at its top.
    if (m_browser->source().adjusted(QUrl::RemoveFragment) != url)
        m_browser->setSource(url, QTextDocument::HtmlResource);
    else if (readAgain)
        m_browser->reload();
    ShowTitle();
    return true;
}

void HelpWindow::FollowLink(const QUrl& url)
{
    if (IsHelpPage(url, m_browser->source()))
        m_browser->setSource(url, QTextDocument::HtmlResource);
    else
        m_launcher.Open(url);
}

void HelpWindow::ShowTitle()
{
    const QString title = m_showsPage ? m_browser->documentTitle() : QString();
    setWindowTitle(title.isEmpty() ? QGuiApplication::applicationDisplayName() : title);
    m_browser->setAccessibleName(windowTitle());
}

void HelpWindow::Retranslate()
{
    m_close_btn->setText(m_translate(QStringLiteral("Close")));
}

HelpWindow* ShowHelpWindow(
    const QString& page, platform::Launcher& launcher, HelpWindow::Translate translate, QWidget* owner)
{
    HelpWindow* window = owner ? owner->findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!window) {
        window = new HelpWindow(launcher, std::move(translate), owner);
        // Made for the user to read and close; the next F1 makes another.
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->ShowPage(page);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
