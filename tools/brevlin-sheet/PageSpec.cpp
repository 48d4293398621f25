// The page of brevlin-sheet.
#include "tools/brevlin-sheet/PageSpec.h"

std::optional<std::vector<int>> ParseIntegers(const QString& text, int count)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != count)
        return std::nullopt;
    std::vector<int> values;
    for (const QString& part : parts) {
        bool ok = false;
        values.push_back(part.trimmed().toInt(&ok));
        if (!ok)
            return std::nullopt;
    }
    return values;
}

std::optional<std::pair<int, int>> ParsePair(const QString& text)
{
    const std::optional<std::vector<int>> values = ParseIntegers(text, 2);
    if (!values)
        return std::nullopt;
    return std::pair { (*values)[0], (*values)[1] };
}

std::optional<std::pair<int, int>> ParseDpi(const QString& text)
{
    std::optional<std::pair<int, int>> dpi;
    bool ok = false;
    const int single = text.trimmed().toInt(&ok);
    dpi = ok ? std::optional(std::pair { single, single }) : ParsePair(text);
    if (!dpi || dpi->first < 1 || dpi->second < 1 || dpi->first > 9600 || dpi->second > 9600)
        return std::nullopt;
    return dpi;
}
