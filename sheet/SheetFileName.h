// Names of saved sheets: the name proposed beside the user's picture, and whether two names are one file.
#pragma once

#include "sheet/IDPrinter.h"

#include <QString>

// The photo size as a file name shows it: "35x45mm", "2x2in", "1.5x2.5in".
QString PhotoSizeName(const PhotoSize& size);
// The name proposed for a sheet of photos of `size` made from `picture`, in the picture's folder: its name
// without the extension, "-sheet-", the size and ".jpg" ("astronaut.png" gives "astronaut-sheet-35x45mm.jpg");
// while something is there already (a dangling link too), "-2", "-3"... before ".jpg". Never an existing file,
// so never the picture itself.
QString ProposedSheetFile(const QString& picture, const PhotoSize& size);
// True when `a` and `b` name one file: the same path, or another name for it (a symbolic or hard link, "./",
// ".."). A name of nothing on disk is one file with another only when both spell the same absolute path.
bool SameFile(const QString& a, const QString& b);
