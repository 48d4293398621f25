// Tests of the version information reader: every value of small PE and ELF files, reading on first use and
// caching, files that cannot be read, the real program and this test itself, and the version text functions.
#include "platform/VersionResource.h"
#include "support/C_VersionInfo.h"
#include "tests/platform/VersionImages.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaProperty>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace testimages;
using versiongen::VersionNode;

namespace {

// The words of the fixed file information, by their index in its 52 bytes.
enum FixedWord { kFlagsMask = 6, kFlags = 7, kOS = 8, kType = 9, kSubtype = 10, kDateMS = 11, kDateLS = 12 };

// Writes `value` little-endian into the four bytes starting at 4 × `word` of the root's value, so
// `kFlags` (7) fills bytes 28 to 31; the root's value must already hold all 52 bytes of the fixed
// file information, because index 12 reaches byte 51.
void SetFixedWord(VersionNode& root, FixedWord word, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        root.value[size_t(4 * word + i)] = uint8_t(value >> (8 * i));
}

// The tree of a block with every string the reader knows, its table and translation French / Western
// European (040c04e4).
VersionNode FullTree(const std::string& fileVersion = "3.4.7.120")
{
    // The fields give both version numbers, OS, type and the one translation, and the tree is
    // built from them; flags mask, flags and subtype are patched afterwards straight into the
    // fixed part's bytes.
    versiongen::VersionFields fields;
    fields.fileVersion = versiongen::ParseVersionNumber(fileVersion);
    fields.productVersion = versiongen::ParseVersionNumber("1.0.0.7");
    fields.fileOS = 0x40004; // VOS_NT_WINDOWS32
    fields.fileType = 2; // VFT_DLL
    // Language 0x040C and code page 1252 (0x04E4) come back together as TranslationValue
    // 0x04E4040C, with the language in the low word.
    fields.language = 0x040C;
    fields.codePage = 1252;
    fields.strings = { { "Comments", "Made in Lyon" }, { "CompanyName", "Quillmoor" },
        { "FileDescription", "Photo sheets" }, { "FileVersion", "(" + fileVersion + ")" },
        { "InternalName", "brevlin" }, { "LegalCopyright", "© Quillmoor" }, { "LegalTrademarks", "Brevlin™" },
        { "OriginalFilename", "brevlin.exe" }, { "ProductName", "Brevlin" }, { "ProductVersion", "1.0 (build 7)" } };
    // The date words stay zero, so every test built on this tree sees no valid FileDate unless it
    // sets them itself.
    VersionNode root = versiongen::VersionInfoTree(fields);
    SetFixedWord(root, kFlagsMask, 0x3F);
    SetFixedWord(root, kFlags, 0x02); // VS_FF_PRERELEASE
    SetFixedWord(root, kSubtype, 5);
    return root;
}

QByteArray Block(const VersionNode& root)
{
    return Bytes(versiongen::Serialize(root));
}

// The sample block (ProductName "Brevlin", file version `version`) in a PE file.
QByteArray SamplePe(const std::string& version = "2.1.0.57")
{
    return PeImage(SampleBlock(version));
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Truncate matters because several tests rewrite one path with a shorter image; a partial
    // write also counts as failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Major takes bits 24 to 31, minor 16 to 23, release 10 to 15 and build 0 to 9. The arguments are
// not masked, so each must already fit its width: Pack(3, 4, 7, 120) = 50331648 + 262144 + 7168 +
// 120 = 50601080.
constexpr quint32 Pack(quint32 major, quint32 minor, quint32 release, quint32 build)
{
    return major << 24 | minor << 16 | release << 10 | build;
}

// Every value of the component as text, to compare two states in one line.
QStringList AllValues(const TVersionInfo& info)
{
    QStringList values;
    const QMetaObject* meta = info.metaObject();
    // Starting at propertyOffset skips the properties inherited from QObject, so only the
    // component's own values are listed, in declaration order.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        values << QStringLiteral("%1=%2").arg(meta->property(i).name(), meta->property(i).read(&info).toString());
    return values;
}

} // namespace

class TestVersionInfo : public QObject {
    Q_OBJECT

private:
    // One temporary folder serves every test and is removed with the test object; tests reuse
    // fixed names inside it, one name per test.
    QTemporaryDir m_dir;

    QString Path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // Every later test writes into this folder, so nothing can run if it could not be created.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // A new component has no file, empty strings and zero numbers, and has not read anything.
    void aNewComponentDescribesNoFile()
    {
        TVersionInfo info;
        QCOMPARE(info.FileName(), QString());
        QCOMPARE(info.ProductName(), QString());
        QCOMPARE(info.FileVersionInt(), 0u);
        QVERIFY(!info.InfoLoaded());
    }

    // The same block goes into four containers, so each row must give identical values; the second
    // argument of PeImage selects PE32+, the third of ElfImage the 32-bit big-endian layout.
    void readsEveryValue_data()
    {
        QTest::addColumn<QByteArray>("image");
        const QByteArray block = Block(FullTree());
        QTest::newRow("PE32") << PeImage(block);
        QTest::newRow("PE32+") << PeImage(block, true);
        QTest::newRow("ELF 64-bit little-endian") << ElfImage(block, platform::kVersionSectionName);
        QTest::newRow("ELF 32-bit big-endian") << ElfImage(block, platform::kVersionSectionName, true);
    }

    void readsEveryValue()
    {
        QFETCH(QByteArray, image);
        const QString path = Path(QStringLiteral("full"));
        QVERIFY(WriteFile(path, image));
        TVersionInfo info;
        info.SetFileName(path);
        QCOMPARE(info.FileName(), path);

        QCOMPARE(info.Comments(), QStringLiteral("Made in Lyon"));
        QCOMPARE(info.CompanyName(), QStringLiteral("Quillmoor"));
        QCOMPARE(info.FileDescription(), QStringLiteral("Photo sheets"));
        QCOMPARE(info.InternalName(), QStringLiteral("brevlin"));
        QCOMPARE(info.LegalCopyright(), QStringLiteral("© Quillmoor"));
        QCOMPARE(info.LegalTrademark(), QStringLiteral("Brevlin™"));
        QCOMPARE(info.OriginalFilename(), QStringLiteral("brevlin.exe"));
        QCOMPARE(info.ProductName(), QStringLiteral("Brevlin"));
        // Brackets go from both version strings; the letters of "build" only from the number read from it.
        QCOMPARE(info.FileVersion(), QStringLiteral("3.4.7.120"));
        QCOMPARE(info.ProductVersion(), QStringLiteral("1.0 build 7"));
        // QCOMPARE compares doubles fuzzily, so 3.4712 matches the digits of the later numbers
        // joined after the first point.
        QCOMPARE(info.FileVersionFloat(), 3.4712);
        QCOMPARE(info.ProductVersionFloat(), 1.07);
        QCOMPARE(info.FileVersionInt(), 50601080u);

        // Major is 3 << 16 | 4 = 196612 and minor is 7 << 16 | 120 = 458872: each 32-bit half
        // holds two 16-bit numbers.
        QCOMPARE(info.FileMajorVersion(), 196612u);
        QCOMPARE(info.FileMinorVersion(), 458872u);
        QCOMPARE(info.ProductMajorVersion(), 0x10000u);
        QCOMPARE(info.ProductMinorVersion(), 7u);
        QCOMPARE(info.FileFlagsMask(), 0x3Fu);
        QCOMPARE(info.FileFlags(), 0x02u);
        QCOMPARE(info.FileOS(), 0x40004u);
        QCOMPARE(info.FileType(), 2u);
        QCOMPARE(info.FileSubtype(), 5u);
        QVERIFY(!info.FileDate().isValid());

        QCOMPARE(info.TranslationValue(), 0x04E4040Cu);
        // One 4-byte language and code page pair in the translation table gives a count of 1.
        QCOMPARE(info.LanguageCount(), 1);
        QCOMPARE(info.LanguageName(), QStringLiteral("French (France)"));
        QVERIFY(info.InfoLoaded());
    }

    void readsOnFirstUseAndKeepsTheValues()
    {
        const QString path = Path(QStringLiteral("cached"));
        QVERIFY(WriteFile(path, SamplePe("2.1.0.57")));
        TVersionInfo info;
        info.SetFileName(path);
        // Choosing the file only records the path; the read happens at the first value requested.
        QVERIFY(!info.InfoLoaded());
        // Nothing was read when the file was chosen: the file as it is at the first request counts.
        QVERIFY(WriteFile(path, SamplePe("3.0.0.12")));
        QCOMPARE(info.FileVersion(), QStringLiteral("3.0.0.12"));
        QVERIFY(info.InfoLoaded());
        // Once read, the values stay, whatever happens to the file.
        QVERIFY(WriteFile(path, SamplePe("4.0.0.1")));
        QCOMPARE(info.FileVersion(), QStringLiteral("3.0.0.12"));
        QVERIFY(QFile::remove(path));
        QCOMPARE(info.FileMajorVersion(), 3u << 16);
        // An explicit read, or choosing the file again, reads it anew.
        QVERIFY(WriteFile(path, SamplePe("5.0.0.2")));
        info.LoadInfo();
        QCOMPARE(info.FileVersion(), QStringLiteral("5.0.0.2"));
        QVERIFY(WriteFile(path, SamplePe("6.0.0.3")));
        // Setting the same path again clears the loaded state, so the next request reads the sixth
        // image.
        info.SetFileName(path);
        QVERIFY(!info.InfoLoaded());
        QCOMPARE(info.FileVersion(), QStringLiteral("6.0.0.3"));
    }

    void aPathWithoutAFileKeepsThePreviousFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing file") << Path(QStringLiteral("missing.exe"));
        QTest::newRow("empty path") << QString();
        QTest::newRow("folder") << m_dir.path();
    }

    // The component first loads a good file, and the snapshot of every value is taken after that
    // read; setting a path that is missing, empty or a folder must leave the name, the loaded
    // state and every value as they were.
    void aPathWithoutAFileKeepsThePreviousFile()
    {
        QFETCH(QString, path);
        const QString program = Path(QStringLiteral("kept"));
        QVERIFY(WriteFile(program, SamplePe("2.1.0.57")));
        TVersionInfo info;
        info.SetFileName(program);
        QCOMPARE(info.ProductName(), QStringLiteral("Brevlin"));
        const QStringList before = AllValues(info);
        info.SetFileName(path);
        QCOMPARE(info.FileName(), program);
        QVERIFY(info.InfoLoaded());
        QCOMPARE(AllValues(info), before);
    }

    // Files that never load: every value is empty or zero, and each request reads the file again, so a
    // file that gains a version resource is read without choosing it anew.
    void filesWithoutUsableVersion_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<bool>("deleted");
        VersionNode noTranslation = FullTree();
        // Removes the root's last child, the group that holds the translation table.
        noTranslation.children.pop_back();
        VersionNode emptyTranslation = FullTree();
        // The first child of the root's last child is the Translation value; here it is replaced
        // by one with no bytes, and in the next row by one holding a language but no code page.
        emptyTranslation.children.back().children.front() = versiongen::BinaryNode("Translation", {});
        VersionNode shortTranslation = FullTree();
        shortTranslation.children.back().children.front() = versiongen::BinaryNode("Translation", { 0x0C, 0x04 });
        VersionNode noFixedPart = FullTree();
        noFixedPart.value[0] ^= 0xFF; // the signature of the fixed file information
        QByteArray damagedRoot = SampleBlock();
        Put16(damagedRoot, 0, 0xFFFF); // longer than the block

        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("text file") << QByteArray("not a program\n") << false;
        QTest::newRow("ELF without the section") << ElfImage(SampleBlock(), ".rodata") << false;
        // The image is cut 0x20 bytes into its resource section, so the reader meets the end of
        // the file partway through.
        QTest::newRow("PE cut short") << SamplePe().left(PeLayout::resources + 0x20) << false;
        QTest::newRow("damaged block") << PeImage(damagedRoot) << false;
        QTest::newRow("no translation table") << PeImage(Block(noTranslation)) << false;
        QTest::newRow("empty translation table") << PeImage(Block(emptyTranslation)) << false;
        QTest::newRow("translation of 2 bytes") << PeImage(Block(shortTranslation)) << false;
        QTest::newRow("no fixed file information") << PeImage(Block(noFixedPart)) << false;
        // Only this row removes the file, after choosing it but before any value is read.
        QTest::newRow("file deleted after it was chosen") << SamplePe() << true;
    }

    void filesWithoutUsableVersion()
    {
        QFETCH(QByteArray, image);
        QFETCH(bool, deleted);
        const QString path = Path(QStringLiteral("unusable"));
        QVERIFY(WriteFile(path, image));
        TVersionInfo info;
        info.SetFileName(path);
        QCOMPARE(info.FileName(), path);
        if (deleted)
            QVERIFY(QFile::remove(path));

        // A new component gives the expected empty values, with only FileName filled in.
        // "OriginalFilename=" has a lower-case n, so the case-sensitive replacement changes only
        // the FileName entry.
        const QStringList empty = AllValues(TVersionInfo());
        QCOMPARE(AllValues(info),
            QStringList(empty).replaceInStrings(QStringLiteral("FileName="), QStringLiteral("FileName=") + path));
        QCOMPARE(info.TranslationValue(), 0u);
        QCOMPARE(info.LanguageName(), QString());
        // A failed read never sets the loaded state, which is what lets the next request try
        // again.
        QVERIFY(!info.InfoLoaded());

        // Once the path holds a readable program, the very next request loads it without
        // SetFileName.
        QVERIFY(WriteFile(path, SamplePe("2.1.0.57")));
        QCOMPARE(info.ProductName(), QStringLiteral("Brevlin"));
        QVERIFY(info.InfoLoaded());
    }

    void aNamedPipeIsNotWaitedFor()
    {
        const QString pipe = Path(QStringLiteral("pipe"));
        // No process ever opens the pipe for writing, so a plain blocking open for reading would
        // hang; the test only finishes if the reader does not wait on it.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        TVersionInfo info;
        info.SetFileName(pipe);
        QCOMPARE(info.ProductName(), QString());
        QVERIFY(!info.InfoLoaded());
    }

    void stringsOfTheFirstTranslationOnly_data()
    {
        QTest::addColumn<QString>("firstTableKey");
        QTest::addColumn<QString>("productName");
        QTest::addColumn<bool>("loaded");
        // Table keys are the language and then the code page in hex; the rows with lower-case and
        // capital keys both expect a match.
        QTest::newRow("its table exists") << "040c04e4"
                                          << "Planche photo" << true;
        QTest::newRow("table key in capitals") << "040C04E4"
                                               << "Planche photo" << true;
        // The other translation's table is never a stand-in.
        QTest::newRow("its table is missing") << "041004e4"
                                              << "" << true;
    }

    void stringsOfTheFirstTranslationOnly()
    {
        QFETCH(QString, firstTableKey);
        QFETCH(QString, productName);
        QFETCH(bool, loaded);
        using namespace versiongen;
        // A default VersionFields gives a fixed part with every number zero, since only the
        // translations and strings matter here.
        VersionNode root = BinaryNode("VS_VERSION_INFO", FixedFileInfo(VersionFields {}));
        // The English table comes first in the string group, so picking the French one shows that
        // the first translation, not the first table, chooses the strings.
        root.children.push_back(GroupNode("StringFileInfo",
            { GroupNode("040904b0", { TextNode("ProductName", "Photo sheet") }),
                GroupNode(firstTableKey.toStdString(), { TextNode("ProductName", "Planche photo") }) }));
        root.children.push_back(GroupNode(
            "VarFileInfo", { BinaryNode("Translation", { 0x0C, 0x04, 0xE4, 0x04, 0x09, 0x04, 0xB0, 0x04 }) }));
        const QString path = Path(QStringLiteral("two-translations"));
        QVERIFY(WriteFile(path, ElfImage(Block(root), platform::kVersionSectionName)));

        TVersionInfo info;
        info.SetFileName(path);
        QCOMPARE(info.LanguageCount(), 2);
        QCOMPARE(info.TranslationValue(), 0x04E4040Cu);
        QCOMPARE(info.LanguageName(), QStringLiteral("French (France)"));
        QCOMPARE(info.ProductName(), productName);
        QCOMPARE(info.InfoLoaded(), loaded);
    }

    void fileDate_data()
    {
        QTest::addColumn<quint64>("ticks");
        QTest::addColumn<QDateTime>("expected");
        // 100-nanosecond intervals since 1 January 1601, UTC.
        const quint64 perSecond = 10'000'000;
        // The seconds from 1601 to 1970; multiplied by 10,000,000 ticks a second, this gives the
        // row that must read as the Unix epoch.
        const quint64 from1601To1970 = 11'644'473'600ull;
        QTest::newRow("none") << quint64(0) << QDateTime();
        QTest::newRow("1970") << from1601To1970 * perSecond << QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
        // 1,704,067,200 seconds after 1970 is the start of 2024, and perSecond / 2 adds 5,000,000
        // ticks, read as 500 milliseconds.
        QTest::newRow("a new year, and a half second") << (from1601To1970 + 1'704'067'200ull) * perSecond
                + perSecond / 2 << QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0, 500), Qt::UTC);
        // One tick is 100 nanoseconds, below millisecond resolution, so the date is exactly
        // midnight of 1601; only zero counts as no date.
        QTest::newRow("1601") << quint64(1) << QDateTime(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
    }

    void fileDate()
    {
        QFETCH(quint64, ticks);
        QFETCH(QDateTime, expected);
        VersionNode root = FullTree();
        // The high 32 bits of the 64-bit tick count go into the MS word and the low 32 bits into
        // the LS word.
        SetFixedWord(root, kDateMS, uint32_t(ticks >> 32));
        SetFixedWord(root, kDateLS, uint32_t(ticks));
        const QString path = Path(QStringLiteral("dated"));
        QVERIFY(WriteFile(path, PeImage(Block(root))));
        TVersionInfo info;
        info.SetFileName(path);
        QCOMPARE(info.FileDate(), expected);
        QCOMPARE(info.FileDate().isValid(), ticks != 0);
    }

    // The properties by name, as forms and the language files reach them: the values come from the file,
    // so writing one is accepted and changes nothing, not even whether the file was read.
    void propertiesByName()
    {
        const QString path = Path(QStringLiteral("properties"));
        QVERIFY(WriteFile(path, PeImage(Block(FullTree()))));
        TVersionInfo info;
        const QMetaObject* meta = info.metaObject();
        QStringList names;
        QStringList readOnly;
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            names << QString::fromLatin1(meta->property(i).name());
            if (!meta->property(i).isWritable())
                readOnly << names.last();
        }
        // The order checked is declaration order, which is also the order AllValues lists.
        QCOMPARE(names,
            QStringList({ "Comments", "CompanyName", "FileDescription", "FileDate", "FileFlags", "FileFlagsMask",
                "FileMajorVersion", "FileMinorVersion", "FileName", "FileOS", "FileType", "FileSubtype", "FileVersion",
                "FileVersionFloat", "FileVersionInt", "InternalName", "LanguageCount", "LanguageName", "LegalCopyright",
                "LegalTrademark", "OriginalFilename", "ProductMajorVersion", "ProductMinorVersion", "ProductName",
                "ProductVersion", "ProductVersionFloat", "TranslationValue", "InfoLoaded" }));
        QCOMPARE(readOnly,
            QStringList({ "FileDate", "FileVersionFloat", "FileVersionInt", "ProductVersionFloat", "InfoLoaded" }));

        QVERIFY(info.setProperty("FileName", path));
        QCOMPARE(info.FileName(), path);
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (!property.isWritable() || QLatin1String(property.name()) == QLatin1String("FileName"))
                continue;
            // Strings get "x" and every other writable property gets 99; the read-only list holds
            // FileDate, so no date is ever written.
            const QVariant value = property.typeId() == QMetaType::QString ? QVariant("x") : QVariant(99);
            QVERIFY2(property.write(&info, value), property.name());
            // A write must not trigger a read: the component is still unloaded after each one.
            QVERIFY2(!info.InfoLoaded(), property.name());
        }
        // Reading every value here is the first request, so it loads the file and yields the
        // values the later writes must leave alone.
        const QStringList read = AllValues(info);
        QVERIFY(info.InfoLoaded());
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            // Writing 7 after the load must not change any value, as the comparison with the
            // earlier snapshot shows.
            if (property.isWritable() && QLatin1String(property.name()) != QLatin1String("FileName"))
                QVERIFY2(property.write(&info, QVariant(7)), property.name());
        }
        QCOMPARE(AllValues(info), read);
        QCOMPARE(info.property("ProductName").toString(), QStringLiteral("Brevlin"));
        QCOMPARE(info.property("FileVersionInt").toUInt(), 50601080u);
    }

    // The values the build puts into the program, read from the real executable.
    void theProgramsOwnFile()
    {
        // BREVLIN_PROJECT_VERSION is a string macro from the build and must hold exactly four
        // numbers for the packing below.
        const QStringList parts = QStringLiteral(BREVLIN_PROJECT_VERSION).split(QLatin1Char('.'));
        QCOMPARE(parts.size(), 4);
        const quint32 major = parts[0].toUInt(), minor = parts[1].toUInt();
        const quint32 release = parts[2].toUInt(), build = parts[3].toUInt();

        TVersionInfo info;
        info.SetFileName(QStringLiteral(BREVLIN_EXECUTABLE));
        QCOMPARE(info.ProductName(), QStringLiteral("Brevlin"));
        QCOMPARE(info.CompanyName(), QStringLiteral("Quillmoor"));
        QCOMPARE(info.FileDescription(), QString());
        QCOMPARE(info.FileVersion(), QStringLiteral(BREVLIN_PROJECT_VERSION));
        QCOMPARE(info.ProductVersion(), QStringLiteral("1.0.0.0"));
        // Each 32-bit word pairs two 16-bit numbers, major with minor and release with build.
        QCOMPARE(info.FileMajorVersion(), major << 16 | minor);
        QCOMPARE(info.FileMinorVersion(), release << 16 | build);
        QCOMPARE(info.FileVersionInt(), Pack(major, minor, release, build));
        QCOMPARE(info.FileType(), 1u); // an application
        // The translation is language 0x0409 with code page 0x04B0, the same pair as the English
        // table key used above.
        QCOMPARE(info.TranslationValue(), 0x04B00409u);
        QCOMPARE(info.LanguageName(), QStringLiteral("English (United States)"));
        QVERIFY(!info.FileDate().isValid());
        QVERIFY(info.InfoLoaded());
    }

    void useModuleFileChoosesTheRunningProgram()
    {
        TVersionInfo info;
        info.UseModuleFile();
        // UseModuleFile must pick the path of this running test, which QCoreApplication reports.
        QCOMPARE(info.FileName(), QCoreApplication::applicationFilePath());
        // This test carries the same version resource as the program.
        QCOMPARE(info.ProductName(), QStringLiteral("Brevlin"));
        QCOMPARE(info.FileVersion(), QStringLiteral(BREVLIN_PROJECT_VERSION));
    }

    void versionTextToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("expected");
        QTest::newRow("four numbers") << "3.4.7.120" << 50601080u;
        // Commas separate like points: 1 << 24 + 2 << 16 + 3 << 10 + 4 = 16777216 + 131072 + 3072
        // + 4 = 16911364.
        QTest::newRow("commas") << "1,2,3,4" << 16911364u;
        QTest::newRow("a letter inside a number") << "1.2a.3.4" << Pack(1, 2, 3, 4);
        // Each number keeps its low bits: 300 mod 256 = 44, 70 mod 64 = 6 and 2000 mod 1024 = 976.
        QTest::newRow("each number cut to its width") << "300.0.70.2000" << Pack(44, 0, 6, 976);
        QTest::newRow("a fifth number is ignored") << "1.2.3.4.5" << Pack(1, 2, 3, 4);
        QTest::newRow("and whatever follows it") << "1.2.3.4.5.999" << Pack(1, 2, 3, 4);
        QTest::newRow("one number") << "12" << Pack(12, 0, 0, 0);
        QTest::newRow("trailing separator") << "7." << Pack(7, 0, 0, 0);
        // An empty number counts as 0 and still takes its place, so 3 lands in the release field.
        QTest::newRow("empty numbers") << "1..3" << Pack(1, 0, 3, 0);
        QTest::newRow("leading letters") << "v2.5" << Pack(2, 5, 0, 0);
        QTest::newRow("a letter ends the text") << "1.2b" << Pack(1, 2, 0, 0);
        QTest::newRow("blanks") << "1. 2 .3" << Pack(1, 2, 3, 0);
        QTest::newRow("empty") << "" << 0u;
        QTest::newRow("no digits") << "Beta" << 0u;
        // 2^32 + 257 and 2^64 + 3: numbers beyond any integer type keep their low bits.
        QTest::newRow("beyond 32 bits") << "4294967553.0.0.4294967553" << Pack(1, 0, 0, 257);
        QTest::newRow("beyond 64 bits") << "0.18446744073709551619" << Pack(0, 3, 0, 0);
        // 10^27 + 5: only its first 24 digits count, 10^23, whose low 8 bits are 0.
        QTest::newRow("more than 24 digits") << "1000000000000000000000000005.1" << Pack(0, 1, 0, 0);
    }

    void versionTextToInt()
    {
        QFETCH(QString, text);
        QFETCH(quint32, expected);
        QCOMPARE(VersionTextToInt(text), expected);
    }

    // The same results whatever the user's decimal separator.
    void versionTextToFloat_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        // Each text is tried under both locales with one expected value, so a comma never changes
        // the result: "2,5" is 2.5 and "1,000" is 1 in both. Texts that only spell infinity or
        // not-a-number give 0.
        const struct {
            const char* text;
            double expected;
        } cases[] = {
            { "3.4.7.120", 3.4712 },
            { "2,5", 2.5 },
            { "3.", 3 },
            { "ver 1.2", 1.2 },
            { "Beta", 0 },
            { "1.0 build 7", 1.07 },
            { "1.5", 1.5 },
            { "-2.25", -2.25 },
            { "1e3", 1000 },
            { "1,000", 1 },
            { "2,5.1", 2.51 },
            { "", 0 },
            { ".", 0 },
            { "inf", 0 },
            { "nan", 0 },
        };
        // Row names join the locale name and the text, so each text appears twice.
        for (const QLocale& locale : { QLocale::c(), QLocale(QLocale::German, QLocale::Germany) }) {
            for (const auto& row : cases)
                QTest::addRow("%s, %s", qPrintable(locale.name()), row.text)
                    << locale << QString::fromUtf8(row.text) << row.expected;
        }
    }

    void versionTextToFloat()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(double, expected);
        // The default is restored before QCOMPARE, because a failing comparison returns at once
        // and would leave the German locale in place for the tests that follow.
        const QLocale previous;
        QLocale::setDefault(locale);
        const double value = VersionTextToFloat(text);
        QLocale::setDefault(previous);
        QCOMPARE(value, expected);
    }

    void windowsLanguageName_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("expected");
        // Names for unknown ids carry the id in lower-case hex, and an id with an unlisted
        // sublanguage falls back to the name of its primary language alone.
        QTest::newRow("neutral") << 0 << "Language Neutral";
        QTest::newRow("US English") << 0x0409 << "English (United States)";
        QTest::newRow("British English") << 0x0809 << "English (United Kingdom)";
        QTest::newRow("French") << 0x040C << "French (France)";
        QTest::newRow("Brazilian Portuguese") << 0x0416 << "Portuguese (Brazil)";
        QTest::newRow("a variant we do not list") << 0x3009 << "English";
        QTest::newRow("unknown") << 0x7FFF << "Language 0x7fff";
    }

    void windowsLanguageName()
    {
        QFETCH(int, id);
        QFETCH(QString, expected);
        // The rows store plain ints; the function takes a 16-bit id.
        QCOMPARE(WindowsLanguageName(quint16(id)), expected);
    }
};

// The runner creates a QCoreApplication without a GUI, which applicationFilePath needs in
// useModuleFileChoosesTheRunningProgram.
QTEST_GUILESS_MAIN(TestVersionInfo)
#include "tst_versioninfo.moc"
