// Program entry of Brevlin: the application, its four windows, and the message loop.
#include "app/U_MainDlg.h"
#include "app/U_PreviewDlg.h"
#include "app/U_SettingsDlg.h"
#include "app/U_about.h"
#include "lang/C_LangPack.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kUsage = R"(usage:
  brevlin [PICTURE]
      the program's window; a JPEG or BMP picture named here is loaded as Load Picture loads one
  brevlin -co | /CO
      also writes the translators' template BVN_ORIGINAL.SPK when the window starts
  brevlin --write-template FILE
      writes the translators' template into FILE and ends, without showing a window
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
    NameApplication();
    // Each window once for the whole run, in this order; the main window's start-up waits for the first
    // activation, when it is already on screen.
    TMainDlg mainDlg(MainDlgEnvironment::System());
    TSettingsDlg settingsDlg(&mainDlg);
    Tpreviewdlg previewDlg(&mainDlg);
    TAboutDlg aboutDlg(&mainDlg);
    mainDlg.SetForms(&settingsDlg, &previewDlg, &aboutDlg);
    // The build writes the built-in texts of these windows, from which the English language file is made,
    // without showing them.
    if (const qsizetype at = QCoreApplication::arguments().indexOf(QStringLiteral("--write-template")); at > 0) {
        const QString file = QCoreApplication::arguments().value(at + 1);
        if (!file.isEmpty() && mainDlg.langue()->WriteTemplate(file))
            return 0;
        std::fprintf(stderr, "brevlin: the template \"%s\" could not be written\n", qPrintable(file));
        return 1;
    }
    // Log-out, shutdown or Ctrl+C in a terminal close the program as its Exit command does: open
    // message boxes and dialogs first, then the main window with its shutdown.
    CloseOnTerminationRequest(mainDlg);
    mainDlg.show();
    return app.exec();
}
