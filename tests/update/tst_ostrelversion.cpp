// Tests of four-part version numbers: reading text, the packed words and the two comparisons.
#include "update/U_OstrelVersion.h"

#include <QTest>

#include <cstdint>
#include <limits>

namespace {

// One row of a data table: its name, then the values in column order.
template <typename... Values> void Row(const char* name, const Values&... values)
{
    (QTest::newRow(name) << ... << values);
}

struct VersionParts {
    int32_t major, minor, release, build;
};

} // namespace

Q_DECLARE_METATYPE(VersionParts)

class TestOstrelVersion : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<VersionParts>("parts");
        QTest::addColumn<QString>("asString");
        QTest::addColumn<bool>("valid");
        const auto row = [](const char* name, const QString& text, VersionParts parts, const char* asString,
                             bool valid) { Row(name, text, parts, QString::fromLatin1(asString), valid); };
        row("four parts", "3.4.7.120", { 3, 4, 7, 120 }, "3.4.7.120", true);
        row("two parts padded", "3.4", { 3, 4, 0, 0 }, "3.4.0.0", true);
        row("one part padded", "7", { 7, 0, 0, 0 }, "7.0.0.0", true);
        row("five parts: the build takes the rest", "1.2.3.4.5", { 1, 2, 3, 0 }, "1.2.3.0", true);
        row("minor above 65535", "1.70000.3.4", { 1, 0, 3, 4 }, "1.0.3.4", true);
        row("build 65536", "1.2.3.65536", { 1, 2, 3, 0 }, "1.2.3.0", true);
        row("build 65535", "1.2.3.65535", { 1, 2, 3, 65535 }, "1.2.3.65535", true);
        row("line break after the build", "3.4.7.120\n", { 3, 4, 7, 0 }, "3.4.7.0", true);
        row("CR LF after the build", "3.4.7.120\r\n", { 3, 4, 7, 0 }, "3.4.7.0", true);
        row("leading blank skipped", " 3.1.0.0", { 3, 1, 0, 0 }, "3.1.0.0", true);
        row("blank after a dot skipped", "1. 2.3.4", { 1, 2, 3, 4 }, "1.2.3.4", true);
        row("trailing blank spoils the build", "3.1.0.7 ", { 3, 1, 0, 0 }, "3.1.0.0", true);
        row("blank inside a part", "1.2 .3.4", { 1, 0, 3, 4 }, "1.0.3.4", true);
        row("letters", "abc", { 0, 0, 0, 0 }, "0.0.0.0", false);
        row("empty", "", { 0, 0, 0, 0 }, "0.0.0.0", false);
        row("an HTML page", "<html><body>Not Found</body></html>", { 0, 0, 0, 0 }, "0.0.0.0", false);
        row("commas are no separators", "3,5,0,12", { 0, 0, 0, 0 }, "0.0.0.0", false);
        row("empty part", "1..3.4", { 1, 0, 3, 4 }, "1.0.3.4", true);
        row("negative major", "-1.0.0.0", { -1, 0, 0, 0 }, "-1.0.0.0", false);
        row("negative part outweighed", "-1.0.0.2", { -1, 0, 0, 2 }, "-1.0.0.2", true);
        row("only the build", "0.0.0.1", { 0, 0, 0, 1 }, "0.0.0.1", true);
        row("all zero", "0.0.0.0", { 0, 0, 0, 0 }, "0.0.0.0", false);
        row("signs", "+5.-0.007.1", { 5, 0, 7, 1 }, "5.0.7.1", true);
        row("hexadecimal prefixes", "$A.0x1F.x10.X2", { 10, 31, 16, 2 }, "10.31.16.2", true);
        row("hexadecimal in capitals", "0X10.$ff.0.0", { 16, 255, 0, 0 }, "16.255.0.0", true);
        row("hexadecimal above 65535", "$10000.0.0.1", { 0, 0, 0, 1 }, "0.0.0.1", true);
        row("hexadecimal wraps into the sign", "$FFFFFFFF.0.0.0", { -1, 0, 0, 0 }, "-1.0.0.0", false);
        row("hexadecimal overflow", "$100000000.2.0.0", { 0, 2, 0, 0 }, "0.2.0.0", true);
        row("prefixes without digits", "$.0x.x.5", { 0, 0, 0, 5 }, "0.0.0.5", true);
        row("sign without digits", "-.+.1.0", { 0, 0, 1, 0 }, "0.0.1.0", true);
        row("decimal overflow", "2147483648.1.0.0", { 0, 1, 0, 0 }, "0.1.0.0", true);
        row("smallest integer", "-2147483648.0.0.0", { std::numeric_limits<int32_t>::min(), 0, 0, 0 },
            "-2147483648.0.0.0", false);
        row("hexadecimal letter without prefix", "1.2.3.4a", { 1, 2, 3, 0 }, "1.2.3.0", true);
        row("non-ASCII digits", QStringLiteral("1.2.3.\u0664"), { 1, 2, 3, 0 }, "1.2.3.0", true);
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(VersionParts, parts);
        QFETCH(QString, asString);
        QFETCH(bool, valid);
        const TOstrelVersion version(text);
        QCOMPARE(version.Major(), parts.major);
        QCOMPARE(version.Minor(), parts.minor);
        QCOMPARE(version.Release(), parts.release);
        QCOMPARE(version.Build(), parts.build);
        QCOMPARE(version.AsString(), asString);
        QCOMPARE(version.IsValid(), valid);
    }

    // Parse replaces every part, also those the new text leaves out.
    void parseReplacesAllParts()
    {
        TOstrelVersion version(QStringLiteral("1.2.3.4"));
        version.Parse(QStringLiteral("5"));
        QCOMPARE(version.AsString(), QString("5.0.0.0"));
        version.Parse(QString());
        QCOMPARE(version.AsString(), QString("0.0.0.0"));
        QVERIFY(!TOstrelVersion().IsValid());
    }

    void packed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint32_t>("high");
        QTest::addColumn<uint32_t>("low");
        QTest::addColumn<QString>("highText");
        QTest::addColumn<QString>("lowText");
        Row("3.4.7.120", "3.4.7.120", 196612u, 458872u, "196612", "458872");
        Row("zero", "0.0.0.0", 0u, 0u, "0", "0");
        Row("largest", "65535.65535.65535.65535", 0xFFFFFFFFu, 0xFFFFFFFFu, "4294967295", "4294967295");
        Row("negative major wraps", "-1.0.0.0", 4294901760u, 0u, "4294901760", "0");
        Row("negative minor wraps", "0.-1.0.-2", 0xFFFFFFFFu, 0xFFFFFFFEu, "4294967295", "4294967294");
    }

    void packed()
    {
        QFETCH(QString, text);
        QFETCH(uint32_t, high);
        QFETCH(uint32_t, low);
        QFETCH(QString, highText);
        QFETCH(QString, lowText);
        const TOstrelVersion version(text);
        QCOMPARE(version.PackedHigh(), high);
        QCOMPARE(version.PackedLow(), low);
        QCOMPARE(version.PackedHighText(), highText);
        QCOMPARE(version.PackedLowText(), lowText);
    }

    void createPacked_data()
    {
        QTest::addColumn<uint32_t>("high");
        QTest::addColumn<uint32_t>("low");
        QTest::addColumn<QString>("expected");
        Row("1.307.738.0", 65843u, 48365568u, "1.307.738.0");
        Row("3.4.7.120", 196612u, 458872u, "3.4.7.120");
        Row("zero", 0u, 0u, "0.0.0.0");
        Row("all bits: no negative part", 0xFFFFFFFFu, 0xFFFFFFFFu, "65535.65535.65535.65535");
    }

    void createPacked()
    {
        QFETCH(uint32_t, high);
        QFETCH(uint32_t, low);
        QFETCH(QString, expected);
        const TOstrelVersion version = TOstrelVersion::CreatePacked(high, low);
        QCOMPARE(version.AsString(), expected);
        QCOMPARE(version.PackedHigh(), high);
        QCOMPARE(version.PackedLow(), low);
    }

    void newer_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("newer");
        QTest::addColumn<bool>("newerPacked");
        Row("equal", "3.4.7.120", "3.4.7.120", false, false);
        Row("newer build", "3.4.7.121", "3.4.7.120", true, true);
        Row("older build", "3.4.7.119", "3.4.7.120", false, false);
        Row("older release, higher build", "3.3.99.99", "3.4.7.120", false, false);
        Row("numeric, not textual: 3.9 < 3.10", "3.9.0.0", "3.10.0.0", false, false);
        Row("numeric, not textual: 3.10 > 3.9", "3.10.0.0", "3.9.0.0", true, true);
        Row("major outweighs the rest", "4.0.0.0", "3.65535.65535.65535", true, true);
        Row("a version against none", "0.0.0.1", "0.0.0.0", true, true);
        Row("none against none", "0.0.0.0", "0.0.0.0", false, false);
        // The one place the two comparisons part: the packed form reads -1 as a large unsigned number.
        Row("negative major", "-1.0.0.0", "1.0.0.0", false, true);
        Row("negative build", "1.0.0.-1", "1.0.0.5", false, true);
    }

    void newer()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(bool, newer);
        QFETCH(bool, newerPacked);
        const TOstrelVersion a(left);
        const TOstrelVersion b(right);
        QCOMPARE(a.IsNewerThan(b), newer);
        QCOMPARE(a.IsNewerThanPacked(b.PackedHigh(), b.PackedLow()), newerPacked);
        // Strictly newer: never both ways round.
        QVERIFY(!(a.IsNewerThan(b) && b.IsNewerThan(a)));
        QVERIFY(!(
            a.IsNewerThanPacked(b.PackedHigh(), b.PackedLow()) && b.IsNewerThanPacked(a.PackedHigh(), a.PackedLow())));
    }
};

QTEST_GUILESS_MAIN(TestOstrelVersion)
#include "tst_ostrelversion.moc"
