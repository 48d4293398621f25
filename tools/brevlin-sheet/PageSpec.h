// The page of brevlin-sheet: a CUPS printer, explicit device dots, or a paper size at a resolution.
#pragma once

#include "platform/Printer.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A resolution "X" or "X,Y"; each between 1 and 9600 dots per inch.
std::optional<std::pair<int, int>> ParseDpi(const QString& text);
// Exactly `count` integers separated by commas, blanks allowed around each.
std::optional<std::vector<int>> ParseIntegers(const QString& text, int count);
// "A,B" as two integers.
std::optional<std::pair<int, int>> ParsePair(const QString& text);
