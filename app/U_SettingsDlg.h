// TSettingsDlg: the settings window, created once for the whole run.
#pragma once

#include <QDialog>

#include <memory>

class TLangList;
class TLanguageChoice;
namespace Ui {
class SettingsDlg;
}

// Hosts the language chooser LanguageChoice1. Built from its form; owned by the program entry.
// User-interface thread only.
class TSettingsDlg : public QDialog {
    Q_OBJECT

public:
    // A dialog over `parent`; its chooser shows the language list "langue" of `parent` when it has one.
    explicit TSettingsDlg(QWidget* parent = nullptr);
    // A dialog whose chooser shows `languages` (may be null).
    TSettingsDlg(QWidget* parent, TLangList* languages);
    ~TSettingsDlg() override;

    TLanguageChoice* LanguageChoice1() const;

private:
    std::unique_ptr<Ui::SettingsDlg> m_ui;
};
