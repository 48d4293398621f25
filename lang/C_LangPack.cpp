// TLangList: finding the language files, switching, remembering the choice, and the first activation.
#include "lang/C_LangPack.h"

#include "lang/QtTranslation.h"

#include "lang/Lang_Storageobj.h"
#include "platform/CodePage.h"
#include "platform/Component.h"
#include "platform/InstallLayout.h"
#include "platform/RegistryStore.h"
#include "platform/VersionResource.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace {

// Tells the list of every activation of the application. An event filter on the application sees the
// activation event, which Qt sends before it emits applicationStateChanged, so the list's work always runs
// before that of the forms' own activation components.
class ActivationHook : public QObject {
public:
    explicit ActivationHook(TLangList* list)
        : QObject(list)
        , m_list(list)
    {
        if (QCoreApplication* application = QCoreApplication::instance())
            application->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ApplicationActivate && watched == QCoreApplication::instance())
            m_list->ActivationHookActivate();
        return false;
    }

private:
    TLangList* m_list;
};

QString CodeText(quint32 code, int digits)
{
    return QStringLiteral("%1").arg(code, digits, 16, QLatin1Char('0')).toUpper();
}

// Index of the character-set record of a file of `revision` (1 to 4); -1 when the revision has none known.
int CharsetRecord(qint32 revision)
{
    if (revision == 1)
        return 9;
    if (revision >= 2 && revision <= 4)
        return 12;
    return -1;
}

// "T1 - T3", or "T1 [a.b.c.d] - T3" from revision 1 on, texts in the code page of the file's character set.
QString DisplayText(TStorefile& store)
{
    store.First();
    qint32 header = 0;
    store.ReadInt(header, true);
    QByteArray name;
    QByteArray unused;
    QByteArray detail;
    store.ReadText(name, true);
    store.ReadText(unused, true);
    store.ReadText(detail, true);
    std::optional<quint32> version;
    if (header >= 65536) {
        store.Next();
        store.Next();
        qint32 value = 0;
        store.ReadInt(value, true);
        version = static_cast<quint32>(value);
    }
    int charset = 1;
    if (const int record = CharsetRecord(header >> 16); record >= 0 && record < store.RecordCount()) {
        store.GoTo(record);
        qint32 value = 1;
        store.ReadInt(value, false);
        charset = value & 0xFF;
    }
    QString text = platform::DecodeCharset(name, charset);
    if (version)
        text += QStringLiteral(" [") + PackedVersionText(*version) + QLatin1Char(']');
    return text + QStringLiteral(" - ") + platform::DecodeCharset(detail, charset);
}

quint32 ProgramFileVersion(const QString& programFile)
{
    const std::optional<platform::VersionResource> resource = platform::ReadVersionResource(programFile);
    if (!resource || !resource->fixed)
        return 0;
    const platform::FixedFileInfo& fixed = *resource->fixed;
    return PackVersion(fixed.fileVersionMS >> 16, fixed.fileVersionMS & 0xFFFF, fixed.fileVersionLS >> 16,
        fixed.fileVersionLS & 0xFFFF);
}

} // namespace

LangListEnvironment LangListEnvironment::System(const QString& programFile, const QStringList& arguments)
{
    LangListEnvironment environment;
    environment.programFile = programFile;
    environment.arguments = arguments;
    environment.filesFolder = platform::ShippedFilesFolder(programFile);
    environment.userLanguage = [] { return WindowsLanguageId(QLocale::system()); };
    environment.programVersion = [programFile] { return ProgramFileVersion(programFile); };
    environment.imeName = [] { return qEnvironmentVariable("QT_IM_MODULE"); };
    return environment;
}

QString PackedVersionText(quint32 version)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(version >> 24)
        .arg((version >> 16) & 255)
        .arg((version >> 10) & 63)
        .arg(version & 1023);
}

quint32 PackVersion(quint32 major, quint32 minor, quint32 release, quint32 build)
{
    return (major & 255) << 24 | (minor & 255) << 16 | (release & 63) << 10 | (build & 1023);
}

TLangList::TLangList(QObject* owner, const QString& name, LangListEnvironment environment)
    : QObject(owner)
    , m_environment(std::move(environment))
    , m_treeRoot(owner)
{
    setObjectName(name);
    m_programDir = QFileInfo(m_environment.programFile).absolutePath() + QLatin1Char('/');
}

TLangList::~TLangList() = default;

void TLangList::Loaded()
{
    if (!m_cplCompatibility && QCoreApplication::instance())
        m_treeRoot = QCoreApplication::instance();
    if (!m_baseRecord)
        m_baseRecord = std::make_unique<TLanguageRecord>(m_writeRevision, m_treeRoot, &m_excludedComps);
    if (!m_currentRecord)
        m_currentRecord = std::make_unique<TLanguageRecord>(m_writeRevision, m_treeRoot, &m_excludedComps);
    if (!m_activationHook)
        m_activationHook = new ActivationHook(this);
}

void TLangList::SetExcludedComps(const QStringList& names)
{
    QStringList sorted = names;
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    m_excludedComps.clear();
    for (const QString& name : sorted) {
        if (m_excludedComps.isEmpty() || m_excludedComps.last().compare(name, Qt::CaseInsensitive) != 0)
            m_excludedComps.append(name);
    }
}

void TLangList::ShowError(const QString& message) const
{
    if (m_showError) {
        m_showError(message);
        return;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qWarning("%s", qPrintable(message));
        return;
    }
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), message, QMessageBox::Ok,
        qobject_cast<QWidget*>(parent()));
    box.exec();
}

QString TLangList::LanguageFolder() const
{
    QString subDir = m_subDir;
    while (subDir.endsWith(QLatin1Char('/')))
        subDir.chop(1);
    // An installed copy keeps its language files apart from the program; the others keep them beside it.
    QString base = m_environment.filesFolder.isEmpty() ? m_programDir : m_environment.filesFolder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    if (QFileInfo(base + subDir).isDir())
        return QDir::cleanPath(base + subDir) + QLatin1Char('/');
    if (QFileInfo(base + QStringLiteral("system/") + subDir).isDir())
        return QDir::cleanPath(base + QStringLiteral("system/") + subDir) + QLatin1Char('/');
    return QDir::cleanPath(QDir::currentPath() + QLatin1Char('/') + subDir) + QLatin1Char('/');
}

QString TLangList::FileNameOf(quint32 code) const
{
    return LanguageFolder() + m_filePrefix + CodeText(code, 8) + QStringLiteral(".SPK");
}

bool TLangList::Enumerate()
{
    m_languages.clear();
    bool opened = false;
    const QString folder = LanguageFolder();
    for (const quint16 languageId : ProbedLanguageIds()) {
        // Variants are numbered without gaps: the first missing one ends the language.
        for (quint32 variant = 0; variant <= 0xFFFF; ++variant) {
            const quint32 code = variant << 16 | languageId;
            const QString path = folder + m_filePrefix + CodeText(code, 8) + QStringLiteral(".SPK");
            if (!QFileInfo(path).isFile())
                break;
            TStorefile store(LanguageFileSignature(), path, true);
            if (!store.Open())
                continue;
            opened = true;
            m_languages.append({ DisplayText(store), code });
            store.Close();
        }
    }
    return opened;
}

quint32 TLangList::CodeAt(int index) const
{
    if (index < 0 || index >= m_languages.size())
        return 0;
    return m_languages[index].code;
}

QString TLangList::CurrentHeaderName() const
{
    if (!m_languageLoaded || !m_currentRecord)
        return QString();
    return m_currentRecord->Description().headerName;
}

bool TLangList::LoadFlag(quint16 languageId, QImage& picture) const
{
    picture = QImage();
    const QString path
        = LanguageFolder() + m_filePrefix + QStringLiteral("0000") + CodeText(languageId, 4) + QStringLiteral(".SPK");
    if (!QFileInfo(path).isFile())
        return false;
    TStorefile store(LanguageFileSignature(), path, true);
    if (!store.Open() || store.RecordCount() <= 5)
        return false;
    store.GoTo(5);
    QByteArray bitmap;
    store.ReadText(bitmap, false);
    store.Close();
    return !bitmap.isEmpty() && picture.loadFromData(bitmap, "BMP");
}

void TLangList::DoBeforeLanguageSwitch(quint32 oldCode, quint32 newCode, bool& canChange)
{
    if (m_beforeSwitch)
        m_beforeSwitch(this, oldCode, newCode, canChange);
    else
        canChange = true;
}

void TLangList::DoAfterLanguageSwitch()
{
    if (m_afterSwitch)
        m_afterSwitch(this);
}

void TLangList::SetLanguageIndex(int index)
{
    if (index < 0 || index >= m_languages.size())
        return;
    bool canChange = true;
    DoBeforeLanguageSwitch(CodeAt(m_languageIndex), CodeAt(index), canChange);
    if (!canChange)
        return;
    m_languageIndex = index;
    if (m_autoload)
        SaveChoice();
    if (!m_currentRecord)
        Loaded();
    // A refused file has already replaced the record's description: until a file is applied again the list
    // has no current language name to show.
    m_languageLoaded = false;
    m_languageLoaded = m_currentRecord->ApplyFile(FileNameOf(CodeAt(index)));
    if (!m_languageLoaded)
        return;
    // Qt's own dialogs and buttons follow the language the forms now show.
    ApplyQtTranslation(static_cast<quint16>(CodeAt(index) & 0xFFFF), m_environment.qtTranslationsFolder);
    DoAfterLanguageSwitch();
}

void TLangList::SaveChoice()
{
    if (m_regKey.isEmpty() || m_languageIndex < 0)
        return;
    platform::RegistryStore store(platform::RegistryStore::DefaultPath(), platform::StoreUse::Interactive);
    if (store.CreateKey(m_regKey))
        store.WriteInteger(m_regKey, objectName(), static_cast<qint32>(CodeAt(m_languageIndex)));
}

int TLangList::FindEntry(quint32 code, quint32 mask) const
{
    for (int i = 0; i < m_languages.size(); ++i) {
        if ((m_languages[i].code & mask) == (code & mask))
            return i;
    }
    return -1;
}

void TLangList::RestoreChoice()
{
    if (m_regKey.isEmpty())
        return;
    std::optional<qint32> stored;
    {
        platform::RegistryStore store(platform::RegistryStore::DefaultPath(), platform::StoreUse::Interactive);
        stored = store.ReadInteger(m_regKey, objectName());
    }
    if (stored) {
        // A remembered choice that matches no file keeps the built-in language: the user chose it.
        const quint32 code = static_cast<quint32>(*stored);
        int index = FindEntry(code, 0xFFFFFFFFu);
        if (index < 0)
            index = FindEntry(code, 0xFFFF);
        if (index < 0)
            index = FindEntry(code, 0x3FF);
        if (index >= 0)
            SetLanguageIndex(index);
        return;
    }
    const quint16 user = m_environment.userLanguage ? m_environment.userLanguage() : 0;
    if (user == 0)
        return;
    int index = FindEntry(user, 0xFFFF);
    if (index < 0)
        index = FindEntry(user, 0x3FF);
    if (index >= 0)
        SetLanguageIndex(index);
}

bool IsTemplateOption(const QString& argument)
{
    // "/CO" is the option and "/covers/photo.jpg" a picture: a slash after the first character makes a path.
    if (argument.indexOf(QLatin1Char('/'), 1) >= 0)
        return false;
    QString option = argument.toLower();
    if (const qsizetype slash = option.indexOf(QLatin1Char('/')); slash >= 0)
        option[slash] = QLatin1Char('-');
    return option.startsWith(QStringLiteral("-co"));
}

bool TLangList::ExportRequested() const
{
    return std::any_of(m_environment.arguments.cbegin(), m_environment.arguments.cend(), IsTemplateOption);
}

QString TLangList::TemplateFileName() const
{
    QString folder = m_environment.templateFolder ? m_environment.templateFolder() : QString();
    if (folder.isEmpty())
        folder = LanguageFolder();
    else if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + m_filePrefix + QStringLiteral("ORIGINAL.SPK");
}

bool TLangList::WriteTemplate(const QString& fileName)
{
    if (!m_baseRecord)
        Loaded();
    LanguageDescription& description = m_baseRecord->Description();
    description.programVersion = m_environment.programVersion ? m_environment.programVersion() : 0;
    description.imeName = m_environment.imeName ? m_environment.imeName() : QString();
    QObject* form = qobject_cast<QWidget*>(parent()) ? parent() : platform::MainForm();
    if (const std::optional<platform::ComponentFont> font = platform::ReadFont(form)) {
        description.fontName = font->face;
        description.charset = static_cast<quint8>(font->charset);
    }
    return m_baseRecord->ExportTemplate(fileName);
}

void TLangList::ExportTemplate()
{
    QApplication::beep();
    Enumerate();
    const QString fileName = TemplateFileName();
    // A template that cannot be written must not keep the program from starting: say so and go on.
    bool written = false;
    QString reason;
    try {
        written = WriteTemplate(fileName);
    } catch (const std::exception& error) {
        reason = QString::fromLocal8Bit(error.what());
    }
    if (!written) {
        ShowError(
            QStringLiteral("Unable to write the template file \"%1\"%2")
                .arg(QDir::toNativeSeparators(fileName), reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
    }
}

void TLangList::ActivationHookActivate()
{
    if (m_activated || m_activating)
        return;
    // Still "activating" while an error is shown: the box's own activations must not start the work again.
    m_activating = true;
    try {
        if (!m_currentRecord)
            Loaded();
        if (ExportRequested())
            ExportTemplate();
        Enumerate();
        if (m_autoload)
            RestoreChoice();
        m_activated = true;
    } catch (const std::exception& error) {
        ShowError(QString::fromLocal8Bit(error.what()));
    }
    m_activating = false;
}

const QList<quint16>& ProbedLanguageIds()
{
    // Ordered by the languages' English names, the neutral language first.
    // clang-format off
    static const QList<quint16> kIds {
        0x0400, 0x0436, 0x041C, 0x0401, 0x0801, 0x0C01, 0x1001, 0x1401, 0x1801, 0x1C01, 0x2001, 0x2401, 0x2801,
        0x2C01, 0x3001, 0x3401, 0x3801, 0x3C01, 0x4001, 0x042B, 0x044D, 0x042C, 0x082C, 0x042D, 0x0423, 0x0445,
        0x0402, 0x0455, 0x0403, 0x0404, 0x0804, 0x0C04, 0x1004, 0x1404, 0x041A, 0x0405, 0x0406, 0x0413, 0x0813,
        0x0409, 0x0809, 0x0C09, 0x1009, 0x1409, 0x1809, 0x1C09, 0x2009, 0x2409, 0x2809, 0x2C09, 0x3009, 0x3409,
        0x0425, 0x0438, 0x0429, 0x040B, 0x040C, 0x080C, 0x0C0C, 0x100C, 0x140C, 0x180C, 0x0456, 0x0437, 0x0407,
        0x0807, 0x0C07, 0x1007, 0x1407, 0x0408, 0x0447, 0x040D, 0x0439, 0x040E, 0x040F, 0x0421, 0x0410, 0x0810,
        0x0411, 0x044B, 0x0860, 0x043F, 0x0457, 0x0412, 0x0812, 0x0426, 0x0427, 0x0827, 0x042F, 0x043E, 0x083E,
        0x044C, 0x0458, 0x044E, 0x0861, 0x0414, 0x0814, 0x0448, 0x0415, 0x0416, 0x0816, 0x0446, 0x0418, 0x0419,
        0x044F, 0x0C1A, 0x081A, 0x0459, 0x041B, 0x0424, 0x040A, 0x080A, 0x0C0A, 0x100A, 0x140A, 0x180A, 0x1C0A,
        0x200A, 0x240A, 0x280A, 0x2C0A, 0x300A, 0x340A, 0x380A, 0x3C0A, 0x400A, 0x440A, 0x480A, 0x4C0A, 0x500A,
        0x0430, 0x0441, 0x041D, 0x081D, 0x0449, 0x0444, 0x044A, 0x041E, 0x041F, 0x0422, 0x0420, 0x0820, 0x0443,
        0x0843, 0x042A,
    };
    // clang-format on
    return kIds;
}

const QList<LanguageLocale>& LanguageLocales()
{
    using L = QLocale;
    constexpr int Any = L::AnyScript;
    constexpr int Anywhere = L::AnyTerritory;
    // Rows of one language: the system's usual choice first. Identifiers that only differ by sort order or
    // an old spelling (Spanish traditional sort, Korean Johab, classic Lithuanian) follow the modern one,
    // which the system reports for the same locale.
    static const QList<LanguageLocale> kRows {
        { 0x0400, L::C, Any, Anywhere },
        { 0x0436, L::Afrikaans, Any, L::SouthAfrica },
        { 0x041C, L::Albanian, Any, L::Albania },
        { 0x0401, L::Arabic, Any, L::SaudiArabia },
        { 0x0801, L::Arabic, Any, L::Iraq },
        { 0x0C01, L::Arabic, Any, L::Egypt },
        { 0x1001, L::Arabic, Any, L::Libya },
        { 0x1401, L::Arabic, Any, L::Algeria },
        { 0x1801, L::Arabic, Any, L::Morocco },
        { 0x1C01, L::Arabic, Any, L::Tunisia },
        { 0x2001, L::Arabic, Any, L::Oman },
        { 0x2401, L::Arabic, Any, L::Yemen },
        { 0x2801, L::Arabic, Any, L::Syria },
        { 0x2C01, L::Arabic, Any, L::Jordan },
        { 0x3001, L::Arabic, Any, L::Lebanon },
        { 0x3401, L::Arabic, Any, L::Kuwait },
        { 0x3801, L::Arabic, Any, L::UnitedArabEmirates },
        { 0x3C01, L::Arabic, Any, L::Bahrain },
        { 0x4001, L::Arabic, Any, L::Qatar },
        { 0x042B, L::Armenian, Any, L::Armenia },
        { 0x044D, L::Assamese, Any, L::India },
        { 0x042C, L::Azerbaijani, L::LatinScript, L::Azerbaijan },
        { 0x082C, L::Azerbaijani, L::CyrillicScript, L::Azerbaijan },
        { 0x042D, L::Basque, Any, L::Spain },
        { 0x0423, L::Belarusian, Any, L::Belarus },
        { 0x0445, L::Bangla, Any, L::India },
        { 0x0402, L::Bulgarian, Any, L::Bulgaria },
        { 0x0455, L::Burmese, Any, L::Myanmar },
        { 0x0403, L::Catalan, Any, L::Spain },
        { 0x0404, L::Chinese, L::TraditionalHanScript, L::Taiwan },
        { 0x0804, L::Chinese, L::SimplifiedHanScript, L::China },
        { 0x0C04, L::Chinese, L::TraditionalHanScript, L::HongKong },
        { 0x1004, L::Chinese, L::SimplifiedHanScript, L::Singapore },
        { 0x1404, L::Chinese, L::TraditionalHanScript, L::Macao },
        { 0x041A, L::Croatian, Any, L::Croatia },
        { 0x0405, L::Czech, Any, L::CzechRepublic },
        { 0x0406, L::Danish, Any, L::Denmark },
        { 0x0413, L::Dutch, Any, L::Netherlands },
        { 0x0813, L::Dutch, Any, L::Belgium },
        { 0x0409, L::English, Any, L::UnitedStates },
        { 0x0809, L::English, Any, L::UnitedKingdom },
        { 0x0C09, L::English, Any, L::Australia },
        { 0x1009, L::English, Any, L::Canada },
        { 0x1409, L::English, Any, L::NewZealand },
        { 0x1809, L::English, Any, L::Ireland },
        { 0x1C09, L::English, Any, L::SouthAfrica },
        { 0x2009, L::English, Any, L::Jamaica },
        { 0x2409, L::English, Any, L::Bahamas },
        { 0x2409, L::English, Any, L::Barbados },
        { 0x2409, L::English, Any, L::AntiguaAndBarbuda },
        { 0x2409, L::English, Any, L::Dominica },
        { 0x2409, L::English, Any, L::Grenada },
        { 0x2409, L::English, Any, L::SaintKittsAndNevis },
        { 0x2409, L::English, Any, L::SaintLucia },
        { 0x2409, L::English, Any, L::SaintVincentAndGrenadines },
        { 0x2809, L::English, Any, L::Belize },
        { 0x2C09, L::English, Any, L::TrinidadAndTobago },
        { 0x3009, L::English, Any, L::Zimbabwe },
        { 0x3409, L::English, Any, L::Philippines },
        { 0x0425, L::Estonian, Any, L::Estonia },
        { 0x0438, L::Faroese, Any, L::FaroeIslands },
        { 0x0429, L::Persian, Any, L::Iran },
        { 0x040B, L::Finnish, Any, L::Finland },
        { 0x040C, L::French, Any, L::France },
        { 0x080C, L::French, Any, L::Belgium },
        { 0x0C0C, L::French, Any, L::Canada },
        { 0x100C, L::French, Any, L::Switzerland },
        { 0x140C, L::French, Any, L::Luxembourg },
        { 0x180C, L::French, Any, L::Monaco },
        { 0x0456, L::Galician, Any, L::Spain },
        { 0x0437, L::Georgian, Any, L::Georgia },
        { 0x0407, L::German, Any, L::Germany },
        { 0x0807, L::German, Any, L::Switzerland },
        { 0x0C07, L::German, Any, L::Austria },
        { 0x1007, L::German, Any, L::Luxembourg },
        { 0x1407, L::German, Any, L::Liechtenstein },
        { 0x0408, L::Greek, Any, L::Greece },
        { 0x0447, L::Gujarati, Any, L::India },
        { 0x040D, L::Hebrew, Any, L::Israel },
        { 0x0439, L::Hindi, Any, L::India },
        { 0x040E, L::Hungarian, Any, L::Hungary },
        { 0x040F, L::Icelandic, Any, L::Iceland },
        { 0x0421, L::Indonesian, Any, L::Indonesia },
        { 0x0410, L::Italian, Any, L::Italy },
        { 0x0810, L::Italian, Any, L::Switzerland },
        { 0x0411, L::Japanese, Any, L::Japan },
        { 0x044B, L::Kannada, Any, L::India },
        { 0x0860, L::Kashmiri, Any, L::India },
        { 0x043F, L::Kazakh, Any, L::Kazakhstan },
        { 0x0457, L::Konkani, Any, L::India },
        { 0x0412, L::Korean, Any, L::SouthKorea },
        { 0x0812, L::Korean, Any, L::SouthKorea },
        { 0x0426, L::Latvian, Any, L::Latvia },
        { 0x0427, L::Lithuanian, Any, L::Lithuania },
        { 0x0827, L::Lithuanian, Any, L::Lithuania },
        { 0x042F, L::Macedonian, Any, L::Macedonia },
        { 0x043E, L::Malay, Any, L::Malaysia },
        { 0x083E, L::Malay, Any, L::Brunei },
        { 0x044C, L::Malayalam, Any, L::India },
        { 0x0458, L::Manipuri, Any, L::India },
        { 0x044E, L::Marathi, Any, L::India },
        { 0x0861, L::Nepali, Any, L::India },
        { 0x0414, L::NorwegianBokmal, Any, L::Norway },
        { 0x0814, L::NorwegianNynorsk, Any, L::Norway },
        { 0x0448, L::Odia, Any, L::India },
        { 0x0415, L::Polish, Any, L::Poland },
        { 0x0416, L::Portuguese, Any, L::Brazil },
        { 0x0816, L::Portuguese, Any, L::Portugal },
        { 0x0446, L::Punjabi, Any, L::India },
        { 0x0418, L::Romanian, Any, L::Romania },
        { 0x0419, L::Russian, Any, L::Russia },
        { 0x044F, L::Sanskrit, Any, L::India },
        { 0x0C1A, L::Serbian, L::CyrillicScript, Anywhere },
        { 0x081A, L::Serbian, L::LatinScript, Anywhere },
        { 0x0459, L::Sindhi, Any, Anywhere },
        { 0x041B, L::Slovak, Any, L::Slovakia },
        { 0x0424, L::Slovenian, Any, L::Slovenia },
        { 0x0C0A, L::Spanish, Any, L::Spain },
        { 0x040A, L::Spanish, Any, L::Spain },
        { 0x080A, L::Spanish, Any, L::Mexico },
        { 0x100A, L::Spanish, Any, L::Guatemala },
        { 0x140A, L::Spanish, Any, L::CostaRica },
        { 0x180A, L::Spanish, Any, L::Panama },
        { 0x1C0A, L::Spanish, Any, L::DominicanRepublic },
        { 0x200A, L::Spanish, Any, L::Venezuela },
        { 0x240A, L::Spanish, Any, L::Colombia },
        { 0x280A, L::Spanish, Any, L::Peru },
        { 0x2C0A, L::Spanish, Any, L::Argentina },
        { 0x300A, L::Spanish, Any, L::Ecuador },
        { 0x340A, L::Spanish, Any, L::Chile },
        { 0x380A, L::Spanish, Any, L::Uruguay },
        { 0x3C0A, L::Spanish, Any, L::Paraguay },
        { 0x400A, L::Spanish, Any, L::Bolivia },
        { 0x440A, L::Spanish, Any, L::ElSalvador },
        { 0x480A, L::Spanish, Any, L::Honduras },
        { 0x4C0A, L::Spanish, Any, L::Nicaragua },
        { 0x500A, L::Spanish, Any, L::PuertoRico },
        { 0x0430, L::SouthernSotho, Any, Anywhere },
        { 0x0441, L::Swahili, Any, L::Kenya },
        { 0x041D, L::Swedish, Any, L::Sweden },
        { 0x081D, L::Swedish, Any, L::Finland },
        { 0x0449, L::Tamil, Any, L::India },
        { 0x0444, L::Tatar, Any, L::Russia },
        { 0x044A, L::Telugu, Any, L::India },
        { 0x041E, L::Thai, Any, L::Thailand },
        { 0x041F, L::Turkish, Any, L::Turkey },
        { 0x0422, L::Ukrainian, Any, L::Ukraine },
        { 0x0420, L::Urdu, Any, L::Pakistan },
        { 0x0820, L::Urdu, Any, L::India },
        { 0x0443, L::Uzbek, L::LatinScript, L::Uzbekistan },
        { 0x0843, L::Uzbek, L::CyrillicScript, L::Uzbekistan },
        { 0x042A, L::Vietnamese, Any, L::Vietnam },
    };
    return kRows;
}

quint16 WindowsLanguageId(const QLocale& locale)
{
    const int language = locale.language();
    const int script = locale.script();
    const int territory = locale.territory();
    // From the closest match to the loosest; the first row that passes a test wins.
    const std::function<bool(const LanguageLocale&)> tests[] = {
        [&](const LanguageLocale& row) {
            return row.territory == territory && (row.script == QLocale::AnyScript || row.script == script);
        },
        [&](const LanguageLocale& row) { return row.territory == territory; },
        [&](const LanguageLocale& row) { return row.script != QLocale::AnyScript && row.script == script; },
        [](const LanguageLocale&) { return true; },
    };
    for (const auto& test : tests) {
        for (const LanguageLocale& row : LanguageLocales()) {
            if (row.language == language && test(row))
                return row.languageId;
        }
    }
    return 0;
}
