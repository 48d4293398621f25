// End-to-end tests of brevlin-spk and of the shipped language files, against the program's own forms.
#include "app/U_MainDlg.h"
#include "app/U_MsgDlg.h"
#include "app/U_PreviewDlg.h"
#include "app/U_SettingsDlg.h"
#include "app/U_about.h"
#include "lang/C_LangRecord.h"
#include "lang/Lang_Storageobj.h"
#include "platform/CodePage.h"
#include "platform/Component.h"
#include "tools/brevlin-spk/PoFile.h"
#include "tools/brevlin-spk/SpkCatalogue.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

struct Run {
    int status = -1;
    QString out;
    QString err;
};

// Runs the tool at the path compiled in as BREVLIN_SPK with the given arguments and blocks for up
// to 60 seconds. It then collects the exit code and both output streams, decoding them as UTF-8.
// Nothing is written to the tool's standard input.
Run Spk(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(BREVLIN_SPK), arguments);
    process.waitForFinished(60000);
    Run run;
    // A crash gives -1. Because of that, it never matches the 0, 1 or 2 that the tests expect for
    // success, bad input and bad usage.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // An unreadable or missing file yields an empty array, so comparing it with expected content
    // fails instead of aborting the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The program's four windows, created as the program creates them, never shown.
class Forms {
public:
    Forms()
    {
        MainDlgEnvironment environment;
        // The program file lives under the temporary directory. The printer callbacks report no
        // printers and no current printer, so the main window is built the same way on any
        // machine.
        environment.programFile = QDir::temp().filePath(QStringLiteral("brevlin-spk-test/brevlin"));
        environment.printers = [] { return QStringList(); };
        environment.currentPrinter = [] { return QString(); };
        m_main = std::make_unique<TMainDlg>(environment);
        // Owned by the main window, as in the program.
        new TSettingsDlg(m_main.get());
        // Parenting these dialogs to the main window makes them reachable from the application
        // when components are collected. It also means they are destroyed together with m_main.
        new Tpreviewdlg(m_main.get());
        new TAboutDlg(m_main.get());
    }

    // Every translatable property of every component, one line a component.
    static QStringList Snapshot()
    {
        using namespace platform;
        QStringList lines;
        // Walks every component reachable from the application instance, so it sees whichever
        // Forms object currently exists. Two snapshots are equal only if every line matches, in
        // the order CollectComponents returns them.
        for (const ComponentPath& entry : CollectComponents(QCoreApplication::instance())) {
            QStringList values { entry.path };
            for (const char* name : { "Caption", "Text", "Hint" })
                values << ReadTextProperty(entry.component, QString::fromLatin1(name)).value_or(QStringLiteral("-"));
            for (const char* name : { "ShowHint", "ItemIndex", "alignment", "Layout" })
                values << QString::number(ReadIntProperty(entry.component, QString::fromLatin1(name)).value_or(-99));
            for (const char* name : { "Items", "Lines" })
                values << ReadStringsProperty(entry.component, QString::fromLatin1(name)).value_or(QStringList()).join('|');
            // The font part is appended only for components that have a font, so those lines carry
            // one more field.
            if (const std::optional<ComponentFont> font = ReadFont(entry.component))
                values << QStringLiteral("%1/%2/%3").arg(font->face).arg(font->charset).arg(font->size);
            lines << values.join(QStringLiteral(" ; "));
        }
        return lines;
    }

private:
    // Destroying this at the end of each Forms scope removes all four windows. The next Forms
    // therefore starts again from the built-in texts.
    std::unique_ptr<TMainDlg> m_main;
};

// The forms after applying `file` to freshly made ones.
QStringList AppliedSnapshot(const QString& file)
{
    // Fresh forms are made first, so the file is applied to the built-in texts and not on top of
    // an earlier application.
    Forms forms;
    TLanguageRecord record(4, QCoreApplication::instance());
    // On failure a one-line marker naming the file is returned. A comparison of two snapshots then
    // fails visibly instead of comparing two sets of untouched forms.
    if (!record.ApplyFile(file))
        return { QStringLiteral("not applied: ") + file };
    return Forms::Snapshot();
}

QString ParseError(const QByteArray& text)
{
    try {
        // The name "t.po" makes every message start with "t.po:<line>:", which the expected errors
        // in the parser data rely on.
        ParsePo(text, QStringLiteral("t.po"));
    } catch (const PoError& error) {
        return QString::fromUtf8(error.what());
    }
    // An empty result means the text parsed. A row expecting an error then fails, and the empty
    // string is printed as the message.
    return QString();
}

const QByteArray kHeader = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                           "\"X-Language-Code: 040C\\n\"\n\"X-List-Name: Français\\n\"\n";

} // namespace

// Qt runs initTestCase before the test slots. Later slots use m_template and m_original as
// prepared there. All files are written into the one temporary directory, m_dir.
class TestSpk : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char* name : { "config", "data", "state" })
            QDir(m_dir.path()).mkpath(name);
        // These are set before any form is created. Any configuration, data or state the forms
        // store then lands inside the temporary directory instead of the user's home.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", m_dir.filePath("data").toUtf8());
        qputenv("XDG_STATE_HOME", m_dir.filePath("state").toUtf8());
        // Any message box the code raises is logged as a warning and answered with Ok, so no test
        // blocks on a modal dialog.
        SetMessageBoxAnswerer([](QMessageBox& box) {
            qWarning("unexpected message box: %s", qPrintable(box.text()));
            return QMessageBox::Ok;
        });
        // The translators' template, as the program's "-co" argument writes it: the built-in texts.
        m_template = m_dir.filePath("BVN_ORIGINAL.SPK");
        // The forms must exist while the template is exported. The record is given the application
        // as its root, and the built-in texts live on these forms.
        Forms forms;
        TLanguageRecord base(4, QCoreApplication::instance());
        QVERIFY(base.ExportTemplate(m_template));
        // The template is read back into m_original. That serves as the reference for the
        // completeness check of the shipped files, while m_template is passed to the tool as
        // --template.
        QCOMPARE(ReadLanguageFile(m_template, m_original), LanguageFileStatus::Read);
    }

    void parserRefusesMalformedCatalogues_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("no header") << QByteArray("msgctxt \"a\"\nmsgid \"x\"\nmsgstr \"y\"\n") << "t.po:1: the catalogue has no header";
        QTest::newRow("unknown escape") << kHeader + "msgctxt \"a\"\nmsgid \"x\\q\"\nmsgstr \"\"\n" << "t.po:7: unknown escape \\q";
        QTest::newRow("open string") << kHeader + "msgctxt \"a\"\nmsgid \"x\nmsgstr \"\"\n" << "t.po:7: the string has no closing quote";
        QTest::newRow("plural") << kHeader + "msgid \"x\"\nmsgid_plural \"xs\"\nmsgstr[0] \"\"\n" << "t.po:7: plural forms";
        QTest::newRow("msgid without msgstr") << kHeader + "msgctxt \"a\"\nmsgid \"x\"\n\nmsgctxt \"b\"\nmsgid \"y\"\nmsgstr \"\"\n" << "t.po:7: msgid without its msgstr";
        QTest::newRow("same message twice") << kHeader + "msgctxt \"a\"\nmsgid \"x\"\nmsgstr \"\"\n\nmsgctxt \"a\"\nmsgid \"x\"\nmsgstr \"z\"\n" << "t.po:11: the message \"x\" of context \"a\" is already at line 7";
        QTest::newRow("stray text") << kHeader + "msgctxt \"a\"\nmsgid \"x\"\nmsgstr \"\"\nhello\n" << "t.po:9: unexpected \"hello\"";
        QTest::newRow("not UTF-8") << kHeader + "msgctxt \"a\"\nmsgid \"x\"\nmsgstr \"\xE9t\xE9\"\n" << "t.po:8: the text is not UTF-8";
        QTest::newRow("header field without a name") << QByteArray("msgid \"\"\nmsgstr \" :noBrevlin 1.0\\n\"\n") << "t.po:1: the header line \" :noBrevlin 1.0\" is not of the form";
        QTest::newRow("other charset") << QByteArray("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n") << "charset=ISO-8859-1; only UTF-8";
    }

    void parserRefusesMalformedCatalogues()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        const QString raised = ParseError(text);
        // The error is matched with contains, so each row only needs to state the part that
        // matters. The full error is printed when a row fails.
        QVERIFY2(raised.contains(error), qPrintable(raised));
    }

    void catalogueTextsSurviveWritingAndReading()
    {
        PoCatalogue catalogue;
        // In the C++ source, "\\n" is a backslash followed by n. The header value must therefore
        // come back as those two characters, not as a line break.
        catalogue.header = { { "Content-Type", "text/plain; charset=UTF-8" }, { "X-List-Name", "Ελληνικά \\n" } };
        // The texts cover a quote, a backslash, embedded and trailing newlines, a tab, a control
        // character, non-Latin letters and the empty string. Each is written as msgid, and also
        // with an "x " prefix as msgstr.
        const QStringList texts { "quote \" and backslash \\", "two\nlines\n", "tab\there", "bell\a", "Печать", "" };
        for (qsizetype i = 0; i < texts.size(); ++i) {
            PoMessage message;
            message.hasContext = true;
            message.context = QStringLiteral("Form.item:%1").arg(i);
            message.id = texts[i];
            message.str = QStringLiteral("x ") + texts[i];
            message.flags = { "no-show-hint" };
            catalogue.messages << message;
        }
        // Each message has its own context ("Form.item:0" to "Form.item:5"), so none is a
        // duplicate that the parser would refuse.
        const QByteArray written = WritePo(catalogue);
        const PoCatalogue read = ParsePo(written, "w.po");
        QCOMPARE(read.header, catalogue.header);
        QCOMPARE(read.messages.size(), catalogue.messages.size());
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QCOMPARE(read.messages[i].context, catalogue.messages[i].context);
            QCOMPARE(read.messages[i].id, catalogue.messages[i].id);
            QCOMPARE(read.messages[i].str, catalogue.messages[i].str);
            QCOMPARE(read.messages[i].flags, catalogue.messages[i].flags);
        }
        // Header values hold any text on their one line.
        QCOMPARE(UnescapeHeaderValue(EscapeHeaderValue("a\\n\r\nb")), QString("a\\n\r\nb"));
        // gettext's own tools take what is written.
        const QString msgfmt = QStandardPaths::findExecutable("msgfmt");
        // When msgfmt is absent the test is reported as skipped. The round-trip checks above have
        // already run by then.
        if (msgfmt.isEmpty())
            QSKIP("msgfmt is not installed");
        const QString path = m_dir.filePath("w.po");
        WriteFile(path, written);
        QProcess check;
        // --check-format makes msgfmt validate the written catalogue, and its output is discarded.
        // A non-zero exit fails the test, with msgfmt's complaint as the message.
        check.start(msgfmt, { "--check-format", "-o", "/dev/null", path });
        QVERIFY(check.waitForFinished());
        QVERIFY2(check.exitCode() == 0, check.readAllStandardError().constData());
    }

    void buildRefusesBadCataloguesAndKeepsTheEarlierFile_data()
    {
        QTest::addColumn<QByteArray>("po");
        QTest::addColumn<QString>("error");
        const QByteArray message = "\nmsgctxt \"MainDlg.print_btn\"\nmsgid \"Print Now\"\nmsgstr \"Imprimer\"\n";
        const auto header = [](const QByteArray& fields) {
            return "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n" + fields;
        };
        QTest::newRow("no language code") << header("") + message << "has no X-Language-Code";
        QTest::newRow("bad language code") << header("\"X-Language-Code: French\\n\"\n") + message << "not \"French\"";
        QTest::newRow("unknown character set") << header("\"X-Language-Code: 040C\\n\"\n\"X-Charset: 7\\n\"\n") + message << "X-Charset 7 is not a character set";
        QTest::newRow("bad version") << header("\"X-Language-Code: 040C\\n\"\n\"X-Program-Version: 1.2.64.0\\n\"\n") + message << "X-Program-Version must be four numbers";
        QTest::newRow("missing flag") << header("\"X-Language-Code: 040C\\n\"\n\"X-Flag: nowhere.xpm\\n\"\n") + message << "nowhere.xpm\" cannot be read";
        QTest::newRow("not in the code page") << header("\"X-Language-Code: 040C\\n\"\n\"X-Charset: 0\\n\"\n") + "\nmsgctxt \"MainDlg.print_btn\"\nmsgid \"Print Now\"\nmsgstr \"Drukuj łatwo\"\n" << ":8: the text: \"ł\" cannot be written in code page 1252";
        QTest::newRow("context naming no text") << header("\"X-Language-Code: 040C\\n\"\n") + "\nmsgctxt \"MainDlg.print_btn:tooltip\"\nmsgid \"x\"\nmsgstr \"y\"\n" << ":7: the context \"MainDlg.print_btn:tooltip\" names no text";
        QTest::newRow("no context") << header("\"X-Language-Code: 040C\\n\"\n") + "\nmsgid \"x\"\nmsgstr \"y\"\n" << "has no msgctxt";
        // The two contexts differ only in letter case, yet the build refuses them as the same
        // text. Paths are therefore compared without regard to case.
        QTest::newRow("one text twice") << header("\"X-Language-Code: 040C\\n\"\n") + message + "\nmsgctxt \"maindlg.PRINT_btn\"\nmsgid \"Print\"\nmsgstr \"Imprimer\"\n" << "a second text for \"maindlg.PRINT_btn\"";
        QTest::newRow("malformed") << QByteArray("msgid \"\"\nmsgstr \"\n") << "no closing quote";
    }

    void buildRefusesBadCataloguesAndKeepsTheEarlierFile()
    {
        QFETCH(QByteArray, po);
        QFETCH(QString, error);
        const QString input = m_dir.filePath("bad.po");
        const QString output = m_dir.filePath("BVN_0000040C.SPK");
        WriteFile(input, po);
        // The target is filled with known content beforehand. The test can then tell whether a
        // failed build touched it.
        WriteFile(output, "earlier file");
        const Run run = Spk({ "build", input, "-o", output });
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
        // A failed build must leave the earlier file byte for byte and no ".part" file next to it.
        QCOMPARE(ReadFile(output), QByteArray("earlier file"));
        QVERIFY(!QFile::exists(output + ".part"));
    }

    // Bad usage must exit with 2, which keeps it apart from the 1 given for bad input. The error
    // text must also be followed by the usage text on standard error.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing") << QStringList() << "no command given";
        QTest::newRow("unknown command") << QStringList { "show", "x" } << "unknown command \"show\"";
        QTest::newRow("build without output") << QStringList { "build", "fr.po" } << "build needs -o";
        QTest::newRow("option of another command") << QStringList { "dump", "x.SPK", "--template", "t" } << "unknown option --template for dump";
        QTest::newRow("bad version") << QStringList { "build", "fr.po", "-o", "x", "--program-version", "1.2" } << "--program-version needs four numbers";
    }

    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const Run run = Spk(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(error) && run.err.contains("usage:"), qPrintable(run.err));
    }

    void dumpDescribesEveryRecord()
    {
        const QString po = m_dir.filePath("fixture.po");
        // Besides the header, the catalogue holds one caption, one hint flagged no-show-hint, and
        // two entries of one list. The list entry at index 1 is marked fuzzy.
        WriteFile(po, kHeader
                + "\"X-List-Detail: French\\n\"\n\"X-Program-Version: 3.7.4.12\\n\"\n\"X-Notes: first\\n\"\n"
                  "\"X-Notes: second\\n\"\n"
                  "\nmsgctxt \"MainDlg.print_btn\"\nmsgid \"Print Now\"\nmsgstr \"Imprimer\"\n"
                  "\n#, no-show-hint\nmsgctxt \"MainDlg.print_btn:hint\"\nmsgid \"Prints\"\nmsgstr \"Imprime\"\n"
                  "\n#, fuzzy\nmsgctxt \"MainDlg.main_ts:1\"\nmsgid \"France\"\nmsgstr \"Frankreich\"\n"
                  "\nmsgctxt \"MainDlg.main_ts:0\"\nmsgid \"No printer\"\nmsgstr \"Pas d'imprimante\"\n");
        const QString spk = m_dir.filePath("fixture.SPK");
        QCOMPARE(Spk({ "build", po, "-o", spk }).status, 0);
        const Run run = Spk({ "dump", spk });
        QCOMPARE(run.status, 0);
        // Each expected line is a fragment searched in the dump, so records not listed (such as #2
        // or #7–#11) are left unchecked. Record numbers count from 0, so "24 records" means #0 to
        // #23.
        const QStringList expected {
            "language file of revision 4, 24 records",
            "#0    tag 0     header              revision 4, language 040C",
            "#1    tag 1     list name           \"Français\"",
            "#3    tag 3     list detail         \"French\"",
            "#4    tag 4     notes               2 lines\n        [0] \"first\"\n        [1] \"second\"",
            "#5    tag 5     flag picture        none",
            "#6    tag 512   program version     3.7.4.12",
            "#12   tag 515   character set       0 (ANSI characters, code page 1252)",
            "#13   tag 516   smallest font size  8 pt",
            "#14   tag 530   path                \"MainDlg.print_btn\"",
            "#16   tag 33    caption             translated \"Imprimer\"",
            "#17   tag 34    hint                translated, hidden \"Imprime\"",
            "#18   tag 0     items               not translated, 0 lines",
            "#19   tag 529   path                \"MainDlg.main_ts\"",
            // The fuzzy entry keeps the built-in text; the record is translated because entry 0 is.
            "#23   tag 35    items               translated, 2 lines\n        [0] \"Pas d'imprimante\"\n        [1] \"France\"",
        };
        for (const QString& line : expected)
            QVERIFY2(run.out.contains(line), qPrintable(line + "\n---\n" + run.out));

        // A damaged end and a count that disagrees are reported; what can be read is still shown, and the run
        // fails, so that a script never takes the file for whole. A catalogue is not made of part of a file.
        QByteArray bytes = ReadFile(spk);
        // Cutting three bytes damages the last record, #23. The header still claims 24 records, so
        // the dump must report both the count and the point where reading stopped.
        bytes.chop(3);
        const QString damaged = m_dir.filePath("damaged.SPK");
        WriteFile(damaged, bytes);
        const Run damagedRun = Spk({ "dump", damaged });
        QCOMPARE(damagedRun.status, 1);
        QVERIFY2(damagedRun.out.contains("the header counts 24 records"), qPrintable(damagedRun.out));
        QVERIFY2(damagedRun.out.contains("damaged: after record 22 the file holds"), qPrintable(damagedRun.out));
        QVERIFY2(damagedRun.err.contains(damaged + ": damaged: after record 22"), qPrintable(damagedRun.err));
        const QString catalogue = m_dir.filePath("damaged.po");
        const Run damagedPo = Spk({ "po", damaged, "-o", catalogue });
        QCOMPARE(damagedPo.status, 1);
        QVERIFY2(damagedPo.err.contains(damaged + ": damaged: after record 22"), qPrintable(damagedPo.err));
        // On a damaged file the po command fails with 1 and must not create the output catalogue.
        QVERIFY(!QFile::exists(catalogue));

        // Millions of empty records after a sound description: refused at once with a clear sentence.
        QByteArray huge = ReadFile(spk);
        // Appending 2,500,000 copies of a 12-byte group adds 30,000,000 bytes (about 28.6 MiB).
        // That exceeds both the 65536-record limit and the 16 MiB limit.
        huge += QByteArray::fromHex("08000000000000000C000000").repeated(2500000);
        const QString forged = m_dir.filePath("forged.SPK");
        WriteFile(forged, huge);
        for (const char* command : { "dump", "po" }) {
            const Run refused = Spk({ command, forged });
            QCOMPARE(refused.status, 1);
            QVERIFY2(
                refused.err.contains(forged + ": too large for a language file (at most 65536 records and 16 MiB)"),
                qPrintable(refused.err));
            // The refusal has to come before anything is printed: standard output stays empty for
            // both dump and po.
            QVERIFY(refused.out.isEmpty());
        }

        const QString foreign = m_dir.filePath("foreign.SPK");
        WriteFile(foreign, "ZAV LANGUAGE FILX\0\0\0\0");
        // A file with other leading bytes and a path that does not exist must both fail with 1.
        // The error message must start with the file's path.
        for (const QString& file : { foreign, m_dir.filePath("missing.SPK") }) {
            const Run failed = Spk({ "dump", file });
            QCOMPARE(failed.status, 1);
            QVERIFY2(failed.err.contains(file + ": "), qPrintable(failed.err));
        }
        // Dumping a missing file must not create it.
        QVERIFY(!QFile::exists(m_dir.filePath("missing.SPK")));
    }

    void templateBecomesACatalogueToTranslate()
    {
        // Without -o the catalogue is written to standard output, which is parsed here directly.
        const Run run = Spk({ "po", m_template });
        QCOMPARE(run.status, 0);
        const PoCatalogue catalogue = ParsePo(run.out.toUtf8(), "template.pot");
        QVERIFY(catalogue.messages.size() > 100);
        // Every message of a template must have an empty translation and a non-empty source text.
        for (const PoMessage& message : catalogue.messages)
            QVERIFY2(message.str.isEmpty() && !message.id.isEmpty(), qPrintable(message.context));
        // The run-time texts are there one by one, and so is a caption.
        const auto find = [&](const QString& context) {
            // An absent context yields an empty string, so QCOMPARE shows which text was not
            // found.
            for (const PoMessage& message : catalogue.messages)
                if (message.context == context)
                    return message.id;
            return QString();
        };
        QCOMPARE(find("MainDlg.main_ts:0"), QString("No printer found ! Brevlin needs at least a printer to be "
                                                   "present. Please install a printer."));
        // Run-time texts get one message per index, so entry 77 of main_ts is its own message with
        // context suffix ":77".
        QCOMPARE(find("MainDlg.main_ts:77"), QString("Japan - ID"));
        QCOMPARE(find("MainDlg.print_btn"), QString("Print Now"));
    }

    void cyrillicIsWrittenInCodePage1251AndShownCorrectly()
    {
        const QString po = m_dir.filePath("ru.po");
        // The catalogue names no X-Charset. The build must therefore pick the character set from
        // the language code alone.
        WriteFile(po, "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                      "\"X-Language-Code: 0419\\n\"\n\"X-List-Name: Русский\\n\"\n"
                      "\nmsgctxt \"MainDlg.print_btn\"\nmsgid \"Print Now\"\nmsgstr \"Печать\"\n");
        const QString spk = m_dir.filePath("BVN_00000419.SPK");
        const Run build = Spk({ "build", po, "-o", spk });
        QVERIFY2(build.status == 0, qPrintable(build.err));
        // The character set follows the language when the catalogue names none.
        const std::optional<QList<StoredRecord>> records = ReadAllRecords(spk, LanguageFileSignature());
        QVERIFY(records && records->size() == 19);
        // The stored bytes are compared as written to the file, so this checks the encoding the
        // build chose and not just text that decodes back.
        QCOMPARE(records->at(1).data, QByteArray("\xD0\xF3\xF1\xF1\xEA\xE8\xE9"));
        // The first byte of record 12 is the character set. It must be 204, the value the dump
        // below names.
        QCOMPARE(records->at(12).data.at(0), char(204));
        QCOMPARE(records->at(16).data, QByteArray("\xCF\xE5\xF7\xE0\xF2\xFC"));

        const Run dump = Spk({ "dump", spk });
        QVERIFY(dump.out.contains("list name           \"Русский\""));
        QVERIFY(dump.out.contains("204 (Cyrillic characters, code page 1251)"));
        QVERIFY(dump.out.contains("caption             translated \"Печать\""));

        Forms forms;
        TLanguageRecord record(4, QCoreApplication::instance());
        // Applying the built file must turn the stored bytes back into the same Cyrillic caption
        // on the form.
        QVERIFY(record.ApplyFile(spk));
        QCOMPARE(platform::ReadTextProperty(platform::FindComponent(qApp, "MainDlg.print_btn"), u"Caption"),
            QString("Печать"));
    }

    void poRoundTripAppliesIdentically_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("withTemplate");
        // The synthetic fixture runs once with the template and once without it. The po command
        // must then rebuild the same file whether or not it has built-in texts to compare against.
        QTest::newRow("every kind of text, with the template") << "fixture" << true;
        QTest::newRow("every kind of text, without it") << "fixture" << false;
        QTest::newRow("shipped Polish") << "BVN_00000415.SPK" << true;
    }

    void poRoundTripAppliesIdentically()
    {
        QFETCH(QString, source);
        QFETCH(bool, withTemplate);
        // Shipped rows read from the compiled-in language directory; the fixture row replaces this
        // path with its own file below.
        QString original = QDir(BREVLIN_LANGUAGE_DIR).filePath(source);
        if (source == "fixture") {
            // Right-justified layout, a hidden hint, a text translated to nothing, part of a list translated,
            // a block for a component that is gone, and a flag.
            LanguageFile file;
            file.description.languageCode = 0x0407;
            file.description.listName = "Deutsch";
            file.description.notes = { "Zeile 1", "Zeile 2" };
            file.description.programVersion = 0x0307100C;
            file.description.fontName = "DejaVu Sans";
            file.description.minFontSize = 11;
            file.description.imeName = "ime";
            file.description.spareText1 = "spare";
            QImage flag(6, 4, QImage::Format_RGB32);
            flag.fill(Qt::red);
            // A record with no parent is used only to encode the flag picture. The fixture then
            // holds a bitmap in the same form the program itself writes.
            TLanguageRecord flagHolder(4, nullptr);
            flagHolder.SetFlagPicture(flag);
            file.description.flagBitmap = flagHolder.Description().flagBitmap;
            LanguageBlock button;
            button.path = "MainDlg.print_btn";
            button.layout = 1;
            button.caption = { "Jetzt drucken", true };
            button.hint = { "Druckt das Blatt", true };
            button.showHint = false;
            LanguageBlock label;
            // The path is given in a case different from the component's. Applying it must still
            // reach the label, as the snapshot check below shows.
            label.path = "maindlg.NUM_LBL";
            // A caption translated to the empty string must be applied as empty, not kept as the
            // built-in text.
            label.caption = { "", true };
            LanguageBlock texts;
            texts.path = "MainDlg.main_ts";
            // The third entry is translated to nothing, alongside translated entries, in one list.
            texts.items = { { "Kein Drucker", "Frankreich", "", "Kanada" }, true };
            LanguageBlock gone;
            // This block names a component the forms do not have. The conversion to po and back
            // must still give a file that applies the same way.
            gone.path = "MainDlg.no_such_btn";
            gone.caption = { "Weg", true };
            file.blocks = { button, label, texts, gone };
            original = m_dir.filePath("fixture.SPK");
            QVERIFY(WriteLanguageFile(original, file));
        }
        QVERIFY2(QFile::exists(original), qPrintable(original));
        const QString po = m_dir.filePath("roundtrip.po");
        QStringList poArguments { "po", original, "-o", po };
        // The template is passed only for rows that ask for it, so the po command is exercised
        // both ways.
        if (withTemplate)
            poArguments << "--template" << m_template;
        const Run toPo = Spk(poArguments);
        QVERIFY2(toPo.status == 0, qPrintable(toPo.err));
        const QString rebuilt = m_dir.filePath("rebuilt.SPK");
        const Run build = Spk({ "build", po, "-o", rebuilt });
        QVERIFY2(build.status == 0, qPrintable(build.err));

        LanguageFile before;
        LanguageFile after;
        QCOMPARE(ReadLanguageFile(original, before), LanguageFileStatus::Read);
        QCOMPARE(ReadLanguageFile(rebuilt, after), LanguageFileStatus::Read);
        // Only description fields are compared directly. Blocks are compared by their effect on
        // the forms, through the snapshots below.
        QCOMPARE(after.description.flagBitmap, before.description.flagBitmap);
        QCOMPARE(after.description.notes, before.description.notes);
        QCOMPARE(after.description.listName, before.description.listName);
        QCOMPARE(after.description.programVersion, before.description.programVersion);
        QCOMPARE(after.description.spareText1, before.description.spareText1);

        const QStringList applied = AppliedSnapshot(original);
        // Each call builds its own forms, so the second snapshot starts from the built-in texts
        // rather than from the first file's result.
        QCOMPARE(AppliedSnapshot(rebuilt), applied);
        // The fixture did change the forms, so the comparison shows something.
        if (source == "fixture") {
            // Exactly one line must show the German caption, then any Text value, then the German
            // hint, then ShowHint 0. That proves the fixture really changed the forms, hint
            // visibility included.
            QVERIFY(applied.filter(QRegularExpression("^MainDlg\\.print_btn ; Jetzt drucken ; .* ; Druckt das Blatt ; 0 ")).size() == 1);
            // The label's caption is empty after its path, so the empty translation was applied.
            QVERIFY(applied.filter(QRegularExpression("^MainDlg\\.num_lbl ;  ; ")).size() == 1);
        }
    }

    // Each row gives the file, its expected language code, its character set byte, and the caption
    // the main window's print button must show.
    void shippedLanguageFilesAreComplete_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("charset");
        QTest::addColumn<QString>("sample"); // the translation of "Print Now" on the main window
        QTest::newRow("French") << "BVN_0000040C.SPK" << 0x040C << 0 << "Imprimer";
        QTest::newRow("German") << "BVN_00000407.SPK" << 0x0407 << 0 << "Jetzt drucken";
        QTest::newRow("Spanish") << "BVN_00000C0A.SPK" << 0x0C0A << 0 << "Imprimir";
        QTest::newRow("Italian") << "BVN_00000410.SPK" << 0x0410 << 0 << "Stampa";
        QTest::newRow("Portuguese (Brazil)") << "BVN_00000416.SPK" << 0x0416 << 0 << "Imprimir";
        QTest::newRow("Dutch") << "BVN_00000413.SPK" << 0x0413 << 0 << "Nu afdrukken";
        QTest::newRow("Polish") << "BVN_00000415.SPK" << 0x0415 << 238 << "Drukuj teraz";
        QTest::newRow("Russian") << "BVN_00000419.SPK" << 0x0419 << 204 << "Печать";
    }

    void shippedLanguageFilesAreComplete()
    {
        QFETCH(QString, file);
        QFETCH(int, language);
        QFETCH(int, charset);
        QFETCH(QString, sample);
        const QString path = QDir(BREVLIN_LANGUAGE_DIR).filePath(file);
        LanguageFile shipped;
        QCOMPARE(ReadLanguageFile(path, shipped), LanguageFileStatus::Read);
        QCOMPARE(shipped.description.revision, quint16(4));
        QCOMPARE(shipped.description.languageCode, quint16(language));
        QCOMPARE(int(shipped.description.charset), charset);
        QVERIFY(!shipped.description.listName.isEmpty());
        // The flag must decode as a BMP picture; an empty or undecodable bitmap gives a null
        // image.
        QVERIFY(!QImage::fromData(shipped.description.flagBitmap, "BMP").isNull());

        // Every text of the template has its translation, and nothing is translated for a component that
        // does not exist.
        const PoCatalogue catalogue = CatalogueFromLanguageFile(shipped, &m_original);
        QStringList missing;
        for (const PoMessage& message : catalogue.messages) {
            if (message.str.isEmpty() || message.extractedComments.contains("not in the template"))
                missing << message.context + " = " + message.id;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));

        // Applied to the program's forms, each of them holds its translation.
        Forms forms;
        TLanguageRecord record(4, QCoreApplication::instance());
        QVERIFY(record.ApplyFile(path));
        QCOMPARE(platform::ReadTextProperty(platform::FindComponent(qApp, "MainDlg.print_btn"), u"Caption"), sample);
        for (const PoMessage& message : catalogue.messages) {
            // Each context splits into a component path, a kind of text and, for lists, an index.
            // A context that does not parse fails the test.
            const std::optional<TextKey> key = ParseContext(message.context);
            QVERIFY(key);
            QObject* component = platform::FindComponent(qApp, key->path);
            QVERIFY2(component, qPrintable(key->path));
            QString shown;
            // A caption falls back to the Text property for components that have no Caption.
            if (key->kind == TextKind::Caption)
                shown = platform::ReadTextProperty(component, u"Caption")
                            .value_or(platform::ReadTextProperty(component, u"Text").value_or(QString()));
            else if (key->kind == TextKind::Hint)
                shown = platform::ReadTextProperty(component, u"Hint").value_or(QString());
            else
                shown = platform::ReadStringsProperty(component, u"Items")
                            .value_or(platform::ReadStringsProperty(component, u"Lines").value_or(QStringList()))
                            .value(key->index);
            QCOMPARE(shown, message.str);
        }
    }

private:
    // Every file the tests write goes here. It is removed with the test object, so the XDG
    // directories set in initTestCase go with it.
    QTemporaryDir m_dir;
    QString m_template;
    LanguageFile m_original;
};

// QTEST_MAIN creates the QApplication that the forms, qApp and QCoreApplication::instance() rely
// on, then runs the slots in order.
QTEST_MAIN(TestSpk)
#include "tst_spk.moc"
