// The page of brevlin-sheet: a CUPS printer, explicit device dots, or a paper size at a resolution.
#pragma once

#include "platform/Printer.h"

#include <QString>
#include <QStringList>

#include <optional>

// A resolution "X" or "X,Y"; each between 1 and 9600 dots per inch.
std::optional<std::pair<int, int>> ParseDpi(const QString& text);
// "A,B" as two integers.
std::optional<std::pair<int, int>> ParsePair(const QString& text);
