// TFramingView: the framing window's picture area.
#include "app/FramingView.h"

#include "sheet/Framing.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// How far from a corner of the frame, in screen pixels, the pointer still takes its handle.
constexpr double kGrip = 9;
// The handles' side, in screen pixels.
constexpr double kHandle = 8;
constexpr int kMargin = 5;
// One notch of the wheel scales the frame by this.
constexpr double kWheelFactor = 1.1;
// How long the area must keep its size before the display copy is made again at the new size.
constexpr int kSharpenDelayMs = 150;

const QColor kDimmed(0, 0, 0, 150);
const QColor kCrownBand(70, 150, 255, 60);
const QColor kCrownLine(70, 150, 255);
const QColor kChinLine(255, 140, 0);
const QColor kEyeBand(60, 200, 90, 60);
const QColor kEyeLine(60, 200, 90);
const QColor kFound(255, 60, 60);

// A horizontal band of the frame between picture rows `top` and `bottom`, on screen, cut to the frame.
QRectF Band(const QRectF& frameOnScreen, double top, double bottom, const QRect& frame)
{
    const double scale = frameOnScreen.height() / frame.height();
    const double y0 = frameOnScreen.y() + (top - frame.y()) * scale;
    const double y1 = frameOnScreen.y() + (bottom - frame.y()) * scale;
    return QRectF(frameOnScreen.x(), y0, frameOnScreen.width(), y1 - y0).intersected(frameOnScreen);
}

}  // namespace

// How this works: each pixel of the copy is the average of a grid of up to 4 x 4 picture pixels spread evenly
// over the picture pixels it covers. On a 24-megapixel picture shown at 900 pixels this reads about half the
// picture's rows, on one thread, with no intermediate picture: quick and steady even when the machine is busy,
// and smooth enough for the screen. A picture less than twice the copy's size is left to Qt's smooth scaling.
QImage ReduceForDisplay(const QImage& picture, QSize size)
{
    if (picture.isNull() || size.isEmpty())
        return {};
    const QImage::Format format = picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const bool direct = picture.format() == QImage::Format_ARGB32 || picture.format() == QImage::Format_RGB32
        || picture.format() == QImage::Format_ARGB32_Premultiplied;
    if (!direct || picture.width() < 2 * size.width() || picture.height() < 2 * size.height())
        return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(format);

    constexpr int kMostSamples = 4;
    const double stepX = double(picture.width()) / size.width();
    const double stepY = double(picture.height()) / size.height();
    const int samplesX = std::min(kMostSamples, int(stepX));
    const int samplesY = std::min(kMostSamples, int(stepY));
    // The picture columns each copy column averages, worked out once.
    std::vector<int> columns(size_t(size.width()) * samplesX);
    for (int x = 0; x < size.width(); ++x)
        for (int i = 0; i < samplesX; ++i)
            columns[size_t(x) * samplesX + i]
                = std::min(picture.width() - 1, int((x + (i + 0.5) / samplesX) * stepX));
    // Non-premultiplied pixels are averaged as they are: the program's pictures are opaque.
    QImage copy(size, picture.format() == QImage::Format_RGB32 ? QImage::Format_RGB32 : picture.format());
    const int count = samplesX * samplesY;
    std::vector<const QRgb*> rows(static_cast<size_t>(samplesY));
    for (int y = 0; y < size.height(); ++y) {
        for (int j = 0; j < samplesY; ++j)
            rows[size_t(j)] = reinterpret_cast<const QRgb*>(
                picture.constScanLine(std::min(picture.height() - 1, int((y + (j + 0.5) / samplesY) * stepY))));
        auto* out = reinterpret_cast<QRgb*>(copy.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int* column = &columns[size_t(x) * samplesX];
            uint32_t a = 0;
            uint32_t r = 0;
            uint32_t g = 0;
            uint32_t b = 0;
            for (const QRgb* row : rows)
                for (int i = 0; i < samplesX; ++i) {
                    const QRgb pixel = row[column[i]];
                    a += qAlpha(pixel);
                    r += qRed(pixel);
                    g += qGreen(pixel);
                    b += qBlue(pixel);
                }
            const uint32_t half = uint32_t(count) / 2;
            out[x] = qRgba(int((r + half) / count), int((g + half) / count), int((b + half) / count),
                int((a + half) / count));
        }
    }
    return copy.convertToFormat(format);
}

TFramingView::TFramingView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    m_sharpen.setSingleShot(true);
    m_sharpen.setInterval(kSharpenDelayMs);
    connect(&m_sharpen, &QTimer::timeout, this, [this] {
        MakeDisplayCopy();
        update();
    });
}

void TFramingView::SetPicture(const QImage& picture, double aspect, const FormatRule& rule)
{
    m_picture = picture;
    m_display = QImage();
    m_aspect = aspect > 0 ? aspect : 1;
    m_rule = rule;
    m_marks.reset();
    m_grip = Grip::None;
    SetFrame(CentredFrame(m_picture.size(), m_aspect));
    update();
}

void TFramingView::SetFrame(const QRect& frame)
{
    if (frame == m_frame)
        return;
    m_frame = frame;
    update();
    emit FrameChanged(m_frame);
}

void TFramingView::SetMarks(const std::optional<FaceMarks>& marks)
{
    m_marks = marks;
    update();
}

void TFramingView::SetBandLabels(const QString& crown, const QString& chin, const QString& eyes)
{
    m_crownLabel = crown;
    m_chinLabel = chin;
    m_eyesLabel = eyes;
    update();
}

QRect TFramingView::PictureRect() const
{
    if (m_picture.isNull())
        return {};
    // A margin of half a handle, so the handles of a frame as large as the picture are whole on screen.
    const QRect area = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (area.isEmpty())
        return {};
    const QSize shown = m_picture.size().scaled(area.size(), Qt::KeepAspectRatio);
    return { QPoint(area.x() + (area.width() - shown.width()) / 2, area.y() + (area.height() - shown.height()) / 2),
        shown };
}

QRectF TFramingView::ToScreen(const QRectF& rect) const
{
    const QRect target = PictureRect();
    if (m_picture.isNull())
        return {};
    const double sx = double(target.width()) / m_picture.width();
    const double sy = double(target.height()) / m_picture.height();
    return { target.x() + rect.x() * sx, target.y() + rect.y() * sy, rect.width() * sx, rect.height() * sy };
}

QPointF TFramingView::ToPicture(QPointF point) const
{
    const QRect target = PictureRect();
    if (target.isEmpty())
        return {};
    return { (point.x() - target.x()) * m_picture.width() / target.width(),
        (point.y() - target.y()) * m_picture.height() / target.height() };
}

QRectF TFramingView::FrameOnScreen() const
{
    return ToScreen(m_frame);
}

double TFramingView::Scale() const
{
    return m_picture.isNull() ? 1.0 : double(PictureRect().height()) / m_picture.height();
}

int TFramingView::NudgeStep() const
{
    const double scale = Scale();
    return scale > 0 ? std::max(1, int(std::lround(1 / scale))) : 1;
}

int TFramingView::MinimumFrameHeight() const
{
    // Small enough for any face, large enough on screen that the four handles stay apart.
    const double scale = Scale();
    return std::max(8, scale > 0 ? int(std::ceil(4 * kHandle / scale)) : 8);
}

void TFramingView::MakeDisplayCopy()
{
    const QSize wanted = PictureRect().size() * devicePixelRatioF();
    m_display = m_picture.isNull() || wanted.isEmpty() ? QImage() : ReduceForDisplay(m_picture, wanted);
    m_display.setDevicePixelRatio(devicePixelRatioF());
}

void TFramingView::resizeEvent(QResizeEvent*)
{
    if (!m_display.isNull())
        m_sharpen.start();
}

void TFramingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().dark());
    if (m_picture.isNull())
        return;
    const QRect target = PictureRect();
    if (m_display.isNull())
        MakeDisplayCopy();
    // While the area is being resized the old copy is stretched; it is made again once the size holds.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_display.size() != target.size() * devicePixelRatioF());
    painter.drawImage(QRectF(target), m_display);

    const QRectF frame = FrameOnScreen();
    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(QRectF(target));
    outside.addRect(frame);
    painter.fillPath(outside, kDimmed);

    DrawBands(painter, frame);
    DrawMarks(painter, frame);

    painter.setPen(QPen(Qt::black, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(frame);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    for (const QPointF corner : { frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight() })
        painter.drawRect(QRectF(corner - QPointF(kHandle / 2, kHandle / 2), QSizeF(kHandle, kHandle)));
}

void TFramingView::DrawBands(QPainter& painter, const QRectF& frame) const
{
    if (m_frame.isEmpty() || frame.isEmpty())
        return;
    const double height = m_frame.height();
    const double scale = frame.height() / height;
    const double middle = (m_rule.head.min + m_rule.head.max) / 2;
    const double chin = m_marks ? m_marks->chin.y()
                                : m_frame.y() + height * ((1 - middle) * kShareAboveCrown + middle);
    const auto line = [&](double row, const QColor& colour, Qt::PenStyle style) {
        const double y = frame.y() + (row - m_frame.y()) * scale;
        if (y < frame.top() || y > frame.bottom())
            return;
        painter.setPen(QPen(colour, 1, style));
        painter.drawLine(QPointF(frame.left(), y), QPointF(frame.right(), y));
    };

    if (m_rule.head.max > 0) {
        const double top = chin - m_rule.head.max * height;
        const double bottom = chin - m_rule.head.min * height;
        const QRectF band = Band(frame, top, bottom, m_frame);
        if (!band.isEmpty()) {
            painter.fillRect(band, kCrownBand);
            DrawLabel(painter, m_crownLabel, QPointF(frame.right() - 4, band.top() + 2), true);
        }
        line(top, kCrownLine, Qt::DashLine);
        line(bottom, kCrownLine, Qt::DashLine);
    }
    line(chin, kChinLine, Qt::SolidLine);
    const double chinOnScreen = frame.y() + (chin - m_frame.y()) * scale;
    if (chinOnScreen >= frame.top() && chinOnScreen <= frame.bottom())
        DrawLabel(painter, m_chinLabel, QPointF(frame.right() - 4, chinOnScreen + 2), true);

    if (m_rule.eyes) {
        const double bottomEdge = m_frame.y() + height;
        const double top = bottomEdge - m_rule.eyes->max * height;
        const double bottom = bottomEdge - m_rule.eyes->min * height;
        const QRectF band = Band(frame, top, bottom, m_frame);
        if (!band.isEmpty()) {
            painter.fillRect(band, kEyeBand);
            DrawLabel(painter, m_eyesLabel, QPointF(frame.left() + 4, band.top() + 2), false);
        }
        line(top, kEyeLine, Qt::DashLine);
        line(bottom, kEyeLine, Qt::DashLine);
    }
}

void TFramingView::DrawMarks(QPainter& painter, const QRectF& frame) const
{
    if (!m_marks)
        return;
    const QRectF eyes = ToScreen(QRectF(m_marks->eyes[0], m_marks->eyes[1]));
    const QPointF left = eyes.topLeft();
    const QPointF right = eyes.bottomRight();
    const QPointF chin = ToScreen(QRectF(m_marks->chin, QSizeF())).topLeft();
    const QPointF crown = ToScreen(QRectF(m_marks->crown, QSizeF())).topLeft();
    const double reach = std::max(12.0, frame.width() / 12);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kFound, 2));
    painter.setBrush(Qt::NoBrush);
    // The eye line, carried a little beyond both eyes so it shows against the bands.
    const QPointF along = right - left;
    const double length = std::hypot(along.x(), along.y());
    const QPointF unit = length > 0 ? along / length : QPointF(1, 0);
    painter.drawLine(left - unit * reach, right + unit * reach);
    painter.drawEllipse(left, 4, 4);
    painter.drawEllipse(right, 4, 4);
    for (const QPointF point : { chin, crown })
        painter.drawLine(point - QPointF(reach, 0), point + QPointF(reach, 0));
    painter.restore();
}

void TFramingView::DrawLabel(QPainter& painter, const QString& text, QPointF corner, bool onRight) const
{
    if (text.isEmpty())
        return;
    QFont small = font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
    painter.setFont(small);
    const QFontMetricsF metrics(small);
    const double width = metrics.horizontalAdvance(text) + 6;
    const QRectF box(onRight ? corner.x() - width : corner.x(), corner.y(), width, metrics.height());
    painter.fillRect(box, QColor(0, 0, 0, 140));
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, text);
}

TFramingView::Grip TFramingView::GripAt(QPointF point) const
{
    const QRectF frame = FrameOnScreen();
    if (frame.isEmpty())
        return Grip::None;
    const auto near = [&](QPointF corner) {
        return std::abs(point.x() - corner.x()) <= kGrip && std::abs(point.y() - corner.y()) <= kGrip;
    };
    if (near(frame.topLeft()))
        return Grip::TopLeft;
    if (near(frame.topRight()))
        return Grip::TopRight;
    if (near(frame.bottomLeft()))
        return Grip::BottomLeft;
    if (near(frame.bottomRight()))
        return Grip::BottomRight;
    return frame.contains(point) ? Grip::Move : Grip::None;
}

QRect TFramingView::CornerDragged(QPointF mouse) const
{
    const QRect& start = m_pressFrame;
    const QSize picture = m_picture.size();
    const bool left = m_grip == Grip::TopLeft || m_grip == Grip::BottomLeft;
    const bool top = m_grip == Grip::TopLeft || m_grip == Grip::TopRight;
    // The corner that stays, as an edge position (right and bottom edges lie after the last pixel).
    const int fixedX = left ? start.x() + start.width() : start.x();
    const int fixedY = top ? start.y() + start.height() : start.y();
    const QPointF pointer = ToPicture(mouse);
    double height = std::max(std::abs(pointer.y() - fixedY), std::abs(pointer.x() - fixedX) / m_aspect);
    // No larger than the picture leaves room for on the dragged side, so the fixed corner stays put.
    const double roomDown = top ? fixedY : picture.height() - fixedY;
    const double roomAcross = left ? fixedX : picture.width() - fixedX;
    height = std::min({ height, roomDown, roomAcross / m_aspect });
    const QRect scaled
        = ScaleFrame(start, height / start.height(), m_aspect, picture, MinimumFrameHeight());
    const int dx = fixedX - (left ? scaled.x() + scaled.width() : scaled.x());
    const int dy = fixedY - (top ? scaled.y() + scaled.height() : scaled.y());
    return MoveFrame(scaled, dx, dy, picture);
}

Qt::CursorShape TFramingView::CursorFor(Grip grip)
{
    switch (grip) {
    case Grip::Move:
        return Qt::SizeAllCursor;
    case Grip::TopLeft:
    case Grip::BottomRight:
        return Qt::SizeFDiagCursor;
    case Grip::TopRight:
    case Grip::BottomLeft:
        return Qt::SizeBDiagCursor;
    case Grip::None:
        break;
    }
    return Qt::ArrowCursor;
}

void TFramingView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_frame.isEmpty()) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_grip = GripAt(event->position());
    m_pressPoint = event->position();
    m_pressFrame = m_frame;
    setCursor(CursorFor(m_grip));
}

void TFramingView::mouseMoveEvent(QMouseEvent* event)
{
    switch (m_grip) {
    case Grip::None:
        setCursor(CursorFor(GripAt(event->position())));
        return;
    case Grip::Move: {
        const QRect target = PictureRect();
        if (target.isEmpty())
            return;
        const QPointF moved = event->position() - m_pressPoint;
        const int dx = int(std::lround(moved.x() * m_picture.width() / target.width()));
        const int dy = int(std::lround(moved.y() * m_picture.height() / target.height()));
        SetFrame(MoveFrame(m_pressFrame, dx, dy, m_picture.size()));
        return;
    }
    default:
        SetFrame(CornerDragged(event->position()));
    }
}

void TFramingView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_grip = Grip::None;
    QWidget::mouseReleaseEvent(event);
}

void TFramingView::wheelEvent(QWheelEvent* event)
{
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0 || m_frame.isEmpty()) {
        event->ignore();
        return;
    }
    SetFrame(ScaleFrame(m_frame, std::pow(kWheelFactor, notches), m_aspect, m_picture.size(), MinimumFrameHeight()));
    event->accept();
}

void TFramingView::keyPressEvent(QKeyEvent* event)
{
    const int step = NudgeStep() * (event->modifiers() & Qt::ShiftModifier ? 10 : 1);
    int dx = 0;
    int dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -step;
        break;
    case Qt::Key_Right:
        dx = step;
        break;
    case Qt::Key_Up:
        dy = -step;
        break;
    case Qt::Key_Down:
        dy = step;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    if (!m_frame.isEmpty())
        SetFrame(MoveFrame(m_frame, dx, dy, m_picture.size()));
}
