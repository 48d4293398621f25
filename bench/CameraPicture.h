// The benchmarks' 24-megapixel camera picture (6000 x 4000, 32-bit ARGB), made once.
#pragma once

#include <QImage>

#include <cstdint>

inline constexpr int kCameraWidth = 6000;
inline constexpr int kCameraHeight = 4000;

// Smooth gradients under a fixed pseudo-random noise, so no kernel gets a flat picture that is
// unrealistically kind to it.
inline const QImage& CameraPicture()
{
    static const QImage picture = [] {
        QImage image(kCameraWidth, kCameraHeight, QImage::Format_ARGB32);
        uint32_t state = 0x2545F491u;
        for (int y = 0; y < kCameraHeight; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < kCameraWidth; ++x) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                const int noise = int(state & 31) - 16;
                const auto channel = [noise](int value) { return qBound(0, value + noise, 255); };
                line[x] = qRgb(channel(x * 255 / kCameraWidth), channel(y * 255 / kCameraHeight), channel((x + y) % 256));
            }
        }
        return image;
    }();
    return picture;
}
