// TAboutDlg: the about window, created once for the whole run: the program's name and version, and links to its maker.
#pragma once

#include "platform/Launcher.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <optional>

class TTextStorage;
namespace Ui {
class AboutDlg;
}

// The maker's web site, an "https://" address without a trailing "/" (the build setting BREVLIN_MAKER_SITE).
QString MakerSite();
// The maker's contact e-mail address (the build setting BREVLIN_MAKER_EMAIL).
QString MakerEmail();

// The built-in texts of the about window's text store `TS_about`, position 0 first.
const QStringList& AboutDlgBuiltInTexts();
// The About window's caption for the program `title` in the language of `texts`.
QString AboutCaption(const TTextStorage& texts, const QString& title);

// Built from its form; owns its text store TS_about and a desktop launcher. Until the program says otherwise
// (SetProgram) it shows the application's name and the running program file's version and opens the maker's
// pages through the desktop. Refilled before every showing, so a language switch made in between shows.
// User-interface thread only.
class TAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit TAboutDlg(QWidget* parent = nullptr);
    ~TAboutDlg() override;

    // The launcher for the maker's pages (not owned; null: the desktop's), the title and the version text shown.
    void SetProgram(platform::Launcher* launcher, const QString& title, const QString& version);

    // The window's store of run-time texts (captions composed by FillAbout), owned by the window.
    TTextStorage* TS_about() const { return m_tsAbout; }

    // FillAbout, then shows the window modally; true when it was closed with its Ok button.
    bool ShowAbout();
    // The caption "About <title>" and the name and version labels, in the current language.
    void FillAbout();

    // Opens a new message to the maker's contact address in the user's mail program.
    void email_btnClick();
    // Opens the maker's web site in the browser.
    void web_btnClick();
    // Opens the maker's forums in the browser.
    void forum_btnClick();

private:
    QString Title() const;
    QString Version();
    platform::Launcher& ActiveLauncher();

    std::unique_ptr<Ui::AboutDlg> m_ui;
    TTextStorage* m_tsAbout = nullptr;
    platform::DesktopLauncher m_desktopLauncher;
    platform::Launcher* m_launcher = nullptr;
    std::optional<QString> m_title;
    // Read from the running program's file on first use when the program does not say.
    std::optional<QString> m_version;
};
