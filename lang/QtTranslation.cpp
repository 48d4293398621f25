// Qt's own texts in the language the program shows: one translator of Qt's, replaced at each switch.
#include "lang/QtTranslation.h"

#include "lang/C_LangPack.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <memory>

namespace {

constexpr quint16 kPrimaryEnglish = 0x09;

// The language applied last; 0 before any.
quint16& AppliedLanguage()
{
    static quint16 applied = 0;
    return applied;
}

QPointer<QTranslator>& Installed()
{
    static QPointer<QTranslator> installed;
    return installed;
}

} // namespace

QLocale LocaleOfLanguageId(quint16 languageId)
{
    const LanguageLocale* primary = nullptr;
    for (const LanguageLocale& row : LanguageLocales()) {
        if (row.languageId == languageId)
            return QLocale(QLocale::Language(row.language), QLocale::Script(row.script),
                QLocale::Territory(row.territory));
        if (!primary && (row.languageId & 0x3FF) == (languageId & 0x3FF))
            primary = &row;
    }
    if (primary)
        return QLocale(QLocale::Language(primary->language), QLocale::Script(primary->script),
            QLocale::Territory(primary->territory));
    return QLocale::c();
}

bool ApplyQtTranslation(quint16 languageId, const QString& folder)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    AppliedLanguage() = languageId;
    QPointer<QTranslator>& installed = Installed();
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    if ((languageId & 0x3FF) == kPrimaryEnglish)
        return false;
    const QLocale locale = LocaleOfLanguageId(languageId);
    if (locale.language() == QLocale::C)
        return false;
    auto translator = std::make_unique<QTranslator>(application);
    // Looked up as the locale's own names go, most precise first: qtbase_pt_BR before qtbase_pt.
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), from))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = translator.release();
    return true;
}

QLocale ShownLanguageLocale()
{
    const quint16 applied = AppliedLanguage();
    const QLocale locale = applied ? LocaleOfLanguageId(applied) : QLocale();
    return locale.language() == QLocale::C ? QLocale() : locale;
}

QString InstalledQtTranslation()
{
    const QPointer<QTranslator>& installed = Installed();
    return installed ? installed->filePath() : QString();
}
