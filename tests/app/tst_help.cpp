// Tests of the help: the page of each interface language, the translated pages as shipped beside the program, and
// the program's own help window where the desktop opens nothing. Offscreen, with virtual printers.
#include "app/HelpWindow.h"
#include "app/U_MainDlg.h"
#include "app/U_MsgDlg.h"
#include "lang/C_LangPack.h"
#include "lang/QtTranslation.h"
#include "platform/Launcher.h"
#include "sheet/Framing.h"
#include "sheet/PhotoFormats.h"
#include "sheet/PictureTypes.h"

#include "MainDlgFixture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <cmath>

namespace {

const QString kSourceDir = QStringLiteral(BREVLIN_SOURCE_DIR);
const QString kProgramFolder = QStringLiteral(BREVLIN_PROGRAM_DIR);

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool WriteText(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// The shipped catalogues' names ("fr", "pt_BR"), English left out.
QStringList TranslatedLanguages()
{
    QStringList names;
    for (const QString& file : QDir(kSourceDir + "/translations").entryList({ "*.po" }, QDir::Files, QDir::Name)) {
        if (file != QLatin1String("en.po"))
            names << file.chopped(3);
    }
    return names;
}

// One gettext string: its quoted lines joined, the escapes read.
QString PoString(const QStringList& quoted)
{
    QString text;
    for (const QString& line : quoted) {
        const QString inner = line.mid(line.indexOf('"') + 1).chopped(1);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            if (inner[i] == '\\' && i + 1 < inner.size()) {
                const QChar next = inner[++i];
                text += next == 'n' ? QChar('\n') : next;
            } else {
                text += inner[i];
            }
        }
    }
    return text;
}

// A catalogue as the interface shows it: each English text with its translations, and the header's fields.
struct Catalogue {
    QMultiHash<QString, QString> texts;
    QString header;

    explicit Catalogue(const QString& path)
    {
        for (const QString& entry : ReadText(path).split("\n\n")) {
            QStringList id;
            QStringList str;
            QStringList* current = nullptr;
            for (const QString& line : entry.split('\n')) {
                if (line.startsWith("msgid "))
                    current = &id;
                else if (line.startsWith("msgstr "))
                    current = &str;
                else if (!line.startsWith('"'))
                    current = nullptr;
                if (current)
                    current->append(line);
            }
            if (id.isEmpty() || str.isEmpty())
                continue;
            if (PoString(id).isEmpty())
                header = PoString(str);
            else
                texts.insert(PoString(id), PoString(str));
        }
    }

    // The X-Language-Code of the header, as the language list's code.
    quint32 LanguageCode() const
    {
        static const QRegularExpression field(QStringLiteral("X-Language-Code: ([0-9A-Fa-f]+)"));
        return field.match(header).captured(1).toUInt(nullptr, 16);
    }
};

// A menu or button name as written in the help and in the interface: without the "&" of its mnemonic, the
// colon of a label or the line break of a two-line button, "..." and "…" alike.
QString PlainName(QString name)
{
    name.replace('\n', ' ');
    name.remove(QRegularExpression(QStringLiteral("&(?=\\S)")));
    name.replace(QStringLiteral("..."), QStringLiteral("…"));
    name.remove(QRegularExpression(QStringLiteral("\\s*:$")));
    return name.trimmed();
}

QString Unescaped(QString html)
{
    return html.replace("&gt;", ">").replace("&lt;", "<").replace("&amp;", "&");
}

QStringList Captures(const QString& text, const QString& pattern)
{
    QStringList found;
    for (const QRegularExpressionMatch& match : QRegularExpression(pattern).globalMatch(text))
        found << match.captured(1);
    return found;
}

// Where a page is not well-formed: an element closed out of order or left open, an unknown character
// reference. Empty when it is whole.
QString FormFault(const QString& page)
{
    static const QRegularExpression tag(QStringLiteral("<(/?)([A-Za-z][A-Za-z0-9]*)[^>]*>"));
    static const QStringList empty { "meta", "br", "img", "hr", "link", "input" };
    QStringList open;
    for (const QRegularExpressionMatch& match : tag.globalMatch(page)) {
        const QString name = match.captured(2).toLower();
        if (empty.contains(name))
            continue;
        if (match.captured(1).isEmpty()) {
            open << name;
        } else if (open.isEmpty() || open.takeLast() != name) {
            return QStringLiteral("</%1> on line %2").arg(name).arg(page.left(match.capturedStart()).count('\n') + 1);
        }
    }
    if (!open.isEmpty())
        return QStringLiteral("<%1> never closed").arg(open.join("> <"));
    static const QRegularExpression reference(QStringLiteral("&(?![A-Za-z]+;|#[0-9]+;)"));
    if (const QRegularExpressionMatch match = reference.match(page); match.hasMatch())
        return QStringLiteral("a bare & on line %1").arg(page.left(match.capturedStart()).count('\n') + 1);
    return QString();
}

// The format table's rows, each "country|format|printed size".
QStringList FormatRows(const QString& page)
{
    const qsizetype start = page.indexOf("<table id=\"formats\">");
    const QString table = page.mid(start, page.indexOf("</table>", start) - start);
    QStringList rows;
    static const QRegularExpression row(QStringLiteral("<tr><td>([^<]*)</td><td>([^<]*)</td><td>([^<]*)</td></tr>"));
    for (const QRegularExpressionMatch& match : row.globalMatch(table))
        rows << Unescaped(match.captured(1)) + '|' + match.captured(2) + '|' + match.captured(3);
    return rows;
}

// The format list as the window shows it in the catalogue's language, each row "country|format|printed size":
// the countries and the inch unit as the catalogue translates them (English has no translations), in the
// order the language sorts the countries, and the printed photo's size in millimetres written as the
// language writes numbers. `untranslated` collects the countries the catalogue does not translate.
QStringList FormatListRows(const Catalogue& catalogue, bool english, QStringList& untranslated)
{
    const auto translate = [&](const QString& text) {
        if (english)
            return text;
        if (!catalogue.texts.contains(text))
            untranslated << text;
        return catalogue.texts.value(text, text);
    };
    const QString inch = english ? QStringLiteral("in") : catalogue.texts.value(QStringLiteral("in"));
    const QLocale locale = LocaleOfLanguageId(quint16(catalogue.LanguageCode() & 0xFFFF));
    QStringList rows;
    for (const FormatListRow& row : FormatListByCountry(translate, inch, locale)) {
        const PhotoSize size = SheetPhotoSize(*CatalogueFormat(row.index));
        const auto millimetres = [&](double length) {
            const double mm = size.inches ? length * 25.4 : length;
            return locale.toString(mm, 'f', std::abs(mm - std::round(mm)) < 1e-9 ? 0 : 1);
        };
        const QStringList parts = row.text.split(QStringLiteral(" \u2014 "));
        rows << parts.value(0) + '|' + parts.value(1) + '|' + millimetres(size.width) + " x " + millimetres(size.height)
                + " mm";
    }
    return rows;
}

// The part of a page from the heading `id` to the next heading of its level.
QString Section(const QString& page, const QString& id)
{
    const qsizetype start = page.indexOf("<h2 id=\"" + id + "\">");
    if (start < 0)
        return {};
    const qsizetype end = page.indexOf("<h2", start + 1);
    return page.mid(start, end < 0 ? -1 : end - start);
}

// Clicks the link to `href` in `browser` with the mouse, where it is drawn.
bool ClickLink(QTextBrowser* browser, const QString& href)
{
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() != href)
                continue;
            QTextCursor cursor(browser->document());
            cursor.setPosition(fragment.position() + 1);
            browser->setTextCursor(cursor);
            browser->ensureCursorVisible();
            QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, browser->cursorRect(cursor).center());
            return true;
        }
    }
    return false;
}

} // namespace

class TestHelp : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        SetMessageBoxAnswerer([](QMessageBox& box) {
            qWarning("unexpected message box: %s", qPrintable(box.text()));
            return QMessageBox::Ok;
        });
    }

    void helpPageOfLanguage_data()
    {
        QTest::addColumn<quint32>("code"); // the language list's code
        QTest::addColumn<QString>("expected");
        QTest::newRow("French") << 0x040Cu << "help-fr.htm";
        QTest::newRow("French, another variant of its file") << 0x1040Cu << "help-fr.htm";
        QTest::newRow("Belgian French") << 0x080Cu << "help-fr.htm";
        QTest::newRow("Spanish, modern sort") << 0x0C0Au << "help-es.htm";
        QTest::newRow("Brazilian Portuguese") << 0x0416u << "help-pt_BR.htm";
        QTest::newRow("Portuguese of Portugal") << 0x0816u << "help.htm";
        QTest::newRow("English") << 0x0409u << "help.htm";
        QTest::newRow("British English") << 0x0809u << "help.htm";
        QTest::newRow("a language without its page") << 0x0419u << "help.htm";
        QTest::newRow("no language file") << 0u << "help.htm";
        QTest::newRow("an identifier no language has") << 0xFFFFu << "help.htm";
    }

    void helpPageOfLanguage()
    {
        QFETCH(quint32, code);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        for (const char* page : { "help.htm", "help-fr.htm", "help-es.htm", "help-pt_BR.htm" })
            QVERIFY(WriteText(folder.filePath(page), "<html></html>"));
        QCOMPARE(HelpPageOfLanguage(folder.path() + '/', code), folder.filePath(expected));
    }

    // Every catalogue of translations/ has its page beside the built program, the very page of data/, and the
    // language of its catalogue finds it.
    void everyShippedLanguageHasItsPage()
    {
        const QStringList languages = TranslatedLanguages();
        QVERIFY(languages.size() >= 8);
        for (const QString& language : languages) {
            const QString page = kProgramFolder + "/help-" + language + ".htm";
            QVERIFY2(QFileInfo::exists(page), qPrintable(page));
            QCOMPARE(ReadText(page), ReadText(kSourceDir + "/data/help-" + language + ".htm"));
            const quint32 code = Catalogue(kSourceDir + "/translations/" + language + ".po").LanguageCode();
            QVERIFY2(code != 0, qPrintable(language));
            QCOMPARE(HelpPageOfLanguage(kProgramFolder + '/', code), page);
        }
        const quint32 english = Catalogue(kSourceDir + "/translations/en.po").LanguageCode();
        QCOMPARE(HelpPageOfLanguage(kProgramFolder + '/', english), kProgramFolder + "/help.htm");
        // Their shared style sheet lies beside them.
        QCOMPARE(ReadText(kProgramFolder + "/help.css"), ReadText(kSourceDir + "/data/help.css"));
    }

    void translatedPageHoldsTogether_data()
    {
        QTest::addColumn<QString>("language");
        for (const QString& language : TranslatedLanguages())
            QTest::newRow(qPrintable(language)) << language;
    }

    // Each translated page is a whole document with the English page's places, and the menus and buttons named
    // as the translated interface names them.
    void translatedPageHoldsTogether()
    {
        QFETCH(QString, language);
        const QString english = ReadText(kSourceDir + "/data/help.htm");
        const QString page = ReadText(kSourceDir + "/data/help-" + language + ".htm");
        QVERIFY(!page.isEmpty());
        QVERIFY(page.startsWith("<!DOCTYPE html>\n<html lang=\"" + QString(language).replace('_', '-') + "\">"));
        QVERIFY(page.trimmed().endsWith("</html>"));
        QCOMPARE(FormFault(english), QString());
        QCOMPARE(FormFault(page), QString());

        const QString title = Captures(page, "<title>([^<]+)</title>").value(0);
        QVERIFY(!title.isEmpty() && title != Captures(english, "<title>([^<]+)</title>").value(0));
        const QStringList ids = Captures(page, "id=\"([^\"]+)\"");
        QCOMPARE(ids, Captures(english, "id=\"([^\"]+)\""));
        for (const QString& target : Captures(page, "href=\"#([^\"]*)\""))
            QVERIFY2(ids.contains(target), qPrintable(target));
        QCOMPARE(Captures(page, "href=\"#([^\"]*)\""), Captures(english, "href=\"#([^\"]*)\""));

        const Catalogue catalogue(kSourceDir + "/translations/" + language + ".po");

        // The n-th name of a menu or button is the n-th of the English page in the interface's words; a name the
        // interface does not show (the file manager's "Open With") is the translator's.
        QMultiHash<QString, QString> shown;
        for (auto it = catalogue.texts.cbegin(); it != catalogue.texts.cend(); ++it)
            shown.insert(PlainName(it.key()), PlainName(it.value()));
        const QString span = QStringLiteral("<span class=\"menu\">([^<]*)</span>");
        const QStringList englishNames = Captures(english, span);
        const QStringList names = Captures(page, span);
        QCOMPARE(names.size(), englishNames.size());
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QStringList englishPath = Unescaped(englishNames[i]).split(" > ");
            const QStringList path = Unescaped(names[i]).split(" > ");
            QCOMPARE(path.size(), englishPath.size());
            for (qsizetype step = 0; step < path.size(); ++step) {
                const QStringList expected = shown.values(PlainName(englishPath[step]));
                QVERIFY2(expected.isEmpty() || expected.contains(PlainName(path[step])),
                    qPrintable(QStringLiteral("\"%1\" for \"%2\", the interface shows \"%3\"")
                                   .arg(path[step], englishPath[step], expected.join("\", \""))));
            }
        }
    }

    void pageTellsWhatTheProgramDoes_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("catalogue");
        QTest::newRow("en") << "help.htm" << "en.po";
        for (const QString& language : TranslatedLanguages())
            QTest::newRow(qPrintable(language)) << "help-" + language + ".htm" << language + ".po";
    }

    // Every page's format table is the format list the window shows in its language: the same rows in the same
    // order, the countries and the inch unit in the interface's words, with the size each photo is printed
    // at. Its picture section names every file ending the open dialog lists, and its proportions warning the
    // difference the window warns from.
    void pageTellsWhatTheProgramDoes()
    {
        QFETCH(QString, page);
        QFETCH(QString, catalogue);
        const QString text = ReadText(kSourceDir + "/data/" + page);
        QVERIFY(!text.isEmpty());

        QStringList untranslated;
        const QStringList expected
            = FormatListRows(Catalogue(kSourceDir + "/translations/" + catalogue), catalogue == "en.po", untranslated);
        QCOMPARE(expected.size(), kFormatCount);
        QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(", ")));
        QCOMPARE(FormatRows(text), expected);

        const QString load = Section(text, "load");
        for (const QString& suffix : ReadablePictureSuffixes())
            QVERIFY2(load.contains("<code>." + suffix + "</code>"), qPrintable(suffix));
        const QString tolerance = QString::number(kAspectTolerance * 100);
        const QRegularExpression percent("(^|[^0-9.,])" + tolerance + "(\\s|&nbsp;|\u00A0)?%");
        QVERIFY2(Section(text, "aspect").contains(percent), qPrintable(tolerance + " %"));
    }

    void helpWindowFollowsLinks_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("shown"); // the address the window then shows; empty: it stays on the page
        QTest::addColumn<QString>("launched"); // the address the launcher is asked for; empty: none
        QTest::newRow("a place in the page") << "#end" << "a.htm#end" << "";
        QTest::newRow("another page of the help") << "b.htm" << "b.htm" << "";
        QTest::newRow("a place in another page") << "b.htm#top" << "b.htm#top" << "";
        QTest::newRow("web") << "https://example.org/x" << "" << "https://example.org/x";
        QTest::newRow("mail") << "mailto:someone@example.org" << "" << "mailto:someone@example.org";
        QTest::newRow("a file that is no page") << "notes.txt" << "" << "notes.txt";
        QTest::newRow("a page outside the help's folder") << "other/c.htm" << "" << "other/c.htm";
        QTest::newRow("a page that is not there") << "gone.htm" << "" << "gone.htm";
    }

    // Links inside the help are followed in the window; everything else goes to the desktop.
    void helpWindowFollowsLinks()
    {
        QFETCH(QString, href);
        QFETCH(QString, shown);
        QFETCH(QString, launched);
        QTemporaryDir folder;
        const QDir base(folder.path());
        QVERIFY(base.mkpath("other"));
        QString links;
        for (const char* target : { "#end", "b.htm", "b.htm#top", "https://example.org/x",
                 "mailto:someone@example.org", "notes.txt", "other/c.htm", "gone.htm" })
            links += QStringLiteral("<p><a href=\"%1\">%1</a></p>\n").arg(QLatin1String(target));
        QVERIFY(WriteText(base.filePath("a.htm"),
            "<html><head><title>Page A</title></head><body>" + links + "<h2 id=\"end\">End</h2></body></html>"));
        QVERIFY(WriteText(base.filePath("b.htm"),
            "<html><head><title>Page B</title></head><body><h1 id=\"top\">B</h1></body></html>"));
        QVERIFY(WriteText(base.filePath("notes.txt"), "notes"));
        QVERIFY(WriteText(base.filePath("other/c.htm"), "<html><head><title>C</title></head></html>"));

        platform::RecordingLauncher launcher;
        HelpWindow window(launcher, [](const QString& english) { return english; });
        QVERIFY(window.ShowPage(base.filePath("a.htm")));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("Page A"));

        QVERIFY(ClickLink(window.Browser(), href));
        const QUrl page = QUrl::fromLocalFile(base.filePath("a.htm"));
        QTRY_COMPARE(window.Browser()->source(), shown.isEmpty() ? page : page.resolved(QUrl(shown)));
        QCOMPARE(window.windowTitle(), shown.startsWith("b.htm") ? QStringLiteral("Page B") : QStringLiteral("Page A"));
        const QList<QUrl> asked = launched.isEmpty() ? QList<QUrl>() : QList<QUrl> { page.resolved(QUrl(launched)) };
        QCOMPARE(launcher.Opened(), asked);
    }

    // The program's own window reads the pages' shared style sheet beside them: their headings take its colour.
    void helpWindowTakesTheStyleSheet()
    {
        platform::RecordingLauncher launcher;
        HelpWindow window(launcher, [](const QString& english) { return english; });
        QVERIFY(window.ShowPage(kProgramFolder + "/help-fr.htm"));
        int headings = 0;
        for (QTextBlock block = window.Browser()->document()->begin(); block.isValid(); block = block.next()) {
            if (block.blockFormat().headingLevel() != 2 || block.text().isEmpty())
                continue;
            ++headings;
            QCOMPARE(block.begin().fragment().charFormat().foreground().color(), QColor(0x24, 0x49, 0x6f));
        }
        QVERIFY(headings > 5);
    }

    // A page that cannot be read is named in the window; once it is there, showing it again shows it.
    void helpWindowNamesAMissingPage()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("help-fr.htm");
        platform::RecordingLauncher launcher;
        HelpWindow window(launcher, [](const QString& english) { return "<" + english + ">"; });
        QVERIFY(!window.ShowPage(path));
        QCOMPARE(window.Browser()->toPlainText(),
            QStringLiteral("<The help page %1 cannot be read.>").arg(QDir::toNativeSeparators(path)));
        QCOMPARE(window.windowTitle(), QGuiApplication::applicationDisplayName());
        QCOMPARE(window.findChild<QPushButton*>("close_btn")->text(), QStringLiteral("<Close>"));

        QVERIFY(WriteText(path, "<html><head><title>Aide</title></head><body><p>Bonjour</p></body></html>"));
        QVERIFY(window.ShowPage(path));
        QCOMPARE(window.windowTitle(), QStringLiteral("Aide"));
        QCOMPARE(window.Browser()->toPlainText(), QStringLiteral("Bonjour"));
        QVERIFY(launcher.Opened().isEmpty());
    }

    void f1WithoutLauncher_data()
    {
        QTest::addColumn<quint16>("language");
        QTest::addColumn<QString>("page");
        QTest::newRow("French") << quint16(0x040C) << "help-fr.htm";
        QTest::newRow("Russian") << quint16(0x0419) << "help-ru.htm";
        QTest::newRow("English") << quint16(0x0409) << "help.htm";
    }

    // F1 asks the desktop for the page of the language the windows show; when the desktop opens nothing, the
    // program shows that page itself, once however often F1 is pressed, until Escape or Close.
    void f1WithoutLauncher()
    {
        QFETCH(quint16, language);
        QFETCH(QString, page);
        User user(true);
        for (const QString& file : QDir(kProgramFolder).entryList({ "help*.htm", "BVN_*.SPK" }, QDir::Files))
            QVERIFY(QFile::copy(kProgramFolder + '/' + file, user.programFolder + '/' + file));
        MainDlgEnvironment environment = Environment(user, { "TestPDF" });
        auto& launcher = dynamic_cast<platform::RecordingLauncher&>(*environment.launcher);
        launcher.SetAccept(false);
        TMainDlg dlg(environment);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTRY_VERIFY(dlg.Started());
        int row = -1;
        for (qsizetype i = 0; i < dlg.langue()->Languages().size(); ++i)
            if ((dlg.langue()->Languages()[i].code & 0xFFFF) == language)
                row = int(i);
        QVERIFY(row >= 0);
        dlg.langue()->SetLanguageIndex(row);
        QVERIFY(dlg.langue()->LanguageLoaded());

        const QString path = user.programFolder + '/' + page;
        dlg.activateWindow();
        QTest::keyClick(&dlg, Qt::Key_F1);
        QCOMPARE(launcher.Opened(), QList<QUrl> { QUrl::fromLocalFile(path) });
        QPointer<HelpWindow> window = dlg.findChild<HelpWindow*>();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QString title = Captures(ReadText(path), "<title>([^<]+)</title>").value(0);
        QCOMPARE(window->windowTitle(), title);
        QCOMPARE(window->Browser()->source(), QUrl::fromLocalFile(path));
        QCOMPARE(window->Browser()->documentTitle(), title);
        // The page's header is white on a gradient, which the window does not draw: its words must stay dark.
        const QTextBlock heading = window->Browser()->document()->findBlockByNumber(0);
        QCOMPARE(heading.text().trimmed(), QStringLiteral("Brevlin"));
        QVERIFY(heading.begin().fragment().charFormat().foreground().color().lightness() < 128);
        // The page has the keys first: arrows and Page Down scroll it at once.
        QCOMPARE(window->focusWidget(), window->Browser());
        QVERIFY(LogMessages(dlg).contains("Help window : " + path));
        // The log's line at start-up keeps naming the English page.
        QVERIFY(LogMessages(dlg).contains("Help page : " + user.programFolder + "/help.htm"));

        dlg.Help1Click();
        QCOMPARE(dlg.findChildren<HelpWindow*>().size(), 1);
        QCOMPARE(launcher.Opened().size(), 2);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!window);

        dlg.Help1Click();
        window = dlg.findChild<HelpWindow*>();
        QVERIFY(window && window->isVisible());
        QTest::mouseClick(window->findChild<QPushButton*>("close_btn"), Qt::LeftButton);
        QTRY_VERIFY(!window);
    }

    // A desktop that opens the page leaves the program's window closed.
    void f1WithLauncher()
    {
        User user(true);
        QVERIFY(QFile::copy(kProgramFolder + "/help.htm", user.programFolder + "/help.htm"));
        MainDlgEnvironment environment = Environment(user, { "TestPDF" });
        auto& launcher = dynamic_cast<platform::RecordingLauncher&>(*environment.launcher);
        TMainDlg dlg(environment);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTRY_VERIFY(dlg.Started());
        dlg.Help1Click();
        QCOMPARE(launcher.Opened(), QList<QUrl> { QUrl::fromLocalFile(user.programFolder + "/help.htm") });
        QVERIFY(!dlg.findChild<HelpWindow*>());
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
