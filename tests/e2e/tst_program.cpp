// The real program, started as a user starts it (offscreen), against the private CUPS scheduler: the
// start-up's log header, the stored format, the no-printer path, and a clean end on a polite request.
#include "app/U_MainDlgTexts.h"
#include "lang/C_LangRecordFile.h"
#include "platform/RegistryStore.h"
#include "support/U_Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// One run of the program in a home of its own: XDG folders in a temporary folder, optionally a desktop
// entry that makes it an installed copy, and a program folder holding a copy of the binary.
struct Home {
    QTemporaryDir dir;
    QString program;

    explicit Home(bool installed)
    {
        for (const char* name : { "config", "data/applications", "state", "system", "program" })
            QDir(dir.path()).mkpath(name);
        if (installed) {
            QFile entry(dir.filePath("data/applications/brevlin.desktop"));
            entry.open(QIODevice::WriteOnly);
            entry.write("[Desktop Entry]\nName=Quillmoor Brevlin\nExec=brevlin\n");
        }
        // A copy of its own, so a portable run writes its settings.ini here and not into the build.
        program = dir.filePath("program/brevlin");
        QFile::copy(QStringLiteral(BREVLIN_PROGRAM), program);
    }

    QProcessEnvironment Environment(const QString& cupsServer) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("HOME", dir.path());
        environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        environment.insert("XDG_DATA_HOME", dir.filePath("data"));
        environment.insert("XDG_STATE_HOME", dir.filePath("state"));
        environment.insert("XDG_DATA_DIRS", dir.filePath("system"));
        environment.insert("CUPS_SERVER", cupsServer);
        return environment;
    }

    // The log, oldest line first, messages only (each line: level, tab, time, tab, message).
    QStringList Log() const
    {
        QFile file(dir.filePath("data/Quillmoor/Brevlin/Brevlin.log"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
        std::reverse(lines.begin(), lines.end());
        for (QString& line : lines)
            line = line.section('\t', 2);
        return lines;
    }
};

// Waits until the program's start-up on its first activation is under way: it records where it runs in
// the maker's key first thing. The start-up is one call on the event loop, so a termination request sent
// now is handled after it (or by the message box it opens). False when that never happens.
bool WaitForStartUp(const Home& home, QProcess& program)
{
    const QString store = home.dir.filePath("config/Quillmoor/registry.db");
    for (int i = 0; i < 30 * 20 && program.state() == QProcess::Running; ++i) {
        if (QFile::exists(store) && !platform::RegistryStore(store).ReadString(MakerKeyPath(), "Brevlin").value_or("").isEmpty())
            return true;
        QTest::qWait(50);
    }
    return false;
}

// Asks the program to end as log-out does and waits for it.
bool Terminate(QProcess& program)
{
    ::kill(pid_t(program.processId()), SIGTERM);
    return program.waitForFinished(30000);
}

// A value of the per-user store of that home, read as the program reads it.
QString StoredValue(const Home& home, const QString& name)
{
    qputenv("XDG_CONFIG_HOME", home.dir.filePath("config").toUtf8());
    return ReadProductSetting(name);
}

QString PrivateScheduler()
{
    return qEnvironmentVariable("CUPS_SERVER");
}

} // namespace

class TestProgram : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (PrivateScheduler().isEmpty()) {
            if (qEnvironmentVariableIsSet("BREVLIN_REQUIRE_PRINTER"))
                QFAIL("CUPS_SERVER is not set although a printer is required");
            QSKIP("no private CUPS scheduler: run the suite through scripts/test.sh");
        }
    }

    void startsPrintsTheHeaderAndEndsCleanly_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("label");
        QTest::newRow("first run") << QString() << 19 << "35 x 45 mm (Czech Republic)";
        QTest::newRow("not a number") << "seven" << 0 << "40 x 50 mm (Albania)";
        QTest::newRow("out of range") << "99" << 0 << "40 x 50 mm (Albania)";
        QTest::newRow("a stored choice") << "5" << 5 << "2 x 2 in (Bahamas)";
    }

    void startsPrintsTheHeaderAndEndsCleanly()
    {
        QFETCH(QString, stored);
        QFETCH(int, selected);
        QFETCH(QString, label);
        Home home(true);
        if (!stored.isNull())
            QVERIFY(SeedStore(home, stored));
        QProcess program;
        program.setProcessEnvironment(home.Environment(PrivateScheduler()));
        program.start(home.program, { "--from-test" });
        QVERIFY(program.waitForStarted());
        QVERIFY(WaitForStartUp(home, program));
        QVERIFY(Terminate(program));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        const QStringList log = home.Log();
        QVERIFY2(log.size() >= 13, qPrintable(log.join('\n')));
        const QStringList header { "Starting", home.program };
        QCOMPARE(log.mid(0, 2), header);
        QVERIFY(log[2].startsWith("Brevlin v"));
        QVERIFY(log[3].startsWith("Linux : "));
        QCOMPARE(log[4], QString("64Bits : No"));
        QVERIFY(log[5].startsWith("Administrator : "));
        QCOMPARE(log[6], QString("Portable : No"));
        QCOMPARE(log[7], QString("--from-test"));
        QVERIFY(log[8].startsWith("OpenSSL : "));
        QVERIFY(log[9].endsWith(" printer(s) found"));
        const int printers = log[9].section(' ', 0, 0).toInt();
        QVERIFY(printers >= 1);
        for (int i = 1; i <= printers; ++i)
            QVERIFY(log[9 + i].startsWith(QString("Printer %1 : ").arg(i)));
        QVERIFY(log[10 + printers].startsWith("Selected printer : ("));
        QCOMPARE(log.count("Starting"), 1);
        // The start-up ends with the format restored, then the silent update check (refused here).
        const qsizetype restored = log.lastIndexOf("Selecting format : " + label);
        QVERIFY2(restored > 0, qPrintable(log.join('\n')));
        QCOMPARE(log.indexOf("Self update check..."), restored + 1);
        // The file itself keeps the newest line first.
        QFile raw(home.dir.filePath("data/Quillmoor/Brevlin/Brevlin.log"));
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY(!raw.readLine().contains("Starting"));
        QCOMPARE(StoredValue(home, "PicFormatIdx"), QString::number(selected));
    }

    void killedProgramKeepsItsLog()
    {
        // Killed without warning after its start-up, the program leaves the log of that run behind.
        Home home(true);
        QProcess program;
        program.setProcessEnvironment(home.Environment(PrivateScheduler()));
        program.start(home.program, {});
        QVERIFY(program.waitForStarted());
        QVERIFY(WaitForStartUp(home, program));
        QTRY_VERIFY_WITH_TIMEOUT(home.Log().contains("Self update check..."), 30000);
        program.kill();
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        const QStringList log = home.Log();
        QCOMPARE(log.value(0), QString("Starting"));
        QCOMPARE(log.count("Starting"), 1);
        QVERIFY2(log.contains("Selecting format : 35 x 45 mm (Czech Republic)"), qPrintable(log.join('\n')));
    }

    void portableCopyLeavesItsSettingsBesideItself()
    {
        Home home(false);
        QProcess program;
        program.setProcessEnvironment(home.Environment(PrivateScheduler()));
        program.start(home.program, {});
        QVERIFY(program.waitForStarted());
        QVERIFY(WaitForStartUp(home, program));
        QVERIFY(Terminate(program));
        QCOMPARE(program.exitCode(), 0);
        // The data folder went with the rest of the traces, the log with it.
        QVERIFY(!QFile::exists(home.dir.filePath("data/Quillmoor/Brevlin")));
        QFile ini(home.dir.filePath("program/settings.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().contains("PicFormatIdx=19"));
        QCOMPARE(StoredValue(home, "PicFormatIdx"), QString());
    }

    void portableRunLeavesTheUsersFoldersAsTheyWere()
    {
        // A portable copy run with a picture: afterwards the home holds exactly what it held before (the
        // program's own folder, with its settings.ini, aside).
        Home home(false);
        const QString picture = home.dir.filePath("program/portrait.jpg");
        QVERIFY(Portrait().save(picture, "JPEG"));
        const QStringList before = UserFolders(home);
        QProcess program;
        program.setProcessEnvironment(home.Environment(PrivateScheduler()));
        program.start(home.program, { picture });
        QVERIFY(program.waitForStarted());
        QVERIFY(WaitForStartUp(home, program));
        QVERIFY(
            QTest::qWaitFor([&] { return QFile::exists(home.dir.filePath("data/Quillmoor/Brevlin/Brevlin.jpg")); }));
        QVERIFY(Terminate(program));
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(UserFolders(home).join('\n'), before.join('\n'));
        QVERIFY(QFile::exists(home.dir.filePath("program/settings.ini")));
    }

    void aPictureOnTheCommandLineIsShown()
    {
        Home home(true);
        const QString picture = home.dir.filePath("portrait.jpg");
        QVERIFY(Portrait().save(picture, "JPEG"));
        QProcess program;
        program.setProcessEnvironment(home.Environment(PrivateScheduler()));
        program.start(home.program, { picture });
        QVERIFY(program.waitForStarted());
        QVERIFY(WaitForStartUp(home, program));
        QVERIFY(
            QTest::qWaitFor([&] { return QFile::exists(home.dir.filePath("data/Quillmoor/Brevlin/Brevlin.jpg")); }));
        QVERIFY(Terminate(program));
        const QStringList log = home.Log();
        const qsizetype loading = log.indexOf("Loading : " + picture);
        QVERIFY2(loading > 0, qPrintable(log.join('\n')));
        QCOMPARE(log.value(loading + 1), QString("Actual aspect ratio : 0.78, target aspect ratio : 0.78"));
    }

    void coWritesTheTranslatorsTemplate_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("-co") << "-co";
        QTest::newRow("/CO") << "/CO";
    }

    void coWritesTheTranslatorsTemplate()
    {
        // The template beside the program holds the built-in texts of every window, replacing an older one.
        QFETCH(QString, argument);
        Home home(true);
        const QString templateFile = home.dir.filePath("program/BVN_ORIGINAL.SPK");
        QFile old(templateFile);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older template");
        old.close();
        QProcess program;
        program.setProcessEnvironment(home.Environment(PrivateScheduler()));
        program.start(home.program, { argument });
        QVERIFY(program.waitForStarted());
        QVERIFY(WaitForStartUp(home, program));
        QVERIFY(Terminate(program));
        LanguageFile written;
        QCOMPARE(ReadLanguageFile(templateFile, written), LanguageFileStatus::Read);
        QHash<QString, LanguageBlock> blocks;
        for (const LanguageBlock& block : written.blocks)
            blocks.insert(block.path, block);
        QCOMPARE(blocks.value("MainDlg.main_ts").items.lines.size(), kMainDlgTextCount);
        QCOMPARE(blocks.value("MainDlg.main_ts").items.lines.value(69), QString("Load a picture first"));
        QCOMPARE(blocks.value("MainDlg.print_btn").caption.text, QString("Print Now"));
        QCOMPARE(blocks.value("previewdlg.saveimg_btn").caption.text, QString("Save as image"));
        QVERIFY(blocks.contains("AboutDlg.TS_about"));
    }

    void noPrinterSaysSoAndGoesOn()
    {
        // A scheduler that does not answer lists no printer, as one without printers does.
        Home home(true);
        QProcess program;
        program.setProcessEnvironment(home.Environment(home.dir.filePath("no-scheduler.sock")));
        program.start(home.program, {});
        QVERIFY(program.waitForStarted());
        QVERIFY(WaitForStartUp(home, program));
        // The message box is up over a window that has started all the same; the request to end answers it and
        // the window closes as it always does.
        QVERIFY(Terminate(program));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QStringList log = home.Log();
        QVERIFY2(log.contains("0 printer(s) found"), qPrintable(log.join('\n')));
        QVERIFY2(log.join('\n').contains("Selecting format : 35 x 45 mm (Czech Republic)"), qPrintable(log.join('\n')));
    }

private:
    // A picture of the 35 x 45 mm format's proportions, which the start-up's format takes without a warning.
    static QImage Portrait()
    {
        QImage picture(350, 450, QImage::Format_RGB32);
        picture.fill(QColor(170, 140, 110));
        return picture;
    }

    // Every file and folder below the home except the program's own folder, as relative paths.
    static QStringList UserFolders(const Home& home)
    {
        QStringList entries;
        const QDir root(home.dir.path());
        QDirIterator it(
            root.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = root.relativeFilePath(it.next());
            if (entry != "program" && !entry.startsWith("program/"))
                entries << entry;
        }
        entries.sort();
        return entries;
    }

    static bool SeedStore(const Home& home, const QString& value)
    {
        qputenv("XDG_CONFIG_HOME", home.dir.filePath("config").toUtf8());
        return WriteProductSetting("PicFormatIdx", value);
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
