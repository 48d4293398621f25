// The 8-bit Windows code pages of language files: which one a font character set names, and text decoded
// from and encoded into it through iconv.
#include "platform/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace {

// One conversion, closed with the object.
class Converter {
public:
    Converter(const QByteArray& to, const QByteArray& from)
        : m_cd(iconv_open(to.constData(), from.constData()))
    {
    }
    ~Converter()
    {
        if (IsOpen())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts `input`. For each sequence iconv refuses, `skip(output, at, left)` appends a stand-in to the
    // output and returns how many of the `left` bytes at `at` to pass over (0 ends the conversion).
    template <typename Skip> QByteArray Run(const QByteArray& input, Skip skip)
    {
        QByteArray output;
        output.reserve(input.size() * 2 + 16);
        char* in = const_cast<char*>(input.constData());
        size_t inLeft = static_cast<size_t>(input.size());
        char buffer[1024];
        bool done = false;
        while (!done) {
            char* out = buffer;
            size_t outLeft = sizeof buffer;
            const size_t result = iconv(m_cd, &in, &inLeft, &out, &outLeft);
            const int error = errno;
            output.append(buffer, out - buffer);
            if (result != static_cast<size_t>(-1)) {
                done = inLeft == 0;
                continue;
            }
            if (error == E2BIG)
                continue;
            if (error == EILSEQ) {
                // A sequence the other side has no character for: its stand-in, then the rest.
                const size_t pass = std::min(skip(output, in, inLeft), inLeft);
                in += pass;
                inLeft -= pass;
                done = pass == 0 || inLeft == 0;
            } else {
                // A sequence cut off by the end of the input (EINVAL): its stand-in ends the text.
                skip(output, in, 0);
                done = true;
            }
        }
        // Code pages that hold a character back (Vietnamese base letters waiting for a tone mark) give it now.
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        iconv(m_cd, nullptr, nullptr, &out, &outLeft);
        output.append(buffer, out - buffer);
        return output;
    }

private:
    iconv_t m_cd;
};

QByteArray IconvName(int codePage)
{
    switch (codePage) {
    case 10000: return QByteArrayLiteral("MACINTOSH");
    case 1361: return QByteArrayLiteral("JOHAB");
    default: return "CP" + QByteArray::number(codePage);
    }
}

// The length of the UTF-8 sequence that starts with `lead`, for skipping a character as a whole.
size_t Utf8Length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

} // namespace

namespace platform {

int CodePageOfCharset(int charset)
{
    switch (charset) {
    case 2: return kLatin1CodePage;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 1252; // 0, 1, 255 and the character sets of no known script
    }
}

QString DecodeCodePage(const QByteArray& bytes, int codePage)
{
    if (bytes.isEmpty())
        return {};
    if (codePage == kLatin1CodePage)
        return QString::fromLatin1(bytes);
    Converter converter("UTF-8", IconvName(codePage));
    if (!converter.IsOpen())
        return QString::fromLatin1(bytes);
    const QByteArray utf8 = converter.Run(bytes, [](QByteArray& output, const char*, size_t left) -> size_t {
        output.append("\xEF\xBF\xBD");
        return left == 0 ? 0 : 1;
    });
    return QString::fromUtf8(utf8);
}

QByteArray EncodeCodePage(const QString& text, int codePage)
{
    if (text.isEmpty())
        return {};
    if (codePage == kLatin1CodePage)
        return text.toLatin1();
    Converter converter(IconvName(codePage), "UTF-8");
    if (!converter.IsOpen())
        return text.toLatin1();
    return converter.Run(text.toUtf8(), [](QByteArray& output, const char* at, size_t left) -> size_t {
        output.append('?');
        return left == 0 ? 0 : Utf8Length(static_cast<unsigned char>(*at));
    });
}

QString DecodeCharset(const QByteArray& bytes, int charset)
{
    return DecodeCodePage(bytes, CodePageOfCharset(charset));
}

QByteArray EncodeCharset(const QString& text, int charset)
{
    return EncodeCodePage(text, CodePageOfCharset(charset));
}

} // namespace platform
