// Tests of the files installed with the programs: the manual pages and the bash completion say what the
// programs' --help says, and the desktop entry speaks every shipped language while naming the product.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// The options a text names: "--word-word" and "-x" words, not the hyphens inside words ("built-in").
QSet<QString> OptionsIn(const QString& text)
{
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--?[A-Za-z][A-Za-z-]*)"));
    QSet<QString> options;
    for (auto it = option.globalMatch(text); it.hasNext();)
        options.insert(it.next().captured(1));
    return options;
}

QString Sorted(const QSet<QString>& set)
{
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list.join(QLatin1Char(' '));
}

// The standard output of a program; its exit status must be 0.
QString Run(const QString& program, const QStringList& arguments, QString* errors = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(' ')),
            process.readAllStandardError().constData());
        return QString();
    }
    if (errors)
        *errors = QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A usage text split into its parts: for each command the usage lines that follow "  PROGRAM COMMAND" (its
// continuation and description lines included), and the sections such as "PAGE:" at the left margin.
struct Usage {
    QMap<QString, QString> commands;
    QMap<QString, QString> sections;

    Usage(const QString& text, const QString& program)
    {
        const QRegularExpression commandLine(QStringLiteral("^  %1 (\\w+)").arg(QRegularExpression::escape(program)));
        QString* current = nullptr;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            if (const QRegularExpressionMatch match = commandLine.match(line); match.hasMatch()) {
                current = &commands[match.captured(1)];
            } else if (line.startsWith(QLatin1String("  ") + program)) {
                current = nullptr;
            } else if (!line.isEmpty() && !line.startsWith(QLatin1Char(' '))) {
                current = line.endsWith(QLatin1Char(':')) ? &sections[line.chopped(1)] : nullptr;
                continue;
            }
            if (current)
                current->append(line + QLatin1Char('\n'));
        }
    }

    // The options of `command`: on its lines, and those of the sections its lines name (PAGE).
    QSet<QString> OptionsOf(const QString& command) const
    {
        const QString lines = commands.value(command);
        QSet<QString> options = OptionsIn(lines);
        for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
            if (lines.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(it.key()))))
                options.unite(OptionsIn(it.value()));
        }
        return options;
    }
};

// A manual page as plain text, without hyphenation or line breaks inside sentences; groff's warnings go to
// `warnings`.
QString RenderManualPage(const QString& roff, QString& warnings)
{
    QProcess groff;
    groff.start(QStringLiteral("groff"), { "-man", "-Tascii", "-P-cbou", "-ww", "-rLL=2000n", "-rHY=0", roff });
    if (!groff.waitForFinished(30000))
        return QString();
    warnings = QString::fromUtf8(groff.readAllStandardError());
    return QString::fromUtf8(groff.readAllStandardOutput());
}

// The sections of a rendered manual page by their headings (lines at the left margin in capitals).
QMap<QString, QString> ManualSections(const QString& page)
{
    QMap<QString, QString> sections;
    QString* current = nullptr;
    static const QRegularExpression heading(QStringLiteral("^[A-Z][A-Z ]+$"));
    for (const QString& line : page.split(QLatin1Char('\n'))) {
        if (heading.match(line).hasMatch())
            current = &sections[line];
        else if (current)
            current->append(line + QLatin1Char('\n'));
    }
    return sections;
}

// The words a page's COMMANDS section lists as its items.
QSet<QString> ManualCommands(const QString& section)
{
    QSet<QString> commands;
    static const QRegularExpression item(QStringLiteral("^ {7}([a-z]+)$"));
    for (const QString& line : section.split(QLatin1Char('\n'))) {
        if (const QRegularExpressionMatch match = item.match(line); match.hasMatch())
            commands.insert(match.captured(1));
    }
    return commands;
}

// What the bash completion offers for the words typed so far (the last one is being completed).
QStringList Completions(const QString& script, const QString& function, const QStringList& words)
{
    QStringList quoted;
    for (const QString& word : words)
        quoted << QLatin1Char('\'') + word + QLatin1Char('\'');
    const QString command = QStringLiteral("source '%1' && COMP_WORDS=(%2) && COMP_CWORD=%3 && %4; "
                                           "printf '%s\\n' \"${COMPREPLY[@]}\"")
                                .arg(script, quoted.join(QLatin1Char(' ')))
                                .arg(words.size() - 1)
                                .arg(function);
    return Run(QStringLiteral("bash"), { "--norc", "-c", command }).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QSet<QString> SetOf(const QStringList& list)
{
    return QSet<QString>(list.cbegin(), list.cend());
}

} // namespace

class TestInstallFiles : public QObject {
    Q_OBJECT

private slots:
    void manualPageSaysWhatHelpSays_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("aliases"); // options the page may name that the usage leaves out
        QTest::newRow("brevlin") << BREVLIN_PROGRAM << "brevlin" << QStringList { "-h" };
        QTest::newRow("brevlin-sheet") << BREVLIN_SHEET << "brevlin-sheet"
                                       << QStringList { "--help", "-h", "--grayscale", "--output" };
        QTest::newRow("brevlin-spk") << BREVLIN_SPK << "brevlin-spk" << QStringList { "-h" };
    }

    void manualPageSaysWhatHelpSays()
    {
        QFETCH(QString, program);
        QFETCH(QString, page);
        QFETCH(QStringList, aliases);
        const QString help = Run(program, { "--help" });
        QVERIFY(!help.isEmpty());
        QString warnings;
        const QString text = RenderManualPage(QStringLiteral(BREVLIN_MAN_DIR "/") + page + ".1", warnings);
        QVERIFY2(!text.isEmpty(), qPrintable(warnings));
        QCOMPARE(warnings, QString());
        const QMap<QString, QString> sections = ManualSections(text);
        QVERIFY2(sections.contains("NAME") && sections.contains("SYNOPSIS") && sections.contains("OPTIONS"),
            qPrintable(text));

        // Every option of the usage is described, and the page names no option the program does not have.
        const QSet<QString> helpOptions = OptionsIn(help);
        QSet<QString> described = OptionsIn(sections.value("OPTIONS") + sections.value("PAGE"));
        QCOMPARE(Sorted(helpOptions - described), QString());
        const QSet<QString> named = described + OptionsIn(sections.value("SYNOPSIS"));
        QCOMPARE(Sorted(named - helpOptions - SetOf(aliases)), QString());

        // The commands of the usage are the items of the page's COMMANDS section.
        const Usage usage(help, page);
        if (!usage.commands.isEmpty() || sections.contains("COMMANDS")) {
            const QStringList commands = usage.commands.keys();
            QCOMPARE(Sorted(ManualCommands(sections.value("COMMANDS"))), Sorted(SetOf(commands)));
        }
    }

    void completionOffersWhatHelpSays_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("function");
        QTest::newRow("brevlin-sheet") << BREVLIN_SHEET << "brevlin-sheet"
                                       << "_brevlin_sheet";
        QTest::newRow("brevlin-spk") << BREVLIN_SPK << "brevlin-spk"
                                     << "_brevlin_spk";
    }

    void completionOffersWhatHelpSays()
    {
        QFETCH(QString, program);
        QFETCH(QString, name);
        QFETCH(QString, function);
        const QString script = QStringLiteral(BREVLIN_SOURCE_DIR "/data/completions/") + name;
        const Usage usage(Run(program, { "--help" }), name);
        QVERIFY(!usage.commands.isEmpty());
        QStringList commands = usage.commands.keys();
        commands << "--help";
        QCOMPARE(Sorted(SetOf(Completions(script, function, { name, "" }))), Sorted(SetOf(commands)));
        for (const QString& command : usage.commands.keys()) {
            const QSet<QString> offered = SetOf(Completions(script, function, { name, command, "-" }));
            QVERIFY2(Sorted(offered) == Sorted(usage.OptionsOf(command)),
                qPrintable(command + ": offered " + Sorted(offered) + ", usage " + Sorted(usage.OptionsOf(command))));
        }
    }

    void completionOfValues()
    {
        // Format numbers come from the tool itself, so they follow the catalogue.
        const QString sheet = QStringLiteral(BREVLIN_SOURCE_DIR "/data/completions/brevlin-sheet");
        const QString folder = QFileInfo(QStringLiteral(BREVLIN_SHEET)).absolutePath();
        qputenv("PATH", (folder + ":" + qEnvironmentVariable("PATH")).toUtf8());
        QStringList formats = Completions(sheet, "_brevlin_sheet", { "brevlin-sheet", "make", "--format", "7" });
        formats.sort();
        QCOMPARE(formats, (QStringList { "7", "70", "71" }));
        QCOMPARE(Completions(sheet, "_brevlin_sheet", { "brevlin-sheet", "layout", "--paper", "1" }),
            (QStringList { "10x15cm", "13x18cm" }));
        // A picture or an output file is bash's own file-name completion.
        QCOMPARE(Completions(sheet, "_brevlin_sheet", { "brevlin-sheet", "make", "pho" }), QStringList());
    }

    void desktopEntrySpeaksEveryShippedLanguage()
    {
        QFile file(QStringLiteral(BREVLIN_SOURCE_DIR "/data/brevlin.desktop"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QMap<QString, QString> keys;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                keys.insert(QString::fromUtf8(line.first(equals)), QString::fromUtf8(line.mid(equals + 1)));
        }
        // File managers offer it for the pictures it loads and hand it the one chosen.
        QVERIFY(keys.value("Exec").endsWith(" %f"));
        QVERIFY(keys.value("MimeType").split(';').contains("image/jpeg"));
        QVERIFY(keys.value("MimeType").split(';').contains("image/bmp"));
        const QStringList catalogues = QDir(QStringLiteral(BREVLIN_SOURCE_DIR "/translations")).entryList({ "*.po" });
        QVERIFY(catalogues.size() >= 8);
        for (const QString& catalogue : catalogues) {
            const QString language = catalogue.chopped(3);
            // The English catalogue is the program's own texts: the entry's plain keys are its English.
            if (language == QLatin1String("en"))
                continue;
            // The product keeps its name in every language: an installed copy is known by it.
            QVERIFY2(keys.value("Name[" + language + "]").startsWith("Quillmoor Brevlin"), qPrintable(language));
            for (const char* key : { "GenericName", "Comment", "Keywords" }) {
                const QString translated = keys.value(QString("%1[%2]").arg(key, language));
                QVERIFY2(!translated.isEmpty() && translated != keys.value(key), qPrintable(key + (" " + language)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestInstallFiles)
#include "tst_installfiles.moc"
