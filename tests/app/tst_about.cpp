// Tests of the About window (its form, texts, captions in two languages, the maker's links and the modal run) and
// of the help page that lies beside the program.
#include "app/U_MainDlg.h"
#include "app/U_about.h"
#include "lang/C_TextStorage.h"
#include "platform/RegistryStore.h"
#include "sheet/PhotoFormats.h"
#include "support/U_ShellFile.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString HelpSource()
{
    return QStringLiteral(BREVLIN_SOURCE_DIR "/data/help.htm");
}

// The caption of a label, button or group box.
QString Caption(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    return QStringLiteral("<no caption>");
}

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnvironment {
public:
    void Set(const char* name, const QByteArray& value)
    {
        Remember(name);
        qputenv(name, value);
    }
    void Unset(const char* name)
    {
        Remember(name);
        qunsetenv(name);
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    void Remember(const char* name)
    {
        m_saved.push_back({ name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt });
    }
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

} // namespace

class TestAbout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Brevlin")); }

    void theWindow()
    {
        TAboutDlg dlg;
        QCOMPARE(dlg.objectName(), QStringLiteral("AboutDlg"));
        QCOMPARE(dlg.minimumSize(), QSize(389, 285));
        QCOMPARE(dlg.maximumSize(), QSize(389, 285));
        QCOMPARE(dlg.font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(dlg.font().pointSize(), 8);
        QVERIFY(dlg.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(dlg.windowFlags().testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(!dlg.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!dlg.isSizeGripEnabled());
        QVERIFY(dlg.findChild<QPushButton*>(QStringLiteral("ok_btn"))->isDefault());

        // Our banner, drawn to fill the strip at the top.
        const auto* banner = dlg.findChild<QLabel*>(QStringLiteral("Image1"));
        QVERIFY(banner);
        QVERIFY(!banner->pixmap().isNull());
        QCOMPARE(banner->pixmap().deviceIndependentSize().toSize(), QSize(388, 96));
    }

    // Each control: its kind, where it sits, and its caption before the window is first filled. A label's
    // size is free; a zero size means the position alone is checked.
    void theControls_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        const auto control
            = [](const char* name, const char* parent, const char* kind, QRect geometry, const char* caption) {
                  QTest::newRow(name) << QString::fromLatin1(parent) << QByteArray(kind) << geometry
                                      << QString::fromLatin1(caption);
              };
        control("Image1", "AboutDlg", "QLabel", { 0, 0, 388, 96 }, "");
        control("all_grp", "AboutDlg", "QGroupBox", { 1, 97, 384, 184 }, "");
        control("Application_grp", "all_grp", "QGroupBox", { 5, 12, 249, 53 }, "Application");
        control("appname_lbl", "Application_grp", "QLabel", { 8, 16, 0, 0 }, "Application name :");
        control("version_lbl", "Application_grp", "QLabel", { 8, 32, 0, 0 }, "Version :");
        control("quillmoor_grp", "all_grp", "QGroupBox", { 260, 12, 113, 117 }, "Quillmoor");
        control("email_btn", "quillmoor_grp", "QPushButton", { 8, 16, 97, 28 }, "Email");
        control("web_btn", "quillmoor_grp", "QPushButton", { 8, 48, 97, 28 }, "Web Site");
        control("forum_btn", "quillmoor_grp", "QPushButton", { 8, 80, 97, 28 }, "Forums");
        control("ok_btn", "all_grp", "QPushButton", { 274, 139, 81, 33 }, "Ok");
    }

    void theControls()
    {
        QFETCH(QString, parent);
        QFETCH(QByteArray, kind);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        TAboutDlg dlg;
        const auto* control = dlg.findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(control);
        QCOMPARE(control->metaObject()->className(), kind);
        QCOMPARE(control->parentWidget()->objectName(), parent);
        QCOMPARE(control->pos(), geometry.topLeft());
        if (!geometry.size().isEmpty())
            QCOMPARE(control->size(), geometry.size());
        QCOMPARE(Caption(control), caption);
        // Every control lies wholly inside its parent.
        QVERIFY(control->parentWidget()->rect().contains(control->geometry()));
    }

    void theTextStore()
    {
        TAboutDlg dlg;
        TTextStorage* store = dlg.TS_about();
        QVERIFY(store);
        QCOMPARE(dlg.findChild<TTextStorage*>(QStringLiteral("TS_about")), store);
        QCOMPARE(store->parent(), &dlg);
        const QStringList builtIn { "About", "Application Name :", "Version :", "unused", "About %1" };
        QCOMPARE(store->Items(), builtIn);
        QCOMPARE(store->DefaultItems(), builtIn);
        QCOMPARE(AboutDlgBuiltInTexts(), builtIn);
    }

    // The window is filled anew before every showing: first in English, then in the language applied since.
    void fillAbout_data()
    {
        QTest::addColumn<QStringList>("translation");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("nameLabel");
        QTest::addColumn<QString>("versionLabel");
        QTest::newRow("English") << QStringList() << "3.0.0.12"
                                 << "About Brevlin"
                                 << "Application Name : Brevlin"
                                 << "Version : 3.0.0.12";
        QTest::newRow("French") << QStringList { "À propos", "Nom de l'application :", "Version :", "unused", "À propos de %1" }
                                << "3.0.0.12"
                                << "À propos de Brevlin"
                                << "Nom de l'application : Brevlin"
                                << "Version : 3.0.0.12";
        QTest::newRow("German, unused texts kept") << QStringList { "Über", "unused", "Fassung :" } << "1.0.0.1"
                                                   << "Über Brevlin"
                                                   << "Application Name : Brevlin"
                                                   << "Fassung : 1.0.0.1";
        // Language files made before the caption was one sentence: their "About" is used, the name never twice.
        QTest::newRow("German file of old, name in its About") << QStringList { "Über Brevlin" } << "1.0.0.1"
                                                   << "Über Brevlin"
                                                   << "Application Name : Brevlin"
                                                   << "Version : 1.0.0.1";
        QTest::newRow("a program without version") << QStringList() << ""
                                                   << "About Brevlin"
                                                   << "Application Name : Brevlin"
                                                   << "Version : ";
    }

    void fillAbout()
    {
        QFETCH(QStringList, translation);
        QFETCH(QString, version);
        QFETCH(QString, caption);
        QFETCH(QString, nameLabel);
        QFETCH(QString, versionLabel);
        platform::RecordingLauncher launcher;
        TAboutDlg dlg;
        dlg.SetProgram(&launcher, QStringLiteral("Brevlin"), version);
        dlg.FillAbout();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("About Brevlin"));

        // A language file replaces the lines it carries, position by position.
        QStringList items = dlg.TS_about()->Items();
        for (qsizetype i = 0; i < std::min(items.size(), translation.size()); ++i)
            items[i] = translation[i];
        dlg.TS_about()->SetItems(items);
        dlg.FillAbout();
        QCOMPARE(dlg.windowTitle(), caption);
        QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("appname_lbl"))->text(), nameLabel);
        QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("version_lbl"))->text(), versionLabel);
    }

    // Until the program says otherwise, the window names the application and reads the running program's
    // version; this test carries the program's version resource.
    void fillAboutBeforeTheProgramSaysAnything()
    {
        TAboutDlg dlg;
        dlg.FillAbout();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("About Brevlin"));
        QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("version_lbl"))->text(),
            QStringLiteral("Version : " BREVLIN_PROJECT_VERSION));
    }

    void theMakersLinks_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QUrl>("address");
        QTest::newRow("email") << "email_btn" << QUrl(QStringLiteral("mailto:") + MakerEmail());
        QTest::newRow("web site") << "web_btn" << QUrl(MakerSite());
        QTest::newRow("forums") << "forum_btn" << QUrl(MakerSite() + QStringLiteral("/forum"));
    }

    void theMakersLinks()
    {
        QFETCH(QString, button);
        QFETCH(QUrl, address);
        QVERIFY(address.isValid());
        platform::RecordingLauncher launcher;
        TAboutDlg dlg;
        dlg.SetProgram(&launcher, QStringLiteral("Brevlin"), QStringLiteral("1.0.0.1"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* control = dlg.findChild<QPushButton*>(button);
        QTest::mouseClick(control, Qt::LeftButton);
        QCOMPARE(launcher.Opened(), QList<QUrl> { address });

        // Without a mail program or browser the desktop refuses: nothing is said and the window stays.
        launcher.SetAccept(false);
        QTest::mouseClick(control, Qt::LeftButton);
        QCOMPARE(launcher.Opened(), QList<QUrl>({ address, address }));
        QVERIFY(dlg.isVisible());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY2(window == &dlg || !window->isVisible(), qPrintable(window->objectName()));
    }

    void theMakersAddressesAreWellFormed()
    {
        const QUrl site(MakerSite(), QUrl::StrictMode);
        QVERIFY(site.isValid());
        QCOMPARE(site.scheme(), QStringLiteral("https"));
        QVERIFY(!MakerSite().endsWith(QLatin1Char('/')));
        QVERIFY(!site.host().isEmpty());
        const QUrl mail(QStringLiteral("mailto:") + MakerEmail(), QUrl::StrictMode);
        QVERIFY(mail.isValid());
        QCOMPARE(MakerEmail().count(QLatin1Char('@')), 1);
    }

    // The modal run, driven as a user would: the window shows filled, and only its Ok button gives true.
    void showAbout_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("result");
        QTest::newRow("Ok button") << "ok" << true;
        QTest::newRow("Enter") << "enter" << true;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("window closed") << "close" << false;
    }

    void showAbout()
    {
        QFETCH(QString, how);
        QFETCH(bool, result);
        platform::RecordingLauncher launcher;
        QWidget owner;
        owner.resize(600, 500);
        owner.show();
        TAboutDlg dlg(&owner);
        dlg.SetProgram(&launcher, QStringLiteral("Brevlin"), QStringLiteral("3.0.0.12"));
        bool exposed = false;
        QString seenCaption;
        QString seenVersion;
        QPoint offCentre;
        QTimer::singleShot(0, &dlg, [&] {
            exposed = QTest::qWaitForWindowExposed(&dlg);
            seenCaption = dlg.windowTitle();
            seenVersion = dlg.findChild<QLabel*>(QStringLiteral("version_lbl"))->text();
            offCentre = dlg.geometry().center() - owner.geometry().center();
            if (how == QLatin1String("ok"))
                QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("ok_btn")), Qt::LeftButton);
            else if (how == QLatin1String("enter"))
                QTest::keyClick(&dlg, Qt::Key_Return);
            else if (how == QLatin1String("escape"))
                QTest::keyClick(&dlg, Qt::Key_Escape);
            else
                dlg.close();
        });
        QCOMPARE(dlg.ShowAbout(), result);
        QVERIFY(exposed);
        QCOMPARE(seenCaption, QStringLiteral("About Brevlin"));
        QCOMPARE(seenVersion, QStringLiteral("Version : 3.0.0.12"));
        QVERIFY2(offCentre.manhattanLength() <= 2, "centred on its owner");
        QVERIFY(!dlg.isVisible());
        QVERIFY(launcher.Opened().isEmpty());
    }

    // The build puts the help page beside the program, where F1 looks for it.
    void theHelpPageLiesBesideTheProgram()
    {
        const QString beside
            = QFileInfo(QStringLiteral(BREVLIN_EXECUTABLE)).absolutePath() + QStringLiteral("/help.htm");
        QVERIFY2(QFileInfo::exists(beside), qPrintable(beside));
        const QByteArray page = ReadAll(HelpSource());
        QVERIFY(!page.isEmpty());
        QCOMPARE(ReadAll(beside), page);
    }

    // The help names the catalogue's number of formats (the table itself, in the window's order and each
    // language's words, is checked with the other pages' in tst_help).
    void theHelpPageCountsTheFormats()
    {
        const QString page = QString::fromUtf8(ReadAll(HelpSource()));
        QVERIFY(page.contains(QStringLiteral("The %1 photo formats").arg(kFormatCount)));
    }

    // The folders and files the help names are the ones the program uses.
    void theHelpPageNamesTheRealPlaces()
    {
        ScopedEnvironment environment;
        environment.Set("HOME", "/home/someone");
        environment.Unset("XDG_CONFIG_HOME");
        environment.Unset("XDG_DATA_HOME");
        const QString page = QString::fromUtf8(ReadAll(HelpSource()));
        const auto fromHome
            = [](QString path) { return path.replace(QStringLiteral("/home/someone"), QStringLiteral("~")); };
        const QString title = TMainDlg::AppTitle();

        const QString store = fromHome(platform::RegistryStore::DefaultPath());
        QVERIFY2(page.contains(QStringLiteral("<code>") + store + QStringLiteral("</code>")), qPrintable(store));
        const QString data = fromHome(
            SpecialFolderPath(kFolderRoamingAppData) + QStringLiteral("/Quillmoor/") + title + QLatin1Char('/'));
        QVERIFY2(page.contains(QStringLiteral("<code>") + data + QStringLiteral("</code>")), qPrintable(data));
        for (const QString& file :
            { title + QStringLiteral(".log"), title + QStringLiteral(".jpg"), QStringLiteral("settings.ini") })
            QVERIFY2(page.contains(QStringLiteral("<code>") + file + QStringLiteral("</code>")), qPrintable(file));
    }

    // Every link inside the page leads somewhere, and the page is one whole document.
    void theHelpPageHoldsTogether()
    {
        const QString page = QString::fromUtf8(ReadAll(HelpSource()));
        QVERIFY(page.startsWith(QStringLiteral("<!DOCTYPE html>")));
        QVERIFY(page.contains(QStringLiteral("<title>Brevlin Help</title>")));
        QVERIFY(page.trimmed().endsWith(QStringLiteral("</html>")));
        QSet<QString> ids;
        static const QRegularExpression id(QStringLiteral("id=\"([^\"]+)\""));
        for (const QRegularExpressionMatch& match : id.globalMatch(page)) {
            QVERIFY2(!ids.contains(match.captured(1)), qPrintable(match.captured(1)));
            ids.insert(match.captured(1));
        }
        static const QRegularExpression link(QStringLiteral("href=\"#([^\"]*)\""));
        int links = 0;
        for (const QRegularExpressionMatch& match : link.globalMatch(page)) {
            QVERIFY2(ids.contains(match.captured(1)), qPrintable(match.captured(1)));
            ++links;
        }
        QVERIFY(links > 10);
        // Every opened element of these kinds is closed again.
        for (const char* tag :
            { "p", "ul", "ol", "li", "table", "tr", "td", "th", "h2", "h3", "code", "kbd", "span" }) {
            const QRegularExpression open(QStringLiteral("<%1[ >]").arg(QLatin1String(tag)));
            QCOMPARE(page.count(open), page.count(QStringLiteral("</%1>").arg(QLatin1String(tag))));
        }
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
