// Tests of product identification: the naming rules, the company clean-up, the version choice, and
// executables (PE32, PE32+ and ELF) carrying a version resource.
#include "update/U_OstrelFct.h"

#include "platform/VersionResource.h"
#include "tests/platform/VersionImages.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One row of a data table: its name, then the values in column order.
template <typename... Values> void Row(const char* name, const Values&... values)
{
    (QTest::newRow(name) << ... << values);
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A version block with the given fixed file version and strings (name, value).
QByteArray Block(const std::string& fixedVersion, std::vector<std::pair<std::string, std::string>> strings)
{
    versiongen::VersionFields fields;
    fields.fileVersion = versiongen::ParseVersionNumber(fixedVersion);
    fields.productVersion = versiongen::ParseVersionNumber("1.0.0.0");
    fields.strings = std::move(strings);
    return testimages::Bytes(versiongen::BuildVersionInfo(fields));
}

} // namespace

class TestOstrelFct : public QObject {
    Q_OBJECT

private slots:
    void wordCounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("nameWords");
        QTest::addColumn<int>("descriptionWords");
        Row("empty", "", 0, 0);
        Row("one word", "Brevlin", 1, 1);
        Row("three words", "Brevlin Photo Sheet", 3, 3);
        Row("spaced hyphen is one joint", "Acme - Photo Tool", 4, 3);
        Row("hyphen counts in descriptions", "X-Ray Viewer", 2, 3);
        Row("every blank counts", "A  B", 3, 3);
    }

    void wordCounts()
    {
        QFETCH(QString, text);
        QFETCH(int, nameWords);
        QFETCH(int, descriptionWords);
        QCOMPARE(NameWordCount(text), nameWords);
        QCOMPARE(DescriptionWordCount(text), descriptionWords);
    }

    void productName_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("internal");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("pe32Plus");
        QTest::addColumn<QString>("expected");
        const QString tool = QStringLiteral("/opt/kit/kit.exe");
        Row("ours: product name, no description", "Brevlin", "", "", "/opt/brevlin/brevlin", false, "Brevlin");
        Row("a description that says more", "PhotoKit", "Sheet Printer", "", tool, false, "Sheet Printer");
        Row("a description with a remark in brackets", "PhotoKit", "Sheet Printer (beta)", "", tool, false, "PhotoKit");
        Row("the registered sign lets it through", "PhotoKit®", "Sheet Printer (beta)", "", tool, false,
            "Sheet Printer (beta)");
        Row("a description with fewer words", "Acme Photo Kit", "Printer", "", tool, false, "Acme Photo Kit");
        Row("a description of five words", "PhotoKit", "Prints sheets of identity photos", "", tool, false, "PhotoKit");
        Row("four words, product is not the file name", "PhotoKit", "Prints sheets of photos", "", tool, false,
            "Prints sheets of photos");
        Row("four words, product is the file name", "PhotoKit", "Prints sheets of photos", "", "/opt/kit/photokit.exe",
            false, "PhotoKit");
        Row("a description repeating the product", "PhotoKit", "photokit Helper", "", tool, false, "PhotoKit");
        Row("repeating allowed for an updater", "PhotoKit", "PhotoKit Helper", "", "/opt/kit/Updater.exe", false,
            "PhotoKit Helper");
        Row("repeating allowed for shockwave", "Shockwave", "Shockwave Player", "", tool, false, "Shockwave Player");
        Row("no product name: the description", "", "Sheet Printer", "", tool, false, "Sheet Printer");
        Row("a long product name without rival", "One Two Three Four Five", "", "oneto", tool, false,
            "One Two Three Four Five");
        Row("seven words give way to the internal name", "One Two Three Four Five Six Seven", "", "seven", tool, false,
            "seven");
        Row("seven words and no internal name", "One Two Three Four Five Six Seven", "", "", tool, false,
            "One Two Three Four Five Six Seven");
        Row("only an internal name", "", "", "kit_core", tool, false, "kit_core");
        Row("nothing at all", "", "", "", tool, false, "");
        Row("trimmed", "  Brevlin  ", "", "", tool, false, "Brevlin");
        Row("64 bits: suffix added", "PhotoKit", "", "", tool, true, "PhotoKit (64 bits)");
        Row("64 bits: x64 replaced", "PhotoKit x64", "", "", tool, true, "PhotoKit (64 bits)");
        Row("64 bits: never twice", "PhotoKit (64 bits)", "", "", tool, true, "PhotoKit (64 bits)");
        Row("64 bits: no name stays no name", "", "", "", tool, true, "");
        Row("32 bits keeps x64", "PhotoKit x64", "", "", tool, false, "PhotoKit x64");
        Row("placeholder ?", "?", "", "", tool, false, "");
        Row("placeholder ??", "Kit??", "", "", tool, false, "");
        Row("placeholder $", "$ProductName$", "", "", tool, false, "");
    }

    void productName()
    {
        QFETCH(QString, product);
        QFETCH(QString, description);
        QFETCH(QString, internal);
        QFETCH(QString, path);
        QFETCH(bool, pe32Plus);
        QFETCH(QString, expected);
        FileVersionInfoRec strings;
        strings.productName = product;
        strings.fileDescription = description;
        strings.internalName = internal;
        QCOMPARE(ProductNameFrom(strings, path, pe32Plus), expected);
    }

    void company_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        Row("ours", "Quillmoor", "Quillmoor");
        Row("notice with sign, range and rights", "Copyright © 2019-2024 Quillmoor. All rights reserved.",
            "Quillmoor.");
        Row("(c) and one year", "(C) 1998 Acme Corp", "Acme Corp");
        Row("years up to 1990 stay", "Copyright 1985 Acme", "1985 Acme");
        Row("a year list", "Copr. 2001, 2005 Acme", "Acme");
        Row("authorship and a web address", "Developed by Jane Doe - https://example.org", "Jane Doe");
        Row("by after the notice", "© 2022 by Acme Ltd", "Acme Ltd");
        Row("www address", "Acme Ltd, www.acme.example", "Acme Ltd");
        Row("a lone address stays", "https://acme.example", "https://acme.example");
        Row("first line only", "Acme Ltd,\r\nSecond line", "Acme Ltd");
        Row("licence phrase", "Acme; licensed under the MIT License", "Acme");
        Row("GPL", "Jane Doe, GNU General Public License v3", "Jane Doe");
        Row("empty brackets left by a year", "Acme (2020)", "Acme");
        Row("dangling bracket", "Acme [", "Acme");
        Row("placeholder TODO", "TODO", "");
        Row("placeholder company", "company", "");
        Row("placeholder none", "None", "");
        Row("placeholder dash", "-", "");
        Row("placeholder dot", ".", "");
        Row("placeholder question mark", "?", "");
        Row("placeholder ??", "Acme ??", "");
        Row("placeholder $", "$Company$", "");
        Row("only a notice", "Copyright © 2024. All rights reserved.", "");
        Row("empty", "", "");
    }

    void company()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(CleanCompanyName(text), expected);
    }

    void companySource_data()
    {
        QTest::addColumn<QString>("companyName");
        QTest::addColumn<QString>("copyright");
        QTest::addColumn<QString>("expected");
        Row("company name wins", "Quillmoor", "© 2024 Other Ltd", "Quillmoor");
        Row("no company name", "", "© 2024 Acme Ltd", "Acme Ltd");
        Row("blank company name", "  ", "© 2024 Acme Ltd", "Acme Ltd");
        Row("\", LLC\" alone", ", LLC", "Copyright 2020 Acme LLC", "Acme LLC");
    }

    void companySource()
    {
        QFETCH(QString, companyName);
        QFETCH(QString, copyright);
        QFETCH(QString, expected);
        FileVersionInfoRec strings;
        strings.companyName = companyName;
        strings.legalCopyright = copyright;
        QCOMPARE(CompanyFrom(strings), expected);
    }

    // Without a product name but with a maker, the file's own name stands for the product.
    void fileNameStandsIn()
    {
        ExecutableVersionInfo info;
        info.strings.companyName = QStringLiteral("Acme");
        TDisplayedFileInfo shown = DisplayedFileInfoFrom(info, QStringLiteral("/opt/acme/sheet.tool.exe"));
        QCOMPARE(shown.productName, QString("sheet.tool"));
        QCOMPARE(shown.company, QString("Acme"));

        info.strings.companyName.clear();
        shown = DisplayedFileInfoFrom(info, QStringLiteral("/opt/acme/sheet.exe"));
        QVERIFY(shown.productName.isEmpty());
        QVERIFY(shown.company.isEmpty());
    }

    void productVersion_data()
    {
        QTest::addColumn<QString>("fixed");
        QTest::addColumn<QString>("fileVersion");
        QTest::addColumn<QString>("productVersion");
        QTest::addColumn<QString>("expected");
        Row("ours: fixed version, itself a placeholder", "1.0.0.1", "1.0.0.1", "1.0.0.0", "1.0.0.1");
        Row("fixed version", "2.1.0.57", "2.1.0.57", "2.1", "2.1.0.57");
        Row("placeholder 1.0.0.0: the file version string", "1.0.0.0", "3.4.7.120", "", "3.4.7.120");
        Row("placeholder 0.0.0.x: the product version string", "0.0.0.3", "", "5.2", "5.2.0.0");
        Row("placeholder strings are skipped", "1.0.0.0", "1.0", "2.0.3", "2.0.3.0");
        Row("newer string, same major and minor", "2.1.0.0", "2.1.5", "", "2.1.5.0");
        Row("the newest string wins", "2.1.0.0", "2.1.3", "2.1.4", "2.1.4.0");
        Row("newer string, other minor", "2.1.0.0", "2.2.0.0", "", "2.1.0.0");
        Row("older string", "2.1.0.57", "2.1.0.3", "", "2.1.0.57");
        Row("no fixed part: any version string", "", "1.0.0.1", "", "1.0.0.1");
        Row("nothing", "", "", "", "");
        Row("zero and no strings", "0.0.0.0", "", "", "");
        Row("strings that are no versions", "0.0.0.0", "beta", "n/a", "");
    }

    void productVersion()
    {
        QFETCH(QString, fixed);
        QFETCH(QString, fileVersion);
        QFETCH(QString, productVersion);
        QFETCH(QString, expected);
        ExecutableVersionInfo info;
        info.fixedVersion = fixed;
        info.strings.fileVersion = fileVersion;
        info.strings.productVersion = productVersion;
        QCOMPARE(ProductVersionFrom(info), expected);
    }

    void executables_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("version");
        const QByteArray ours = testimages::SampleBlock("3.4.7.120");
        Row("PE32", testimages::PeImage(ours), "Brevlin", "Quillmoor", "3.4.7.120");
        Row("PE32+", testimages::PeImage(ours, true), "Brevlin (64 bits)", "Quillmoor", "3.4.7.120");
        Row("ELF 64-bit", testimages::ElfImage(ours, platform::kVersionSectionName), "Brevlin", "Quillmoor",
            "3.4.7.120");
        Row("ELF 32-bit big-endian", testimages::ElfImage(ours, platform::kVersionSectionName, true), "Brevlin",
            "Quillmoor", "3.4.7.120");
        Row("old comma notation, placeholder fixed version",
            testimages::PeImage(Block("1.0.0.0",
                { { "CompanyName", "Acme" }, { "FileVersion", "2, 1, 0, 60" }, { "ProductName", "Sheet Kit" } })),
            "Sheet Kit", "Acme", "2.1.0.60");
        Row("no version resource", testimages::ElfImage(QByteArray(64, 'x'), ".text"), "", "", "");
        Row("not an executable", QByteArray("just some text\n"), "", "", "");
        Row("damaged block", testimages::PeImage(ours.left(20)), "", "", "");
    }

    void executables()
    {
        QFETCH(QByteArray, image);
        QFETCH(QString, product);
        QFETCH(QString, company);
        QFETCH(QString, version);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sheetkit.exe"));
        QVERIFY(WriteBytes(path, image));
        const TDisplayedFileInfo shown = GetDisplayedFileInfo(path);
        QCOMPARE(shown.productName, product);
        QCOMPARE(shown.company, company);
        QCOMPARE(GetProductVersion(path), version);
    }

    // A block whose first string table says nothing is read again through its translation's table.
    void firstTableEmpty()
    {
        using namespace versiongen;
        VersionFields fields;
        fields.fileVersion = ParseVersionNumber("3.4.7.120");
        VersionNode root = VersionInfoTree(fields);
        root.children[0].children = {
            GroupNode("040c04e4", { TextNode("Comments", "rien") }),
            GroupNode("040904b0", { TextNode("CompanyName", "Quillmoor"), TextNode("ProductName", "Brevlin") }),
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("brevlin"));
        QVERIFY(
            WriteBytes(path, testimages::ElfImage(testimages::Bytes(Serialize(root)), platform::kVersionSectionName)));
        const TDisplayedFileInfo shown = GetDisplayedFileInfo(path);
        QCOMPARE(shown.productName, QString("Brevlin"));
        QCOMPARE(shown.company, QString("Quillmoor"));
    }

    void missingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("nothing.exe"));
        QVERIFY(GetDisplayedFileInfo(path).productName.isEmpty());
        QVERIFY(GetProductVersion(path).isEmpty());
        QVERIFY(!ReadExecutableVersionInfo(dir.path()).has_value());
    }
};

QTEST_GUILESS_MAIN(TestOstrelFct)
#include "tst_ostrelfct.moc"
