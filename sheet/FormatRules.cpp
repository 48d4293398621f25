// The official photo rules of each catalogue format: how tall the head is and where the eyes lie.
#include "sheet/FormatRules.h"

#include "sheet/PhotoFormats.h"

#include <array>
#include <stdexcept>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// The unit a rule is written in: the authority's own, so that each row reads like its source.
enum class Unit {
    Mm,
    In,
    PercentOfHeight,
};

// The edge an eye line is measured from, as the authority measures it.
enum class Edge {
    Bottom,
    Top,
};

struct EyeSpan {
    double min = 0;
    double max = 0;
    Edge from = Edge::Bottom;
};

struct RuleRow {
    const char* country = "";  // the catalogue entry's country, checked so that a row cannot slip to another format
    Unit unit = Unit::Mm;
    double headMin = 0;
    double headMax = 0;
    std::optional<EyeSpan> eyes;
    bool colour = false;
    const char* source = "";
};

constexpr std::nullopt_t kNoEyes = std::nullopt;
constexpr bool kColour = true;
constexpr bool kAnyColour = false;

constexpr double Inches(int whole, int numerator = 0, int denominator = 1)
{
    return whole + double(numerator) / denominator;
}

constexpr const char* kIcaoSource = "ICAO Doc 9303 proportions (no published national rule found)";
constexpr const char* kEuSource = "EU and Schengen passport and visa photo guidance after ICAO Doc 9303: head 32 to 36 mm";

// Where no national rule is known, ICAO Doc 9303's proportions: a head of 70 % to 80 % of the photo's height.
constexpr RuleRow Icao(const char* country)
{
    return { country, Unit::PercentOfHeight, 70, 80, kNoEyes, kAnyColour, kIcaoSource };
}

// One row per catalogue index, in the catalogue's order, in the unit the authority states.
const RuleRow kRuleRows[] = {
    Icao("Albania"),  // 0 40 x 50 mm
    Icao("Argentina"),  // 1 1,5 x 1,5 in
    Icao("Argentina - Passport"),  // 2 40 x 40 mm
    Icao("Australia"),  // 3 35 x 45 mm
    RuleRow{ "Austria", Unit::Mm, 32, 36, kNoEyes, kColour, kEuSource },  // 4 35 x 45 mm
    Icao("Bahamas"),  // 5 2 x 2 in
    Icao("Belarus"),  // 6 40 x 50 mm
    RuleRow{ "Belgium", Unit::Mm, 32, 36, kNoEyes, kColour, kEuSource },  // 7 35 x 45 mm
    Icao("Belize"),  // 8 2 x 2 in
    Icao("Bolivia"),  // 9 2 x 2 in
    Icao("Brazil - ID"),  // 10 30 x 40 mm
    Icao("Brazil - Passport"),  // 11 50 x 70 mm
    RuleRow{ "Bulgaria", Unit::Mm, 32, 36, kNoEyes, kColour, kEuSource },  // 12 35 x 45 mm
    RuleRow{ "Canada", Unit::Mm, 31, 36, kNoEyes, kColour,
        "Immigration, Refugees and Citizenship Canada, passport photo specifications: chin to crown 31 to 36 mm" },  // 13 50 x 70 mm
    Icao("Chile"),  // 14 30 x 40 mm
    RuleRow{ "China", Unit::Mm, 28, 33, kNoEyes, kColour,
        "Chinese passport and visa photo standard: head 28 to 33 mm" },  // 15 33 x 48 mm
    Icao("China 2G ID"),  // 16 26 x 32 mm
    Icao("Colombia"),  // 17 1,5 x 2,5 in
    RuleRow{ "Croatia", Unit::Mm, 32, 36, kNoEyes, kColour, kEuSource },  // 18 35 x 45 mm
    RuleRow{ "Czech Republic", Unit::Mm, 32, 36, kNoEyes, kColour, kEuSource },  // 19 35 x 45 mm
    RuleRow{ "Denmark", Unit::Mm, 32, 36, kNoEyes, kColour, kEuSource },  // 20 35 x 45 mm
    Icao("Estonia"),  // 21 40 x 50 mm
    Icao("Equator"),  // 22 35 x 45 mm
    RuleRow{ "Finland", Unit::Mm, 32, 36, kNoEyes, kColour, kEuSource },  // 23 35 x 45 mm
    RuleRow{ "France", Unit::Mm, 32, 36, kNoEyes, kColour, kEuSource },  // 24 35 x 45 mm
    RuleRow{ "Germany", Unit::Mm, 32, 36, kNoEyes, kColour, kEuSource },  // 25 35 x 45 mm
    Icao("Greece"),  // 26 40 x 60 mm
    Icao("Hong Kong"),  // 27 40 x 50 mm
    RuleRow{ "Hungary", Unit::Mm, 32, 36, kNoEyes, kColour, kEuSource },  // 28 35 x 45 mm
    Icao("Hungary - Traffic board"),  // 29 40 x 40 mm
    Icao("India"),  // 30 2 x 2 in
    Icao("Indonesia"),  // 31 2 x 2 in
    RuleRow{ "Ireland", Unit::Mm, 32, 36, kNoEyes, kColour, kEuSource },  // 32 35 x 45 mm
    Icao("Israel"),  // 33 35 x 45 mm
    RuleRow{ "Italy", Unit::Mm, 32, 36, kNoEyes, kColour, kEuSource },  // 34 35 x 45 mm
    Icao("Italy - Passport"),  // 35 40 x 40 mm
    Icao("Italy - Driving Licence"),  // 36 33 x 40 mm
    Icao("Jamaica"),  // 37 2 x 2 in
    Icao("Japan - Visa"),  // 38 35 x 45 mm
    Icao("Japan - ID"),  // 39 30 x 40 mm
    Icao("Kenya"),  // 40 35 x 45 mm
    Icao("Lebanon"),  // 41 2 x 2 in
    Icao("Malaysia"),  // 42 2 x 2 in
    Icao("Mexico"),  // 43 25 x 30 mm
    Icao("Morocco"),  // 44 35 x 45 mm
    RuleRow{ "Netherlands", Unit::Mm, 32, 36, kNoEyes, kColour, kEuSource },  // 45 35 x 45 mm
    Icao("New Zealand"),  // 46 35 x 45 mm
    Icao("Nigeria"),  // 47 35 x 45 mm
    Icao("Norway"),  // 48 35 x 45 mm
    Icao("Pakistan"),  // 49 2 x 2 in
    Icao("Panama"),  // 50 35 x 45 mm
    Icao("Peru"),  // 51 2 x 2 in
    Icao("Philippines"),  // 52 35 x 45 mm
    RuleRow{ "Poland", Unit::Mm, 32, 36, kNoEyes, kColour, kEuSource },  // 53 35 x 45 mm
    RuleRow{ "Portugal", Unit::Mm, 32, 36, kNoEyes, kColour, kEuSource },  // 54 35 x 45 mm
    RuleRow{ "Romania", Unit::Mm, 32, 36, kNoEyes, kColour, kEuSource },  // 55 35 x 45 mm
    Icao("Russia"),  // 56 35 x 45 mm
    Icao("Singapore"),  // 57 35 x 45 mm
    Icao("South Africa"),  // 58 35 x 45 mm
    Icao("Spain"),  // 59 26 x 32 mm
    RuleRow{ "Sweden", Unit::Mm, 32, 36, kNoEyes, kColour, kEuSource },  // 60 35 x 45 mm
    Icao("Switzerland"),  // 61 35 x 45 mm
    Icao("Taiwan"),  // 62 50 x 50 mm
    Icao("Tanzania"),  // 63 35 x 45 mm
    Icao("Thailand"),  // 64 2 x 2 in
    Icao("Trinidad and Tobago"),  // 65 43 x 53 mm
    Icao("Turkey"),  // 66 35 x 45 mm
    Icao("Turkey"),  // 67 45 x 60 mm
    Icao("United Kingdom"),  // 68 35 x 45 mm
    RuleRow{ "United States", Unit::In, Inches(1), Inches(1, 3, 8), EyeSpan{ Inches(1, 1, 8), Inches(1, 3, 8), Edge::Bottom }, kColour,
        "U.S. Department of State, photo requirements: head 1 to 1 3/8 in, eyes 1 1/8 to 1 3/8 in above the bottom; "
        "https://travel.state.gov/content/travel/en/passports/how-apply/photos.html" },  // 69 2 x 2 in
    Icao("Venezuela"),  // 70 2 x 2 in
    Icao("Zimbabwe"),  // 71 35 x 45 mm
};
static_assert(std::size(kRuleRows) == kFormatCount, "one rule row per catalogue format");

// The photo's height in the format's own unit, and that unit, as the catalogue label gives them.
struct FormatHeight {
    double value = 0;
    Unit unit = Unit::Mm;
};

FormatHeight HeightOf(int index)
{
    const auto format = ParseFormatLabel(FormatLabel(kPhotoFormats[index], [](const QString& text) { return text; }));
    if (!format)
        throw std::logic_error("photo format " + std::to_string(index) + " has no readable size");
    return { format->height, format->unit == QLatin1String("in") ? Unit::In : Unit::Mm };
}

// A length of the rule as a fraction of the photo's height. Inches over inches and millimetres over
// millimetres divide directly, so 1 3/8 in of a 2 in photo is exactly 0.6875.
double Fraction(double length, Unit unit, const FormatHeight& height)
{
    if (unit == Unit::PercentOfHeight)
        return length / 100;
    if (unit == height.unit)
        return length / height.value;
    const double lengthMm = unit == Unit::In ? length * 25.4 : length;
    const double heightMm = height.unit == Unit::In ? height.value * 25.4 : height.value;
    return lengthMm / heightMm;
}

std::array<FormatRule, kFormatCount> ConvertRows()
{
    std::array<FormatRule, kFormatCount> rules;
    for (int i = 0; i < kFormatCount; ++i) {
        const RuleRow& row = kRuleRows[i];
        if (std::string_view(row.country) != kPhotoFormats[i].country)
            throw std::logic_error("photo rule " + std::to_string(i) + " is for " + row.country + ", not for "
                + kPhotoFormats[i].country);
        const FormatHeight height = HeightOf(i);
        FormatRule& rule = rules[i];
        rule.head = { Fraction(row.headMin, row.unit, height), Fraction(row.headMax, row.unit, height) };
        if (row.eyes) {
            const RuleRange span { Fraction(row.eyes->min, row.unit, height), Fraction(row.eyes->max, row.unit, height) };
            rule.eyes = row.eyes->from == Edge::Bottom ? span : RuleRange { 1 - span.max, 1 - span.min };
        }
        rule.colour = row.colour;
        rule.source = row.source;
    }
    return rules;
}

}  // namespace

const FormatRule& FormatRuleAt(int index)
{
    if (index < 0 || index >= kFormatCount)
        throw std::out_of_range("no photo format " + std::to_string(index));
    static const std::array<FormatRule, kFormatCount> rules = ConvertRows();
    return rules[index];
}
