// The official rules of each catalogue format for the face in the photo: the head's height, the eye
// line's height and whether the photo must be in colour.
#pragma once

#include <optional>

// A range as fractions of the photo's height.
struct RuleRange {
    double min = 0;
    double max = 0;
    bool operator==(const RuleRange&) const = default;
};

struct FormatRule {
    RuleRange head;                 // chin to crown (top of the hair)
    std::optional<RuleRange> eyes;  // eye line above the photo's bottom edge, where the rule gives one
    bool colour = false;            // the rule requires a colour photo
    const char* source = "";        // where the numbers come from (document / authority, and URL when public)
};

// The rule of catalogue index `index`; throws std::out_of_range outside 0..kFormatCount-1.
// The table is converted on first use and never changes after; safe to read from any thread.
const FormatRule& FormatRuleAt(int index);
