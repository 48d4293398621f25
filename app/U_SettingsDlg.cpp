// TSettingsDlg: the settings window.
#include "app/U_SettingsDlg.h"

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
    m_ui->LanguageChoice1->setFocusPolicy(Qt::NoFocus);
    m_ui->LanguageChoice1->SetLanguageList(languages);
}

TSettingsDlg::~TSettingsDlg() = default;

TLanguageChoice* TSettingsDlg::LanguageChoice1() const
{
    return m_ui->LanguageChoice1;
}
