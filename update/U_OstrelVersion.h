// TOstrelVersion: a four-part version number a.b.c.d, read from text, packed into two words and compared.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

// One version number: major, minor, release and build. Reading never fails: what cannot be read gives 0,
// and a version whose parts add up to 0 or less is "no version" (IsValid false), which is how the update
// check tells a real reply from an error page. A plain value; safe to copy between threads.
class TOstrelVersion {
public:
    // The version 0.0.0.0.
    TOstrelVersion() = default;
    // A version read from `text` with Parse.
    explicit TOstrelVersion(QStringView text);
    // A version from its packed words: high = major × 65536 + minor, low = release × 65536 + build.
    static TOstrelVersion CreatePacked(uint32_t high, uint32_t low);

    // Replaces all four parts with those read from `text`, exactly as it comes (nothing trimmed): parts are
    // separated by the first three dots (the build takes the rest), missing parts count as 0, each part
    // is a signed 32-bit integer ("$", "x" or "0x" for hexadecimal), and anything unreadable or above
    // 65535 gives 0.
    void Parse(QStringView text);

    int32_t Major() const { return m_major; }
    int32_t Minor() const { return m_minor; }
    int32_t Release() const { return m_release; }
    int32_t Build() const { return m_build; }

    // The four parts as signed decimals joined by ".", such as 3.4.7.120.
    QString AsString() const;
    // Major × 65536 + Minor, with 32-bit wrap-around.
    uint32_t PackedHigh() const;
    // Release × 65536 + Build, with 32-bit wrap-around.
    uint32_t PackedLow() const;
    // PackedHigh as unsigned decimal text.
    QString PackedHighText() const;
    // PackedLow as unsigned decimal text.
    QString PackedLowText() const;
    // True when the four parts add up (signed 32-bit) to more than 0.
    bool IsValid() const;
    // True when this version is strictly greater than `other`, part by part as signed numbers.
    bool IsNewerThan(const TOstrelVersion& other) const;
    // True when this version's packed pair is strictly greater than (high, low), as unsigned numbers.
    bool IsNewerThanPacked(uint32_t high, uint32_t low) const;

private:
    int32_t m_major = 0;
    int32_t m_minor = 0;
    int32_t m_release = 0;
    int32_t m_build = 0;
};
