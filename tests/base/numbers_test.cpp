/*
 * Tests number formatting and parsing: pattern formats rounding halves away from zero on the
 * decimal value, shortest plain text, percentage shares and the reading of a leading number.
 */
#include "base/numbers.h"

#include <gtest/gtest.h>

namespace zpx {
namespace {

TEST(Numbers, PatternFormatRoundsHalvesAwayFromZero) {
    // 2.675 and 1.005 sit just below their halves in binary, yet round up; -0.4 gives "0" with no
    // sign; 999.5 carries into a new comma group.
    const std::tuple<double, const char*, const char*> cases[] = {
        {0, "#,##0", "0"},
        {2.5, "#,##0", "3"},
        {-2.5, "#,##0", "-3"},
        {3.5, "#,##0", "4"},
        {0.49999, "#,##0", "0"},
        {-0.4, "#,##0", "0"}, // no "-0"
        {1234567.5, "#,##0", "1,234,568"},
        {-1234567.49, "#,##0", "-1,234,567"},
        {999.5, "#,##0", "1,000"},
        {2.675, "#,##0.00", "2.68"}, // judged on the decimal value, not the binary one
        {1.005, "0.00", "1.01"},
        {1234.5, "0", "1235"},
        {0.1 + 0.2, "#,##0.0", "0.3"},
        {100, "#,##0.00", "100.00"},
    };
    for (const auto& [value, pattern, text] : cases)
        EXPECT_EQ(formatNumber(value, QString::fromUtf8(pattern)), QString::fromUtf8(text))
            << value << " " << pattern;
}

TEST(Numbers, PlainNumbersAreShortest) {
    // Plain text keeps at most fifteen significant digits, so 1/3 shows fifteen threes and 0.1 +
    // 0.2 shows 0.3; -0.0 shows as "0".
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {12, "12"},
        {12.5, "12.5"},
        {-3, "-3"},
        {0.1 + 0.2, "0.3"},
        {1e6, "1000000"},
        {0.05, "0.05"},
        {33.33, "33.33"},
        {123456789012345.0, "123456789012345"},
        {1.0 / 3, "0.333333333333333"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(plainNumber(value), QString::fromUtf8(text)) << value;
}

TEST(Numbers, ShareRule) {
    // The share is part / whole × 100 with at most two decimals and no trailing zeros (1/3 gives
    // 33.33%); a zero whole gives 0%.
    const std::tuple<double, double, const char*> cases[] = {
        {1, 8, "12.5%"}, {1, 3, "33.33%"},     {2, 3, "66.67%"},  {5, 0, "0%"},
        {0, 7, "0%"},    {125, 1000, "12.5%"}, {-1, 8, "-12.5%"}, {3, 3, "100%"},
    };
    for (const auto& [part, whole, text] : cases)
        EXPECT_EQ(shareText(part, whole), QString::fromUtf8(text)) << part << "/" << whole;
}

TEST(Numbers, LeadingNumberParsing) {
    // Leading blanks are skipped and reading stops at the first character that cannot continue a
    // number: "1e" gives 1 because an exponent needs digits, and "1,234" gives 1 because a comma
    // ends the number.
    const std::pair<const char*, double> cases[] = {
        {"12abc", 12}, {"", 0},         {" 2.5x", 2.5}, {"abc", 0},
        {"-7", -7},    {"+3.25", 3.25}, {".5", 0.5},    {"1e3", 1000},
        {"1e", 1},     {"12.50", 12.5}, {"1,234", 1},   {"  -0.75 ", -0.75},
    };
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(text)), value) << text;
}

} // namespace
} // namespace zpx
