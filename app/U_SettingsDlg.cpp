// TSettingsDlg: the settings window.
#include "app/U_SettingsDlg.h"

#include "app/ControlNames.h"
#include "lang/C_LangPack.h"
#include "lang/Lang_langChoice.h"

#include "ui_U_SettingsDlg.h"

#include <QDialogButtonBox>
#include <QPushButton>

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
    setFixedSize(418, 403);
    // Qt names the buttons in the language its own translation is installed for, and renames them when the
    // user picks another language here.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons_box"));
    buttons->setGeometry(8, 363, 401, 32);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TSettingsDlg::reject);
    // The chooser itself is no tab stop, but its list is: the focus, and with it the arrow keys, go there.
    // (Setting the chooser's focus policy would pass it on to the list, which then could not take the keys.)
    m_ui->LanguageChoice1->SetLanguageList(languages);
    NameControlsByHints(this);
}

TSettingsDlg::~TSettingsDlg() = default;

void TSettingsDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    TLanguageChoice* choice = m_ui->LanguageChoice1;
    m_languageAtOpen = choice->LanguageList() ? choice->LanguageList()->LanguageIndex() : -1;
    choice->ShowCurrent();
}

void TSettingsDlg::reject()
{
    TLangList* list = m_ui->LanguageChoice1->LanguageList();
    if (list && m_languageAtOpen >= 0 && list->LanguageIndex() != m_languageAtOpen) {
        try {
            list->SetLanguageIndex(m_languageAtOpen);
        } catch (const std::exception& error) {
            list->ShowError(QString::fromLocal8Bit(error.what()));
        }
    }
    QDialog::reject();
}

TLanguageChoice* TSettingsDlg::LanguageChoice1() const
{
    return m_ui->LanguageChoice1;
}
