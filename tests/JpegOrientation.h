// Test pictures stored on their side: a JPEG given an EXIF segment that holds only the Orientation tag.
#pragma once

#include <QByteArray>

// `jpeg` with an APP1 segment (little-endian TIFF header, one directory entry) saying `orientation`.
inline QByteArray WithOrientation(const QByteArray& jpeg, int orientation)
{
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    exif.append(char(orientation)).append('\0').append(2, '\0').append(4, '\0');
    QByteArray segment("\xFF\xE1");
    const int length = int(exif.size()) + 2;
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(exif);
    return jpeg.left(2) + segment + jpeg.mid(2);
}
