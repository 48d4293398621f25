// Picture adjustments on 32-bit ARGB pixels: greyscale, sepia and the quarter turn.
#pragma once

#include <QImage>
#include <QRgb>

// Integer greyscale: I = (61 R + 174 G + 21 B) >> 8, alpha 255.
QRgb GreyPixel(QRgb pixel);
// Sepia tone, each channel taken to the nearest integer (ties to even) and capped at 255, alpha 255.
QRgb SepiaPixel(QRgb pixel);

// Applies the pixel function to every pixel in place, rows shared between the cores. A picture that is not
// 32-bit RGB or ARGB becomes ARGB first; a shared copy is detached, so other copies keep their pixels.
void ApplyGreyscale(QImage& picture);
void ApplySepia(QImage& picture);
// The picture greyscaled or sepia-toned into pixels of its own (ARGB32), the picture left as it was: one pass
// that reads each row and writes it adjusted into fresh memory in huge pages, where copying the picture
// first and adjusting the copy in place would pass over it twice and fault in every ordinary page of the
// copy. Null for a null picture and when the memory cannot be had.
QImage Greyscaled(const QImage& picture);
QImage SepiaToned(const QImage& picture);
// The same on one row of `width` pixels in place, for pictures worked on a row at a time.
void GreyscaleRow(QRgb* line, int width);
void SepiaToneRow(QRgb* line, int width);
// A quarter turn clockwise: W x H becomes H x W and pixel (x, y) moves to (H - 1 - y, x). The result is
// ARGB32; it is null for a null picture and when the memory for the result cannot be had.
QImage RotateQuarter(const QImage& picture);
