// Tests of the code pages of language files: the character-set table, decoding and encoding through iconv, and
// bytes or characters a code page does not have.
#include "platform/CodePage.h"

#include <QTest>

using namespace platform;

class TestCodePage : public QObject {
    Q_OBJECT

private slots:
    // The table pairs each charset number with the code page CodePageOfCharset must return.
    // Charsets 3, 200 and -1 are not listed anywhere else in the table and expect 1252, as do 0, 1
    // and 255, so any charset without an entry of its own falls back to 1252. Charset 2 expects
    // kLatin1CodePage rather than a numbered page.
    void charsetNamesItsCodePage_data()
    {
        QTest::addColumn<int>("charset");
        QTest::addColumn<int>("codePage");
        const QList<std::pair<int, int>> table { { 0, 1252 }, { 1, 1252 }, { 2, kLatin1CodePage }, { 77, 10000 },
            { 128, 932 }, { 129, 949 }, { 130, 1361 }, { 134, 936 }, { 136, 950 }, { 161, 1253 }, { 162, 1254 },
            { 163, 1258 }, { 177, 1255 }, { 178, 1256 }, { 186, 1257 }, { 204, 1251 }, { 222, 874 }, { 238, 1250 },
            { 255, 1252 }, { 3, 1252 }, { 200, 1252 }, { -1, 1252 } };
        // addRow names each row after its charset, for example "charset 204", so a failing row is
        // identified by its number.
        for (const auto& [charset, codePage] : table)
            QTest::addRow("charset %d", charset) << charset << codePage;
    }

    void charsetNamesItsCodePage()
    {
        QFETCH(int, charset);
        QFETCH(int, codePage);
        QCOMPARE(CodePageOfCharset(charset), codePage);
    }

    // roundTrip checks each row in both directions, so the bytes and the text of a row must map
    // onto each other exactly in that charset.
    void roundTrip_data()
    {
        QTest::addColumn<int>("charset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("Western") << 0 << QByteArray("Caf\xE9 \x80 \x9F") << QString::fromUtf8("Café € Ÿ");
        QTest::newRow("Cyrillic") << 204 << QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2") << QString::fromUtf8("Привет");
        QTest::newRow("Greek") << 161 << QByteArray("\xC1\xE8\xDE\xED\xE1") << QString::fromUtf8("Αθήνα");
        QTest::newRow("Eastern Europe") << 238 << QByteArray("\x9A\xE8\xF8") << QString::fromUtf8("ščř");
        QTest::newRow("Hebrew") << 177 << QByteArray("\xF9\xEC\xE5\xED") << QString::fromUtf8("שלום");
        QTest::newRow("Thai") << 222 << QByteArray("\xA1") << QString::fromUtf8("ก");
        QTest::newRow("Japanese") << 128 << QByteArray("\x82\xA0 A") << QString::fromUtf8("あ A");
        QTest::newRow("Korean Wansung") << 129 << QByteArray("\xC7\xD1") << QString::fromUtf8("한");
        QTest::newRow("Korean Johab") << 130 << QByteArray("\xD0\x65") << QString::fromUtf8("한");
        QTest::newRow("Simplified Chinese") << 134 << QByteArray("\xD6\xD0") << QString::fromUtf8("中");
        QTest::newRow("Traditional Chinese") << 136 << QByteArray("\xA4\xA4") << QString::fromUtf8("中");
        QTest::newRow("Macintosh") << 77 << QByteArray("\x8E") << QString::fromUtf8("é");
        // A Vietnamese letter with its tone mark is two bytes that make one character.
        QTest::newRow("Vietnamese") << 163 << QByteArray("\xEA\xEC") << QString::fromUtf8("ế");
        // A base letter with no tone byte after it must still decode on its own, so "A\xEA" gives
        // "Aê". The decoder cannot hold the last byte back waiting for a mark that never comes.
        QTest::newRow("Vietnamese base letter at the end") << 163 << QByteArray("A\xEA") << QString::fromUtf8("Aê");
        // Charset 2 maps to kLatin1CodePage in the table above, so each byte stands for the
        // character of the same value. 0x81, 0xE9 and 0xFF come back unchanged, and fromLatin1
        // builds the expected text the same way.
        QTest::newRow("symbols, bytes as themselves")
            << 2 << QByteArray("\x81\xE9\xFF") << QString::fromLatin1("\x81\xE9\xFF");
        QTest::newRow("empty") << 204 << QByteArray() << QString();
    }

    // The encoding must reproduce the original bytes, not just equivalent text. In the Vietnamese
    // row, the single character "ế" therefore has to be split back into its two bytes.
    void roundTrip()
    {
        QFETCH(int, charset);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(DecodeCharset(bytes, charset), text);
        QCOMPARE(EncodeCharset(text, charset), bytes);
    }

    // These rows call DecodeCodePage with a code page number rather than a charset. Each byte the
    // page leaves undefined becomes one U+FFFD, and decoding carries on after it.
    void undefinedBytesKeepTheRest_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString bad(QChar(0xFFFD));
        // The "b" is appended separately because in the literal "a\x81b" the hex escape would
        // swallow the b as another hex digit.
        QTest::newRow("hole of 1252") << 1252 << QByteArray("a\x81") + "b"
                                      << "a" + bad + "b";
        // Two holes in a row give two replacement characters, and the valid 0xE9 after them still
        // decodes to é.
        QTest::newRow("two holes") << 1252 << QByteArray("\x81\x8D\xE9") << bad + bad + QString::fromUtf8("é");
        QTest::newRow("lead byte cut off at the end") << 932 << QByteArray("ab\x82") << "ab" + bad;
        QTest::newRow("lead byte without its second") << 932 << QByteArray("\x82 x") << bad + " x";
        // Code page 99999 has no conversion, so its bytes are read one for one as Latin-1 instead
        // of the call failing.
        QTest::newRow("unknown code page reads Latin-1")
            << 99999 << QByteArray("\xE9t\xE9") << QString::fromUtf8("été");
    }

    void undefinedBytesKeepTheRest()
    {
        QFETCH(int, codePage);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(DecodeCodePage(bytes, codePage), text);
    }

    void missingCharactersBecomeQuestionMarks_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Cyrillic in 1252") << 1252 << QString::fromUtf8("aЖb") << QByteArray("a?b");
        // The emoji takes two UTF-16 units but yields a single '?', so the encoder works on whole
        // characters, not code units.
        QTest::newRow("outside the basic plane") << 1251 << QString::fromUtf8("x😀y") << QByteArray("x?y");
        // The row mixes characters the page lacks with ones it has: é becomes '?', while Ж is
        // encoded as 0xC6 per the expected bytes.
        QTest::newRow("Latin-1 in 1251") << 1251 << QString::fromUtf8("é Ж") << QByteArray("? \xC6");
        // The Latin-1 page writes é as its own value 0xE9, and Ж, which is above 0xFF, becomes
        // '?'.
        QTest::newRow("Latin-1 code page") << kLatin1CodePage << QString::fromUtf8("éЖ") << QByteArray("\xE9?");
    }

    void missingCharactersBecomeQuestionMarks()
    {
        QFETCH(int, codePage);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(EncodeCodePage(text, codePage), bytes);
    }

    void longTextsPassWhole()
    {
        // Longer than one conversion buffer, with a hole in the middle.
        QByteArray bytes(5000, '\xE9');
        bytes[2500] = '\x81';
        const QString text = DecodeCodePage(bytes, 1252);
        // A size of exactly 5000 shows that the hole took one character and no text was lost or
        // doubled at a buffer boundary.
        QCOMPARE(text.size(), 5000);
        QCOMPARE(text.count(QChar(0xE9)), 4999);
        QCOMPARE(text[2500], QChar(0xFFFD));
        // U+FFFD has no place in 1252, so encoding turns it into '?'. Every other byte must come
        // back as it was.
        QByteArray back = bytes;
        back[2500] = '?';
        QCOMPARE(EncodeCodePage(text, 1252), back);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication only, since code-page conversion
// needs no widgets.
QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
