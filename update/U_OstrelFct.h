// Product identification: the product name, company and version an executable's version resource names.
#pragma once

#include <QString>

#include <optional>

// The version-resource strings product identification reads, named as in the resource.
struct FileVersionInfoRec {
    QString fileDescription;
    QString companyName;
    QString fileVersion;
    QString internalName;
    QString legalCopyright;
    QString originalFilename;
    QString productName;
    QString productVersion;
};

// What the program shows of an executable, and sends for its own: product name and company.
struct TDisplayedFileInfo {
    QString productName;
    QString company;
};

// What product identification learns from one executable.
struct ExecutableVersionInfo {
    FileVersionInfoRec strings;
    QString fixedVersion; // the fixed file version as a.b.c.d; empty when the resource has no fixed part
    bool pe32Plus = false; // a 64-bit Windows executable (PE32+ header)
};

// --- Pure rules, over what a version resource says ----------------------------------------------------

// Words of a product or internal name: 0 for an empty text, else 1 plus the number of blanks.
int NameWordCount(const QString& text);
// Words of a file description: 0 for an empty text, else 1 plus the number of blanks and hyphens once
// every " - " became "-".
int DescriptionWordCount(const QString& text);
// The product name of the file at `path` from its strings: ProductName, FileDescription or InternalName by
// their word counts, trimmed, with " (64 bits)" for a PE32+ file; empty for a placeholder name.
QString ProductNameFrom(const FileVersionInfoRec& strings, const QString& path, bool pe32Plus);
// A maker's name as found in CompanyName or LegalCopyright, without copyright notices, years, rights and
// licence phrases, authorship prefixes, trailing web addresses and dangling punctuation; empty for a
// placeholder ("-", "TODO", "Company", "none", ".", "?", "??" anywhere, a leading "$").
QString CleanCompanyName(const QString& text);
// The company from the strings: CompanyName, or LegalCopyright when CompanyName is empty or ", LLC".
QString CompanyFrom(const FileVersionInfoRec& strings);
// Product name and company of the file at `path`; the file name stands in for a missing product name
// when the company is known.
TDisplayedFileInfo DisplayedFileInfoFrom(const ExecutableVersionInfo& info, const QString& path);
// The product version as a.b.c.d: the fixed file version, unless it is a placeholder (1.0.0.0, 1.0.0.1,
// 0.0.0.x) or the FileVersion or ProductVersion string is newer within the same major and minor numbers;
// empty when no valid version results.
QString ProductVersionFrom(const ExecutableVersionInfo& info);

// --- Over files ---------------------------------------------------------------------------------------

// The strings, fixed version and kind of the executable at `path`; none when it has no readable version
// resource. The strings come from the block's first string table, or from its first translation's table
// when the first gives no description, company and file version.
std::optional<ExecutableVersionInfo> ReadExecutableVersionInfo(const QString& path);
// Product name and company of the executable at `path`; both empty when it has no version resource.
TDisplayedFileInfo GetDisplayedFileInfo(const QString& path);
// The product version of the executable at `path` as a.b.c.d, or empty.
QString GetProductVersion(const QString& path);
