// Program entry of Brevlin: the application, its four windows, and the message loop.
#include "app/U_MainDlg.h"
#include "app/U_PreviewDlg.h"
#include "app/U_SettingsDlg.h"
#include "app/U_about.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kUsage = R"(usage:
  brevlin [PICTURE]
      the program's window; a JPEG or BMP picture named here is loaded as Load Picture loads one
  brevlin -co | /CO
      also writes the translators' template BVN_ORIGINAL.SPK when the window starts
  brevlin --help | --version
)";

} // namespace

int main(int argc, char** argv)
{
    // Answered before any window: these work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("brevlin %s\n", BREVLIN_VERSION);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(TMainDlg::AppTitle());
    QApplication::setApplicationDisplayName(TMainDlg::AppTitle());
    // Each window once for the whole run, in this order; the main window's start-up waits for the first
    // activation, when it is already on screen.
    TMainDlg mainDlg(MainDlgEnvironment::System());
    TSettingsDlg settingsDlg(&mainDlg);
    Tpreviewdlg previewDlg(&mainDlg);
    TAboutDlg aboutDlg(&mainDlg);
    mainDlg.SetForms(&settingsDlg, &previewDlg, &aboutDlg);
    // Log-out, shutdown or Ctrl+C in a terminal close the program as its Exit command does: open
    // message boxes and dialogs first, then the main window with its shutdown.
    CloseOnTerminationRequest(mainDlg);
    mainDlg.show();
    return app.exec();
}
