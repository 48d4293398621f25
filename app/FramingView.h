// TFramingView: the framing window's picture area, where the user moves and scales the frame over the face.
#pragma once

#include "sheet/FaceMarks.h"
#include "sheet/FormatRules.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <optional>

// The picture reduced to `size` for the screen, as a 32-bit picture quick to paint (RGB32, or premultiplied
// ARGB32 when the picture has an alpha channel).
QImage ReduceForDisplay(const QImage& picture, QSize size);

// Shows the picture as large as the area allows (proportions kept, centred) from a display copy reduced to
// the area's size once, so that dragging and scaling never touch the full picture. Over it: the frame, the
// picture outside it dimmed, the format's crown band, chin line and eye band, and the found eye line and chin
// when a face is known. The frame is moved by dragging inside it, scaled about its centre by the wheel or
// with the opposite corner fixed by its corner handles, and nudged by the arrow keys (one screen pixel's
// worth of picture pixels, ten with Shift); it always keeps the format's proportions and stays inside the
// picture. User-interface thread only.
class TFramingView : public QWidget {
    Q_OBJECT

public:
    explicit TFramingView(QWidget* parent = nullptr);

    // A new picture with its format's proportions (width over height) and rule; the frame becomes the
    // centred frame of the format until SetFrame, the marks are cleared.
    void SetPicture(const QImage& picture, double aspect, const FormatRule& rule);
    QSize PictureSize() const { return m_picture.size(); }
    // The frame in the picture's pixels; emits FrameChanged when it changes.
    void SetFrame(const QRect& frame);
    QRect Frame() const { return m_frame; }
    // The face, for its eye line and chin, and for the bands' place; none until it is known.
    void SetMarks(const std::optional<FaceMarks>& marks);
    // The small labels of the crown band, the chin line and the eye band, in the current language.
    void SetBandLabels(const QString& crown, const QString& chin, const QString& eyes);

    // Where the picture is drawn in the area, and the frame there.
    QRect PictureRect() const;
    QRectF FrameOnScreen() const;
    // Screen pixels per picture pixel.
    double Scale() const;
    // Picture pixels an arrow key moves the frame by, without Shift.
    int NudgeStep() const;
    // The reduced copy the picture is painted from.
    const QImage& DisplayCopy() const { return m_display; }

signals:
    void FrameChanged(const QRect& frame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Grip { None, Move, TopLeft, TopRight, BottomLeft, BottomRight };

    void MakeDisplayCopy();
    static Qt::CursorShape CursorFor(Grip grip);
    Grip GripAt(QPointF point) const;
    QPointF ToPicture(QPointF point) const;
    QRectF ToScreen(const QRectF& rect) const;
    QRect CornerDragged(QPointF mouse) const;
    int MinimumFrameHeight() const;
    void DrawBands(QPainter& painter, const QRectF& frame) const;
    void DrawMarks(QPainter& painter, const QRectF& frame) const;
    // A small label on a dark ground, its top-right corner (or top-left) at `corner`.
    void DrawLabel(QPainter& painter, const QString& text, QPointF corner, bool onRight) const;

    QImage m_picture;
    QImage m_display;
    QTimer m_sharpen;  // makes the display copy again once the area has stopped changing size
    double m_aspect = 1;
    FormatRule m_rule;
    QRect m_frame;
    std::optional<FaceMarks> m_marks;
    QString m_crownLabel;
    QString m_chinLabel;
    QString m_eyesLabel;

    Grip m_grip = Grip::None;
    QPointF m_pressPoint;  // where the drag began, in the area
    QRect m_pressFrame;  // the frame when the drag began
};
