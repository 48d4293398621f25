// The sentences that reading a picture file gives the user, shared by every kind of picture.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>

// "The picture is too large: W x H pixels (at most N megapixels)."
QString TooLargeError(int64_t width, int64_t height);
// The file ends, or its picture data ends, before the picture does.
QString IncompleteError();
// The decoding was given up from another thread.
QString CancelledError();
// The picture's data in a file of `kind` ("PNG", "TIFF", ...) is damaged beyond reading.
QString DamagedError(const QString& kind);
// A file of `kind` holding a picture of a sort Brevlin does not decode (an animation, an unusual encoding).
QString UnsupportedError(const QString& kind);
// The memory for the picture, or for turning it upright, cannot be had.
QString OutOfMemoryError();
// A file that holds no picture Brevlin reads, with what it looks like (WhatTheFileLooksLike) when that is known.
QString NotAPictureError(const QString& looksLike);

// True once `cancel` (which may be null) has been set.
inline bool IsCancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}
