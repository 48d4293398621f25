// The page of brevlin-sheet.
#include "tools/brevlin-sheet/PageSpec.h"

std::optional<std::pair<int, int>> ParsePair(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    bool okA = false;
    bool okB = false;
    const int a = parts[0].trimmed().toInt(&okA);
    const int b = parts[1].trimmed().toInt(&okB);
    if (!okA || !okB)
        return std::nullopt;
    return std::pair { a, b };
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
