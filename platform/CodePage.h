// The 8-bit Windows code pages of language files: which one a font character set names, and text decoded
// from and encoded into it through iconv.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Code page 0 stands for "no code page": each byte is the character of the same number (Latin-1).
constexpr int kLatin1CodePage = 0;

// The Windows code page of a font character set: 0, 1 and 255 give 1252, 204 gives 1251, 128 gives 932, ...;
// 2 (symbols) gives kLatin1CodePage; a character set the table does not know gives 1252.
int CodePageOfCharset(int charset);

// `bytes` read in code page `codePage`. A byte or byte sequence the code page does not define becomes U+FFFD
// and decoding goes on after it; a code page this system cannot convert reads the bytes as Latin-1.
QString DecodeCodePage(const QByteArray& bytes, int codePage);

// `text` written in code page `codePage`; a character the code page cannot hold becomes "?". A code page this
// system cannot convert writes Latin-1.
QByteArray EncodeCodePage(const QString& text, int codePage);

// DecodeCodePage in the code page of a font character set.
QString DecodeCharset(const QByteArray& bytes, int charset);
// EncodeCodePage in the code page of a font character set.
QByteArray EncodeCharset(const QString& text, int charset);

} // namespace platform
