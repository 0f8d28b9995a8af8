/*
 * Tests how table formats and row texts are parsed. A format gives per column an alignment mark (^
 * centre, > right, < left, none meaning left) and a width, split by the first separator character;
 * the trailing row separator may be left out. A width that is not a number throws Failure.
 */
#include "base/failure.h"
#include "output/page/table_format.h"

#include <gtest/gtest.h>

namespace zpx {
namespace {

struct FormatCase {
    const char* format;
    const char* sep;
    std::vector<double> widths;
    std::vector<HAlign> aligns;
};

TEST(TableFormat, ParsesTheFormatsReportsPass) {
    const FormatCase cases[] = {
        {"^3000|>1200|>1200;",
         "|;",
         {3000, 1200, 1200},
         {HAlign::Centre, HAlign::Right, HAlign::Right}},
        {"<2400#>900#>1250;",
         "#;",
         {2400, 900, 1250},
         {HAlign::Left, HAlign::Right, HAlign::Right}},
        {"2500#>550", "#;", {2500, 550}, {HAlign::Left, HAlign::Right}},
        // pieces joined by the ranking reports
        {">600|<2500|>800|>1100;",
         "|;",
         {600, 2500, 800, 1100},
         {HAlign::Right, HAlign::Left, HAlign::Right, HAlign::Right}},
        // the other separator is just text, so "|" does not split a "#;" format
        {"^3000|^2400;", "|;", {3000, 2400}, {HAlign::Centre, HAlign::Centre}},
    };
    for (const FormatCase& c : cases) {
        const QString sep = QString::fromUtf8(c.sep);
        // sep[0] splits columns and sep[1] ends the format.
        const auto columns = parseTableFormat(QString::fromUtf8(c.format), sep[0], sep[1]);
        // Asserting the count first keeps the indexed checks below in range.
        ASSERT_EQ(columns.size(), c.widths.size()) << c.format;
        for (size_t i = 0; i < columns.size(); ++i) {
            EXPECT_DOUBLE_EQ(columns[i].width, c.widths[i]) << c.format << " column " << i;
            EXPECT_EQ(columns[i].align, c.aligns[i]) << c.format << " column " << i;
        }
    }
}

TEST(TableFormat, RejectsAWidthThatIsNotANumber) {
    EXPECT_THROW(parseTableFormat(QStringLiteral(">12a0|<300;"), '|', ';'), Failure);
}

TEST(TableFormat, SplitsRowsAndDropsOneTrailingRowSeparator) {
    // Empty input gives no rows, not one empty row.
    EXPECT_TRUE(splitTableRows(QString(), '#', ';').empty());
    // The final ';' ends the second row without making a third.
    const auto rows = splitTableRows(QStringLiteral("1#牛肉麵#10;2#滷肉飯#8;"), '#', ';');
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], (QStringList{"2", "滷肉飯", "8"}));
    // an empty last row written on purpose stays
    EXPECT_EQ(splitTableRows(QStringLiteral("a;;"), '#', ';').size(), 2u);
}

} // namespace
} // namespace zpx
