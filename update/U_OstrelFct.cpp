// Product identification: the product name, company and version an executable's version resource names.
#include "update/U_OstrelFct.h"

#include "platform/VersionResource.h"
#include "support/U_ShellFile.h"
#include "update/U_OstrelVersion.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <initializer_list>

namespace {

QRegularExpression Pattern(const char* pattern)
{
    return QRegularExpression(QString::fromUtf8(pattern),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

bool SameText(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Names that say nothing: what a project template or an unfinished resource leaves behind.
bool IsPlaceholderName(const QString& text)
{
    return text == QLatin1String("?") || text.contains(QLatin1String("??")) || text.startsWith(QLatin1Char('$'));
}

bool IsPlaceholderCompany(const QString& text)
{
    for (const char* word : { "-", "TODO", "Company", "none", ".", "?" })
        if (SameText(text, word))
            return true;
    return IsPlaceholderName(text);
}

// The version numbers a resource carries when nobody set them.
bool IsPlaceholderVersion(const QString& text)
{
    return text.isEmpty() || text == QLatin1String("1.0.0.0") || text == QLatin1String("1.0.0.1")
        || text.startsWith(QLatin1String("0.0.0"));
}

// Drops blank-separated words at the end that are web addresses, as long as a word stays before them.
QString StripTrailingWebAddresses(QString text)
{
    for (;;) {
        const qsizetype blank = text.lastIndexOf(QLatin1Char(' '));
        if (blank < 0)
            return text;
        const QString last = text.mid(blank + 1);
        if (!TextStartsWith(last, QStringLiteral("http://")) && !TextStartsWith(last, QStringLiteral("https://"))
            && !TextStartsWith(last, QStringLiteral("www.")))
            return text;
        text = text.left(blank).trimmed();
    }
}

// A 64-bit Windows executable: its optional header has the PE32+ magic number.
bool IsPe32PlusFile(const QString& path)
{
    // Only regular files: reading a device or a pipe could block or never end.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray dos = file.read(64);
    if (dos.size() < 64 || !dos.startsWith("MZ"))
        return false;
    const auto u32 = [](const QByteArray& bytes, qsizetype at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8
            | uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    const qint64 peOffset = u32(dos, 0x3C);
    if (peOffset > file.size() || !file.seek(peOffset))
        return false;
    // "PE\0\0", the 20-byte file header, then the optional header's magic number.
    const QByteArray nt = file.read(26);
    return nt.size() == 26 && nt.startsWith(QByteArrayView("PE\0\0", 4)) && uint8_t(nt[24]) == 0x0B
        && uint8_t(nt[25]) == 0x02;
}

FileVersionInfoRec StringsOfTable(const platform::VersionResource& resource, const QString& tableKey)
{
    const auto value
        = [&](const char* name) { return resource.StringValue(tableKey, QLatin1String(name)).value_or(QString()); };
    FileVersionInfoRec strings;
    strings.fileDescription = value("FileDescription");
    strings.companyName = value("CompanyName");
    strings.fileVersion = value("FileVersion");
    strings.internalName = value("InternalName");
    strings.legalCopyright = value("LegalCopyright");
    strings.originalFilename = value("OriginalFilename");
    strings.productName = value("ProductName");
    strings.productVersion = value("ProductVersion");
    return strings;
}

bool SaysNothing(const FileVersionInfoRec& strings)
{
    return strings.fileDescription.isEmpty() && strings.companyName.isEmpty() && strings.fileVersion.isEmpty();
}

} // namespace

int NameWordCount(const QString& text)
{
    return text.isEmpty() ? 0 : int(text.count(QLatin1Char(' '))) + 1;
}

int DescriptionWordCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QString joined = text;
    joined.replace(QLatin1String(" - "), QLatin1String("-"));
    return int(joined.count(QLatin1Char(' ')) + joined.count(QLatin1Char('-'))) + 1;
}

QString ProductNameFrom(const FileVersionInfoRec& strings, const QString& path, bool pe32Plus)
{
    const QString& product = strings.productName;
    const QString& description = strings.fileDescription;
    const QString& internal = strings.internalName;
    const int productWords = NameWordCount(product);
    const int descriptionWords = DescriptionWordCount(description);
    const QString baseName = FileBaseName(path);

    QString name = productWords >= 1 && productWords <= 4 ? product : QString();

    // A description wins when it says at least as much without a remark in brackets, is short, and does
    // not merely repeat the product name ("Brevlin" / "Brevlin helper"): then the product name is better.
    const bool saysEnough
        = (descriptionWords >= productWords && !description.contains(QLatin1Char('('))) || name.contains(u'®');
    const bool shortEnough
        = descriptionWords < 4 || (descriptionWords == 4 && product.compare(baseName, Qt::CaseInsensitive) != 0);
    const bool repeatsProduct = !product.isEmpty() && description.startsWith(product, Qt::CaseInsensitive);
    const bool repeatAllowed = SameText(baseName, "updater") || SameText(product, "shockwave");
    if (descriptionWords >= 1 && saysEnough && shortEnough && (!repeatsProduct || repeatAllowed))
        name = description;

    if (name.isEmpty()) {
        for (const QString* candidate : { &internal, &product, &description })
            if (!candidate->isEmpty())
                name = *candidate;
        if (NameWordCount(name) > 6 && !internal.isEmpty())
            name = internal;
    }

    name = name.trimmed();
    if (pe32Plus && !name.isEmpty()) {
        for (const QString& suffix : { QStringLiteral(" x64"), QStringLiteral(" (64 bits)") })
            name = StripSuffix(name, suffix);
        name += QLatin1String(" (64 bits)");
    }
    return IsPlaceholderName(name) ? QString() : name;
}

QString CleanCompanyName(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("[\\r\\n]"));
    static const QRegularExpression licence[] = {
        Pattern("\\b(?:licen[cs]ed|released|distributed|available)\\s+under\\b.*$"),
        Pattern("\\b(?:GNU\\s+)?(?:(?:Lesser|Library|Affero)\\s+)?General\\s+Public\\s+Licen[cs]e\\b.*$"),
        Pattern(
            "\\b(?:the\\s+)?(?:[AL]?GPL|MIT|BSD|Apache|Mozilla|MPL)(?:[\\s-]*v?\\d+(?:\\.\\d+)*)?\\s+licen[cs]e\\b.*$"),
    };
    static const QRegularExpression rights = Pattern("\\b(?:all|some)\\s+rights\\s+reserved\\b\\.?");
    static const QRegularExpression copyright = Pattern("©|\\(c\\)|\\bcopyrights?\\b|\\bcopr\\.");
    // Years after 1990, alone or as a range or list ("1998-2024", "2001, 2005").
    static const QRegularExpression years
        = Pattern("(?<!\\d)(?:199[1-9]|20\\d\\d)(?:\\s*[-–,/]\\s*(?:199[1-9]|20\\d\\d))*(?!\\d)");
    static const QRegularExpression emptyBrackets = Pattern("\\(\\s*\\)|\\[\\s*\\]");
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression authorship = Pattern(
        "^(?:(?:developed|written|created|programmed|designed|made|produced|published|maintained)\\s+)?by\\s+");
    // What removing the phrases above leaves at either end.
    static const QRegularExpression leadingResidue(QStringLiteral("^[\\s,;:–-]+"));
    static const QRegularExpression trailingResidue(QStringLiteral("[\\s,;(\\[–-]+$"));

    QString company = text.left(text.indexOf(lineBreak)).trimmed();
    for (const QRegularExpression& phrase : licence)
        company.remove(phrase);
    company.remove(rights).remove(copyright).remove(years).remove(emptyBrackets);
    company = company.replace(blanks, QStringLiteral(" ")).trimmed();

    for (QString before; before != company;) {
        before = company;
        company.remove(leadingResidue).remove(authorship);
        company = StripTrailingWebAddresses(company);
        company.remove(trailingResidue);
    }
    return IsPlaceholderCompany(company) ? QString() : company;
}

QString CompanyFrom(const FileVersionInfoRec& strings)
{
    const QString name = strings.companyName.trimmed();
    const bool useName = !name.isEmpty() && name != QLatin1String(", LLC");
    return CleanCompanyName(useName ? strings.companyName : strings.legalCopyright);
}

TDisplayedFileInfo DisplayedFileInfoFrom(const ExecutableVersionInfo& info, const QString& path)
{
    TDisplayedFileInfo shown { ProductNameFrom(info.strings, path, info.pe32Plus), CompanyFrom(info.strings) };
    if (shown.productName.isEmpty() && !shown.company.isEmpty())
        shown.productName = FileBaseName(path);
    return shown;
}

QString ProductVersionFrom(const ExecutableVersionInfo& info)
{
    const QString strings[] = { info.strings.fileVersion, info.strings.productVersion };
    QString result = info.fixedVersion;

    if (IsPlaceholderVersion(result)) {
        // The first string that names a real version; failing that, with no fixed version at all, any
        // string that names a version.
        QString fallback;
        for (const QString& text : strings) {
            const TOstrelVersion version(text);
            if (!version.IsValid())
                continue;
            if (!IsPlaceholderVersion(version.AsString())) {
                fallback = text;
                break;
            }
            if (result.isEmpty() && fallback.isEmpty())
                fallback = text;
        }
        if (!fallback.isEmpty())
            result = fallback;
    }

    // A string that is newer within the same major and minor numbers tells the real build.
    for (const QString& text : strings) {
        const TOstrelVersion current(result);
        const TOstrelVersion candidate(text);
        if (!result.isEmpty() && candidate.Major() == current.Major() && candidate.Minor() == current.Minor()
            && candidate.IsNewerThan(current))
            result = text;
    }

    const TOstrelVersion version(result);
    return version.IsValid() ? version.AsString() : QString();
}

std::optional<ExecutableVersionInfo> ReadExecutableVersionInfo(const QString& path)
{
    const std::optional<platform::VersionResource> resource = platform::ReadVersionResource(path);
    if (!resource)
        return std::nullopt;
    ExecutableVersionInfo info;
    if (resource->fixed)
        info.fixedVersion = platform::FixedVersionText(*resource->fixed);
    if (!resource->stringTables.isEmpty())
        info.strings = StringsOfTable(*resource, resource->stringTables.first().key);
    if (SaysNothing(info.strings) && !resource->translations.isEmpty())
        info.strings = StringsOfTable(*resource, platform::TranslationTableKey(resource->translations.first()));
    // "2, 1, 0, 57" is an old way of writing 2.1.0.57.
    info.strings.fileVersion.replace(QLatin1String(", "), QLatin1String("."));
    info.strings.productVersion.replace(QLatin1String(", "), QLatin1String("."));
    info.pe32Plus = IsPe32PlusFile(path);
    return info;
}

TDisplayedFileInfo GetDisplayedFileInfo(const QString& path)
{
    const std::optional<ExecutableVersionInfo> info = ReadExecutableVersionInfo(path);
    return info ? DisplayedFileInfoFrom(*info, path) : TDisplayedFileInfo {};
}

QString GetProductVersion(const QString& path)
{
    const std::optional<ExecutableVersionInfo> info = ReadExecutableVersionInfo(path);
    return info ? ProductVersionFrom(*info) : QString();
}
