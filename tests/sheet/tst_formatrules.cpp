// Tests of the formats' photo rules: known rules converted to fractions, and every row physically possible.
#include "sheet/FormatRules.h"
#include "sheet/PhotoFormats.h"

#include <QTest>

#include <algorithm>
#include <cstring>
#include <stdexcept>

Q_DECLARE_METATYPE(RuleRange)
Q_DECLARE_METATYPE(std::optional<RuleRange>)

namespace {

QByteArray Describe(int index)
{
    return QByteArray::number(index) + ' ' + kPhotoFormats[index].sizePart + " (" + kPhotoFormats[index].country + ")";
}

} // namespace

class TestFormatRules : public QObject {
    Q_OBJECT

private slots:
    void knownRules_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<RuleRange>("head");
        QTest::addColumn<std::optional<RuleRange>>("eyes");
        QTest::addColumn<bool>("colour");
        const std::optional<RuleRange> none;
        QTest::newRow("EU 35 x 45 mm, black and white allowed")
            << 19 << RuleRange { 32 / 45.0, 36 / 45.0 } << none << false;
        QTest::newRow("Canada 50 x 70 mm, black and white allowed")
            << 13 << RuleRange { 31 / 70.0, 36 / 70.0 } << none << false;
        QTest::newRow("China 33 x 48 mm") << 15 << RuleRange { 28 / 48.0, 33 / 48.0 } << none << true;
        // Inches over inches: 1 to 1 3/8 in of 2 in, eyes 1 1/8 to 1 3/8 in above the bottom.
        QTest::newRow("United States 2 x 2 in")
            << 69 << RuleRange { 0.5, 0.6875 } << std::optional<RuleRange>(RuleRange { 0.5625, 0.6875 }) << true;
        QTest::newRow("Greece 40 x 60 mm, eyes in millimetres")
            << 26 << RuleRange { 31 / 60.0, 35 / 60.0 } << std::optional<RuleRange>(RuleRange { 0.5, 0.65 }) << true;
    }

    void knownRules()
    {
        QFETCH(int, index);
        QFETCH(RuleRange, head);
        QFETCH(std::optional<RuleRange>, eyes);
        QFETCH(bool, colour);
        const FormatRule& rule = FormatRuleAt(index);
        QCOMPARE(rule.head.min, head.min);
        QCOMPARE(rule.head.max, head.max);
        QCOMPARE(rule.eyes.has_value(), eyes.has_value());
        if (eyes) {
            QCOMPARE(rule.eyes->min, eyes->min);
            QCOMPARE(rule.eyes->max, eyes->max);
        }
        QCOMPARE(rule.colour, colour);
        QVERIFY(std::strlen(rule.source) > 0);
    }

    void everyRuleIsPhysicallyPossible()
    {
        for (int i = 0; i < kFormatCount; ++i) {
            const FormatRule& rule = FormatRuleAt(i);
            const QByteArray what = Describe(i);
            QVERIFY2(std::strlen(rule.source) > 0, what);
            QVERIFY2(0 < rule.head.min && rule.head.min <= rule.head.max && rule.head.max < 1, what);
            if (!rule.eyes)
                continue;
            QVERIFY2(0 < rule.eyes->min && rule.eyes->min <= rule.eyes->max && rule.eyes->max < 1, what);
            // The eyes of an upright head lie 40 % to 60 % of its height below the crown. A head of the
            // largest allowed height then fits inside the photo only with its eye line between 0.4 and
            // 1 - 0.4 of its height above the bottom edge; the rule's eye range must meet that band (a
            // smaller head has a wider band).
            const double low = 0.4 * rule.head.max;
            const double high = 1 - 0.4 * rule.head.max;
            QVERIFY2(std::max(low, rule.eyes->min) <= std::min(high, rule.eyes->max), what);
        }
    }

    void fallbackRowsAreIcaoProportions()
    {
        // A format without a national head rule gets ICAO's 70 % to 80 % of the height and no eye line.
        int fallbacks = 0;
        for (int i = 0; i < kFormatCount; ++i) {
            const FormatRule& rule = FormatRuleAt(i);
            if (!QByteArray(rule.source).startsWith("ICAO Doc 9303 proportions"))
                continue;
            ++fallbacks;
            QCOMPARE(rule.head, (RuleRange { 0.7, 0.8 }));
            QVERIFY2(!rule.eyes, Describe(i));
        }
        QVERIFY(fallbacks < kFormatCount);
    }

    void indexOutsideTheCatalogueThrows()
    {
        QVERIFY(std::strlen(FormatRuleAt(kFormatCount - 1).source) > 0);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, FormatRuleAt(kFormatCount));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, FormatRuleAt(-1));
    }
};

QTEST_GUILESS_MAIN(TestFormatRules)
#include "tst_formatrules.moc"
