// Pictures the picture-file tests make at test time: quadrants of four colours that show any turn or mirror.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QtGlobal>

// A picture whose quadrants have clearly different colours: red, green above; yellow, blue below.
inline QImage Quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            image.setPixel(x, y, right ? (bottom ? qRgb(0, 0, 255) : qRgb(0, 255, 0)) : (bottom ? qRgb(255, 255, 0) : qRgb(255, 0, 0)));
        }
    return image;
}

// Colours equal but for what lossy coding changes.
inline bool Near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) < 24 && qAbs(qGreen(a) - qGreen(b)) < 24 && qAbs(qBlue(a) - qBlue(b)) < 24;
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A TIFF structure holding only the orientation tag, as EXIF data carries it (without the "Exif\0\0" that JPEG
// puts before it), in either byte order.
inline QByteArray ExifOrientationData(int orientation, bool bigEndian = false)
{
    if (bigEndian)
        return QByteArray("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 19) + char(orientation)
            + QByteArray(6, '\0');
    return QByteArray("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18) + char(orientation)
        + QByteArray(7, '\0');
}
