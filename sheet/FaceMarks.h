// What the face finder reports of one face, in the upright picture's pixels.
#pragma once

#include <QPointF>
#include <QRectF>

#include <array>

struct FaceMarks {
    QRectF face;                  // the detector's box around the face
    std::array<QPointF, 2> eyes;  // the eye centres, the one further left in the picture first
    QPointF chin;                 // the lowest point of the chin
    QPointF crown;                // the top of the head (hair included), estimated from the face's proportions
};
