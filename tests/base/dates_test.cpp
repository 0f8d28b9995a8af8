/*
 * Tests how dates are shown, parsed back to the canonical yyyy/MM/dd text and turned into SQL
 * literals, together with the quoting of text literals. Every result depends on the globals
 * gCalendar, gDateSep, gDateQuot and gDBType, which the tests set case by case. The fixture's
 * TearDown puts them back to the defaults the other tests assume. CC patterns are ROC years: 2023
 * is shown as 112 (2023 - 1911) and a typed 92 is read as 2003.
 */
#include "base/dates.h"
#include "base/failure.h"
#include "base/globals.h"
#include "base/sql_literals.h"
#include "date_entry_cases.h"

#include <gtest/gtest.h>

namespace zpx {
namespace {

// Restores the calendar and dialect globals each test changes.
class DateGlobals : public ::testing::Test {
protected:
    void TearDown() override {
        gCalendar = QStringLiteral("YYYY/MM/DD");
        gDateSep = QStringLiteral("/");
        gDateQuot = QStringLiteral("'");
        // An empty gDBType leaves QuotStr with no dialect, so it takes no SQLite-only path.
        gDBType.clear();
    }
};

using DisplayCase = std::tuple<const char*, const char*, const char*>; // calendar, sep, shown

TEST_F(DateGlobals, DisplayFormOfEveryCalendar) {
    const QDate day(2023, 11, 6);
    // Only some patterns take the separator: YYYY/MM/DD and CC/MM/DD use "-" or "." in place of
    // "/", while YYYY/MM and MM/DD/YY keep their slashes under "-", and the dotted patterns keep
    // their dots under "/".
    const DisplayCase cases[] = {
        {"YYYY/MM/DD", "/", "2023/11/06"}, {"YYYY/MM/DD", "-", "2023-11-06"},
        {"YY/MM/DD", "/", "23/11/06"},     {"CC/MM/DD", "/", "112/11/06"},
        {"CC/MM/DD", ".", "112.11.06"},    {"CCMMDD", "/", "1121106"},
        {"YYMMDD", "/", "231106"},         {"YYYY/MM", "-", "2023/11"},
        {"DD.MM.YYYY", "/", "06.11.2023"}, {"MM/DD/YY", "-", "11/06/23"},
        {"yyyy/mm/dd", "/", "yyyy/mm/dd"}, // compared with case: an unknown pattern
        {"CC.MM.DD", "/", "112.11.06"},
    };
    for (const auto& [calendar, sep, shown] : cases) {
        gCalendar = QString::fromUtf8(calendar);
        gDateSep = QString::fromUtf8(sep);
        EXPECT_EQ(DBDateDisp(day), QString::fromUtf8(shown)) << calendar << " sep " << sep;
    }
    gCalendar = QStringLiteral("CC/MM/DD");
    // 2003 - 1911 = 92, shown with two digits and no padding to three.
    EXPECT_EQ(DBDateDisp(QDate(2003, 11, 6)), QStringLiteral("92/11/06"));
    // A null date, or text that is not a date, shows as an empty string.
    EXPECT_EQ(DBDateDisp(QDate()), QString());
    EXPECT_EQ(DBDateDisp(QStringLiteral("not a date")), QString());
}

using SaveCase = std::tuple<const char*, const char*, const char*>; // calendar, typed, canonical

TEST_F(DateGlobals, CanonicalFormFromTypedText) {
    // An empty result means the text was refused. YYYY/MM/DD wants exactly ten characters but
    // takes "-" as well as "/"; CC/MM/DD refuses bare digits, which only CCMMDD and YYMMDD accept;
    // YY/MM/DD takes a one-digit month; impossible days such as 2023/02/29 or 23/11/31 are
    // refused.
    const SaveCase cases[] = {
        {"YYYY/MM/DD", "2023/11/06", "2023/11/06"},
        {"YYYY/MM/DD", "2023-11-06", "2023/11/06"}, // always the canonical form
        {"YYYY/MM/DD", "2023/11/6", ""},            // nine characters
        {"YYYY/MM/DD", "2023/13/01", ""},
        {"YYYY/MM/DD", "2023/02/29", ""},
        {"YYYY/MM/DD", "2024/02/29", "2024/02/29"},
        {"CC/MM/DD", "92/11/06", "2003/11/06"},
        {"CC/MM/DD", "92/02/30", ""},
        {"CC/MM/DD", "921106", ""},
        {"CC/MM/DD", "115/12/01", "2026/12/01"},
        {"CC/MM/DD", "115/1/01", ""},
        {"CCMMDD", "1151201", "2026/12/01"}, // the display form itself, as a box starts
        {"CCMMDD", "921106", "2003/11/06"},
        {"YYMMDD", "261201", "2026/12/01"},
        {"YY/MM/DD", "26/9/20", "2026/09/20"},
        {"YY/MM/DD", "23/11/06", "2023/11/06"},
        {"YY/MM/DD", " 23/11/06 ", "2023/11/06"}, // trimmed for the date test
        {"YY/MM/DD", "23/11/31", ""},
        {"YYYY/MM/DD", "", ""},
    };
    for (const auto& [calendar, typed, canonical] : cases) {
        gCalendar = QString::fromUtf8(calendar);
        EXPECT_EQ(DBDateSave(QString::fromUtf8(typed)), QString::fromUtf8(canonical))
            << calendar << " typed '" << typed << "'";
    }
}

// Every form's own display text, as the boxes start, is read back as its date.
TEST_F(DateGlobals, DisplayFormIsReadBackByEveryCalendar) {
    // Each calendar is crossed with both separators and three days: 2003 has a two-digit ROC year
    // (92), 2026/12/31 ends a year and 2024/02/29 is a leap day.
    const char* calendars[] = {"YYYY/MM/DD", "YY/MM/DD", "CC/MM/DD", "CCMMDD",
                               "YYMMDD",     "YYYY/MM",  "CC.MM.DD", "DD.MM.YYYY"};
    const QDate days[] = {QDate(2003, 11, 6), QDate(2026, 12, 31), QDate(2024, 2, 29)};
    for (const char* sep : {"/", "-"}) {
        gDateSep = QString::fromUtf8(sep);
        for (const char* calendar : calendars) {
            gCalendar = QString::fromUtf8(calendar);
            for (const QDate& day : days) {
                const QString canonical = day.toString(QStringLiteral("yyyy/MM/dd"));
                const QString shown = dateBoxDisp(day);
                EXPECT_EQ(DBDateSave(shown), canonical) << calendar << ' ' << shown.toStdString();
                // The date box check must accept the shown text, and what it returns must still
                // save to the same canonical date.
                const auto checked = checkTypedDate(shown);
                ASSERT_TRUE(checked) << calendar << ' ' << shown.toStdString();
                EXPECT_EQ(DBDateSave(*checked), canonical)
                    << calendar << ' ' << shown.toStdString();
            }
        }
    }
}

TEST_F(DateGlobals, DateBoxCheckOfTypedTextUnderEveryCalendar) {
    // A null shown field in the shared table marks text the check must refuse; an accepted text
    // must also save to the case's canonical form.
    for (const test::DateEntryCase& c : test::kDateEntryCases) {
        gCalendar = QString::fromUtf8(c.calendar);
        const auto shown = checkTypedDate(QString::fromUtf8(c.typed));
        if (!c.shown) {
            EXPECT_FALSE(shown) << c.calendar << " typed " << c.typed;
            continue;
        }
        ASSERT_TRUE(shown) << c.calendar << " typed " << c.typed;
        EXPECT_EQ(*shown, QString::fromUtf8(c.shown)) << c.calendar << " typed " << c.typed;
        EXPECT_EQ(DBDateSave(*shown), QString::fromUtf8(c.canonical))
            << c.calendar << ' ' << c.typed;
    }
    // Blank text is left to the parameter check, which asks for a date range.
    EXPECT_EQ(checkTypedDate(QStringLiteral("  ")), QStringLiteral("  "));
}

TEST_F(DateGlobals, SeparatorsInsertedIntoTypedDigits) {
    // Six digits become a two-digit-year form and eight digits a four-digit one; text that already
    // has separators stays as it is; seven digits are refused under the default calendar.
    const std::pair<const char*, const char*> cases[] = {
        {"921106", "92/11/06"},
        {"20231106", "2023/11/06"},
        {"2023/11/06", "2023/11/06"},
        {"2023116", ""},
        {"", ""},
    };
    for (const auto& [typed, shown] : cases)
        EXPECT_EQ(dateAddSep(QString::fromUtf8(typed)), QString::fromUtf8(shown)) << typed;
    gCalendar = QStringLiteral("CCMMDD"); // seven digits only under a ROC form
    EXPECT_EQ(dateAddSep(QStringLiteral("1151201")), QStringLiteral("115/12/01"));

    // The chain from typed digits to an SQL literal under the ROC calendar.
    gCalendar = QStringLiteral("CC/MM/DD");
    // 921106 gets separators as 92/11/06, is saved as 2003/11/06 (92 + 1911) and is quoted with a
    // midnight time.
    EXPECT_EQ(QuotDate(DBDateSave(dateAddSep(QStringLiteral("921106")))),
              QStringLiteral("'2003/11/06 00:00:00'"));
}

// One dialect case: the gDBType and gDateQuot to set, the value, and the literal expected.
struct QuotCase {
    const char* dbType;
    const char* dateQuot;
    QDateTime value;
    const char* literal;
};

TEST_F(DateGlobals, DateLiteralOfEveryDialect) {
    const QDateTime midnight(QDate(2023, 11, 6), QTime(0, 0));
    const QDateTime afternoon(QDate(2023, 11, 6), QTime(14, 5, 9));
    // ACCESS wraps the value in '#', ORACLE calls TO_DATE with a matching format mask, and SQLITE
    // writes dashes and leaves out a midnight time.
    const QuotCase cases[] = {
        {"MS_SQL", "'", midnight, "'2023/11/06 00:00:00'"},
        {"PG_SQL", "'", afternoon, "'2023/11/06 14:05:09'"},
        {"ACCESS", "#", midnight, "#2023/11/06 00:00:00#"},
        {"ORACLE", "TO_DATE", midnight, "TO_DATE('2023/11/06 00:00:00','YYYY/MM/DD HH24:MI:SS')"},
        {"SQLITE", "'", midnight, "'2023-11-06'"},
        {"SQLITE", "'", afternoon, "'2023-11-06 14:05:09'"},
    };
    for (const auto& c : cases) {
        gDBType = QString::fromUtf8(c.dbType);
        gDateQuot = QString::fromUtf8(c.dateQuot);
        EXPECT_EQ(QuotDate(c.value), QString::fromUtf8(c.literal)) << c.dbType;
    }
    gDBType = QStringLiteral("MS_SQL");
    gDateQuot = QStringLiteral("'");
    // The text overload gives an unquoted NULL for empty or impossible dates, and adds 00:00:00 to
    // a date without a time.
    EXPECT_EQ(QuotDate(QString()), QStringLiteral("NULL"));
    EXPECT_EQ(QuotDate(QStringLiteral("2023/02/30")), QStringLiteral("NULL"));
    EXPECT_EQ(QuotDate(QStringLiteral("2023/11/06")), QStringLiteral("'2023/11/06 00:00:00'"));
    EXPECT_EQ(QuotDate(QStringLiteral("2023/11/06 14:05:09")),
              QStringLiteral("'2023/11/06 14:05:09'"));
}

TEST(QuotStr, TrimsDoublesApostrophesAndWraps) {
    // Blanks are trimmed and each apostrophe is doubled, so the injection text stays inside one
    // literal: its leading apostrophe becomes ''.
    const std::pair<const char*, const char*> cases[] = {
        {"A001", "'A001'"},
        {"  A001  ", "'A001'"},
        {"O'Neil", "'O''Neil'"},
        {"a''b", "'a''''b'"},
        {"", "''"},
        {"'; DROP TABLE x; --", "'''; DROP TABLE x; --'"},
        {"  店'01 ", "'店''01'"},
    };
    for (const auto& [value, literal] : cases)
        EXPECT_EQ(QuotStr(QString::fromUtf8(value)), QString::fromUtf8(literal)) << value;
    // A number is quoted as text too.
    EXPECT_EQ(QuotStr(2.5), QStringLiteral("'2.5'"));
    // List items are quoted one by one and joined with bare commas.
    EXPECT_EQ(quotedList({QStringLiteral("S01"), QStringLiteral("S'06")}),
              QStringLiteral("'S01','S''06'"));
}

// A statement's text ends at a NUL in every database client, so a NUL inside quotes
// would cut the statement: SQLite gets it as char(0), other kinds refuse it.
TEST_F(DateGlobals, NulInATextIsSplicedInOnSqliteAndRefusedElsewhere) {
    // A leading blank, an apostrophe, and two NULs, one of them last.
    const QString name = QStringLiteral(" O'") + QChar(0) + QStringLiteral("x") + QChar(0);
    gDBType = QStringLiteral("SQLITE");
    // QuotStr trims the leading blank but keeps the trailing NUL; each NUL becomes char(0) joined
    // by || between quoted pieces, leaving an empty '' piece at the end.
    EXPECT_EQ(QuotStr(name), QStringLiteral("('O''' || char(0) || 'x' || char(0) || '')"));
    // exactTextLiteral follows the same splicing but keeps the leading blank.
    EXPECT_EQ(exactTextLiteral(name),
              QStringLiteral("(' O''' || char(0) || 'x' || char(0) || '')"));
    for (const char* kind : {"PG_SQL", "MS_SQL", "ORACLE", "ACCESS"}) {
        gDBType = QString::fromLatin1(kind);
        EXPECT_THROW(QuotStr(name), Failure) << kind;
        // The same dialects still quote text without a NUL the usual way.
        EXPECT_EQ(QuotStr(QStringLiteral("O'x")), QStringLiteral("'O''x'")) << kind;
    }
}

} // namespace
} // namespace zpx
