// Tests of the picture adjustments: greyscale and sepia pixels, and the quarter turn.
#include "sheet/Adjustments.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Sepia as written down: the weights in double precision, each channel to the nearest integer with ties to
// even (the default rounding mode of nearbyint) and capped at 255.
QRgb ReferenceSepia(QRgb pixel)
{
    const double r = qRed(pixel);
    const double g = qGreen(pixel);
    const double b = qBlue(pixel);
    const auto channel = [](double value) { return int(std::min(std::nearbyint(value), 255.0)); };
    return qRgba(channel(0.393 * r + 0.769 * g + 0.189 * b), channel(0.349 * r + 0.686 * g + 0.168 * b),
        channel(0.272 * r + 0.534 * g + 0.131 * b), 255);
}

QRgb ReferenceGrey(QRgb pixel)
{
    const int i = (61 * qRed(pixel) + 174 * qGreen(pixel) + 21 * qBlue(pixel)) / 256;
    return qRgba(i, i, i, 255);
}

// Every colour once, 4096 x 4096, with an alpha that changes from pixel to pixel.
QImage AllColours()
{
    QImage picture(4096, 4096, QImage::Format_ARGB32);
    for (int y = 0; y < 4096; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < 4096; ++x)
            line[x] = (QRgb(y * 4096 + x) & 0xFFFFFFu) | (QRgb(x * 7 + y) << 24);
    }
    return picture;
}

// A picture of `size` in `format` whose every pixel differs from its neighbours, partly transparent.
QImage Pattern(QSize size, QImage::Format format)
{
    QImage picture(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(
                x, y, qRgba((x * 37 + y * 11) & 255, (x * 13 ^ y * 7) & 255, (x + y * 3) & 255, (x * y) & 255));
    return picture.convertToFormat(format);
}

// The first pixel of `picture` where `adjusted` differs from `expected` of it, as text; empty when none.
QString FirstMismatch(const QImage& picture, const QImage& adjusted, const std::function<QRgb(QRgb)>& expected)
{
    for (int y = 0; y < picture.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        const auto* out = reinterpret_cast<const QRgb*>(adjusted.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (out[x] != expected(in[x]))
                return QStringLiteral("at (%1, %2): %3 gives %4, expected %5")
                    .arg(x)
                    .arg(y)
                    .arg(in[x], 8, 16, QLatin1Char('0'))
                    .arg(out[x], 8, 16, QLatin1Char('0'))
                    .arg(expected(in[x]), 8, 16, QLatin1Char('0'));
        }
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(QImage::Format)

class TestAdjustments : public QObject {
    Q_OBJECT

private slots:
    void pixels_data()
    {
        QTest::addColumn<QRgb>("in");
        QTest::addColumn<QRgb>("grey");
        QTest::addColumn<QRgb>("sepia");
        QTest::newRow("white") << qRgb(255, 255, 255) << qRgb(255, 255, 255) << qRgb(255, 255, 239);
        QTest::newRow("red") << qRgb(255, 0, 0) << qRgb(60, 60, 60) << qRgb(100, 89, 69);
        QTest::newRow("green") << qRgb(0, 255, 0) << qRgb(173, 173, 173) << qRgb(196, 175, 136);
        QTest::newRow("blue") << qRgb(0, 0, 255) << qRgb(20, 20, 20) << qRgb(48, 43, 33);
        QTest::newRow("transparent black") << qRgba(0, 0, 0, 0) << qRgb(0, 0, 0) << qRgb(0, 0, 0);
        // R' = 13.51, G' = 12.03, B' = 9.37.
        QTest::newRow("dark grey") << qRgb(10, 10, 10) << qRgb(10, 10, 10) << qRgb(14, 12, 9);
    }

    void pixels()
    {
        QFETCH(QRgb, in);
        QFETCH(QRgb, grey);
        QFETCH(QRgb, sepia);
        QCOMPARE(GreyPixel(in), grey);
        QCOMPARE(SepiaPixel(in), sepia);
    }

    void wholePictures()
    {
        QImage picture(3, 2, QImage::Format_ARGB32);
        picture.fill(qRgb(255, 0, 0));
        picture.setPixel(2, 1, qRgb(0, 0, 255));
        QImage grey = picture;
        ApplyGreyscale(grey);
        QCOMPARE(grey.pixel(0, 0), qRgb(60, 60, 60));
        QCOMPARE(grey.pixel(2, 1), qRgb(20, 20, 20));
        QImage sepia = picture;
        ApplySepia(sepia);
        QCOMPARE(sepia.pixel(1, 1), qRgb(100, 89, 69));
    }

    void quarterTurn()
    {
        QImage picture(400, 300, QImage::Format_ARGB32);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        const QImage turned = RotateQuarter(picture);
        QCOMPARE(turned.size(), QSize(300, 400));
        // Pixel (x, y) moves to (H - 1 - y, x): the top-left corner goes to the top-right.
        QCOMPARE(turned.pixel(299, 0), picture.pixel(0, 0));
        QCOMPARE(turned.pixel(300 - 1 - 17, 123), picture.pixel(123, 17));
        QImage back = turned;
        for (int i = 0; i < 3; ++i)
            back = RotateQuarter(back);
        QCOMPARE(back, picture);
    }

    void sepiaEveryColour();
    void wholePictureEveryColour();
    void adjustShapes_data();
    void adjustShapes();
    void rotateShapes_data();
    void rotateShapes();
};

void TestAdjustments::sepiaEveryColour()
{
    for (QRgb colour = 0; colour <= 0xFFFFFFu; ++colour) {
        if (SepiaPixel(colour) != ReferenceSepia(colour))
            QFAIL(qPrintable(QStringLiteral("%1 gives %2, expected %3")
                                 .arg(colour, 6, 16, QLatin1Char('0'))
                                 .arg(SepiaPixel(colour), 8, 16, QLatin1Char('0'))
                                 .arg(ReferenceSepia(colour), 8, 16, QLatin1Char('0'))));
    }
}

void TestAdjustments::wholePictureEveryColour()
{
    const QImage picture = AllColours();
    QImage sepia = picture;
    ApplySepia(sepia);
    QCOMPARE(FirstMismatch(picture, sepia, ReferenceSepia), QString());
    QImage grey = picture;
    ApplyGreyscale(grey);
    QCOMPARE(FirstMismatch(picture, grey, ReferenceGrey), QString());
    // The copies were detached: the picture they came from is untouched.
    QCOMPARE(picture, AllColours());
}

void TestAdjustments::adjustShapes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("one pixel") << QSize(1, 1) << QImage::Format_ARGB32;
    QTest::newRow("one column") << QSize(1, 500) << QImage::Format_ARGB32;
    QTest::newRow("one row") << QSize(500, 1) << QImage::Format_RGB32;
    QTest::newRow("rows shared, odd count") << QSize(1001, 67) << QImage::Format_ARGB32;
    QTest::newRow("premultiplied") << QSize(129, 130) << QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("24-bit") << QSize(77, 200) << QImage::Format_RGB888;
}

void TestAdjustments::adjustShapes()
{
    QFETCH(QSize, size);
    QFETCH(QImage::Format, format);
    const QImage picture = Pattern(size, format);
    const QImage asArgb = picture.convertToFormat(QImage::Format_ARGB32);
    const std::pair<void (*)(QImage&), QRgb (*)(QRgb)> adjustments[]
        = { { ApplyGreyscale, ReferenceGrey }, { ApplySepia, ReferenceSepia } };
    for (const auto& [adjust, expected] : adjustments) {
        QImage adjusted = picture;
        adjust(adjusted);
        QCOMPARE(adjusted.size(), size);
        QVERIFY(adjusted.format() == QImage::Format_ARGB32 || adjusted.format() == QImage::Format_RGB32);
        QCOMPARE(FirstMismatch(asArgb, adjusted, expected), QString());
    }
    QImage none;
    ApplySepia(none);
    QVERIFY(none.isNull());
    // Into pixels of their own, the picture untouched.
    const std::pair<QImage (*)(const QImage&), QRgb (*)(QRgb)> copies[]
        = { { Greyscaled, ReferenceGrey }, { SepiaToned, ReferenceSepia } };
    for (const auto& [adjust, expected] : copies) {
        const QImage adjusted = adjust(picture);
        QCOMPARE(adjusted.size(), size);
        QCOMPARE(adjusted.format(), QImage::Format_ARGB32);
        QCOMPARE(FirstMismatch(asArgb, adjusted, expected), QString());
        QVERIFY(adjust(QImage()).isNull());
    }
    QCOMPARE(picture, Pattern(size, format));
}

void TestAdjustments::rotateShapes_data()
{
    adjustShapes_data();
    QTest::newRow("tiles and rest") << QSize(1000, 67) << QImage::Format_ARGB32;
    QTest::newRow("tall") << QSize(67, 1000) << QImage::Format_RGB32;
}

void TestAdjustments::rotateShapes()
{
    QFETCH(QSize, size);
    QFETCH(QImage::Format, format);
    QImage picture = Pattern(size, format);
    picture.setDotsPerMeterX(3000);
    picture.setDotsPerMeterY(4000);
    const QImage asArgb = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage turned = RotateQuarter(picture);
    QCOMPARE(turned.size(), size.transposed());
    QCOMPARE(turned.format(), QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            if (turned.pixel(size.height() - 1 - y, x) != asArgb.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) did not move to (%3, %1)")
                                     .arg(x)
                                     .arg(y)
                                     .arg(size.height() - 1 - y)));
        }
    }
    QCOMPARE(turned.dotsPerMeterX(), 4000);
    QCOMPARE(turned.dotsPerMeterY(), 3000);
    QVERIFY(RotateQuarter(QImage()).isNull());
}

QTEST_GUILESS_MAIN(TestAdjustments)
#include "tst_adjustments.moc"
