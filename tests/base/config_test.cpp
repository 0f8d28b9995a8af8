/*
 * Tests the INI reader and the settings store against a temporary install. The first test writes a
 * CP950 parameter file full of awkward lines and checks the lookup rules that follow from it. The
 * second saves values made of control and separator characters, then reads them back through names
 * spelled in other cases, and tells a cleared value apart from a missing one.
 */
#include "base/ini_file.h"
#include "base/settings_store.h"
#include "base/text_encoding.h"
#include "test_support.h"

#include <QFile>
#include <gtest/gtest.h>

namespace zpx {
namespace {

TEST(IniFile, KeysOfTheParamSection) {
    test::TempInstall install;
    const QString ini = install.datDir() + QStringLiteral("/IDPARAM.INI");
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // CP950 bytes, as the installed parameter file is written.
        f.write(*toCp950(QStringLiteral("[OTHER]\r\nCustName=Wrong\r\n"
                                        "[param]\r\n"
                                        "; comment\r\n"
                                        "NoEqualsSign\r\n"
                                        " custname =  美味餐飲 \r\n"
                                        "Calendar=\r\n"
                                        "GCNT=Provider=SQLite;Data Source=a=b.db\r\n"
                                        "Long=") +
                         QString(300, u'x') + QStringLiteral("\r\nCutAtBlanks=") +
                         QString(250, u'y') + QString(10, u' ') + QStringLiteral("z\r\n")));
    }
    // Every lookup asks for section PARAM while the file spells it [param], so section names match
    // without case; the CustName under [OTHER] must not be found.
    const auto read = [&](const char* key) {
        return ReadINI(ini, QStringLiteral("PARAM"), QString::fromUtf8(key));
    };
    // The key was written as " custname " with blanks around both key and value, and both are
    // trimmed.
    EXPECT_EQ(read("CustName"), QStringLiteral("美味餐飲"));
    EXPECT_EQ(read("Calendar"), QString());
    EXPECT_EQ(read("NoEqualsSign"), QString());
    EXPECT_EQ(read("Missing"), QString());
    // Only the first '=' splits key from value, so the later '=' signs stay in the value.
    EXPECT_EQ(read("GCNT"), QStringLiteral("Provider=SQLite;Data Source=a=b.db"));
    // 300 characters are written and 255 come back.
    EXPECT_EQ(read("Long").size(), 255);
    // Cut to 255 characters, a value that ends in blanks there is trimmed again.
    EXPECT_EQ(read("CutAtBlanks"), QString(250, u'y'));
    // A missing file gives an empty string rather than a failure.
    EXPECT_EQ(ReadINI(install.datDir() + QStringLiteral("/none.ini"), QStringLiteral("PARAM"),
                      QStringLiteral("CustName")),
              QString());
}

TEST(SettingsStore, RoundTripsAnyTextAndComparesNamesWithoutCase) {
    test::TempInstall install;
    // NUL, a control character, '=', backslash, ';', brackets, CRLF and a CJK character are all
    // things an INI line could misread, so getting them back unchanged shows they are stored
    // escaped.
    QString scrambled;
    scrambled += QChar(0);
    scrambled += QChar(1);
    scrambled += QStringLiteral("=\\;[x]\r\n中");
    ASSERT_TRUE(SaveSetting(QStringLiteral("ID_KIT"), QStringLiteral("DBPWD"), QStringLiteral("QJ"),
                            scrambled));
    ASSERT_TRUE(SaveSetting(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("APID"),
                            QStringLiteral("QJ")));
    ASSERT_TRUE(SaveSetting(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("UserID"),
                            QStringLiteral("u1")));
    // Section and key in lower case write to the same entry as "ID"/"UserID", here storing an
    // empty value over "u1".
    ASSERT_TRUE(SaveSetting(QStringLiteral("SYS"), QStringLiteral("id"), QStringLiteral("userid"),
                            QString()));

    EXPECT_EQ(GetSetting(QStringLiteral("ID_KIT"), QStringLiteral("dbpwd"), QStringLiteral("qj")),
              scrambled);
    EXPECT_EQ(GetSetting(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("APID")),
              QStringLiteral("QJ"));
    EXPECT_EQ(GetSetting(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("UserID"),
                         QStringLiteral("default")),
              QString()); // cleared, not missing
    // The default comes back only when the key was never saved.
    EXPECT_EQ(GetSetting(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("GrpID"),
                         QStringLiteral("default")),
              QStringLiteral("default"));
    EXPECT_TRUE(settingsFile(QStringLiteral("SYS")).startsWith(install.root()));
}

} // namespace
} // namespace zpx
