// Tests of the framing window, offscreen: moving and scaling the frame with the mouse, the wheel and the keys,
// the face's proposal, the ways out, and the status lines.
#include "app/FramingView.h"
#include "app/U_FramingDlg.h"
#include "app/U_MainDlgTexts.h"
#include "lang/QtTranslation.h"
#include "sheet/Framing.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

constexpr double kAspect = 35.0 / 45;
const QSize kPicture(1200, 900);

QString Text(int position)
{
    return MainDlgBuiltInTexts().value(position);
}

// A picture with something in every pixel, so a wrong copy shows.
QImage Picture(QSize size = kPicture)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    return image;
}

// A head 360 pixels high (crown at row 200, chin at row 560), the eyes at row 350.
FaceMarks Face()
{
    FaceMarks marks;
    marks.face = QRectF(500, 240, 200, 300);
    marks.eyes = { QPointF(560, 350), QPointF(640, 350) };
    marks.chin = QPointF(600, 560);
    marks.crown = QPointF(600, 200);
    return marks;
}

FormatRule Rule(bool eyes = true, bool colour = false)
{
    FormatRule rule;
    rule.head = { 0.70, 0.80 };
    if (eyes)
        rule.eyes = RuleRange { 0.56, 0.69 };
    rule.colour = colour;
    return rule;
}

FramingSubject Subject(std::optional<QRect> frame = std::nullopt, FormatRule rule = Rule())
{
    FramingSubject subject;
    subject.picture = Picture();
    subject.aspect = kAspect;
    subject.rule = rule;
    subject.formatLabel = QStringLiteral("35 x 45 mm (Germany)");
    subject.frame = frame;
    return subject;
}

// The window on screen with `subject`.
std::unique_ptr<TFramingDlg> Opened(const FramingSubject& subject)
{
    auto dialog = std::make_unique<TFramingDlg>(Text);
    dialog->SetSubject(subject);
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog.get()))
        return nullptr;
    dialog->View()->setFocus();
    return dialog;
}

void Mouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
        buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Presses the left button at `from`, moves in two steps to `to` and lets go there.
void Drag(QWidget* widget, QPointF from, QPointF to)
{
    Mouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
    Mouse(widget, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    Mouse(widget, QEvent::MouseMove, to, Qt::LeftButton);
    Mouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

void Wheel(QWidget* widget, QPointF at, int notches)
{
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

bool HasFormatAndLiesInside(const QRect& frame)
{
    return FrameProblem(frame, kPicture, kAspect).isEmpty();
}

QLabel* Label(const TFramingDlg& dialog, const char* name)
{
    return dialog.findChild<QLabel*>(QString::fromLatin1(name));
}

// The line is shown, says `verdict` and has the verdict's colour.
bool Says(const QLabel* label, const QString& verdict, const QString& colour)
{
    return label && !label->isHidden() && label->text().endsWith(verdict) && label->styleSheet().contains(colour);
}

const QString kGreen = QStringLiteral("#1b7f2a");
const QString kRed = QStringLiteral("#c01c1c");
const QRect kSetBefore(300, 150, 350, 450);

}  // namespace

class TestFramingDlg : public QObject {
    Q_OBJECT

private slots:
    void dragMovesTheFrame_data()
    {
        QTest::addColumn<QPointF>("by");  // screen pixels
        QTest::newRow("right and up") << QPointF(40, -25);
        QTest::newRow("far left, stopped at the edge") << QPointF(-700, 10);
        QTest::newRow("far down, stopped at the edge") << QPointF(5, 600);
    }
    void dragMovesTheFrame()
    {
        QFETCH(QPointF, by);
        const auto dialog = Opened(Subject(kSetBefore));
        QVERIFY(dialog);
        TFramingView* view = dialog->View();
        const QPointF from = view->FrameOnScreen().center();
        Drag(view, from, from + by);

        const double scale = view->Scale();
        const QRect expected = kSetBefore.translated(int(std::lround(by.x() / scale)), int(std::lround(by.y() / scale)));
        const QRect frame = dialog->Frame();
        QCOMPARE(frame.size(), kSetBefore.size());
        QVERIFY(HasFormatAndLiesInside(frame));
        QVERIFY2(std::abs(frame.x() - std::clamp(expected.x(), 0, kPicture.width() - frame.width())) <= 1,
            qPrintable(QString::number(frame.x())));
        QVERIFY2(std::abs(frame.y() - std::clamp(expected.y(), 0, kPicture.height() - frame.height())) <= 1,
            qPrintable(QString::number(frame.y())));
    }

    // The wheel scales about the centre, a corner handle with the opposite corner fixed; both keep the format's
    // proportions and the frame inside the picture.
    void scalingKeepsTheFormat_data()
    {
        QTest::addColumn<int>("notches");  // 0: a corner drag instead
        QTest::addColumn<int>("corner");  // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right
        QTest::addColumn<QPointF>("by");
        QTest::addColumn<int>("grows");  // 1 larger, -1 smaller
        QTest::newRow("wheel up") << 1 << 0 << QPointF() << 1;
        QTest::newRow("wheel down three notches") << -3 << 0 << QPointF() << -1;
        QTest::newRow("wheel up until the picture's height") << 30 << 0 << QPointF() << 1;
        QTest::newRow("wheel down to the smallest frame") << -60 << 0 << QPointF() << -1;
        QTest::newRow("bottom-right corner out") << 0 << 3 << QPointF(60, 60) << 1;
        QTest::newRow("top-left corner in") << 0 << 0 << QPointF(30, 30) << -1;
        QTest::newRow("top-right corner out, sideways") << 0 << 1 << QPointF(80, 0) << 1;
        QTest::newRow("bottom-left corner far beyond the picture") << 0 << 2 << QPointF(-900, 900) << 1;
    }
    void scalingKeepsTheFormat()
    {
        QFETCH(int, notches);
        QFETCH(int, corner);
        QFETCH(QPointF, by);
        QFETCH(int, grows);
        const auto dialog = Opened(Subject(kSetBefore));
        QVERIFY(dialog);
        TFramingView* view = dialog->View();
        const QRectF onScreen = view->FrameOnScreen();
        const QPointF corners[] = { onScreen.topLeft(), onScreen.topRight(), onScreen.bottomLeft(), onScreen.bottomRight() };
        if (notches != 0)
            Wheel(view, onScreen.center(), notches);
        else
            Drag(view, corners[corner], corners[corner] + by);

        const QRect frame = dialog->Frame();
        QVERIFY2(HasFormatAndLiesInside(frame), qPrintable(FrameProblem(frame, kPicture, kAspect)));
        QCOMPARE(frame.height() > kSetBefore.height() ? 1 : -1, grows);
        QVERIFY(frame.height() >= 8);
        if (notches != 0 && std::abs(notches) < 5) {
            QVERIFY(std::abs(QRectF(frame).center().x() - QRectF(kSetBefore).center().x()) <= 1);
            QVERIFY(std::abs(QRectF(frame).center().y() - QRectF(kSetBefore).center().y()) <= 1);
        }
        if (notches == 0) {
            // The corner opposite the dragged one stays where it was.
            const auto edges = [](const QRect& r) {
                return std::array<QPoint, 4> { QPoint(r.x(), r.y()), QPoint(r.x() + r.width(), r.y()),
                    QPoint(r.x(), r.y() + r.height()), QPoint(r.x() + r.width(), r.y() + r.height()) };
            };
            const QPoint before = edges(kSetBefore)[3 - corner];
            const QPoint after = edges(frame)[3 - corner];
            QVERIFY2((before - after).manhattanLength() <= 2,
                qPrintable(QStringLiteral("%1,%2 became %3,%4").arg(before.x()).arg(before.y()).arg(after.x()).arg(after.y())));
        }
        if (notches == 30)
            QCOMPARE(frame.height(), kPicture.height());
    }

    void arrowKeysNudge_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QPoint>("steps");
        QTest::newRow("left") << int(Qt::Key_Left) << false << QPoint(-1, 0);
        QTest::newRow("right, shift") << int(Qt::Key_Right) << true << QPoint(10, 0);
        QTest::newRow("up, shift") << int(Qt::Key_Up) << true << QPoint(0, -10);
        QTest::newRow("down") << int(Qt::Key_Down) << false << QPoint(0, 1);
    }
    void arrowKeysNudge()
    {
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(QPoint, steps);
        const auto dialog = Opened(Subject(kSetBefore));
        QVERIFY(dialog);
        const int step = dialog->View()->NudgeStep();
        // One screen pixel's worth: the picture is shown at about 0.6 screen pixels per picture pixel.
        QVERIFY2(std::abs(step * dialog->View()->Scale() - 1) <= 0.5, qPrintable(QString::number(step)));
        QTest::keyClick(dialog->View(), Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(dialog->Frame(), kSetBefore.translated(steps * step));
    }

    // The face arriving proposes the frame unless the caller gave one; "Propose again" proposes on demand.
    void faceProposesUnlessAFrameWasSet_data()
    {
        QTest::addColumn<bool>("setBefore");
        QTest::newRow("no frame before") << false;
        QTest::newRow("a frame before") << true;
    }
    void faceProposesUnlessAFrameWasSet()
    {
        QFETCH(bool, setBefore);
        const auto dialog = Opened(Subject(setBefore ? std::optional(kSetBefore) : std::nullopt));
        QVERIFY(dialog);
        auto* propose = dialog->findChild<QPushButton*>(QStringLiteral("propose_btn"));
        QVERIFY(propose);
        QCOMPARE(dialog->Frame(), setBefore ? kSetBefore : CentredFrame(kPicture, kAspect));
        QVERIFY(!propose->isEnabled());
        QCOMPARE(Label(*dialog, "face_lbl")->text(), Text(83));

        const QRect proposed = ProposeFrame(kPicture, Face(), Rule(), kAspect).frame;
        QVERIFY(proposed != kSetBefore && proposed != CentredFrame(kPicture, kAspect));
        dialog->SetFace(Face(), QString());
        QCOMPARE(dialog->Frame(), setBefore ? kSetBefore : proposed);
        QVERIFY(propose->isEnabled());

        QTest::keyClick(dialog->View(), Qt::Key_Left, Qt::ShiftModifier);
        QVERIFY(dialog->Frame() != proposed);
        QTest::mouseClick(propose, Qt::LeftButton);
        QCOMPARE(dialog->Frame(), proposed);
    }

    void noFaceKeepsTheFrameAndSaysWhy()
    {
        const auto dialog = Opened(Subject());
        QVERIFY(dialog);
        dialog->SetFace(std::nullopt, Text(84));
        QCOMPARE(dialog->Frame(), CentredFrame(kPicture, kAspect));
        QCOMPARE(Label(*dialog, "face_lbl")->text(), Text(84));
        QVERIFY(Label(*dialog, "head_lbl")->isHidden());
        QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("propose_btn"))->isEnabled());
    }

    // OK gives the moved frame; Cancel and Escape reject, so the caller keeps the frame it had.
    void waysOut_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << QStringLiteral("ok_btn") << int(QDialog::Accepted);
        QTest::newRow("Cancel") << QStringLiteral("cancel_btn") << int(QDialog::Rejected);
        QTest::newRow("Escape") << QString() << int(QDialog::Rejected);
    }
    void waysOut()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        const auto dialog = Opened(Subject(kSetBefore));
        QVERIFY(dialog);
        dialog->setResult(-1);
        QTest::keyClick(dialog->View(), Qt::Key_Down, Qt::ShiftModifier);
        const QRect moved = dialog->Frame();
        QVERIFY(moved != kSetBefore);
        if (how.isEmpty())
            QTest::keyClick(dialog->View(), Qt::Key_Escape);
        else
            QTest::mouseClick(dialog->findChild<QPushButton*>(how), Qt::LeftButton);
        QCOMPARE(dialog->result(), result);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->Frame(), moved);
    }

    void statusSaysInsideOrOutside_data()
    {
        QTest::addColumn<bool>("proposed");  // else the whole picture's height
        QTest::addColumn<bool>("eyeRule");
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<bool>("headInside");
        QTest::addColumn<bool>("eyesInside");
        QTest::addColumn<bool>("tooTight");
        QTest::newRow("proposed frame") << true << true << kPicture << true << true << false;
        QTest::newRow("whole height: head too small") << false << true << kPicture << false << true << false;
        QTest::newRow("no eye rule, proposed") << true << false << kPicture << true << true << false;
        QTest::newRow("picture too tight for the head") << true << true << QSize(1200, 420) << false << false << true;
    }
    void statusSaysInsideOrOutside()
    {
        QFETCH(bool, proposed);
        QFETCH(bool, eyeRule);
        QFETCH(QSize, pictureSize);
        QFETCH(bool, headInside);
        QFETCH(bool, eyesInside);
        QFETCH(bool, tooTight);
        FramingSubject subject = Subject(std::nullopt, Rule(eyeRule));
        subject.picture = Picture(pictureSize);
        if (!proposed)
            subject.frame = CentredFrame(pictureSize, kAspect);
        const auto dialog = Opened(subject);
        QVERIFY(dialog);
        dialog->SetFace(Face(), QString());
        const QLabel* head = Label(*dialog, "head_lbl");
        const QLabel* eyes = Label(*dialog, "eyes_lbl");
        QVERIFY2(Says(head, Text(headInside ? 90 : 91), headInside ? kGreen : kRed), qPrintable(head->text()));
        QVERIFY(head->text().contains(QStringLiteral("(the rule: 70 to 80 %)")));
        if (eyeRule)
            QVERIFY2(Says(eyes, Text(eyesInside ? 90 : 91), eyesInside ? kGreen : kRed), qPrintable(eyes->text()));
        else
            QCOMPARE(eyes->text(), Text(98));
        QCOMPARE(!Label(*dialog, "tight_lbl")->isHidden(), tooTight);

        // Moving a proposed frame well below the eyes changes the verdict at once.
        if (proposed && eyeRule && eyesInside) {
            const QPointF centre = dialog->View()->FrameOnScreen().center();
            Drag(dialog->View(), centre, centre + QPointF(0, 200));
            QVERIFY2(Says(eyes, Text(91), kRed), qPrintable(eyes->text()));
        }
    }

    void colourWarningOnlyWhenTheRuleWantsColour_data()
    {
        QTest::addColumn<bool>("colourLost");
        QTest::addColumn<bool>("colourRequired");
        QTest::newRow("colour kept, required") << false << true;
        QTest::newRow("colour lost, required") << true << true;
        QTest::newRow("colour lost, not required") << true << false;
    }
    void colourWarningOnlyWhenTheRuleWantsColour()
    {
        QFETCH(bool, colourLost);
        QFETCH(bool, colourRequired);
        FramingSubject subject = Subject(std::nullopt, Rule(true, colourRequired));
        subject.colourLost = colourLost;
        const auto dialog = Opened(subject);
        QVERIFY(dialog);
        const QLabel* warning = Label(*dialog, "colour_lbl");
        QCOMPARE(!warning->isHidden(), colourLost && colourRequired);
        if (!warning->isHidden())
            QCOMPARE(warning->text(), Text(93));
    }

    // A large picture is painted from a copy of the view's size, made once.
    void paintsFromAReducedCopy()
    {
        FramingSubject subject = Subject();
        subject.picture = Picture(QSize(4000, 3000));
        const auto dialog = Opened(subject);
        QVERIFY(dialog);
        TFramingView* view = dialog->View();
        view->repaint();
        QCOMPARE(view->DisplayCopy().size(), view->PictureRect().size());
        const qint64 copy = view->DisplayCopy().cacheKey();
        Wheel(view, view->FrameOnScreen().center(), -2);
        view->repaint();
        QCOMPARE(view->DisplayCopy().cacheKey(), copy);
        // The copy is the picture: its middle pixel is close to the picture's.
        const QImage& shown = view->DisplayCopy();
        const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        const QColor expected = subject.picture.pixelColor(2000, 1500);
        QVERIFY2(std::abs(middle.red() - expected.red()) + std::abs(middle.green() - expected.green())
                    + std::abs(middle.blue() - expected.blue()) < 40,
            qPrintable(middle.name() + " " + expected.name()));
    }

    // The display copy averages what it covers: a fine checkerboard becomes an even grey, never a sampled
    // black or white.
    void displayCopyAveragesFineDetail_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("copy");
        QTest::addColumn<int>("tolerance");
        QTest::newRow("a quarter") << QSize(1200, 900) << QSize(300, 225) << 1;
        QTest::newRow("uneven steps") << QSize(1200, 900) << QSize(324, 243) << 40;  // sampled, not weighted
        QTest::newRow("a half") << QSize(600, 480) << QSize(300, 240) << 1;
    }
    void displayCopyAveragesFineDetail()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, copy);
        QFETCH(int, tolerance);
        QImage checkerboard(picture, QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                checkerboard.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        const QImage reduced = ReduceForDisplay(checkerboard, copy);
        QCOMPARE(reduced.size(), copy);
        int worst = 0;
        for (int y = 0; y < copy.height(); ++y)
            for (int x = 0; x < copy.width(); ++x) {
                const QRgb pixel = reduced.pixel(x, y);
                QCOMPARE(qAlpha(pixel), 255);
                worst = std::max({ worst, std::abs(qRed(pixel) - 128), std::abs(qBlue(pixel) - 128) });
            }
        QVERIFY2(worst <= tolerance, qPrintable(QString::number(worst)));
    }

    // After a language switch the window's texts are the new language's.
    void retranslateShowsTheNewTexts()
    {
        QStringList texts = MainDlgBuiltInTexts();
        TFramingDlg dialog([&texts](int position) { return texts.value(position); });
        FramingSubject subject = Subject();
        subject.colourLost = true;
        subject.rule.colour = true;
        dialog.SetSubject(subject);
        dialog.SetFace(Face(), QString());
        for (QString& text : texts)
            text.prepend(QStringLiteral("fr "));
        dialog.Retranslate();
        QCOMPARE(dialog.windowTitle(), texts[79]);
        for (const char* name : { "propose_btn", "ok_btn", "cancel_btn" }) {
            auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
            QVERIFY2(button->text().startsWith(QStringLiteral("fr ")) && button->accessibleName() == button->text(), name);
        }
        for (const char* name : { "head_lbl", "eyes_lbl", "colour_lbl", "help_lbl" })
            QVERIFY2(Label(dialog, name)->text().startsWith(QStringLiteral("fr ")), name);
        QVERIFY(Label(dialog, "head_lbl")->text().endsWith(texts[90]));
        QCOMPARE(dialog.View()->toolTip(), texts[94]);
    }

    // Percentages are written as the language applied writes numbers, whatever the system's locale.
    void percentagesFollowTheLanguage()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TFramingDlg dialog([](int position) { return MainDlgBuiltInTexts().value(position); });
        FramingSubject subject = Subject();
        subject.rule.head = { 0.705, 0.795 };
        dialog.SetSubject(subject);
        dialog.SetFace(Face(), QString());
        const QList<QPair<quint16, QString>> languages { { 0x040C, "70,5 to 79,5 %" }, { 0x0409, "70.5 to 79.5 %" },
            { 0x0407, "70,5 to 79,5 %" } };
        for (const auto& [language, rule] : languages) {
            ApplyQtTranslation(language);
            dialog.Retranslate();
            QVERIFY2(Label(dialog, "head_lbl")->text().contains(rule), qPrintable(Label(dialog, "head_lbl")->text()));
        }
        ApplyQtTranslation(0x0409);
        QLocale::setDefault(QLocale::system());
    }

    // Every control can be named by a screen reader.
    void controlsHaveAccessibleNames()
    {
        const auto dialog = Opened(Subject());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), Text(79));
        for (QWidget* widget : dialog->findChildren<QWidget*>())
            if (!widget->isHidden() && (widget->focusPolicy() != Qt::NoFocus || qobject_cast<QLabel*>(widget)))
                QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(widget->objectName()));
        QCOMPARE(dialog->View()->toolTip(), Text(94));
    }
};

QTEST_MAIN(TestFramingDlg)
#include "tst_framingdlg.moc"
