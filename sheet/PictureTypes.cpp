// The kinds of picture file Brevlin opens, told by their first bytes; what other files seem to be.
#include "sheet/PictureTypes.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

bool At(QByteArrayView head, qsizetype offset, const char* bytes, qsizetype length)
{
    return head.size() >= offset + length && std::memcmp(head.data() + offset, bytes, size_t(length)) == 0;
}

template <size_t N>
bool At(QByteArrayView head, qsizetype offset, const char (&bytes)[N])
{
    return At(head, offset, bytes, qsizetype(N - 1));
}

uint32_t BigEndian32(QByteArrayView head, qsizetype offset)
{
    const auto* p = reinterpret_cast<const uint8_t*>(head.data() + offset);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The brands of an ISO media file's leading "ftyp" box: the major brand, then the compatible ones. Empty for
// a file that does not begin with one.
QList<QByteArrayView> FileTypeBrands(QByteArrayView head)
{
    if (!At(head, 4, "ftyp") || head.size() < 16)
        return {};
    const qsizetype end = std::min<qsizetype>(head.size(), BigEndian32(head, 0));
    QList<QByteArrayView> brands { head.sliced(8, 4) };
    for (qsizetype at = 16; at + 4 <= end; at += 4)
        brands << head.sliced(at, 4);
    return brands;
}

// The brands HEIF files carry: HEVC-coded still pictures and sequences, and the general image brands.
bool IsHeif(QByteArrayView head)
{
    static constexpr std::array<const char*, 8> kBrands { "heic", "heix", "heim", "heis", "hevc", "hevx", "mif1",
        "msf1" };
    for (const QByteArrayView brand : FileTypeBrands(head))
        for (const char* known : kBrands)
            if (brand == QByteArrayView(known, 4))
                return true;
    return false;
}

bool IsTiff(QByteArrayView head)
{
    // Canon's CR2 raw files are TIFF files marked "CR" after the header: their first picture is a preview.
    return (At(head, 0, "II*\0", 4) || At(head, 0, "MM\0*", 4)) && !At(head, 8, "CR");
}

// Text: no control characters but the usual white space and escape, in whatever 8-bit encoding, or UTF-16
// announced by its byte order mark.
bool IsText(QByteArrayView head)
{
    if (At(head, 0, "\xFF\xFE") || At(head, 0, "\xFE\xFF"))
        return true;
    const QByteArrayView start = head.first(std::min<qsizetype>(head.size(), 4096));
    if (start.isEmpty())
        return false;
    for (const char c : start) {
        const auto byte = uint8_t(c);
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\v' && byte != '\f' && byte != '\r'
                && byte != 0x1B)
            || byte == 0x7F)
            return false;
    }
    return true;
}

// A page saved from a browser in the place of the picture it showed: it begins with an HTML tag.
bool IsWebPage(QByteArrayView head)
{
    QByteArray start = head.first(std::min<qsizetype>(head.size(), 256)).toByteArray().toLower();
    if (start.startsWith("\xEF\xBB\xBF"))
        start.remove(0, 3);
    start = start.trimmed();
    return start.startsWith("<!doctype html") || start.startsWith("<html") || start.startsWith("<head");
}

}  // namespace

PictureKind PictureKindOf(QByteArrayView head)
{
    if (At(head, 0, "\xFF\xD8"))
        return PictureKind::Jpeg;
    if (At(head, 0, "BM"))
        return PictureKind::Bitmap;
    if (At(head, 0, "\x89PNG\r\n\x1A\n"))
        return PictureKind::Png;
    if (IsTiff(head))
        return PictureKind::Tiff;
    if (At(head, 0, "RIFF") && At(head, 8, "WEBP"))
        return PictureKind::Webp;
    if (IsHeif(head))
        return PictureKind::Heif;
    return PictureKind::Unknown;
}

QStringList ReadablePictureSuffixes()
{
    return { QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"), QStringLiteral("png"),
        QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("webp"), QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("bmp"), QStringLiteral("dib") };
}

QString PictureFileFilter(const QString& label)
{
    QStringList patterns;
    for (const QString& suffix : ReadablePictureSuffixes())
        patterns << QStringLiteral("*.") + suffix;
    return QStringLiteral("%1 (%2)").arg(label, patterns.join(QLatin1Char(' ')));
}

QString WhatTheFileLooksLike(QByteArrayView head)
{
    if (At(head, 0, "%PDF-"))
        return QStringLiteral("a PDF document");
    if (At(head, 0, "PK\x03\x04") || At(head, 0, "PK\x05\x06") || At(head, 0, "PK\x07\x08"))
        return QStringLiteral("a ZIP archive");
    if (At(head, 0, "GIF87a") || At(head, 0, "GIF89a"))
        return QStringLiteral("a GIF picture");
    // Canon (CR2 and CR3), Olympus, Panasonic and Fujifilm raw files, by their own marks; the raw files that
    // are plain TIFF files are told apart by the TIFF decoder.
    const QList<QByteArrayView> brands = FileTypeBrands(head);
    if ((At(head, 0, "II*\0", 4) && At(head, 8, "CR")) || (!brands.isEmpty() && brands.front() == "crx ")
        || At(head, 0, "IIRO") || At(head, 0, "IIRS") || At(head, 0, "MMOR") || At(head, 0, "IIU\0", 4)
        || At(head, 0, "FUJIFILMCCD-RAW"))
        return QStringLiteral("a camera's raw picture");
    // MP4, QuickTime and 3GP (an ISO media file that is no HEIF picture), Matroska and WebM, AVI.
    if (!brands.isEmpty() || At(head, 4, "moov") || At(head, 4, "mdat") || At(head, 4, "wide")
        || At(head, 0, "\x1A\x45\xDF\xA3") || (At(head, 0, "RIFF") && At(head, 8, "AVI ")))
        return QStringLiteral("a video");
    if (IsText(head))
        return IsWebPage(head) ? QStringLiteral("a web page") : QStringLiteral("a text file");
    return {};
}
