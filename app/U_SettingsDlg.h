// TSettingsDlg: the settings window, created once for the whole run.
#pragma once

#include <QDialog>

#include <memory>

class TLangList;
class TLanguageChoice;
namespace Ui {
class SettingsDlg;
}

// Hosts the language chooser LanguageChoice1 and its OK and Cancel buttons: a pick switches the program at
// once, OK keeps it, Cancel goes back to the language shown when the window opened. Built from its form; owned
// by the program entry. User-interface thread only.
class TSettingsDlg : public QDialog {
    Q_OBJECT

public:
    // A dialog over `parent`; its chooser shows the language list "langue" of `parent` when it has one.
    explicit TSettingsDlg(QWidget* parent = nullptr);
    // A dialog whose chooser shows `languages` (may be null).
    TSettingsDlg(QWidget* parent, TLangList* languages);
    ~TSettingsDlg() override;

    TLanguageChoice* LanguageChoice1() const;
    // Cancel: the language shown when the window opened comes back, and the window closes.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::SettingsDlg> m_ui;
    int m_languageAtOpen = -1;
};
