// Framing: proposing, checking and turning the rectangle of the picture that becomes the photo.
#include "sheet/Framing.h"

#include "sheet/Rounding.h"

#include <algorithm>
#include <cmath>

namespace {

// Ranges are compared with a little room for the rounding of whole pixels.
constexpr double kRatioSlack = 1e-9;

bool Inside(double value, const RuleRange& range)
{
    return value >= range.min - kRatioSlack && value <= range.max + kRatioSlack;
}

double Middle(const RuleRange& range)
{
    return (range.min + range.max) / 2;
}

double EyeLine(const FaceMarks& face)
{
    return (face.eyes[0].y() + face.eyes[1].y()) / 2;
}

// The whole-pixel size of `aspect` closest to `height` rows, no larger than the picture.
QSize FrameSize(double height, double aspect, QSize pictureSize)
{
    int h = std::max(1, RoundHalfEven(height));
    int w = std::max(1, RoundHalfEven(h * aspect));
    if (w > pictureSize.width()) {
        w = pictureSize.width();
        h = std::max(1, RoundHalfEven(w / aspect));
    }
    if (h > pictureSize.height()) {
        h = pictureSize.height();
        w = std::max(1, RoundHalfEven(h * aspect));
    }
    return { std::min(w, pictureSize.width()), std::min(h, pictureSize.height()) };
}

// A rectangle of `size` whose top-left corner is as near (left, top) as the picture allows.
QRect PlaceInside(double left, double top, QSize size, QSize pictureSize)
{
    const int x = std::clamp(RoundHalfEven(left), 0, std::max(0, pictureSize.width() - size.width()));
    const int y = std::clamp(RoundHalfEven(top), 0, std::max(0, pictureSize.height() - size.height()));
    return { QPoint(x, y), size };
}

QPointF TurnPoint(QPointF point, QSize pictureSize)
{
    return { pictureSize.height() - point.y(), point.x() };
}

}  // namespace

FrameCheck CheckFrame(const QRect& frame, const FaceMarks& face, const FormatRule& rule)
{
    FrameCheck check;
    if (frame.height() <= 0)
        return check;
    const double height = frame.height();
    check.headRatio = (face.chin.y() - face.crown.y()) / height;
    check.eyeRatio = (frame.y() + height - EyeLine(face)) / height;
    check.headInside = Inside(check.headRatio, rule.head);
    if (rule.eyes)
        check.eyesInside = Inside(check.eyeRatio, *rule.eyes);
    return check;
}

FrameProposal ProposeFrame(QSize pictureSize, const FaceMarks& face, const FormatRule& rule, double aspect)
{
    FrameProposal proposal;
    const double head = face.chin.y() - face.crown.y();
    if (pictureSize.isEmpty() || !(aspect > 0) || !(head > 0) || !(Middle(rule.head) > 0)) {
        proposal.frame = CentredFrame(pictureSize, aspect);
        return proposal;
    }
    double height = head / Middle(rule.head);
    const double centreX = (face.eyes[0].x() + face.eyes[1].x()) / 2;
    // The frame's top as a distance above the eye line, in frame heights: fixed by the eye rule, or by
    // the head's place when there is none.
    double eyeFromTop = 0;
    if (rule.eyes) {
        eyeFromTop = 1 - Middle(*rule.eyes);
    } else {
        const double above = (1 - Middle(rule.head)) * kShareAboveCrown;
        eyeFromTop = above + (EyeLine(face) - face.crown.y()) / height;
    }
    // Too large for the picture: shrink about the eyes, so the face keeps its place in the frame.
    const double fit = std::min({ 1.0, pictureSize.width() / (height * aspect), pictureSize.height() / height });
    height *= fit;
    const QSize size = FrameSize(height, aspect, pictureSize);
    const double top = EyeLine(face) - eyeFromTop * size.height();
    proposal.frame = PlaceInside(centreX - size.width() / 2.0, top, size, pictureSize);
    proposal.fits = CheckFrame(proposal.frame, face, rule).Fits();
    return proposal;
}

QRect FrameSource(const QRect& frame, double aspect)
{
    if (frame.isEmpty() || !(aspect > 0))
        return frame;
    if (std::abs(frame.width() - frame.height() * aspect) <= 1)
        return frame;
    if (frame.width() > frame.height() * aspect) {
        const int width = std::max(1, RoundHalfEven(frame.height() * aspect));
        return { frame.x() + (frame.width() - width) / 2, frame.y(), width, frame.height() };
    }
    const int height = std::max(1, RoundHalfEven(frame.width() / aspect));
    return { frame.x(), frame.y() + (frame.height() - height) / 2, frame.width(), height };
}

QRect CentredFrame(QSize pictureSize, double aspect)
{
    return FrameSource(QRect(QPoint(0, 0), pictureSize), aspect);
}

QRect ScaleFrame(const QRect& frame, double factor, double aspect, QSize pictureSize, int minimumHeight)
{
    if (frame.isEmpty() || pictureSize.isEmpty() || !(aspect > 0) || !(factor > 0))
        return frame;
    const double height = std::max<double>(std::min(minimumHeight, pictureSize.height()), frame.height() * factor);
    const QSize size = FrameSize(height, aspect, pictureSize);
    const QPointF centre = QRectF(frame).center();
    return PlaceInside(centre.x() - size.width() / 2.0, centre.y() - size.height() / 2.0, size, pictureSize);
}

QRect MoveFrame(const QRect& frame, int dx, int dy, QSize pictureSize)
{
    return PlaceInside(double(frame.x()) + dx, double(frame.y()) + dy, frame.size(), pictureSize);
}

QString FrameProblem(const QRect& frame, QSize pictureSize, double aspect)
{
    const QString given = QStringLiteral("%1,%2,%3,%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
    if (frame.width() <= 0 || frame.height() <= 0)
        return QStringLiteral("the frame %1 has no area").arg(given);
    if (frame.x() < 0 || frame.y() < 0 || qint64(frame.x()) + frame.width() > pictureSize.width()
        || qint64(frame.y()) + frame.height() > pictureSize.height())
        return QStringLiteral("the frame %1 does not lie inside the picture of %2 x %3 pixels")
            .arg(given)
            .arg(pictureSize.width())
            .arg(pictureSize.height());
    const bool widthFits = std::abs(frame.width() - frame.height() * aspect) <= 1;
    const bool heightFits = std::abs(frame.height() - frame.width() / aspect) <= 1;
    if (!widthFits && !heightFits)
        return QStringLiteral("the frame %1 does not have the format's proportions: %2 pixels high needs %3 wide")
            .arg(given)
            .arg(frame.height())
            .arg(RoundHalfEven(frame.height() * aspect));
    return {};
}

QRect TurnRect(const QRect& rect, QSize pictureSize, int turns)
{
    QRect turned = rect;
    QSize size = pictureSize;
    for (int i = 0; i < ((turns % 4) + 4) % 4; ++i) {
        turned = QRect(size.height() - turned.y() - turned.height(), turned.x(), turned.height(), turned.width());
        size.transpose();
    }
    return turned;
}

FaceMarks TurnMarks(const FaceMarks& marks, QSize pictureSize, int turns)
{
    FaceMarks turned = marks;
    QSize size = pictureSize;
    for (int i = 0; i < ((turns % 4) + 4) % 4; ++i) {
        const QPointF a = TurnPoint(turned.face.topLeft(), size);
        const QPointF b = TurnPoint(turned.face.bottomRight(), size);
        turned.face = QRectF(a, b).normalized();
        for (QPointF& eye : turned.eyes)
            eye = TurnPoint(eye, size);
        // The eye further left comes first.
        if (turned.eyes[1].x() < turned.eyes[0].x())
            std::swap(turned.eyes[0], turned.eyes[1]);
        turned.chin = TurnPoint(turned.chin, size);
        turned.crown = TurnPoint(turned.crown, size);
        size.transpose();
    }
    return turned;
}

FaceMarks ScaleMarks(const FaceMarks& marks, QSize from, QSize to)
{
    if (from.isEmpty())
        return marks;
    const double sx = double(to.width()) / from.width();
    const double sy = double(to.height()) / from.height();
    const auto scale = [&](QPointF p) { return QPointF(p.x() * sx, p.y() * sy); };
    FaceMarks scaled;
    scaled.face = QRectF(scale(marks.face.topLeft()), scale(marks.face.bottomRight()));
    scaled.eyes = { scale(marks.eyes[0]), scale(marks.eyes[1]) };
    scaled.chin = scale(marks.chin);
    scaled.crown = scale(marks.crown);
    return scaled;
}

bool AspectDiffers(double picture, double photo)
{
    if (!(picture > 0) || !(photo > 0) || !std::isfinite(picture) || !std::isfinite(photo))
        return true;
    return std::abs(picture / photo - 1.0) > kAspectTolerance;
}
