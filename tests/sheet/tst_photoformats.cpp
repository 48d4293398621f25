// Tests of the photo format catalogue: labels, reading them back, and the sizes the sheet engine gets.
#include "app/U_MainDlgTexts.h"
#include "lang/C_TextStorage.h"
#include "sheet/PhotoFormats.h"

#include <QTest>

#include <QHash>

#include <algorithm>
#include <limits>

namespace {

// Identity translation, so labels keep the catalogue's own English country names.
QString Same(const QString& text)
{
    return text;
}

}  // namespace

class TestPhotoFormats : public QObject {
    Q_OBJECT

private slots:
    // Rows sample both ends of the 72 entries and places where the order is not plain English
    // alphabetical, such as Estonia at 21 before Ecuador at 22. Inch formats use a decimal comma
    // and truncate to whole millimetres: 1.5 in is 38.1 mm and 2.5 in is 63.5 mm, giving 38 x 63.
    void catalogue_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("widthMm");
        QTest::addColumn<int>("heightMm");
        QTest::newRow("first") << 0 << "40 x 50 mm (Albania)" << 40 << 50;
        QTest::newRow("inch, decimal comma") << 1 << "1,5 x 1,5 in (Argentina)" << 38 << 38;
        QTest::newRow("Colombia") << 17 << "1,5 x 2,5 in (Colombia)" << 38 << 63;
        QTest::newRow("default") << 19 << "35 x 45 mm (Czech Republic)" << 35 << 45;
        QTest::newRow("Estonia before Ecuador") << 21 << "40 x 50 mm (Estonia)" << 40 << 50;
        QTest::newRow("Ecuador") << 22 << "35 x 45 mm (Ecuador)" << 35 << 45;
        QTest::newRow("Italy - Passport") << 35 << "40 x 40 mm (Italy - Passport)" << 40 << 40;
        QTest::newRow("Japan - Visa before ID") << 38 << "35 x 45 mm (Japan - Visa)" << 35 << 45;
        QTest::newRow("Turkey small") << 66 << "35 x 45 mm (Turkey)" << 35 << 45;
        QTest::newRow("Turkey large") << 67 << "45 x 60 mm (Turkey)" << 45 << 60;
        QTest::newRow("United States") << 69 << "2 x 2 in (United States)" << 50 << 50;
        QTest::newRow("last") << 71 << "35 x 45 mm (Zimbabwe)" << 35 << 45;
    }

    // Each row goes the whole way: build the labels, pick one by index, parse it back and convert
    // it to sheet millimetres.
    void catalogue()
    {
        QFETCH(int, index);
        QFETCH(QString, label);
        QFETCH(int, widthMm);
        QFETCH(int, heightMm);
        const QStringList labels = BuildFormatLabels(Same);
        QCOMPARE(labels.size(), 72);
        QCOMPARE(labels[index], label);
        const auto format = ParseFormatLabel(labels[index]);
        QVERIFY(format);
        QCOMPARE(SheetSizeMm(*format), (SizeMm { widthMm, heightMm }));
    }

    // The window's list: every catalogue index once, by the country's name as the language sorts it (an
    // umlaut among its letter, not after Z), the size after it with the language's inch unit.
    void formatListByCountry()
    {
        // Only four names are translated; the lambda falls back to the English text for the rest,
        // so Colombia keeps its name.
        const QHash<QString, QString> german { { "Austria", "\u00D6sterreich" }, { "Zimbabwe", "Simbabwe" },
            { "United States", "Vereinigte Staaten" }, { "Albania", "Albanien" } };
        const auto translate = [&](const QString& text) { return german.value(text, text); };
        const QList<FormatListRow> rows = FormatListByCountry(translate, "Zoll", QLocale(QLocale::German));
        QCOMPARE(rows.size(), kFormatCount);
        QList<int> indexes;
        for (const FormatListRow& row : rows)
            indexes << row.index;
        // Sorted, the indexes must be exactly 0 to kFormatCount - 1, so each entry appears once
        // and none is missing or doubled.
        std::sort(indexes.begin(), indexes.end());
        for (int i = 0; i < kFormatCount; ++i)
            QCOMPARE(indexes[i], i);
        const auto rowOf = [&](int index) {
            return std::find_if(rows.begin(), rows.end(), [index](const FormatListRow& r) { return r.index == index; });
        };
        // A row's text is the translated country, a dash, then the size; inch formats take the
        // unit passed in and keep the decimal comma.
        QCOMPARE(rowOf(4)->text, QString("\u00D6sterreich \u2014 35 x 45 mm"));
        QCOMPARE(rowOf(69)->text, QString("Vereinigte Staaten \u2014 2 x 2 Zoll"));
        QCOMPARE(rowOf(17)->text, QString("Colombia \u2014 1,5 x 2,5 Zoll"));
        // Österreich after Norway and before Pakistan; Simbabwe among the S, not last.
        QVERIFY(rowOf(48) < rowOf(4) && rowOf(4) < rowOf(49));
        QVERIFY(rowOf(71) < rowOf(60));
        // Albanien, index 0, also sorts first in German.
        QCOMPARE(rows.first().index, 0);
        // The two Turkish formats keep catalogue order.
        QVERIFY(rowOf(66) < rowOf(67));
    }

    // CatalogueFormat(i) carries the label the label builder gives for i, and returns an empty
    // result for any index outside 0 to kFormatCount - 1.
    void catalogueFormatByIndex()
    {
        for (int i = 0; i < kFormatCount; ++i) {
            const auto format = CatalogueFormat(i);
            QVERIFY(format);
            QCOMPARE(format->label, BuildFormatLabels(Same)[i]);
        }
        QCOMPARE(CatalogueFormat(69)->unit, QString("in"));
        QVERIFY(!CatalogueFormat(-1));
        QVERIFY(!CatalogueFormat(kFormatCount));
    }

    // NormMaskAllowed is true exactly for the 36 entries labelled 35 x 45 mm, and false when there
    // is no format.
    void everyEntryParsesAndMaskOnlyFor35x45mm()
    {
        const QStringList labels = BuildFormatLabels(Same);
        int masks = 0;
        for (int i = 0; i < kFormatCount; ++i) {
            const auto format = ParseFormatLabel(labels[i]);
            QVERIFY2(format, qPrintable(labels[i]));
            const bool is35x45mm = labels[i].startsWith("35 x 45 mm");
            QCOMPARE(NormMaskAllowed(format), is35x45mm);
            masks += is35x45mm;
        }
        QCOMPARE(masks, 36);
        QVERIFY(!NormMaskAllowed(std::nullopt));
    }

    void countriesAreTranslatedThroughTheMainStore()
    {
        // Every country text but "Argentina - Passport" is a built-in text of the main window, so a typo in
        // either table would leave that country untranslated.
        const QStringList& builtIn = MainDlgBuiltInTexts();
        for (const FormatEntry& entry : kPhotoFormats) {
            const QString country = QString::fromLatin1(entry.country);
            if (country != "Argentina - Passport")
                QVERIFY2(builtIn.contains(country), qPrintable(country));
        }
        // The store is built from the main window's built-in texts, and Items() lists them in that
        // order, so writing at a text's index in builtIn sets that text's translation.
        TTextStorage ts(nullptr, "main_ts", builtIn);
        QStringList items = ts.Items();
        items[builtIn.indexOf("Czech Republic")] = "Tschechien";
        items[builtIn.indexOf("Turkey")] = "Türkei";
        ts.SetItems(items);
        // Both Turkish sizes pick up the one translation, the passport entry without a built-in
        // text keeps its English name, and a translated label still parses to its size.
        const QStringList labels = BuildFormatLabels([&](const QString& t) { return ts.Translate(t); });
        QCOMPARE(labels[19], QString("35 x 45 mm (Tschechien)"));
        QCOMPARE(labels[66], QString("35 x 45 mm (Türkei)"));
        QCOMPARE(labels[67], QString("45 x 60 mm (Türkei)"));
        QCOMPARE(labels[2], QString("40 x 40 mm (Argentina - Passport)"));
        QCOMPARE(ParseFormatLabel(labels[67])->height, 60.0f);
    }

    // Accepts a decimal point or comma, whitespace and control characters around the parts, and
    // any country text in parentheses, nested ones included. Refuses a label without the
    // parenthesis, a unit other than lowercase mm or in, a capital X, a zero or negative size, a
    // non-number and a number with two commas.
    void parse_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<float>("width");
        QTest::addColumn<float>("height");
        QTest::addColumn<QString>("unit");
        QTest::newRow("mm") << "40 x 50 mm (Albania)" << true << 40.0f << 50.0f << "mm";
        QTest::newRow("decimal comma") << "1,5 x 2,5 in (Colombia)" << true << 1.5f << 2.5f << "in";
        QTest::newRow("decimal point") << "1.5 x 2 in (X)" << true << 1.5f << 2.0f << "in";
        QTest::newRow("spaces and controls") << " \t35x45mm\t (Y)" << true << 35.0f << 45.0f << "mm";
        QTest::newRow("translated country with parentheses") << "35 x 45 mm (Foo (bar))" << true << 35.0f << 45.0f
                                                             << "mm";
        QTest::newRow("no parenthesis") << "35 x 45 mm" << false << 0.0f << 0.0f << "";
        QTest::newRow("unit in capitals") << "35 x 45 MM (Z)" << false << 0.0f << 0.0f << "";
        QTest::newRow("unknown unit") << "35 x 45 cm (Z)" << false << 0.0f << 0.0f << "";
        QTest::newRow("capital X") << "35 X 45 mm (Z)" << false << 0.0f << 0.0f << "";
        QTest::newRow("zero area") << "0 x 45 mm (Z)" << false << 0.0f << 0.0f << "";
        QTest::newRow("negative") << "-35 x 45 mm (Z)" << false << 0.0f << 0.0f << "";
        QTest::newRow("not a number") << "a x 45 mm (Z)" << false << 0.0f << 0.0f << "";
        QTest::newRow("two commas") << "1,5,5 x 45 mm (Z)" << false << 0.0f << 0.0f << "";
        QTest::newRow("empty") << "" << false << 0.0f << 0.0f << "";
        QTest::newRow("only a unit") << "mm (Z)" << false << 0.0f << 0.0f << "";
    }

    void parse()
    {
        QFETCH(QString, label);
        QFETCH(bool, ok);
        // The user's locale has a decimal comma and a thousands dot: parsing must not depend on it.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const auto format = ParseFormatLabel(label);
        // The default goes back to C right after the call, before any QCOMPARE can return early,
        // so a failing row does not leave German as the default for the rows after it.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(bool(format), ok);
        if (!ok)
            return;
        QFETCH(float, width);
        QFETCH(float, height);
        QFETCH(QString, unit);
        QCOMPARE(format->width, width);
        QCOMPARE(format->height, height);
        QCOMPARE(format->unit, unit);
        // A parsed format keeps the label it came from unchanged, country included.
        QCOMPARE(format->label, label);
    }

    // The units round differently: inches truncate (2.5 in is 63.5 mm and gives 63), while
    // millimetres round to nearest with ties to even (40.5 gives 40, 45.5 gives 46).
    void millimetres_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("widthMm");
        QTest::addColumn<int>("heightMm");
        QTest::newRow("inches truncate") << "2 x 2,5 in (A)" << 50 << 63;
        QTest::newRow("ties to even") << "40,5 x 45,5 mm (A)" << 40 << 46;
        QTest::newRow("nearest") << "40,6 x 45,4 mm (A)" << 41 << 45;
        // Any text parses as long as it has a size: lengths beyond int saturate instead of overflowing.
        QTest::newRow("inches beyond int") << "\t40x500000000in(( " << 1016 << std::numeric_limits<int>::max();
        QTest::newRow("millimetres beyond int") << "1e30 x 45 mm (A)" << std::numeric_limits<int>::max() << 45;
    }

    void millimetres()
    {
        QFETCH(QString, label);
        QFETCH(int, widthMm);
        QFETCH(int, heightMm);
        QCOMPARE(SheetSizeMm(*ParseFormatLabel(label)), (SizeMm { widthMm, heightMm }));
    }

    // Truncates to whole millimetres: 1.5 in is 38.1 mm and gives 38, 2.5 in is 63.5 mm and gives
    // 63, and 10 in is exactly 254.
    void inchToMm()
    {
        QCOMPARE(InchToMm(2.0), 50);
        QCOMPARE(InchToMm(1.5), 38);
        QCOMPARE(InchToMm(2.5), 63);
        QCOMPARE(InchToMm(10.0), 254);
        QCOMPARE(InchToMm(0.0), 0);
    }
};

QTEST_GUILESS_MAIN(TestPhotoFormats)
#include "tst_photoformats.moc"
