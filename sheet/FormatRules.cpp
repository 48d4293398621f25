// The official photo rules of each catalogue format: how tall the head is and where the eyes lie.
#include "sheet/FormatRules.h"

#include "sheet/PhotoFormats.h"

#include <array>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// The unit a rule is written in: the authority's own, so that each row reads like its source.
enum class Unit {
    Mm,
    In,
    PercentOfHeight,
};

// An eye line above the photo's bottom edge, in the row's unit.
struct EyeSpan {
    double min = 0;
    double max = 0;
};

struct RuleRow {
    const char* country = ""; // the catalogue entry's country, checked so that a row cannot slip to another format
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
constexpr const char* kEuSource = "EU member states' passport and Schengen visa photo guidance after ICAO Doc 9303: "
                                  "head (chin to crown) 32 to 36 mm, colour";

// Where no national rule is known, ICAO Doc 9303's proportions: a head of 70 % to 80 % of the photo's height.
constexpr RuleRow Icao(const char* country)
{
    return { country, Unit::PercentOfHeight, 70, 80, kNoEyes, kAnyColour, kIcaoSource };
}

// The 35 x 45 mm photo of the EU and Schengen guidance.
constexpr RuleRow Eu(const char* country)
{
    return { country, Unit::Mm, 32, 36, kNoEyes, kColour, kEuSource };
}

// clang-format off
// One row per catalogue index, in the catalogue's order, in the unit the authority states. A rule written for
// another photo size than the catalogue's is not carried over: the row falls back to ICAO's proportions.
const RuleRow kRuleRows[] = {
    Icao("Albania"),  // 0 40 x 50 mm
    Icao("Argentina"),  // 1 1,5 x 1,5 in
    Icao("Argentina - Passport"),  // 2 40 x 40 mm
    RuleRow{ "Australia", Unit::Mm, 32, 36, kNoEyes, kColour,
        "Australian Passport Office, photo guidelines: chin to crown 32 to 36 mm, colour; "
        "https://www.passports.gov.au/getting-passport-how-it-works/photo-guidelines" },  // 3 35 x 45 mm
    RuleRow{ "Austria", Unit::Mm, 30, 36, kNoEyes, kColour,
        "Federal Ministry of the Interior, passport photo criteria: head from the tip of the chin to the crown about "
        "two thirds of the photo (30 mm) and at most 36 mm, colour; https://www.bmi.gv.at/607/Passbild_Kriterien.aspx" },  // 4 35 x 45 mm
    Icao("Bahamas"),  // 5 2 x 2 in
    RuleRow{ "Belarus", Unit::Mm, 32, 35, kNoEyes, kAnyColour,
        "Embassy of Belarus in Italy, passport photo requirements: 40 x 50 mm print, face from the chin to the top of "
        "the head 32 to 35 mm; https://italy.mfa.gov.by/it/consular_issues/passport/foto/" },  // 6 40 x 50 mm
    RuleRow{ "Belgium", Unit::Mm, 31, 36, kNoEyes, kAnyColour,
        "Federal Public Service Interior, ICAO photo norm for identity cards and passports (from 16 January 2017, "
        "as published by the municipalities): length of the face 31 to 36 mm" },  // 7 35 x 45 mm
    Icao("Belize"),  // 8 2 x 2 in
    Icao("Bolivia"),  // 9 2 x 2 in
    Icao("Brazil - ID"),  // 10 30 x 40 mm
    Icao("Brazil - Passport"),  // 11 50 x 70 mm
    Eu("Bulgaria"),  // 12 35 x 45 mm
    RuleRow{ "Canada", Unit::Mm, 31, 36, kNoEyes, kAnyColour,
        "Immigration, Refugees and Citizenship Canada, passport photo requirements: chin to crown 31 to 36 mm, "
        "colour or black and white; "
        "https://www.canada.ca/en/immigration-refugees-citizenship/services/canadian-passports/photos.html" },  // 13 50 x 70 mm
    Icao("Chile"),  // 14 30 x 40 mm
    RuleRow{ "China", Unit::Mm, 28, 33, kNoEyes, kColour,
        "Chinese embassies and consulates, passport and travel document photo requirements: head (chin to crown) "
        "28 to 33 mm, colour" },  // 15 33 x 48 mm
    RuleRow{ "China 2G ID", Unit::PercentOfHeight, 70, 80, kNoEyes, kColour,
        "ICAO Doc 9303 proportions (no published national rule found); colour: Ministry of Public Security, "
        "GA 461-2004 (gives pixel positions only: hair top 7 to 21 px below the top edge, eyes at least 207 px "
        "above the bottom edge of 441 px)" },  // 16 26 x 32 mm
    Icao("Colombia"),  // 17 1,5 x 2,5 in
    Eu("Croatia"),  // 18 35 x 45 mm
    RuleRow{ "Czech Republic", Unit::Mm, 32, 36, kNoEyes, kAnyColour,
        "EU passport photo guidance after ICAO Doc 9303: head 32 to 36 mm; Ministry of the Interior decree "
        "400/2011 Coll., section 7: black and white or colour, at least 2 mm above the head" },  // 19 35 x 45 mm
    RuleRow{ "Denmark", Unit::Mm, 30, 36, kNoEyes, kAnyColour,
        "Danish National Police, passport photo rules: head 30 to 36 mm from the tip of the chin to the top of the "
        "hair, colour or black and white" },  // 20 35 x 45 mm
    RuleRow{ "Estonia", Unit::PercentOfHeight, 70, 80, kNoEyes, kColour,
        "Police and Border Guard Board, document photo requirements: chin to top of the head 70 % to 80 % of the "
        "height, colour" },  // 21 40 x 50 mm
    Icao("Ecuador"),  // 22 35 x 45 mm
    RuleRow{ "Finland", Unit::Mm, 32, 36, kNoEyes, kAnyColour,
        "EU passport photo guidance after ICAO Doc 9303: head 32 to 36 mm; Ministry of the Interior decree "
        "532/2015 (for 36 x 47 mm photos): chin to crown 32 to 36 mm, black and white or colour; "
        "https://finlex.fi/sv/laki/alkup/2015/20150532" },  // 23 35 x 45 mm
    RuleRow{ "France", Unit::Mm, 32, 36, kNoEyes, kAnyColour,
        "Agence nationale des titres securises (ANTS), identity photo: face 32 to 36 mm from the bottom of the chin "
        "to the top of the skull (hair left out), colour strongly recommended; "
        "https://passeport.ants.gouv.fr/Vos-demarches/Photographie-d-identite" },  // 24 35 x 45 mm
    RuleRow{ "Germany", Unit::Mm, 32, 36, kNoEyes, kAnyColour,
        "Federal Ministry of the Interior and Bundesdruckerei, Fotomustertafel: face 32 to 36 mm from the tip of "
        "the chin to the top of the head (hairstyle left aside; refused only below 27 or above 40 mm), black and "
        "white or colour" },  // 25 35 x 45 mm
    RuleRow{ "Greece", Unit::Mm, 31, 35, EyeSpan{ 30, 39 }, kColour,
        "Hellenic Police, technical photograph standards for passports (2006): face from the jaw to the top of "
        "the head 31 to 35 mm, eyes 30 to 39 mm above the bottom, natural colours; "
        "https://www.minocp.gov.gr/en/2008/05/02/02-01-2006-technical-photograph-standards-for-the-new-passports/" },  // 26 40 x 60 mm
    RuleRow{ "Hong Kong", Unit::Mm, 32, 36, kNoEyes, kColour,
        "Immigration Department of Hong Kong, photo requirements for travel documents: chin to crown 32 to 36 mm, "
        "colour; https://www.immd.gov.hk/eng/residents/immigration/traveldoc/photorequirements.html" },  // 27 40 x 50 mm
    Eu("Hungary"),  // 28 35 x 45 mm
    Icao("Hungary - Traffic board"),  // 29 40 x 40 mm
    RuleRow{ "India", Unit::In, Inches(1), Inches(1, 3, 8), EyeSpan{ Inches(1, 1, 8), Inches(1, 3, 8) },
        kColour,
        "Indian missions in the United States, passport photo requirements for 2 x 2 in photos: head 1 to "
        "1 3/8 in, eyes 1 1/8 to 1 3/8 in above the bottom, colour" },  // 30 2 x 2 in
    Icao("Indonesia"),  // 31 2 x 2 in
    RuleRow{ "Ireland", Unit::Mm, 32, 36, kNoEyes, kAnyColour,
        "EU passport photo guidance after ICAO Doc 9303: head 32 to 36 mm; Department of Foreign Affairs: paper "
        "photos may be black and white (online photos colour); https://www.dfa.ie/passportonline/photographerguidelines/" },  // 32 35 x 45 mm
    Icao("Israel"),  // 33 35 x 45 mm
    Eu("Italy"),  // 34 35 x 45 mm
    Icao("Italy - Passport"),  // 35 40 x 40 mm
    Icao("Italy - Driving Licence"),  // 36 33 x 40 mm
    RuleRow{ "Jamaica", Unit::Mm, 25, 35, kNoEyes, kColour,
        "Passport, Immigration and Citizenship Agency, passport photo requirements: face 25 to 35 mm from the chin "
        "to the top of the head, colour; "
        "http://www.pica.gov.jm/passport-servies/general-passport-information/passport-photo-requirements/" },  // 37 2 x 2 in
    Icao("Japan - Visa"),  // 38 35 x 45 mm
    RuleRow{ "Japan - ID", Unit::Mm, 22, 28, kNoEyes, kAnyColour,
        "Immigration Services Agency of Japan, photo standard for residence applications: face from the top of "
        "the head (hair included) to the chin 25 mm +/- 3 mm, colour or monochrome; "
        "https://www.moj.go.jp/isa/applications/status/photo_info_00002.html" },  // 39 30 x 40 mm
    Icao("Kenya"),  // 40 35 x 45 mm
    Icao("Lebanon"),  // 41 2 x 2 in
    Icao("Malaysia"),  // 42 2 x 2 in
    Icao("Mexico"),  // 43 25 x 30 mm
    Icao("Morocco"),  // 44 35 x 45 mm
    RuleRow{ "Netherlands", Unit::Mm, 26, 30, kNoEyes, kColour,
        "Ministry of the Interior (RvIG), Fotomatrix: from age 11, chin to crown 26 to 30 mm, colour; "
        "photo guidelines published on government.nl, 18 June 2020" },  // 45 35 x 45 mm
    RuleRow{ "New Zealand", Unit::Mm, 32, 36, kNoEyes, kColour,
        "Department of Internal Affairs, passport photo requirements: head 32 mm (70 %) to 36 mm (80 %), colour "
        "(black and white not accepted)" },  // 46 35 x 45 mm
    Icao("Nigeria"),  // 47 35 x 45 mm
    RuleRow{ "Norway", Unit::PercentOfHeight, 70, 80, kNoEyes, kAnyColour,
        "Norwegian Police, passport photo requirements: face 70 % to 80 % of the photo, colour or black and "
        "white" },  // 48 35 x 45 mm
    Icao("Pakistan"),  // 49 2 x 2 in
    Icao("Panama"),  // 50 35 x 45 mm
    Icao("Peru"),  // 51 2 x 2 in
    Icao("Philippines"),  // 52 35 x 45 mm
    RuleRow{ "Poland", Unit::Mm, 31, 36, EyeSpan{ 20, 30 }, kColour,
        "Minister of the Interior and Administration, regulation of 8 July 2019 (Dz. U. 2019 item 1313): colour, face "
        "70 % to 80 % of the photo; passport offices' guidance: face 31 to 36 mm, eyes 20 to 30 mm above the bottom "
        "edge; https://www.gov.pl/web/gov/zdjecie-do-dowodu-lub-paszportu" },  // 53 35 x 45 mm
    Eu("Portugal"),  // 54 35 x 45 mm
    Eu("Romania"),  // 55 35 x 45 mm
    RuleRow{ "Russia", Unit::PercentOfHeight, 70, 80, kNoEyes, kAnyColour,
        "Ministry of Internal Affairs of Russia, passport regulation: face oval 70 % to 80 % of the photo, black "
        "and white or colour" },  // 56 35 x 45 mm
    RuleRow{ "Singapore", Unit::Mm, 25, 35, kNoEyes, kColour,
        "Immigration and Checkpoints Authority, photo guidelines: chin to crown 25 to 35 mm, colour; "
        "https://www.ica.gov.sg/photo-guidelines" },  // 57 35 x 45 mm
    RuleRow{ "South Africa", Unit::PercentOfHeight, 70, 80, kNoEyes, kColour,
        "Department of Home Affairs, passport and ID photograph requirements: face 70 % to 80 % of the "
        "photograph, colour for passports" },  // 58 35 x 45 mm
    RuleRow{ "Spain", Unit::PercentOfHeight, 70, 80, kNoEyes, kColour,
        "ICAO Doc 9303 proportions (no published national rule found); colour: Ministry of the Interior, DNI "
        "photo 32 x 26 mm in colour on a white background" },  // 59 26 x 32 mm
    Eu("Sweden"),  // 60 35 x 45 mm
    RuleRow{ "Switzerland", Unit::Mm, 29, 34, kNoEyes, kAnyColour,
        "Federal Office of Police (fedpol), Fotomustertafel for passports and identity cards: face height 29 to "
        "34 mm" },  // 61 35 x 45 mm
    Icao("Taiwan"),  // 62 50 x 50 mm
    Icao("Tanzania"),  // 63 35 x 45 mm
    Icao("Thailand"),  // 64 2 x 2 in
    Icao("Trinidad and Tobago"),  // 65 43 x 53 mm
    Icao("Turkey"),  // 66 35 x 45 mm
    Icao("Turkey"),  // 67 45 x 60 mm
    RuleRow{ "United Kingdom", Unit::Mm, 29, 34, kNoEyes, kColour,
        "HM Passport Office, photos for passports: crown of the head to the chin 29 to 34 mm, colour; "
        "https://www.gov.uk/photos-for-passports" },  // 68 35 x 45 mm
    RuleRow{ "United States", Unit::In, Inches(1), Inches(1, 3, 8),
        EyeSpan{ Inches(1, 1, 8), Inches(1, 3, 8) }, kColour,
        "U.S. Department of State, passport photo requirements: head 1 to 1 3/8 in, eyes 1 1/8 to 1 3/8 in above "
        "the bottom, colour; https://travel.state.gov/content/travel/en/passports/how-apply/photos.html" },  // 69 2 x 2 in
    Icao("Venezuela"),  // 70 2 x 2 in
    Icao("Zimbabwe"),  // 71 35 x 45 mm
};
// clang-format on
static_assert(std::size(kRuleRows) == kFormatCount, "one rule row per catalogue format");

// The photo's height in the format's own unit, and that unit, as the catalogue label gives them.
struct FormatHeight {
    double value = 0;
    Unit unit = Unit::Mm;
};

FormatHeight HeightOf(int index)
{
    const auto format = CatalogueFormat(index);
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
            throw std::logic_error(
                "photo rule " + std::to_string(i) + " is for " + row.country + ", not for " + kPhotoFormats[i].country);
        const FormatHeight height = HeightOf(i);
        FormatRule& rule = rules[i];
        rule.head = { Fraction(row.headMin, row.unit, height), Fraction(row.headMax, row.unit, height) };
        if (row.eyes) {
            rule.eyes
                = RuleRange { Fraction(row.eyes->min, row.unit, height), Fraction(row.eyes->max, row.unit, height) };
        }
        rule.colour = row.colour;
        rule.source = row.source;
    }
    return rules;
}

} // namespace

const FormatRule& FormatRuleAt(int index)
{
    if (index < 0 || index >= kFormatCount)
        throw std::out_of_range("no photo format " + std::to_string(index));
    static const std::array<FormatRule, kFormatCount> rules = ConvertRows();
    return rules[index];
}
