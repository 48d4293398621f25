// The kinds of picture file Brevlin opens: told by a file's first bytes, and named for the open dialog.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

enum class PictureKind { Unknown, Jpeg, Bitmap, Png, Tiff, Webp, Heif };

// The kind of picture whose file begins with `head`, whatever the file is called; Unknown when it is none
// that Brevlin reads.
PictureKind PictureKindOf(QByteArrayView head);

// The file name suffixes of the pictures Brevlin reads, lower case and without the dot:
// jpg, jpeg, jpe, png, tif, tiff, webp, heic, heif, bmp, dib.
QStringList ReadablePictureSuffixes();

// A file dialog's name filter for those suffixes: "Pictures (*.jpg *.jpeg ... *.dib)", with `label` in the
// place of "Pictures" when the window gives it in the user's language.
QString PictureFileFilter(const QString& label = QStringLiteral("Pictures"));

// What a file that is no picture Brevlin reads seems to be, from its first bytes, in the words of the sentence
// "it looks like %1": "a text file", "a web page", "a PDF document", "a ZIP archive", "a GIF picture",
// "a video", "a camera's raw picture"; an empty text when nothing can be told.
QString WhatTheFileLooksLike(QByteArrayView head);
