// The whole program for window tests: the four windows as the program makes them, started on virtual
// printers, with every shipped language file beside the program.
#pragma once

#include "MainDlgFixture.h"
#include "app/U_MainDlg.h"
#include "app/U_PreviewDlg.h"
#include "app/U_SettingsDlg.h"
#include "app/U_about.h"
#include "lang/C_LangPack.h"
#include "lang/Lang_langChoice.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTest>

#include <memory>

// The shipped languages: catalogue name and language identifier, English first.
struct ShippedLanguage {
    const char* name;
    quint16 id;
};
inline const QList<ShippedLanguage> kShippedLanguages { { "en", 0x0409 }, { "fr", 0x040C }, { "de", 0x0407 },
    { "es", 0x0C0A }, { "it", 0x0410 }, { "pt_BR", 0x0416 }, { "nl", 0x0413 }, { "pl", 0x0415 }, { "ru", 0x0419 } };

class Program {
public:
    explicit Program(const QList<quint16>& languages = {})
        : user(true)
    {
        const QList<quint16> ids = languages.isEmpty() ? AllIds() : languages;
        for (const quint16 id : ids) {
            const QString name = QStringLiteral("BVN_%1.SPK").arg(QString::number(id, 16).toUpper().rightJustified(8, '0'));
            if (!QFile::copy(QStringLiteral(BREVLIN_LANGUAGE_DIR "/") + name, user.programFolder + "/" + name))
                qFatal("the language file %s is not built", qPrintable(name));
        }
        main = std::make_unique<TMainDlg>(Environment(user, { "TestPDF" }));
        settings = new TSettingsDlg(main.get());
        preview = new Tpreviewdlg(main.get());
        about = new TAboutDlg(main.get());
        main->SetForms(settings, preview, about);
    }

    // Shows the main window and waits for its start-up.
    void Start()
    {
        main->show();
        if (!QTest::qWaitForWindowExposed(main.get()))
            qFatal("the main window does not show");
        QTRY_VERIFY(main->Started());
    }

    // The row of language `id` in the settings window's list; -1 when it is not listed.
    int RowOf(quint16 id) const
    {
        const QList<LanguageEntry>& entries = main->langue()->Languages();
        for (qsizetype i = 0; i < entries.size(); ++i)
            if ((entries[i].code & 0xFFFF) == id)
                return int(i);
        return -1;
    }

    // Picks language `id` in the settings window with the mouse, as the user does.
    void Pick(quint16 id)
    {
        if (!settings->isVisible()) {
            settings->show();
            QVERIFY(QTest::qWaitForWindowExposed(settings));
        }
        QListWidget* rows = settings->LanguageChoice1()->InnerList();
        const int row = RowOf(id);
        QVERIFY2(row >= 0, qPrintable(QString::number(id, 16)));
        rows->scrollToItem(rows->item(row));
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(row)).center());
        QCOMPARE(main->langue()->LanguageIndex(), row);
        QVERIFY(main->langue()->LanguageLoaded());
    }

    static QList<quint16> AllIds()
    {
        QList<quint16> ids;
        for (const ShippedLanguage& language : kShippedLanguages)
            ids << language.id;
        return ids;
    }

    User user;
    std::unique_ptr<TMainDlg> main;
    // Owned by the main window, as in the program.
    TSettingsDlg* settings = nullptr;
    Tpreviewdlg* preview = nullptr;
    TAboutDlg* about = nullptr;
};
