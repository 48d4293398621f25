// brevlin-iconpng: draws the program's SVG icon as a square PNG of one size, for desktops that want pixels.
//
// Usage: brevlin-iconpng ICON.svg SIZE OUTPUT.png
// The SVG is drawn by Qt's SVG image plug-in at the size itself, not scaled from another size, so every
// size stays sharp. Exit status 2 with one line on stderr when the icon cannot be read or the PNG written.
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    bool numeric = false;
    const int size = args.size() == 3 ? args[1].toInt(&numeric) : 0;
    if (!numeric || size < 1 || size > 4096) {
        std::fputs("usage: brevlin-iconpng ICON.svg SIZE OUTPUT.png (SIZE from 1 to 4096)\n", stderr);
        return 2;
    }
    QImageReader reader(args[0], "svg");
    reader.setScaledSize(QSize(size, size));
    const QImage icon = reader.read();
    if (icon.isNull()) {
        std::fprintf(stderr, "brevlin-iconpng: %s: %s\n", qPrintable(args[0]), qPrintable(reader.errorString()));
        return 2;
    }
    QSaveFile out(args[2]);
    if (!out.open(QIODevice::WriteOnly) || !icon.convertToFormat(QImage::Format_ARGB32).save(&out, "PNG")
        || !out.commit()) {
        std::fprintf(stderr, "brevlin-iconpng: %s cannot be written\n", qPrintable(args[2]));
        return 2;
    }
    return 0;
}
