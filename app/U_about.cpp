// TAboutDlg: the about window: the program's name and version, and links to its maker.
#include "app/U_about.h"

#include "lang/C_TextStorage.h"
#include "support/U_ShellFile.h"

#include "ui_U_about.h"

#include <QCoreApplication>
#include <QIcon>

namespace {

// The banner is drawn at the size of the window's top strip.
constexpr QSize kBannerSize(388, 96);

} // namespace

QString MakerSite()
{
    return QStringLiteral(BREVLIN_MAKER_SITE);
}

QString MakerEmail()
{
    return QStringLiteral(BREVLIN_MAKER_EMAIL);
}

const QStringList& AboutDlgBuiltInTexts()
{
    // Position is what links a text to its translations in the language files: a text no longer used
    // stays as "unused" so that later positions never move.
    static const QStringList texts { QStringLiteral("About"), QStringLiteral("Application Name :"),
        QStringLiteral("Version :"), QStringLiteral("unused"), QStringLiteral("About %1") };
    return texts;
}

TAboutDlg::TAboutDlg(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::AboutDlg>())
{
    m_ui->setupUi(this);
    m_tsAbout = new TTextStorage(this, QStringLiteral("TS_about"), AboutDlgBuiltInTexts());
    // A fixed window with a title bar, a window menu and a minimise button; QDialog centres it on its owner.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(389, 285);

    const QPixmap banner = QIcon(QStringLiteral(":/about/about-banner.svg")).pixmap(kBannerSize);
    if (!banner.isNull()) {
        m_ui->Image1->setPixmap(banner);
        m_ui->Image1->resize(banner.deviceIndependentSize().toSize());
    }

    connect(m_ui->email_btn, &QPushButton::clicked, this, &TAboutDlg::email_btnClick);
    connect(m_ui->web_btn, &QPushButton::clicked, this, &TAboutDlg::web_btnClick);
    connect(m_ui->forum_btn, &QPushButton::clicked, this, &TAboutDlg::forum_btnClick);
}

TAboutDlg::~TAboutDlg() = default;

void TAboutDlg::SetProgram(platform::Launcher* launcher, const QString& title, const QString& version)
{
    m_launcher = launcher;
    m_title = title;
    m_version = version;
}

QString TAboutDlg::Title() const
{
    return m_title.value_or(QCoreApplication::applicationName());
}

QString TAboutDlg::Version()
{
    if (!m_version)
        m_version = FileVersionText(QCoreApplication::applicationFilePath());
    return *m_version;
}

platform::Launcher& TAboutDlg::ActiveLauncher()
{
    return m_launcher ? *m_launcher : m_desktopLauncher;
}

QString AboutCaption(const TTextStorage& texts, const QString& title)
{
    // One whole caption with the name in its place, where each language's grammar wants it ("Über Brevlin",
    // "À propos de Brevlin").
    const QString whole = texts.Translate(QStringLiteral("About %1"));
    const QString about = texts.Translate(QStringLiteral("About"));
    if (whole != QLatin1String("About %1") || about == QLatin1String("About"))
        return whole.arg(title);
    // A language file made before the caption was one sentence translates "About" alone, sometimes with the
    // name already in it ("Über Brevlin"): the name is added only when it is missing.
    return about.contains(title) ? about : about + QLatin1Char(' ') + title;
}

bool TAboutDlg::ShowAbout()
{
    FillAbout();
    return exec() == QDialog::Accepted;
}

void TAboutDlg::FillAbout()
{
    const QString title = Title();
    setWindowTitle(AboutCaption(*m_tsAbout, title));
    m_ui->appname_lbl->setText(m_tsAbout->Translate(QStringLiteral("Application Name :")) + QLatin1Char(' ') + title);
    m_ui->version_lbl->setText(m_tsAbout->Translate(QStringLiteral("Version :")) + QLatin1Char(' ') + Version());
}

// The shell's answer is not looked at: without a mail program or a browser nothing opens, and nothing is said.
void TAboutDlg::email_btnClick()
{
    ShellOpen(ActiveLauncher(), QStringLiteral("mailto:") + MakerEmail());
}

void TAboutDlg::web_btnClick()
{
    ShellOpen(ActiveLauncher(), MakerSite());
}

void TAboutDlg::forum_btnClick()
{
    ShellOpen(ActiveLauncher(), MakerSite() + QStringLiteral("/forum"));
}
