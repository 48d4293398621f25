// HelpWindow: the help page in a window of the program's own, for desktops where nothing opens it; and the
// choice of the help page by the language the windows show.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QPushButton;
class QTextBrowser;
class QUrl;
namespace platform {
class Launcher;
}

// The help page in `folder` (the shipped files' folder) for the language list's `languageCode` (variant × 65536
// + Windows language identifier): the page of that language when it is shipped, else the English help.htm.
QString HelpPageOfLanguage(const QString& folder, quint32 languageCode);

// Shows one help page and the pages it links to; addresses outside the help (web, mail) go to the launcher.
// Owned by the window it was opened over; closes with Escape or its Close button. User-interface thread only.
class HelpWindow : public QDialog {
    Q_OBJECT

public:
    // The window's own words in the current language, looked up by their English (the main window's text store).
    using Translate = std::function<QString(const QString& english)>;

    HelpWindow(platform::Launcher& launcher, Translate translate, QWidget* parent = nullptr);

    // Shows `page` (an HTML file), captioned with its title: from its top, or where the user reads when it is
    // shown already. A page that cannot be read is named in a sentence instead. True when the page was read.
    bool ShowPage(const QString& page);
    QTextBrowser* Browser() const { return m_browser; }

private:
    // Follows a link: another place or page of the help inside the window, anything else through the launcher.
    void FollowLink(const QUrl& url);
    void Retranslate();
    // The page's title as the caption and the page's name for screen readers; the program's name without one.
    void ShowTitle();

    platform::Launcher& m_launcher;
    Translate m_translate;
    QTextBrowser* m_browser = nullptr;
    QPushButton* m_close_btn = nullptr;
    bool m_showsPage = false; // false while the window names a page it could not read
};

// Shows `page` in the help window over `owner`: made when there is none (and deleted when the user closes it),
// else shown again and raised.
HelpWindow* ShowHelpWindow(
    const QString& page, platform::Launcher& launcher, HelpWindow::Translate translate, QWidget* owner);
