// Tests of framing: frames proposed from a face and a rule, checked, moved, scaled and turned, and the
// photo painted from a frame.
#include "sheet/Adjustments.h"
#include "sheet/Framing.h"
#include "sheet/Resample.h"

#include <QTest>

#include <cmath>

namespace {

// A face 1000 px from crown to chin, eyes 530 px above the chin, in a 4000 x 6000 portrait.
FaceMarks Face(QPointF offset = {})
{
    FaceMarks face;
    face.crown = QPointF(2000, 1800) + offset;
    face.chin = QPointF(2000, 2800) + offset;
    face.eyes = { QPointF(1880, 2270) + offset, QPointF(2120, 2270) + offset };
    face.face = QRectF(QPointF(1750, 2050) + offset, QSizeF(500, 750));
    return face;
}

const FormatRule kEuRule { { 32.0 / 45, 36.0 / 45 }, std::nullopt, true, "test" };
// 2 x 2 in: head 1 to 1 3/8 in, eyes 1 1/8 to 1 3/8 in above the bottom.
const FormatRule kUsRule { { 0.5, 0.6875 }, RuleRange { 0.5625, 0.6875 }, true, "test" };

bool HasAspect(const QRect& frame, double aspect)
{
    return std::abs(frame.width() - frame.height() * aspect) <= 1;
}

}  // namespace

class TestFraming : public QObject {
    Q_OBJECT

private slots:
    // A stretch of more than 2 % either way deforms a face visibly; not a proportion at all counts as deformed.
    void aspectDiffers_data()
    {
        QTest::addColumn<double>("picture");
        QTest::addColumn<double>("photo");
        QTest::addColumn<bool>("differs");
        QTest::newRow("same") << 35.0 / 45 << 35.0 / 45 << false;
        QTest::newRow("1.9 % wider") << 35.0 / 45 * 1.019 << 35.0 / 45 << false;
        QTest::newRow("2.1 % wider") << 35.0 / 45 * 1.021 << 35.0 / 45 << true;
        QTest::newRow("2.1 % narrower") << 35.0 / 45 * 0.979 << 35.0 / 45 << true;
        QTest::newRow("9.7 % wider, once let through") << 35.0 / 45 * 1.097 << 35.0 / 45 << true;
        QTest::newRow("square on square") << 1.0 << 1.0 << false;
        QTest::newRow("no picture") << 0.0 << 1.0 << true;
        QTest::newRow("not a number") << std::nan("") << 1.0 << true;
    }

    void aspectDiffers()
    {
        QFETCH(double, picture);
        QFETCH(double, photo);
        QFETCH(bool, differs);
        QCOMPARE(AspectDiffers(picture, photo), differs);
    }

    void proposalMeetsTheRule_data()
    {
        QTest::addColumn<int>("rule");  // 0: 35 x 45 mm, 1: 2 x 2 in
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<bool>("centred");
        QTest::newRow("35x45, roomy") << 0 << QSize(4000, 6000) << QPointF() << true << true;
        QTest::newRow("2x2in, roomy") << 1 << QSize(4000, 6000) << QPointF() << true << true;
        // Shifted sideways to stay inside: the rule still holds, the face is off centre.
        QTest::newRow("35x45, face near the left edge") << 0 << QSize(4000, 6000) << QPointF(-1500, 0) << true << false;
        // The picture ends just under the chin: the eye line cannot be where the rule wants it.
        QTest::newRow("2x2in, picture ends below the chin") << 1 << QSize(4000, 2900) << QPointF() << false << true;
        // Too tight: the frame shrinks and the head grows beyond the rule.
        QTest::newRow("35x45, tight picture") << 0 << QSize(900, 3000) << QPointF(-1550, 0) << false << true;
    }
    void proposalMeetsTheRule()
    {
        QFETCH(int, rule);
        QFETCH(QSize, picture);
        QFETCH(QPointF, offset);
        QFETCH(bool, fits);
        QFETCH(bool, centred);
        const FormatRule& r = rule == 0 ? kEuRule : kUsRule;
        const double aspect = rule == 0 ? 35.0 / 45 : 1.0;
        const FaceMarks face = Face(offset);
        const FrameProposal proposal = ProposeFrame(picture, face, r, aspect);
        const QRect& frame = proposal.frame;
        QVERIFY2(QRect(QPoint(0, 0), picture).contains(frame), qPrintable(FrameProblem(frame, picture, aspect)));
        QVERIFY(HasAspect(frame, aspect));
        QVERIFY(FrameProblem(frame, picture, aspect).isEmpty());
        QCOMPARE(proposal.fits, fits);
        const FrameCheck check = CheckFrame(frame, face, r);
        QCOMPARE(check.Fits(), fits);
        if (fits) {
            // The middle of the ranges, to the rounding of whole pixels.
            QVERIFY(std::abs(check.headRatio - (r.head.min + r.head.max) / 2) < 0.002);
            if (r.eyes)
                QVERIFY(std::abs(check.eyeRatio - (r.eyes->min + r.eyes->max) / 2) < 0.002);
            else
                QVERIFY(check.headRatio + (face.crown.y() - frame.y()) / frame.height() < 1);
        }
        const double eyesX = (face.eyes[0].x() + face.eyes[1].x()) / 2;
        QCOMPARE(std::abs(QRectF(frame).center().x() - eyesX) <= 1, centred);
    }

    void checkMeasuresHeadAndEyes()
    {
        // A 2 x 2 in frame of 2000 px: head 1000 px is 0.5, eyes 1270 px above the bottom edge 0.635.
        const QRect frame(1000, 1540, 2000, 2000);
        const FrameCheck check = CheckFrame(frame, Face(), kUsRule);
        QCOMPARE(check.headRatio, 0.5);
        QCOMPARE(check.eyeRatio, 0.635);
        QVERIFY(check.headInside);
        QVERIFY(check.eyesInside.value());
        QVERIFY(check.Fits());
        // Higher in the picture: the eyes drop below the rule's band.
        const FrameCheck low = CheckFrame(frame.translated(0, -700), Face(), kUsRule);
        QVERIFY(!low.eyesInside.value());
        QVERIFY(!low.Fits());
        QVERIFY(!CheckFrame(frame, Face(), kEuRule).eyesInside.has_value());
    }

    void userFramesAreChecked_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("exact") << QRect(10, 20, 700, 900) << true;
        QTest::newRow("one pixel wider") << QRect(10, 20, 701, 900) << true;
        QTest::newRow("two pixels wider") << QRect(10, 20, 702, 900) << false;
        QTest::newRow("square") << QRect(0, 0, 900, 900) << false;
        QTest::newRow("whole height") << QRect(0, 0, 778, 1000) << true;
        QTest::newRow("past the right edge") << QRect(301, 0, 700, 900) << false;
        QTest::newRow("past the bottom") << QRect(0, 101, 700, 900) << false;
        QTest::newRow("negative corner") << QRect(-1, 0, 700, 900) << false;
        QTest::newRow("no area") << QRect(0, 0, 0, 0) << false;
    }
    void userFramesAreChecked()
    {
        QFETCH(QRect, frame);
        QFETCH(bool, accepted);
        QCOMPARE(FrameProblem(frame, QSize(1000, 1000), 35.0 / 45).isEmpty(), accepted);
    }

    void turnsFollowThePixels()
    {
        // A red block in a picture: after each quarter turn the turned rectangle holds exactly the red.
        QImage picture(40, 30, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        const QRect block(5, 3, 12, 7);
        for (int y = block.top(); y <= block.bottom(); ++y)
            for (int x = block.left(); x <= block.right(); ++x)
                picture.setPixel(x, y, qRgb(255, 0, 0));
        FaceMarks marks = Face();
        marks.eyes = { QPointF(5, 3), QPointF(17, 3) };
        QRect rect = block;
        for (int turn = 1; turn <= 4; ++turn) {
            const QSize before = picture.size();
            picture = RotateQuarter(picture);
            rect = TurnRect(rect, before, 1);
            QCOMPARE(TurnRect(block, QSize(40, 30), turn), rect);
            int red = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (picture.pixel(x, y) == qRgb(255, 0, 0)) {
                        QVERIFY(rect.contains(x, y));
                        ++red;
                    }
            QCOMPARE(red, block.width() * block.height());
        }
        QCOMPARE(rect, block);
        // The marks go round with the picture, the eye further left always first.
        const FaceMarks once = TurnMarks(marks, QSize(40, 30), 1);
        QCOMPARE(once.eyes[0], QPointF(27, 5));
        QCOMPARE(once.eyes[1], QPointF(27, 17));
        const FaceMarks back = TurnMarks(marks, QSize(40, 30), 4);
        QCOMPARE(back.eyes, marks.eyes);
        QCOMPARE(back.chin, marks.chin);
        QCOMPARE(back.face, marks.face);
    }

    void turnedFramesPaintUndeformed()
    {
        // A 35 x 45 frame after a quarter turn is 45 x 35: the photo comes from its centred 35 x 45 part.
        const QRect turned(100, 200, 450, 350);
        const QRect source = FrameSource(turned, 35.0 / 45);
        QCOMPARE(source.height(), 350);
        QVERIFY(HasAspect(source, 35.0 / 45));
        QVERIFY(turned.contains(source));
        QCOMPARE(QRectF(source).center().x(), QRectF(turned).center().x());
        QCOMPARE(FrameSource(QRect(0, 0, 351, 450), 35.0 / 45), QRect(0, 0, 351, 450));
        QCOMPARE(CentredFrame(QSize(4000, 3000), 1.0), QRect(500, 0, 3000, 3000));
    }

    void scaleAndMoveStayInside()
    {
        const QSize picture(1000, 800);
        const double aspect = 35.0 / 45;
        QRect frame(100, 100, 350, 450);
        frame = ScaleFrame(frame, 1.5, aspect, picture);
        QVERIFY(HasAspect(frame, aspect));
        QCOMPARE(frame.height(), 675);
        QVERIFY(QRect(QPoint(0, 0), picture).contains(frame));
        // Grown beyond the picture: as large as it goes, still of the format's proportions.
        frame = ScaleFrame(frame, 10, aspect, picture);
        QCOMPARE(frame.height(), 800);
        QVERIFY(HasAspect(frame, aspect));
        QVERIFY(QRect(QPoint(0, 0), picture).contains(frame));
        // Shrunk to nothing: a few pixels remain.
        QVERIFY(ScaleFrame(frame, 0.0001, aspect, picture).height() >= 8);
        frame = MoveFrame(QRect(100, 100, 350, 450), 5000, -5000, picture);
        QCOMPARE(frame, QRect(650, 0, 350, 450));
    }

    void photoComesFromTheFrame()
    {
        // Painting from a frame is painting the frame's pixels cut out, stretched over the photo.
        QImage picture(400, 500, QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x % 256, y % 256, (x ^ y) % 256));
        const QRect frame(37, 61, 210, 270);
        QImage fromFrame(140, 180, QImage::Format_ARGB32);
        FillPhotoFrom(fromFrame, picture, frame);
        QImage fromCopy(140, 180, QImage::Format_ARGB32);
        FillPhoto(fromCopy, picture.copy(frame), true);
        QCOMPARE(fromFrame, fromCopy);
        // A frame beyond the picture is cut to it; none at all leaves white.
        FillPhotoFrom(fromFrame, picture, QRect(300, 400, 700, 900));
        FillPhoto(fromCopy, picture.copy(QRect(300, 400, 100, 100)), true);
        QCOMPARE(fromFrame, fromCopy);
        FillPhotoFrom(fromFrame, picture, QRect(500, 0, 10, 10));
        QCOMPARE(fromFrame.pixel(70, 90), qRgb(255, 255, 255));
    }
};

QTEST_APPLESS_MAIN(TestFraming)
#include "tst_framing.moc"
