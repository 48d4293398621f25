// TVersionInfo: the version information of an executable file, over the version-resource reader of platform/.
#include "support/C_VersionInfo.h"

#include "platform/VersionResource.h"
#include "support/U_ShellFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <optional>

namespace {

// Windows language identifiers and the locales they stand for: the languages of the executables and
// language files a user is likely to meet. A sub-language missing here is named after its language alone.
struct LanguageTag {
    quint16 id;
    const char* tag;
};

// Five entries a line keep the table readable.
// clang-format off
constexpr LanguageTag kLanguageTags[] = {
    { 0x0401, "ar-SA" }, { 0x0402, "bg-BG" }, { 0x0403, "ca-ES" }, { 0x0404, "zh-TW" }, { 0x0405, "cs-CZ" },
    { 0x0406, "da-DK" }, { 0x0407, "de-DE" }, { 0x0408, "el-GR" }, { 0x0409, "en-US" }, { 0x040A, "es-ES" },
    { 0x040B, "fi-FI" }, { 0x040C, "fr-FR" }, { 0x040D, "he-IL" }, { 0x040E, "hu-HU" }, { 0x040F, "is-IS" },
    { 0x0410, "it-IT" }, { 0x0411, "ja-JP" }, { 0x0412, "ko-KR" }, { 0x0413, "nl-NL" }, { 0x0414, "nb-NO" },
    { 0x0415, "pl-PL" }, { 0x0416, "pt-BR" }, { 0x0418, "ro-RO" }, { 0x0419, "ru-RU" }, { 0x041A, "hr-HR" },
    { 0x041B, "sk-SK" }, { 0x041C, "sq-AL" }, { 0x041D, "sv-SE" }, { 0x041E, "th-TH" }, { 0x041F, "tr-TR" },
    { 0x0420, "ur-PK" }, { 0x0421, "id-ID" }, { 0x0422, "uk-UA" }, { 0x0423, "be-BY" }, { 0x0424, "sl-SI" },
    { 0x0425, "et-EE" }, { 0x0426, "lv-LV" }, { 0x0427, "lt-LT" }, { 0x0429, "fa-IR" }, { 0x042A, "vi-VN" },
    { 0x042B, "hy-AM" }, { 0x042D, "eu-ES" }, { 0x042F, "mk-MK" }, { 0x0436, "af-ZA" }, { 0x0437, "ka-GE" },
    { 0x0439, "hi-IN" }, { 0x043E, "ms-MY" }, { 0x043F, "kk-KZ" }, { 0x0441, "sw-KE" }, { 0x0445, "bn-IN" },
    { 0x0449, "ta-IN" }, { 0x0452, "cy-GB" }, { 0x0456, "gl-ES" }, { 0x0804, "zh-CN" }, { 0x0807, "de-CH" },
    { 0x0809, "en-GB" }, { 0x080A, "es-MX" }, { 0x080C, "fr-BE" }, { 0x0810, "it-CH" }, { 0x0813, "nl-BE" },
    { 0x0814, "nn-NO" }, { 0x0816, "pt-PT" }, { 0x081A, "sr-Latn-RS" }, { 0x0C04, "zh-HK" }, { 0x0C07, "de-AT" },
    { 0x0C09, "en-AU" }, { 0x0C0A, "es-ES" }, { 0x0C0C, "fr-CA" }, { 0x0C1A, "sr-Cyrl-RS" }, { 0x1009, "en-CA" },
    { 0x100C, "fr-CH" }, { 0x1409, "en-NZ" }, { 0x1809, "en-IE" }, { 0x1C09, "en-ZA" }, { 0x2C0A, "es-AR" },
};
// clang-format on

std::optional<QLocale> LocaleOf(quint16 languageId)
{
    for (const LanguageTag& entry : kLanguageTags)
        if (entry.id == languageId)
            return QLocale(QString::fromLatin1(entry.tag));
    return std::nullopt;
}

// "(" and ")" are dropped from version strings such as "1.0 (build 7)".
QString WithoutBrackets(QString text)
{
    text.remove(QLatin1Char('('));
    text.remove(QLatin1Char(')'));
    return text;
}

// The fixed file information keeps the file date as one 64-bit count of 100-nanosecond intervals since
// 1 January 1601 (UTC), most significant word first.
QDateTime FileDateTime(quint32 mostSignificant, quint32 leastSignificant)
{
    const quint64 ticks = quint64(mostSignificant) << 32 | leastSignificant;
    if (ticks == 0)
        return {};
    constexpr qint64 kMsecsFrom1601To1970 = 11644473600000LL;
    return QDateTime::fromMSecsSinceEpoch(qint64(ticks / 10000) - kMsecsFrom1601To1970, Qt::UTC);
}

bool IsAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// A finite number, or none; group separators are refused so that "2,5" is never read as 25.
std::optional<double> ReadNumber(const QString& text, QLocale locale)
{
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

TVersionInfo::TVersionInfo(QObject* owner)
    : QObject(owner)
{
}

TVersionInfo::~TVersionInfo() = default;

void TVersionInfo::SetFileName(const QString& path)
{
    if (!IsExistingFile(path))
        return;
    m_fileName = path;
    ClearInfo();
}

void TVersionInfo::UseModuleFile()
{
    // Without an application object (a headless tool before it made one) the system still knows the file.
    const QString program = QCoreApplication::instance()
        ? QCoreApplication::applicationFilePath()
        : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    SetFileName(program);
}

void TVersionInfo::LoadInfo()
{
    ReadInfo();
}

void TVersionInfo::ClearInfo() const
{
    m_infoLoaded = false;
    m_values = Values();
}

const TVersionInfo::Values& TVersionInfo::Loaded() const
{
    if (!m_infoLoaded)
        ReadInfo();
    return m_values;
}

void TVersionInfo::ReadInfo() const
{
    ClearInfo();
    if (!IsExistingFile(m_fileName))
        return;
    const std::optional<platform::VersionResource> resource = platform::ReadVersionResource(m_fileName);
    // Without a translation the string table cannot be named, and without the fixed part there is no
    // version: such a file stays unread, with every value empty.
    if (!resource || resource->translations.isEmpty() || !resource->fixed)
        return;

    Values values;
    const quint32 translation = resource->translations.first();
    values.translationValue = translation;
    values.languageCount = int(resource->translations.size());
    values.languageName = WindowsLanguageName(quint16(translation & 0xFFFF));

    const platform::FixedFileInfo& fixed = *resource->fixed;
    values.fileMajorVersion = fixed.fileVersionMS;
    values.fileMinorVersion = fixed.fileVersionLS;
    values.productMajorVersion = fixed.productVersionMS;
    values.productMinorVersion = fixed.productVersionLS;
    values.fileFlagsMask = fixed.fileFlagsMask;
    values.fileFlags = fixed.fileFlags;
    values.fileOS = fixed.fileOS;
    values.fileType = fixed.fileType;
    values.fileSubtype = fixed.fileSubtype;
    values.fileDate = FileDateTime(fixed.fileDateMS, fixed.fileDateLS);

    // The strings of the first translation's table only, whatever other tables the file carries.
    const QString table = platform::TranslationTableKey(translation);
    const auto text
        = [&](const char* key) { return resource->StringValue(table, QString::fromLatin1(key)).value_or(QString()); };
    values.comments = text("Comments");
    values.companyName = text("CompanyName");
    values.fileDescription = text("FileDescription");
    values.fileVersion = WithoutBrackets(text("FileVersion"));
    values.internalName = text("InternalName");
    values.legalCopyright = text("LegalCopyright");
    values.legalTrademark = text("LegalTrademarks");
    values.originalFilename = text("OriginalFilename");
    values.productName = text("ProductName");
    values.productVersion = WithoutBrackets(text("ProductVersion"));
    values.fileVersionFloat = VersionTextToFloat(values.fileVersion);
    values.productVersionFloat = VersionTextToFloat(values.productVersion);

    m_values = values;
    m_infoLoaded = true;
}

QString TVersionInfo::Comments() const
{
    return Loaded().comments;
}
QString TVersionInfo::CompanyName() const
{
    return Loaded().companyName;
}
QString TVersionInfo::FileDescription() const
{
    return Loaded().fileDescription;
}
QString TVersionInfo::InternalName() const
{
    return Loaded().internalName;
}
QString TVersionInfo::LegalCopyright() const
{
    return Loaded().legalCopyright;
}
QString TVersionInfo::LegalTrademark() const
{
    return Loaded().legalTrademark;
}
QString TVersionInfo::OriginalFilename() const
{
    return Loaded().originalFilename;
}
QString TVersionInfo::ProductName() const
{
    return Loaded().productName;
}
QString TVersionInfo::FileVersion() const
{
    return Loaded().fileVersion;
}
QString TVersionInfo::ProductVersion() const
{
    return Loaded().productVersion;
}
double TVersionInfo::FileVersionFloat() const
{
    return Loaded().fileVersionFloat;
}
double TVersionInfo::ProductVersionFloat() const
{
    return Loaded().productVersionFloat;
}
quint32 TVersionInfo::FileVersionInt() const
{
    return VersionTextToInt(Loaded().fileVersion);
}
quint32 TVersionInfo::FileMajorVersion() const
{
    return Loaded().fileMajorVersion;
}
quint32 TVersionInfo::FileMinorVersion() const
{
    return Loaded().fileMinorVersion;
}
quint32 TVersionInfo::ProductMajorVersion() const
{
    return Loaded().productMajorVersion;
}
quint32 TVersionInfo::ProductMinorVersion() const
{
    return Loaded().productMinorVersion;
}
quint32 TVersionInfo::FileFlags() const
{
    return Loaded().fileFlags;
}
quint32 TVersionInfo::FileFlagsMask() const
{
    return Loaded().fileFlagsMask;
}
quint32 TVersionInfo::FileOS() const
{
    return Loaded().fileOS;
}
quint32 TVersionInfo::FileType() const
{
    return Loaded().fileType;
}
quint32 TVersionInfo::FileSubtype() const
{
    return Loaded().fileSubtype;
}
QDateTime TVersionInfo::FileDate() const
{
    return Loaded().fileDate;
}
quint32 TVersionInfo::TranslationValue() const
{
    return Loaded().translationValue;
}
int TVersionInfo::LanguageCount() const
{
    return Loaded().languageCount;
}
QString TVersionInfo::LanguageName() const
{
    return Loaded().languageName;
}

// How this works: the text is read character by character into at most five numbers. Digits accumulate in
// 64-bit unsigned arithmetic, which wraps modulo 2^64; since each number is cut to at most its low 10 bits,
// the wrap never changes the result, so an over-long number is cut to its field like any other instead of
// failing. Only the first 24 digits of a number count.
quint32 VersionTextToInt(const QString& text)
{
    constexpr int kMaxDigits = 24;
    quint64 numbers[5] = {};
    int count = 0;
    quint64 value = 0;
    int digits = 0;
    for (qsizetype i = 0; i < text.size() && count < 5; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits < kMaxDigits) {
            value = value * 10 + quint64(c.unicode() - '0');
            ++digits;
        }
        if (c == QLatin1Char('.') || c == QLatin1Char(',') || i == text.size() - 1) {
            numbers[count++] = value;
            value = 0;
            digits = 0;
        }
    }
    return quint32((numbers[0] & 255) << 24 | (numbers[1] & 255) << 16 | (numbers[2] & 63) << 10 | (numbers[3] & 1023));
}

double VersionTextToFloat(const QString& input)
{
    if (input.isEmpty())
        return 0;
    if (const std::optional<double> plain = ReadNumber(input, QLocale::c()))
        return *plain;

    QString text = input;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text[comma] = QLatin1Char('.');
    // The first "." becomes the user's decimal separator and is the only separator kept.
    const QLocale user;
    const QString separator = user.decimalPoint();
    const qsizetype separatorAt = text.indexOf(QLatin1Char('.'));
    if (separatorAt >= 0) {
        text.replace(separatorAt, 1, separator);
        if (separatorAt + separator.size() == text.size())
            text.append(QLatin1Char('0'));
    }
    QString kept;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool isSeparator = separatorAt >= 0 && i >= separatorAt && i < separatorAt + separator.size();
        if (!isSeparator
            && (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('.') || IsAsciiLetter(c)))
            continue;
        kept.append(c);
    }
    return ReadNumber(kept, user).value_or(0);
}

QString WindowsLanguageName(quint16 languageId)
{
    if (languageId == 0)
        return QStringLiteral("Language Neutral");
    const std::optional<QLocale> exact = LocaleOf(languageId);
    if (exact)
        return QStringLiteral("%1 (%2)").arg(
            QLocale::languageToString(exact->language()), QLocale::territoryToString(exact->territory()));
    // The low 10 bits name the language, the high 6 bits its variant; the main variant is 1.
    const std::optional<QLocale> language = LocaleOf(quint16((languageId & 0x3FF) | 0x400));
    if (language)
        return QLocale::languageToString(language->language());
    return QStringLiteral("Language 0x%1").arg(languageId, 4, 16, QLatin1Char('0'));
}
