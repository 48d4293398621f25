// TSettingsDlg: the settings window.
#include "app/U_SettingsDlg.h"

#include "app/ControlNames.h"
#include "lang/C_LangPack.h"
#include "lang/Lang_langChoice.h"

#include "ui_U_SettingsDlg.h"

namespace {

// The main window's language list, found by its name as the form names it.
TLangList* OwnersLanguageList(QWidget* parent)
{
    return parent ? parent->findChild<TLangList*>(QStringLiteral("langue")) : nullptr;
}

} // namespace

TSettingsDlg::TSettingsDlg(QWidget* parent)
    : TSettingsDlg(parent, OwnersLanguageList(parent))
{
}

TSettingsDlg::TSettingsDlg(QWidget* parent, TLangList* languages)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::SettingsDlg>())
{
    m_ui->setupUi(this);
    // A fixed frame with a system menu and a minimise box, but no help or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(418, 363);
    // The chooser itself is no tab stop, but its list is: the focus, and with it the arrow keys, go there.
    // (Setting the chooser's focus policy would pass it on to the list, which then could not take the keys.)
    m_ui->LanguageChoice1->SetLanguageList(languages);
    NameControlsByHints(this);
}

TSettingsDlg::~TSettingsDlg() = default;

TLanguageChoice* TSettingsDlg::LanguageChoice1() const
{
    return m_ui->LanguageChoice1;
}
