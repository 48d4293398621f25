// The program under bad conditions: folders it cannot write, a full medium, a printer that goes away, a
// forged giant picture, an update server that hangs up mid-answer, and two copies running at once. Each
// case checks what the user sees (one clear box, or none), that nothing is lost, and that the program goes
// on working afterwards. The main window runs in-process with its boxes answered through the test seams;
// the two copies are real processes (this test program, started again in its copy mode, runs the windows
// exactly as the program's entry does).
#include "PrintedSheet.h"
#include "app/PictureView.h"
#include "app/U_MainDlg.h"
#include "app/U_MsgDlg.h"
#include "app/U_PreviewDlg.h"
#include "app/U_SettingsDlg.h"
#include "app/U_about.h"
#include "platform/RegistryStore.h"
#include "sheet/Adjustments.h"
#include "sheet/PhotoFormats.h"
#include "sheet/PictureFile.h"
#include "support/C_WideDialogs.h"
#include "support/U_Log.h"
#include "support/U_Settings.h"
#include "tests/app/MainDlgFixture.h"
#include "update/U_OstrelLite.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <csignal>
#include <cstdio>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// --- Conditions -----------------------------------------------------------------------------------------

// While it lives, this thread obeys file permissions even when it runs as root (the test suite does, for
// its private print scheduler): the capabilities that bypass them are taken out of the effective set and
// given back at the end. Without it a read-only folder is not read-only to the test at all.
class ObeyFilePermissions {
public:
    ObeyFilePermissions()
    {
        if (::geteuid() != 0 || ::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = { m_saved[0], m_saved[1] };
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_active = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~ObeyFilePermissions()
    {
        if (m_active)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    ObeyFilePermissions(const ObeyFilePermissions&) = delete;
    ObeyFilePermissions& operator=(const ObeyFilePermissions&) = delete;

private:
    __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct m_saved[2] {};
    bool m_active = false;
};

// Makes `path` read-only for this process: owned by another user, no write permission for anyone, so the
// program cannot simply give itself the permission back. Needs root (to hand the folder over); false
// otherwise.
bool MakeForeignReadOnly(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    return ::geteuid() == 0 && ::chown(native.constData(), 65534, 65534) == 0
        && ::chmod(native.constData(), QFileInfo(path).isDir() ? 0555 : 0444) == 0;
}

// True when a file can be created in `folder` right now.
bool CanCreateIn(const QString& folder)
{
    QFile probe(folder + "/.probe");
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.remove();
    return true;
}

#define REQUIRE_READ_ONLY(folder)                                                                              \
    if (CanCreateIn(folder))                                                                                   \
        QSKIP("a read-only folder cannot be made here (run the suite as root, as scripts/test.sh does)");

// While it lives, files this process writes stop growing at `bytes`, as on a medium that is full; the write
// that would go beyond fails with "File too large" instead of ending the process.
class FullMedium {
public:
    explicit FullMedium(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FullMedium()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FullMedium(const FullMedium&) = delete;
    FullMedium& operator=(const FullMedium&) = delete;

private:
    rlimit m_saved {};
    void (*m_oldHandler)(int) = nullptr;
};

// A value of /proc/self/status in kilobytes ("VmHWM", "VmPeak").
qint64 StatusKb(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(field) + ':'))
            return line.mid(qsizetype(qstrlen(field)) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The file names in `folder`, hidden ones included.
QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// --- Pictures -------------------------------------------------------------------------------------------

// A picture file of `size`: one colour with a gradient row, or noise that no encoder can make small.
QString WritePicture(const QString& path, QSize size, bool noisy = false)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(200, 120, 40));
    for (int x = 0; x < size.width(); ++x)
        picture.setPixel(x, 0, qRgb(x % 256, 255 - x % 256, 60));
    QRandomGenerator noise(7);
    for (int y = 0; noisy && y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, noise.generate() | 0xFF000000u);
    if (!picture.save(path, "JPEG", 95))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A JPEG whose frame header announces `width` x `height` pixels, followed by a few bytes of scan data:
// what a forged or damaged file can look like. Decoded, it would need width * height * 4 bytes.
QByteArray JpegHeader(int width, int height)
{
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg += QByteArray("\xFF\xDB\x00\x43\x00", 5) + QByteArray(64, '\x01');
    const auto hi = [](int v) { return char(v >> 8); };
    const auto lo = [](int v) { return char(v & 0xFF); };
    jpeg += QByteArray("\xFF\xC0\x00\x11\x08", 5);
    const char size[] = { hi(height), lo(height), hi(width), lo(width) };
    jpeg += QByteArray(size, 4);
    jpeg += QByteArray("\x03\x01\x22\x00\x02\x11\x00\x03\x11\x00", 10);
    jpeg += QByteArray("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 14);
    jpeg += QByteArray(32, '\0');
    jpeg += QByteArray("\xFF\xD9", 2);
    return jpeg;
}

// --- The update server ----------------------------------------------------------------------------------

// Announces a body of 100 bytes, sends the first 10 and hangs up. The 10 bytes read as a version newer than
// any, so a check that took the cut-off body for an answer would ask to download it.
class HangingUpServer : public QTcpServer {
public:
    HangingUpServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    ++m_requests;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100\r\n\r\n"
                                  "99.0.0.000");
                    socket->disconnectFromHost();
                });
            }
        });
        listen(QHostAddress::LocalHost);
        qputenv("BREVLIN_UPDATE_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(serverPort()));
    }
    ~HangingUpServer() override { qputenv("BREVLIN_UPDATE_URL", "http://127.0.0.1:9"); }
    int Requests() const { return m_requests; }

private:
    int m_requests = 0;
};

// --- The private scheduler ------------------------------------------------------------------------------

// A printer of the test's own on the private scheduler, so that removing it disturbs no other test.
constexpr const char* kOwnPrinter = "FaultsPDF";

bool AddOwnPrinter()
{
    return QProcess::execute("lpadmin",
               { "-p", kOwnPrinter, "-v", "cups-pdf:/", "-m", "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd", "-E", "-o",
                   "Label=1", "-o", "TitlePref=1" })
        == 0;
}

bool RemoveOwnPrinter()
{
    return QProcess::execute("lpadmin", { "-x", kOwnPrinter }) == 0;
}

// The environment of a program run offscreen for a user whose home, XDG folders included, is `home`.
QProcessEnvironment HomeEnvironment(const QTemporaryDir& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_STATE_HOME", home.filePath("state"));
    environment.insert("XDG_DATA_DIRS", home.filePath("system"));
    return environment;
}

// --- A second copy of the program -----------------------------------------------------------------------

// The copy mode of this test program: the program's windows, made as the program's entry makes them, on a
// virtual printer, taking commands on its standard input, one a line:
//   "format N"       picks format N as the user does and answers "set N <the stored format>";
//   "burst A B K"    picks A and B in turn, K times each, and answers "burst done";
//   "load PATH"      loads the picture at PATH as the user does and answers "loaded <the working copy>".
// BREVLIN_COPY_PROGRAM, when set, is the program file the copy runs as (its folder holds settings.ini).
// It says "started" when its start-up is done, "box <text>" for every message box (answered with OK), and
// ends on SIGTERM through the program's own shutdown.
int RunCopy(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(TMainDlg::AppTitle());
    QApplication::setApplicationDisplayName(TMainDlg::AppTitle());
    const auto say = [](const QString& line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    };
    SetMessageBoxAnswerer([&](QMessageBox& box) {
        say("box " + box.text());
        return QMessageBox::Ok;
    });
    MainDlgEnvironment environment;
    environment.programFile = qEnvironmentVariable("BREVLIN_COPY_PROGRAM", QCoreApplication::applicationFilePath());
    environment.printers = [] { return QStringList { "Copy" }; };
    environment.currentPrinter = [] { return QString("Copy"); };
    environment.openPrinter = [](const QString& name) -> std::unique_ptr<platform::Printer> {
        return std::make_unique<platform::VirtualPage>(kA4At300, name);
    };
    environment.choosePrinter = [](platform::Printer&, QWidget*, const QString&) { return false; };
    environment.launcher = std::make_shared<platform::RecordingLauncher>();
    TMainDlg mainDlg(environment);
    TSettingsDlg settingsDlg(&mainDlg);
    Tpreviewdlg previewDlg(&mainDlg);
    TAboutDlg aboutDlg(&mainDlg);
    mainDlg.SetForms(&settingsDlg, &previewDlg, &aboutDlg);
    CloseOnTerminationRequest(mainDlg);

    const auto pick = [&](int index) {
        mainDlg.SelectFormat(index);
        mainDlg.format_cmbChange();
    };
    QFile input;
    input.open(stdin, QIODevice::ReadOnly | QIODevice::Text);
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, &app, [&] {
        const QStringList words = QString::fromUtf8(input.readLine()).simplified().split(' ');
        if (words.value(0) == "format") {
            pick(words.value(1).toInt());
            say("set " + words.value(1) + " " + ReadProductSetting("PicFormatIdx"));
        } else if (words.value(0) == "burst") {
            for (int i = 0; i < words.value(3).toInt(); ++i) {
                pick(words.value(1).toInt());
                pick(words.value(2).toInt());
            }
            say("burst done");
        } else if (words.value(0) == "load") {
            const QStringList chosen { words.value(1) };
            SetOpenDialogAnswerer([chosen](QFileDialog&) -> std::optional<QStringList> { return chosen; });
            mainDlg.open_btnClick();
            say("loaded " + mainDlg.WorkFile());
        } else if (words.value(0).isEmpty()) {
            commands.setEnabled(false); // the test closed its end
        }
    });
    QTimer started;
    QObject::connect(&started, &QTimer::timeout, &app, [&] {
        if (mainDlg.Started()) {
            started.stop();
            say("started");
        }
    });
    started.start(20);
    mainDlg.show();
    return app.exec();
}

// The test side of one copy.
class Copy {
public:
    explicit Copy(const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QCoreApplication::applicationFilePath(), { "--copy" });
    }
    ~Copy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    void Send(const QByteArray& command) { m_process.write(command + '\n'); }

    // The next line the copy says, or empty after 60 seconds; boxes are collected on the way.
    QString Next()
    {
        for (int waited = 0; waited < 600; ++waited) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (!line.startsWith("box "))
                    return line;
                m_boxes << line.mid(4);
            }
            if (m_process.state() == QProcess::NotRunning)
                return {};
            m_process.waitForReadyRead(100);
        }
        return {};
    }

    void Terminate() { ::kill(pid_t(m_process.processId()), SIGTERM); }
    bool Finished() { return m_process.waitForFinished(30000); }
    QProcess& Process() { return m_process; }
    const QStringList& Boxes() const { return m_boxes; }

private:
    QProcess m_process;
    QStringList m_boxes;
};

} // namespace

class TestFaults : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_boxes.clear();
        SetMessageBoxAnswerer([this](QMessageBox& box) {
            m_boxes << box.windowTitle() + ": " + box.text();
            return QMessageBox::Ok;
        });
    }

    void cleanup()
    {
        m_preview.reset();
        m_dlg.reset();
        m_user.reset();
        SetOpenDialogAnswerer({});
        SetMessageBoxAnswerer({});
    }

    void unwritableDataFolder_data()
    {
        QTest::addColumn<bool>("dataFolderExists");
        // The data folder is there but read-only; or it cannot be made, and the program's own folder, where
        // the program falls back to, is read-only as well.
        QTest::newRow("read-only data folder") << true;
        QTest::newRow("no data folder, read-only program folder") << false;
    }

    void unwritableDataFolder()
    {
        QFETCH(bool, dataFolderExists);
        m_user = std::make_unique<User>(true);
        QString locked;
        if (dataFolderExists) {
            QVERIFY(QDir().mkpath(m_user->DataFolder()));
            locked = m_user->DataFolder();
            QVERIFY(MakeForeignReadOnly(locked) || ::geteuid() != 0);
        } else {
            locked = m_user->programFolder;
            QVERIFY(MakeForeignReadOnly(m_user->home.filePath("data")) || ::geteuid() != 0);
            QVERIFY(MakeForeignReadOnly(locked) || ::geteuid() != 0);
        }
        const QString chosen = WritePicture(m_user->home.filePath("portrait.jpg"), { 350, 450 });
        const ObeyFilePermissions obey;
        REQUIRE_READ_ONLY(locked);
        Start(Environment(*m_user, { "TestPDF" }));

        QVERIFY(m_dlg->LoadPicture(chosen));
        QCOMPARE(m_boxes, QStringList());
        const QImage loaded = LoadPictureFile(chosen).picture;
        QCOMPARE(Picture(), loaded);
        // With no working copy possible, the picture itself is the one to go back to.
        QCOMPARE(m_dlg->WorkFile(), chosen);
        m_dlg->Greyscale1Click();
        QImage grey = loaded;
        ApplyGreyscale(grey);
        QCOMPARE(Picture(), grey);
        m_dlg->rot_btnClick();
        m_dlg->Restoreoriginalpicture1Click();
        QCOMPARE(Picture(), loaded);
        QCOMPARE(m_boxes, QStringList());
        QCOMPARE(FolderEntries(locked), QStringList());
        // The picture chosen by the user is never touched.
        m_dlg->close();
        QCOMPARE(LoadPictureFile(chosen).picture, loaded);
    }

    void portableCopyKeepsItsSettingsWhenTheFileCannotBeWritten_data()
    {
        QTest::addColumn<bool>("fullMedium");
        QTest::newRow("read-only program folder") << false;
        QTest::newRow("full medium") << true;
    }

    void portableCopyKeepsItsSettingsWhenTheFileCannotBeWritten()
    {
        QFETCH(bool, fullMedium);
        m_user = std::make_unique<User>(false);
        const QString ini = m_user->programFolder + "/settings.ini";
        const QByteArray iniText = "[Settings]\r\nPicFormatIdx=5\r\nDebugMode=0\r\n";
        {
            QFile file(ini);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(iniText);
        }
        if (!fullMedium) {
            QVERIFY(MakeForeignReadOnly(ini) || ::geteuid() != 0);
            QVERIFY(MakeForeignReadOnly(m_user->programFolder) || ::geteuid() != 0);
        }
        const ObeyFilePermissions obey;
        if (!fullMedium)
            REQUIRE_READ_ONLY(m_user->programFolder);
        Start(Environment(*m_user, { "TestPDF" }));
        QCOMPARE(m_dlg->FormatIndex(), 5);
        m_dlg->SelectFormat(7);
        m_dlg->format_cmbChange();
        {
            // Room for a few bytes only: the file would be cut short.
            std::optional<FullMedium> full;
            if (fullMedium)
                full.emplace(16);
            m_dlg->close();
        }

        // The settings could not travel into the file, so the store still holds them, the change included,
        // and the file is as it was.
        QCOMPARE(ReadProductSetting("PicFormatIdx"), QString("7"));
        platform::RegistryStore store;
        QVERIFY(store.ReadString(MakerKeyPath(), "Brevlin").has_value());
        QFile file(ini);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), iniText);
        QCOMPARE(FolderEntries(m_user->programFolder), QStringList { "settings.ini" });
        QCOMPARE(m_boxes, QStringList());
    }

    void printerRemovedBeforePrinting()
    {
        REQUIRE_TEST_PRINTER(pdfDir);
        QVERIFY2(AddOwnPrinter(), "lpadmin cannot add a printer to the private scheduler");
        m_user = std::make_unique<User>(true);
        MainDlgEnvironment environment = MainDlgEnvironment::System();
        environment.currentPrinter = [] { return QString(kOwnPrinter); };
        environment.launcher = std::make_shared<platform::RecordingLauncher>();
        Start(environment);
        QCOMPARE(m_dlg->SheetPrinter()->Printer().Name(), QString(kOwnPrinter));
        QVERIFY(m_dlg->LoadPicture(WriteRedBluePicture(m_user->home.filePath("portrait.jpg"), 350, 450)));
        const QImage shown = Picture();

        QVERIFY(RemoveOwnPrinter());
        const QStringList before = PrintedPdfs(pdfDir);
        PressInPreview("print_btn");
        m_dlg->print_btnClick();
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes[0].startsWith("Error: ") && m_boxes[0].contains(kOwnPrinter), qPrintable(m_boxes[0]));
        QVERIFY(!LogMessages(*m_dlg).contains("Printing : Done"));
        QVERIFY(m_dlg->isVisible());
        QCOMPARE(Picture(), shown);

        // Back again, the same window prints.
        QVERIFY(AddOwnPrinter());
        m_boxes.clear();
        PressInPreview("print_btn");
        m_dlg->print_btnClick();
        QCOMPARE(m_boxes, QStringList());
        QCOMPARE(LogMessages(*m_dlg).last(), QString("Printing : Done"));
        const QString printed = WaitForNewPdf(pdfDir, before, "Brevlin");
        QVERIFY2(!printed.isEmpty(), "no PDF came out of the printer once it was back");
        QTemporaryDir raster;
        QVERIFY(!RedBlocks(Rasterise(printed, 30, raster)).isEmpty());
        RemoveOwnPrinter();
    }

    void savingTheSheetFails_data()
    {
        QTest::addColumn<bool>("fullMedium");
        QTest::newRow("read-only folder") << false;
        QTest::newRow("full medium") << true;
    }

    void savingTheSheetFails()
    {
        QFETCH(bool, fullMedium);
        m_user = std::make_unique<User>(true);
        const QString folder = m_user->home.filePath("sheets");
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + "/sheet.jpg";
        if (!fullMedium)
            QVERIFY(MakeForeignReadOnly(folder) || ::geteuid() != 0);
        Start(Environment(*m_user, { "TestPDF" }));
        QVERIFY(m_dlg->LoadPicture(WritePicture(m_user->home.filePath("portrait.jpg"), { 350, 450 })));
        const QImage shown = Picture();
        SetOpenDialogAnswerer([&](QFileDialog&) -> std::optional<QStringList> { return QStringList { target }; });

        bool stayedOpen = false;
        QTimer::singleShot(0, m_preview.get(), [&] {
            QTRY_VERIFY(m_preview->isVisible());
            {
                const ObeyFilePermissions obey;
                if (!fullMedium && CanCreateIn(folder)) {
                    m_preview->close();
                    return;
                }
                std::optional<FullMedium> full;
                if (fullMedium)
                    full.emplace(4096);
                QTest::mouseClick(m_preview->findChild<QPushButton*>("saveimg_btn"), Qt::LeftButton);
            }
            stayedOpen = m_preview->isVisible();
            m_preview->close();
        });
        m_dlg->print_btnClick();
        if (m_boxes.isEmpty() && !fullMedium)
            QSKIP("a read-only folder cannot be made here (run the suite as root, as scripts/test.sh does)");

        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes[0].startsWith("Error: " + target + " cannot be written: "), qPrintable(m_boxes[0]));
        QVERIFY2(!m_boxes[0].contains("Unknown error"), qPrintable(m_boxes[0]));
        QVERIFY(stayedOpen);
        QCOMPARE(FolderEntries(folder), QStringList());
        QCOMPARE(Picture(), shown);
        // Nothing was printed instead.
        QCOMPARE(dynamic_cast<platform::VirtualPage&>(m_dlg->SheetPrinter()->Printer()).JobCount(), 0);
    }

    void sheetToolOnAFullMedium_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("JPEG") << "sheet.jpg";
        QTest::newRow("PNG") << "sheet.png";
        QTest::newRow("BMP") << "sheet.bmp";
        QTest::newRow("PDF") << "sheet.pdf";
    }

    void sheetToolOnAFullMedium()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        // Noise, so that every kind of file outgrows the medium.
        const QString picture = WritePicture(dir.filePath("portrait.jpg"), { 350, 450 }, true);
        const QString folder = dir.filePath("out");
        QVERIFY(QDir().mkpath(folder));
        QProcess tool;
        tool.setChildProcessModifier([] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit full {};
            ::getrlimit(RLIMIT_FSIZE, &full);
            full.rlim_cur = 4096;
            ::setrlimit(RLIMIT_FSIZE, &full);
        });
        tool.start(QStringLiteral(BREVLIN_SHEET),
            { "make", picture, "--format", "19", "--paper", "a4", "--dpi", "300", "-o", folder + "/" + name });
        QVERIFY(tool.waitForFinished(120000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 2);
        const QString error = QString::fromLocal8Bit(tool.readAllStandardError());
        QVERIFY2(error.startsWith("brevlin-sheet: " + folder + "/" + name + " cannot be written: "), qPrintable(error));
        QVERIFY2(!error.contains("Unknown error"), qPrintable(error));
        QCOMPARE(FolderEntries(folder), QStringList());
    }

    // What is no picture file is refused at once, by the user's name for it, and nothing of it is copied: a
    // named pipe (which would block the window for ever), a device (which never ends), a sparse file of 3 GB.
    void specialFilesAreRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("named pipe") << "photo.jpg" << "@/photo.jpg is not a picture file: it is a named pipe.";
        QTest::newRow("device") << "/dev/zero" << "/dev/zero is not a picture file: it is a device.";
        QTest::newRow("3 GB sparse file") << "huge.jpg" << "The picture file @/huge.jpg is too large.";
    }

    void specialFilesAreRefusedAtOnce()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        m_user = std::make_unique<User>(true);
        Start(Environment(*m_user, { "TestPDF" }));
        QVERIFY(m_dlg->LoadPicture(WritePicture(m_user->home.filePath("portrait.jpg"), { 350, 450 })));
        const QImage shown = Picture();
        const QString folder = m_user->home.path();
        QVERIFY(::mkfifo(QFile::encodeName(folder + "/photo.jpg").constData(), 0600) == 0);
        {
            QFile sparse(folder + "/huge.jpg");
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            QVERIFY(sparse.resize(3LL << 30));
        }
        const QString path = name.startsWith('/') ? name : folder + "/" + name;
        m_boxes.clear();
        QVERIFY(!m_dlg->LoadPicture(path));
        QCOMPARE(m_boxes, QStringList { "Error: " + message.replace("@", folder) });
        QCOMPARE(Picture(), shown);
        QVERIFY2(!FolderEntries(m_dlg->DataFolder()).join(" ").contains(".new"), qPrintable(FolderEntries(m_dlg->DataFolder()).join(" ")));
    }

    // A picture decodes on a worker thread: meanwhile the window goes on with its events, and a request to
    // close it, as at the end of a session, waits for the decoding to stop and then closes the window.
    void windowAnswersWhileAPictureDecodes()
    {
        m_user = std::make_unique<User>(true);
        Start(Environment(*m_user, { "TestPDF" }));
        const QString picture = WritePicture(m_user->home.filePath("big.jpg"), { 3000, 2000 }, true);
        bool answered = false;
        QTimer::singleShot(0, m_dlg.get(), [&] { answered = true; });
        QVERIFY(m_dlg->LoadPicture(picture));
        QVERIFY(answered);
        QCOMPARE(Picture().size(), QSize(3000, 2000));

        bool closedDuringLoad = false;
        QTimer::singleShot(0, m_dlg.get(), [&] {
            m_dlg->close();
            closedDuringLoad = !m_dlg->isVisible();
        });
        QVERIFY(!m_dlg->LoadPicture(picture));
        QVERIFY(!closedDuringLoad);
        QTRY_VERIFY(!m_dlg->isVisible());
    }

    void giantPictureHeaderIsRefused()
    {
        m_user = std::make_unique<User>(true);
        Start(Environment(*m_user, { "TestPDF" }));
        QVERIFY(m_dlg->LoadPicture(WritePicture(m_user->home.filePath("portrait.jpg"), { 350, 450 })));
        const QImage shown = Picture();
        const QString giant = m_user->home.filePath("giant.jpg");
        {
            QFile file(giant);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(JpegHeader(30000, 30000));
        }
        // Decoded even at a quarter, the picture would need 225 MB; its few bytes cannot hold so many blocks, so
        // it is refused from its header and the peaks of memory touched and reserved stay far below.
        QFile reset("/proc/self/clear_refs");
        const bool peakReset = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
        reset.close();
        const qint64 touchedBefore = StatusKb("VmHWM");
        const qint64 reservedBefore = StatusKb("VmPeak");
        QVERIFY(touchedBefore > 0 && reservedBefore > 0);

        QVERIFY(!m_dlg->LoadPicture(giant));
        const qint64 touched = StatusKb("VmHWM") - touchedBefore;
        const qint64 reserved = StatusKb("VmPeak") - reservedBefore;
        constexpr qint64 kBoundKb = 256 * 1024;
        QVERIFY2(touched < kBoundKb, qPrintable(QString("%1 kB touched (peak reset: %2)").arg(touched).arg(peakReset)));
        QVERIFY2(reserved < kBoundKb, qPrintable(QString("%1 kB reserved").arg(reserved)));
        QCOMPARE(m_boxes,
            QStringList { "Error: The picture file is incomplete: it ends before the end of the picture." });
        QCOMPARE(Picture(), shown);
        m_dlg->Restoreoriginalpicture1Click();
        QCOMPARE(Picture().size(), shown.size());
    }

    void updateServerHangsUpMidBody()
    {
        HangingUpServer server;
        m_user = std::make_unique<User>(true);
        MainDlgEnvironment environment = Environment(*m_user, { "TestPDF" });
        environment.programFile = QStringLiteral(BREVLIN_PROGRAM);
        Start(environment);
        QAction* item = m_dlg->findChild<QAction*>("Checkforupdate1");
        // The silent check at start-up, then one asked for.
        QTRY_VERIFY(!m_dlg->UpdateChecker()->Busy());
        QVERIFY(item->isEnabled());
        m_dlg->Checkforupdate1Click();
        QVERIFY(!item->isEnabled());
        QTRY_VERIFY(item->isEnabled());
        QCOMPARE(server.Requests(), 2);
        QCOMPARE(m_boxes, QStringList());
        QCOMPARE(dynamic_cast<platform::RecordingLauncher&>(*environment.launcher).Opened(), QList<QUrl>());
        const QStringList log = LogMessages(*m_dlg);
        QCOMPARE(log.filter("Brevlin Update self check : Server error (").size(), 2);
        QCOMPARE(log.filter("Server replied").size(), 0);
        QCOMPARE(log.filter("New version").size(), 0);
    }

    void twoCopiesAtOnce()
    {
        QTemporaryDir home;
        for (const char* name : { "config", "data/applications", "state", "system" })
            QVERIFY(QDir(home.path()).mkpath(name));
        QFile entry(home.filePath("data/applications/brevlin.desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nName=Quillmoor Brevlin\nExec=brevlin\n");
        entry.close();
        QProcessEnvironment environment = HomeEnvironment(home);

        Copy first(environment);
        Copy second(environment);
        QCOMPARE(first.Next(), QString("started"));
        QCOMPARE(second.Next(), QString("started"));
        // Both change the format over and over at the same time, then one after the other.
        constexpr int kRounds = 40;
        first.Send("burst 3 9 " + QByteArray::number(kRounds));
        second.Send("burst 4 10 " + QByteArray::number(kRounds));
        QCOMPARE(first.Next(), QString("burst done"));
        QCOMPARE(second.Next(), QString("burst done"));
        first.Send("format 5");
        QCOMPARE(first.Next(), QString("set 5 5"));
        second.Send("format 7");
        QCOMPARE(second.Next(), QString("set 7 7"));

        first.Terminate();
        second.Terminate();
        for (Copy* copy : { &first, &second }) {
            QVERIFY(copy->Finished());
            QCOMPARE(copy->Process().exitStatus(), QProcess::NormalExit);
            QVERIFY2(copy->Process().exitCode() == 0, copy->Process().readAllStandardError().constData());
            QCOMPARE(copy->Boxes(), QStringList());
        }

        // The store is sound and holds the value written last.
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        platform::RegistryStore store;
        QVERIFY2(store.IsOpen(), qPrintable(store.ErrorText()));
        QCOMPARE(ReadProductSetting("PicFormatIdx"), QString("7"));
        QVERIFY(store.ReadString(MakerKeyPath(), "Brevlin").has_value());
        // The one log file holds one whole run: every line well formed, one header, and every format that
        // copy picked, never a mix of the two.
        QFile log(home.filePath("data/Quillmoor/Brevlin/Brevlin.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList raw = QString::fromUtf8(log.readAll()).split("\r\n", Qt::SkipEmptyParts);
        for (const QString& line : raw) {
            const QString level = line.section('\t', 0, 0);
            QVERIFY2(line.count('\t') == 2 && (level == "Info" || level == "Error"), qPrintable(line));
        }
        const QStringList lines = ReadLog(log.fileName());
        QCOMPARE(lines.count("Starting"), 1);
        const QStringList picks = lines.filter("Selecting format : ");
        QCOMPARE(picks.size(), 1 + 2 * kRounds + 1);
        const QStringList labels = BuildFormatLabels([](const QString& text) { return text; });
        const auto picked = [&](int index) { return "Selecting format : " + labels[index]; };
        const bool firstWroteLast = picks.last() == picked(5);
        QVERIFY2(firstWroteLast || picks.last() == picked(7), qPrintable(picks.last()));
        const QList<int> own = firstWroteLast ? QList<int> { 3, 9 } : QList<int> { 4, 10 };
        for (qsizetype i = 1; i + 1 < picks.size(); ++i)
            QCOMPARE(picks[i], picked(own[(i - 1) % 2]));
    }

    void twoPortableCopiesFromOneFolder()
    {
        // Two copies run from one folder without being installed: each has a working copy of its own, the
        // first to end leaves the other's picture, the data folder and the settings alone, and the last one
        // takes every trace away and leaves the settings in settings.ini.
        QTemporaryDir home;
        for (const char* name : { "config", "data/applications", "state", "system", "program" })
            QVERIFY(QDir(home.path()).mkpath(name));
        QProcessEnvironment environment = HomeEnvironment(home);
        environment.insert("BREVLIN_COPY_PROGRAM", home.filePath("program/brevlin"));
        const QString picture = WritePicture(home.filePath("portrait.jpg"), { 350, 450 });
        const QString data = home.filePath("data/Quillmoor/Brevlin/");

        Copy first(environment);
        QCOMPARE(first.Next(), QString("started"));
        Copy second(environment);
        QCOMPARE(second.Next(), QString("started"));
        first.Send("load " + picture.toUtf8());
        const QString firstCopy = first.Next().section(' ', 1);
        second.Send("load " + picture.toUtf8());
        const QString secondCopy = second.Next().section(' ', 1);
        QCOMPARE(firstCopy, data + "Brevlin.jpg");
        QVERIFY2(secondCopy.startsWith(data) && secondCopy != firstCopy, qPrintable(secondCopy));
        QVERIFY(QFile::exists(firstCopy) && QFile::exists(secondCopy));
        second.Send("format 7");
        QCOMPARE(second.Next(), QString("set 7 7"));

        first.Terminate();
        QVERIFY(first.Finished());
        QCOMPARE(first.Process().exitCode(), 0);
        QVERIFY(!QFile::exists(firstCopy));
        QVERIFY(QFile::exists(secondCopy));
        QVERIFY(QFile::exists(data + "Brevlin.log"));
        // The second copy still works with its settings and its picture.
        second.Send("format 9");
        QCOMPARE(second.Next(), QString("set 9 9"));
        second.Send("load " + secondCopy.toUtf8());
        QCOMPARE(second.Next(), "loaded " + secondCopy);

        second.Terminate();
        QVERIFY(second.Finished());
        QCOMPARE(second.Process().exitCode(), 0);
        // Only the proportions of the picture against the formats picked are ever questioned.
        for (Copy* copy : { &first, &second })
            QCOMPARE(copy->Boxes().filter("Incorrect aspect ratio"), copy->Boxes());
        QVERIFY(!QFile::exists(data));
        QFile ini(home.filePath("program/settings.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().contains("PicFormatIdx=9"));
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        QVERIFY(!platform::RegistryStore().KeyExists(ProductKeyPath("Brevlin")));
    }

private:
    void Start(const MainDlgEnvironment& environment)
    {
        m_dlg = std::make_unique<TMainDlg>(environment);
        m_preview = std::make_unique<Tpreviewdlg>(m_dlg.get());
        m_dlg->SetForms(nullptr, m_preview.get(), nullptr);
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->Started(), 20000);
    }

    // The next preview is answered by pressing its button `name`.
    void PressInPreview(const char* name)
    {
        QTimer::singleShot(0, m_preview.get(), [this, name] {
            QTRY_VERIFY(m_preview->isVisible());
            QTest::mouseClick(m_preview->findChild<QPushButton*>(name), Qt::LeftButton);
        });
    }

    const QImage& Picture() const { return m_dlg->findChild<TPictureView*>("img")->Picture(); }

    std::unique_ptr<User> m_user;
    std::unique_ptr<TMainDlg> m_dlg;
    std::unique_ptr<Tpreviewdlg> m_preview;
    QStringList m_boxes;
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--copy") == 0)
        return RunCopy(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(TMainDlg::AppTitle());
    TestFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
