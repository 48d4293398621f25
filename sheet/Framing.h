// Framing: the rectangle of the upright picture that becomes the photo, proposed from the face and the
// format's rule, checked against that rule, and carried through quarter turns.
#pragma once

#include "sheet/FaceMarks.h"
#include "sheet/FormatRules.h"

#include <QRect>
#include <QString>

#include <optional>

// Where the face sits in a frame, as fractions of the frame's height, and whether that meets the rule.
struct FrameCheck {
    double headRatio = 0;  // chin to crown over the frame's height
    double eyeRatio = 0;   // the eye line's height above the frame's bottom edge over the frame's height
    bool headInside = false;
    std::optional<bool> eyesInside;  // empty when the rule gives no eye line
    bool Fits() const { return headInside && eyesInside.value_or(true); }
};
FrameCheck CheckFrame(const QRect& frame, const FaceMarks& face, const FormatRule& rule);

// Without an eye rule, this share of the room the head leaves in the frame goes above the crown, the rest
// below the chin, where the neck and shoulders are: the head sits a little above the middle.
inline constexpr double kShareAboveCrown = 0.4;

struct FrameProposal {
    QRect frame;
    // False when the picture is too tight for the rule: the frame had to be shrunk (or the face is too
    // close to an edge) and the head or the eyes are outside the format's ranges.
    bool fits = false;
};
// The frame of `aspect` (width over height) that puts the head height and the eye line in the middle of
// the rule's ranges, centred on the face, then shrunk or shifted to stay inside a picture of
// `pictureSize`. Without an eye rule the head sits a little above the frame's middle.
FrameProposal ProposeFrame(QSize pictureSize, const FaceMarks& face, const FormatRule& rule, double aspect);

// The largest rectangle of `aspect` centred in `frame` (the frame itself when its proportions already are
// the format's to within one pixel). A frame that went through a quarter turn of a picture keeps its place
// but not its proportions; the photo is painted from this rectangle so it is never deformed.
QRect FrameSource(const QRect& frame, double aspect);

// The largest rectangle of `aspect` centred in a picture of `pictureSize`: a frame to start from.
QRect CentredFrame(QSize pictureSize, double aspect);

// `frame` scaled by `factor` about its centre, keeping `aspect`, then moved to stay inside a picture of
// `pictureSize` (and shrunk to fit it when larger); never smaller than `minimumHeight` pixels.
QRect ScaleFrame(const QRect& frame, double factor, double aspect, QSize pictureSize, int minimumHeight = 8);
// `frame` moved by (dx, dy) and kept inside the picture.
QRect MoveFrame(const QRect& frame, int dx, int dy, QSize pictureSize);

// Checks a frame given by a user: empty when it lies inside the picture with the format's proportions to
// within one pixel, else why not, in English.
QString FrameProblem(const QRect& frame, QSize pictureSize, double aspect);

// A rectangle of a picture of `pictureSize` after `turns` quarter turns clockwise of the picture, exactly:
// four turns give it back.
QRect TurnRect(const QRect& rect, QSize pictureSize, int turns);
// The face marks after `turns` quarter turns clockwise of a picture of `pictureSize`.
FaceMarks TurnMarks(const FaceMarks& marks, QSize pictureSize, int turns);
// Face marks scaled from a picture of `from` pixels to one of `to` pixels.
FaceMarks ScaleMarks(const FaceMarks& marks, QSize from, QSize to);

// How far a picture's proportions may differ from the photo's before it is deformed visibly when stretched:
// 2 % (a face stretched by 10 % already looks wrong).
inline constexpr double kAspectTolerance = 0.02;
// True when a picture of proportions `picture` (width over height) stretched into a photo of `photo` would be
// deformed by more than kAspectTolerance: |picture / photo - 1| > 0.02, or either is not a proportion.
bool AspectDiffers(double picture, double photo);
