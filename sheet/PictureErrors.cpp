// The sentences that reading a picture file gives the user; the window translates them by their pattern.
#include "sheet/PictureErrors.h"

#include "sheet/PictureFile.h"

QString TooLargeError(int64_t width, int64_t height)
{
    // The limit is shown in whole millions by integer division, which rounds down any remainder.
    return QStringLiteral("The picture is too large: %1 x %2 pixels (at most %3 megapixels).")
        .arg(width)
        .arg(height)
        .arg(kMaxPicturePixels / 1'000'000);
}

QString IncompleteError()
{
    return QStringLiteral("The picture file is incomplete: it ends before the end of the picture.");
}

QString CancelledError()
{
    // This text is identical to kCancelled in PictureFile.cpp, which the JPEG decoder compares
    // against, so the two must be changed together.
    return QStringLiteral("The picture was not loaded: loading was cancelled.");
}

QString DamagedError(const QString& kind)
{
    // The kind is inserted as given, for example "PNG".
    return QStringLiteral("The picture cannot be read: its %1 data is damaged.").arg(kind);
}

QString UnsupportedError(const QString& kind)
{
    return QStringLiteral("The picture cannot be read: Brevlin cannot decode this kind of %1 picture.").arg(kind);
}

QString OutOfMemoryError()
{
    return QStringLiteral("Not enough memory to open the picture.");
}

QString NotAPictureError(const QString& looksLike)
{
    // When nothing is known about the file, the sentence is given without the parenthesis.
    if (looksLike.isEmpty())
        return QStringLiteral("This file is not a picture Brevlin can open.");
    return QStringLiteral("This file is not a picture Brevlin can open (it looks like %1).").arg(looksLike);
}
