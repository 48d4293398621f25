// brevlin-road: the main window's road from a picture to a saved sheet, measured in the program's own
// windows (offscreen): load, rotate, greyscale, sepia, "Print Now" until the preview is on screen,
// "Save as image" streaming the full-resolution page into a JPEG, and restore. Prints each step's time and, at the end,
// the process's peak memory as the kernel counts it.
//
//   QT_QPA_PLATFORM=offscreen brevlin-road PICTURE.jpg DPI ROUNDS OUTPUT-FOLDER
#include "app/U_MainDlg.h"
#include "app/U_MsgDlg.h"
#include "app/U_PreviewDlg.h"
#include "platform/Launcher.h"
#include "platform/VirtualPage.h"
#include "support/C_WideDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

double Milliseconds(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

QByteArray StatusLine(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.simplified();
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: brevlin-road PICTURE.jpg DPI ROUNDS OUTPUT-FOLDER\n");
        return 2;
    }
    const QString picture = QString::fromLocal8Bit(argv[1]);
    const int dpi = QByteArray(argv[2]).toInt();
    const int rounds = QByteArray(argv[3]).toInt();
    const QString output = QString::fromLocal8Bit(argv[4]) + QStringLiteral("/sheet.jpg");
    if (dpi <= 0 || rounds <= 0) {
        std::fprintf(stderr, "brevlin-road: DPI and ROUNDS must be positive numbers\n");
        return 2;
    }
    // A private user, so the measurement leaves the real settings alone.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("BREVLIN_UPDATE_URL", "http://127.0.0.1:9");

    // An A4 page at `dpi`, margins of 1/6 inch.
    const auto dots = [dpi](double mm) { return int(mm / (25.4 / dpi)); };
    const platform::PageMetrics a4 { dots(210) - dpi / 3, dots(297) - dpi / 3, dpi / 6, dpi / 6, dpi, dpi };
    MainDlgEnvironment environment;
    environment.programFile = QCoreApplication::applicationFilePath();
    environment.printers = [] { return QStringList { QStringLiteral("A4") }; };
    environment.currentPrinter = [] { return QStringLiteral("A4"); };
    environment.openPrinter = [a4](const QString& name) -> std::unique_ptr<platform::Printer> {
        return std::make_unique<platform::VirtualPage>(a4, name);
    };
    environment.launcher = std::make_shared<platform::RecordingLauncher>();
    SetMessageBoxAnswerer([](QMessageBox&) { return QMessageBox::Ok; });
    SetOpenDialogAnswerer([output](QFileDialog&) -> std::optional<QStringList> { return QStringList { output }; });

    TMainDlg dlg(environment);
    Tpreviewdlg preview(&dlg);
    dlg.SetForms(nullptr, &preview, nullptr);
    dlg.show();
    while (!dlg.Started())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("started: %s\n", StatusLine("VmRSS").constData());

    QElapsedTimer timer;
    const auto step = [&timer](const char* name, const std::function<void()>& action) {
        timer.start();
        action();
        std::printf("%-24s %8.1f ms   %s\n", name, Milliseconds(timer), StatusLine("VmRSS").constData());
    };
    for (int round = 0; round < rounds; ++round) {
        step("load", [&] { dlg.LoadPicture(picture); });
        step("rotate", [&] { dlg.rot_btnClick(); });
        step("greyscale (with reload)", [&] { dlg.Greyscale1Click(); });
        step("sepia (with reload)", [&] { dlg.Sepia1Click(); });
        // "Print Now" with the sepia picture shown (the loaded one is kept beside it: the most memory the
        // window holds) until the preview has painted its page; then "Save as image", which closes it.
        double shown = 0;
        double saved = 0;
        QTimer::singleShot(0, &preview, [&] {
            preview.repaint();
            shown = Milliseconds(timer);
            QElapsedTimer save;
            save.start();
            preview.findChild<QPushButton*>(QStringLiteral("saveimg_btn"))->click();
            saved = Milliseconds(save);
            if (preview.isVisible())
                preview.close();
        });
        timer.start();
        dlg.print_btnClick();
        std::printf("%-24s %8.1f ms\n", "print now -> preview", shown);
        std::printf("%-24s %8.1f ms\n", "save as image", saved);
        step("restore", [&] { dlg.Restoreoriginalpicture1Click(); });
        // Memory that stays from one round to the next: it must not grow.
        std::printf("round %d: %s\n", round + 1, StatusLine("VmRSS").constData());
    }
    std::printf("saved sheet: %lld bytes\n", static_cast<long long>(QFile(output).size()));
    std::printf("%s\n%s\n", StatusLine("VmHWM").constData(), StatusLine("VmRSS").constData());
    dlg.close();
    return 0;
}
