// TOstrelVersion: a four-part version number a.b.c.d, read from text, packed into two words and compared.
#include "update/U_OstrelVersion.h"

#include <optional>

namespace {

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The integer notation version texts have always been read with: leading blanks, an optional sign, then
// decimal digits, or hexadecimal ones after "$", "x", "X", "0x" or "0X". Hexadecimal takes up to 32 bits
// and wraps into the sign ("$FFFFFFFF" is -1); decimal must fit a signed 32-bit integer. None for an empty
// text, any other character (a trailing blank or line break included) and an overflow.
std::optional<int32_t> ReadInteger(QStringView text)
{
    qsizetype at = 0;
    while (at < text.size() && text[at] == QLatin1Char(' '))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == QLatin1Char('+') || text[at] == QLatin1Char('-'))) {
        negative = text[at] == QLatin1Char('-');
        ++at;
    }
    bool hex = false;
    if (at < text.size()
        && (text[at] == QLatin1Char('$') || text[at] == QLatin1Char('x') || text[at] == QLatin1Char('X'))) {
        hex = true;
        ++at;
    } else if (at + 1 < text.size() && text[at] == QLatin1Char('0')
        && (text[at + 1] == QLatin1Char('x') || text[at + 1] == QLatin1Char('X'))) {
        hex = true;
        at += 2;
    }
    if (at == text.size())
        return std::nullopt;

    uint64_t value = 0;
    for (; at < text.size(); ++at) {
        const int digit = HexDigit(text[at]);
        if (digit < 0 || (!hex && digit > 9))
            return std::nullopt;
        value = value * (hex ? 16 : 10) + uint64_t(digit);
        if (value > (hex ? 0xFFFFFFFFull : 0x80000000ull))
            return std::nullopt;
    }
    if (hex) {
        const uint32_t bits = uint32_t(value);
        return int32_t(negative ? 0u - bits : bits);
    }
    if (!negative && value > 0x7FFFFFFFull)
        return std::nullopt;
    return negative ? int32_t(-int64_t(value)) : int32_t(value);
}

int32_t ReadPart(QStringView text)
{
    const int32_t value = ReadInteger(text).value_or(0);
    return value > 65535 ? 0 : value;
}

} // namespace

TOstrelVersion::TOstrelVersion(QStringView text)
{
    Parse(text);
}

TOstrelVersion TOstrelVersion::CreatePacked(uint32_t high, uint32_t low)
{
    TOstrelVersion version;
    version.m_major = int32_t(high >> 16);
    version.m_minor = int32_t(high & 0xFFFF);
    version.m_release = int32_t(low >> 16);
    version.m_build = int32_t(low & 0xFFFF);
    return version;
}

void TOstrelVersion::Parse(QStringView text)
{
    QString padded = text.toString();
    // An empty text has no part at all, so it becomes ".0.0.0": four empty-or-zero parts.
    qsizetype parts = padded.isEmpty() ? 0 : padded.count(QLatin1Char('.')) + 1;
    for (; parts < 4; ++parts)
        padded += QLatin1String(".0");

    const qsizetype p1 = padded.indexOf(QLatin1Char('.'));
    const qsizetype p2 = padded.indexOf(QLatin1Char('.'), p1 + 1);
    const qsizetype p3 = padded.indexOf(QLatin1Char('.'), p2 + 1);
    const QStringView all(padded);
    m_major = ReadPart(all.first(p1));
    m_minor = ReadPart(all.sliced(p1 + 1, p2 - p1 - 1));
    m_release = ReadPart(all.sliced(p2 + 1, p3 - p2 - 1));
    m_build = ReadPart(all.sliced(p3 + 1));
}

QString TOstrelVersion::AsString() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(m_major).arg(m_minor).arg(m_release).arg(m_build);
}

uint32_t TOstrelVersion::PackedHigh() const
{
    return uint32_t(m_major) * 65536u + uint32_t(m_minor);
}

uint32_t TOstrelVersion::PackedLow() const
{
    return uint32_t(m_release) * 65536u + uint32_t(m_build);
}

QString TOstrelVersion::PackedHighText() const
{
    return QString::number(PackedHigh());
}

QString TOstrelVersion::PackedLowText() const
{
    return QString::number(PackedLow());
}

bool TOstrelVersion::IsValid() const
{
    // Added with wrap-around, as the packed words are: no overflow trap on strange negative parts.
    const uint32_t sum = uint32_t(m_major) + uint32_t(m_minor) + uint32_t(m_release) + uint32_t(m_build);
    return int32_t(sum) > 0;
}

bool TOstrelVersion::IsNewerThan(const TOstrelVersion& other) const
{
    if (m_major != other.m_major)
        return m_major > other.m_major;
    if (m_minor != other.m_minor)
        return m_minor > other.m_minor;
    if (m_release != other.m_release)
        return m_release > other.m_release;
    return m_build > other.m_build;
}

bool TOstrelVersion::IsNewerThanPacked(uint32_t high, uint32_t low) const
{
    if (PackedHigh() != high)
        return PackedHigh() > high;
    return PackedLow() > low;
}
