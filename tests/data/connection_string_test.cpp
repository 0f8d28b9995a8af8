/*
 * Checks the connection-string helpers. maskPassword hides password values, and
 * isWellFormedConnectionString checks the key=value syntax. translateConnectionString turns an
 * ADO-style string into a spec of Qt driver, provider name, database name and options. dialectFor
 * picks SQL spellings per database kind, withPassword appends a handed-over password, and
 * Encrypt/passwordKey scramble passwords. Most cases are pure string work. Only the translation of
 * a SQLite file and the Encrypt cases use a TempInstall, because translation checks that the file
 * exists and Encrypt's failure path logs and shows a box.
 */
#include "data/connection_string.h"
#include "data/dialect.h"
#include "data/encrypt.h"
#include "data/head_office.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace zpx {
namespace {

TEST(ConnectionString, PasswordsAreMaskedWhereverTheyAppear) {
    // Covers each password key spelling (Password, pwd, Jet OLEDB:Database Password, spaced
    // PASSWORD). The key and any blanks before '=' are kept, while the whole value, blanks and
    // braces included, becomes ***.
    const std::pair<const char*, const char*> cases[] = {
        {"Provider=SQLOLEDB;Data Source=hq;User ID=sa;Password=s3cr=t;",
         "Provider=SQLOLEDB;Data Source=hq;User ID=sa;Password=***;"},
        {"Provider=MSDASQL;DSN=hq;UID=a;pwd={x;y}", "Provider=MSDASQL;DSN=hq;UID=a;pwd=***"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=p;",
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=***;"},
        {"Provider=PostgreSQL;Host=h;PASSWORD = abc ;Database=d",
         "Provider=PostgreSQL;Host=h;PASSWORD =***;Database=d"},
        {"Provider=SQLOLEDB;Password=;", "Provider=SQLOLEDB;Password=;"}, // nothing to hide
        {"Provider=SQLite;Data Source=/x/hq.db", "Provider=SQLite;Data Source=/x/hq.db"},
        // An unquoted password that held ";": its tail is masked up to the next pair.
        {"Provider=PostgreSQL;Password=Wrong;密碼\"x", "Provider=PostgreSQL;Password=***"},
        {"Provider=PostgreSQL;Password=a;b;c;Host=h;", "Provider=PostgreSQL;Password=***;Host=h;"},
    };
    // On failure, the input string is printed next to the mismatch.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(maskPassword(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;

    // An unquoted password's tail may look like a pair ("Sun;day=1"): everything up to
    // the next key the provider itself reads is masked, for every provider.
    const std::pair<const char*, const char*> tails[] = {
        {"Provider=PostgreSQL;Host=h;User ID=pw2;Password=Sun;day=1",
         "Provider=PostgreSQL;Host=h;User ID=pw2;Password=***"},
        {"Provider=PostgreSQL;User ID=pw2; Password = Sun;day=1;Database=d;",
         "Provider=PostgreSQL;User ID=pw2; Password =***;Database=d;"},
        {"Provider=SQLOLEDB;Data Source=hq;PWD=Sun;day=1;Initial Catalog=x",
         "Provider=SQLOLEDB;Data Source=hq;PWD=***;Initial Catalog=x"},
        {"Provider=MSDASQL;DSN=hq;PWD=Sun;day=1;UID=a", "Provider=MSDASQL;DSN=hq;PWD=***;UID=a"},
        {"Driver={PostgreSQL Unicode};Server=h;Pwd=Sun;day=1;Database=d",
         "Driver={PostgreSQL Unicode};Server=h;Pwd=***;Database=d"},
        {"Provider=SQLite;Data Source=a.db;Password=Sun;day=1",
         "Provider=SQLite;Data Source=a.db;Password=***"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=Sun;day=1;Data Source=a.mdb",
         "Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=***;Data Source=a.mdb"},
        {"Password=Sun;day=1;Provider=PostgreSQL;Host=h",
         "Password=***;Provider=PostgreSQL;Host=h"},
        {"Provider=Unknown;Password=Sun;day=1;Host=h", "Provider=Unknown;Password=***"},
        {"Provider=PostgreSQL;Password=;day=1;Host=h", "Provider=PostgreSQL;Password=***;Host=h"},
        // A quoted value ends at its quote: what follows is shown as it is.
        {"Provider=PostgreSQL;Password=\"Sun;day=1\";Application=x",
         "Provider=PostgreSQL;Password=***;Application=x"},
    };
    // A tail such as "day=1" is masked because day is not a key the provider reads. For example,
    // in "PWD=Sun;day=1;Initial Catalog=x" masking stops before Initial Catalog, a SQLOLEDB key.
    // For Provider=Unknown no key is known, so everything after Password= is masked. The provider
    // may appear after the password.
    for (const auto& [in, out] : tails) {
        const QString masked = maskPassword(QString::fromUtf8(in));
        EXPECT_EQ(masked, QString::fromUtf8(out)) << in;
        // Beyond the exact output, neither piece of the split password may survive anywhere in the
        // masked text.
        EXPECT_FALSE(masked.contains(QStringLiteral("Sun")) ||
                     masked.contains(QStringLiteral("day")))
            << in;
    }
    // A quoted value may hold ';'. An unquoted "a;b" leaves "b" as a pair without '=', and an
    // empty key before '=' is also rejected.
    EXPECT_TRUE(isWellFormedConnectionString(
        QStringLiteral("Provider=SQLite;Data Source=a.db;Password=\"x;y\";")));
    EXPECT_FALSE(isWellFormedConnectionString(QStringLiteral("Provider=SQLite;Password=a;b")));
    EXPECT_FALSE(isWellFormedConnectionString(QStringLiteral("Provider=SQLite;=x")));
}

// One translation expectation: the ADO string, the Qt driver, the provider name and a substring
// the translated database name must contain.
struct TranslateCase {
    const char* connectionString;
    const char* driver;
    const char* provider;
    const char* databaseNameContains;
};

TEST(ConnectionString, PostgresConnectionsNoticeADeadPeer) {
    // The reason pointer may be null when the caller does not need the refusal text.
    const auto spec =
        translateConnectionString(QStringLiteral("Provider=PostgreSQL;Host=h;Database=d"), nullptr);
    ASSERT_TRUE(spec);
    EXPECT_TRUE(spec->options.contains(QStringLiteral("keepalives=1")));
}

// Values the ODBC string must quote with braces so that its password stays where it
// is: a brace the ADO string leaves open (passed on as written it would close on the
// password's braces and carry the password into the driver's name, which the driver
// manager prints in its errors), and a value that starts with a quote (read back, it
// would open a quoted value that takes the password in, and the masking would see none),
// and a port that starts with a brace (it would close on the password's last brace).
TEST(ConnectionString, ValuesThatWouldTakeInThePasswordAreBracedForOdbc) {
    // Each case gives the ADO string and a key whose translated ODBC value must read back exactly
    // as shown.
    const struct {
        const char* ado;
        const char* key;
        const char* value;
    } cases[] = {
        {"Driver={PostgreSQL Unicode;Server=h;PWD='a;b'", "Driver", "{PostgreSQL Unicode"},
        {"DSN=''''HQ x;UID=u;PWD='a;b';Mode'x=1", "DSN", "'HQ x"},
        {"Provider=SQLOLEDB;Data Source=srv,{1433;User ID=sa;Password='a;b{'", "PORT", "{1433"},
    };
    // Three checks per case: the risky value reads back intact, PWD still starts with "a;b", and
    // masking the ODBC string hides the password.
    for (const auto& c : cases) {
        const auto spec = translateConnectionString(QString::fromUtf8(c.ado), nullptr);
        ASSERT_TRUE(spec) << c.ado;
        EXPECT_EQ(connectionStringValue(spec->databaseName, QString::fromUtf8(c.key)),
                  QString::fromUtf8(c.value))
            << spec->databaseName.toStdString();
        EXPECT_TRUE(connectionStringValue(spec->databaseName, QStringLiteral("PWD"))
                        .startsWith(QStringLiteral("a;b")))
            << spec->databaseName.toStdString();
        EXPECT_FALSE(maskPassword(spec->databaseName).contains(QStringLiteral("a;b")))
            << spec->databaseName.toStdString();
    }
}

TEST(ConnectionString, TranslationToQtDrivers) {
    test::TempInstall install;
    const QString file = install.datDir() + QStringLiteral("/hq.db");
    test::createSqliteDatabase(file);
    // The QByteArray stays alive for the whole case table, so the constData() pointer stored in it
    // remains valid.
    const QByteArray sqlite = (QStringLiteral("Provider=SQLite;Data Source=") + file).toUtf8();
    // The translation normalizes several inputs. User ID/Password become UID/PWD for ODBC, and a
    // bare Driver= string is treated as MSDASQL.1. SQLOLEDB goes through FreeTDS, splitting
    // "srv,1500" into SERVER=srv;PORT=1500, and Jet goes through MDBTools.
    const TranslateCase cases[] = {
        {sqlite.constData(), "QSQLITE", "SQLite", "hq.db"},
        {"Provider=PostgreSQL;Host=127.0.0.1;Port=5433;Database=hq;User ID=u;Password=p", "QPSQL",
         "PostgreSQL", "hq"},
        {"Provider=MSDASQL;DSN=HQ;User ID=u;Password=p", "QODBC", "MSDASQL.1",
         "DSN=HQ;UID=u;PWD=p"},
        {"Driver={PostgreSQL Unicode};Server=h;Database=hq", "QODBC", "MSDASQL.1",
         "Driver={PostgreSQL Unicode};Server=h"},
        {"Provider=SQLOLEDB.1;Data Source=srv,1500;Initial Catalog=QJ72;User ID=sa;Password=x",
         "QODBC", "SQLOLEDB.1", "DRIVER={FreeTDS};SERVER=srv;PORT=1500"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=IDMSG.MDB", "QODBC",
         "Microsoft.Jet.OLEDB.4.0", "DRIVER={MDBTools};DBQ=IDMSG.MDB"},
    };
    for (const auto& c : cases) {
        QString reason;
        const auto spec = translateConnectionString(QString::fromUtf8(c.connectionString), &reason);
        ASSERT_TRUE(spec) << c.connectionString << ": " << reason.toStdString();
        EXPECT_EQ(spec->driver, QString::fromUtf8(c.driver)) << c.connectionString;
        EXPECT_EQ(spec->providerName, QString::fromUtf8(c.provider)) << c.connectionString;
        EXPECT_TRUE(spec->databaseName.contains(QString::fromUtf8(c.databaseNameContains)))
            << spec->databaseName.toStdString();
    }

    // Each refusal must return no spec and give a reason containing the listed text. This covers
    // an unknown provider, no provider at all and a missing SQLite file.
    const std::pair<const char*, const char*> refused[] = {
        {"Provider=FoxPro;Data Source=x", "Unknown provider: FoxPro"},
        {"Data Source=x", "names no provider"},
        {"Provider=SQLite;Data Source=/nonexistent/hq.db", "not found"},
    };
    for (const auto& [text, why] : refused) {
        QString reason;
        EXPECT_FALSE(translateConnectionString(QString::fromUtf8(text), &reason)) << text;
        EXPECT_TRUE(reason.contains(QString::fromUtf8(why))) << reason.toStdString();
    }
}

TEST(Dialect, KindFromProviderNameAndConnectionString) {
    // Fields are the provider name, the connection string, the expected dbType, the current-time
    // expression and the date quote. The provider name mostly decides. "Driver=PostgreSQL" in the
    // string turns SQLOLEDB into PG_SQL, and an unrecognized provider falls back to SQL_DB with
    // getDate().
    const std::tuple<const char*, const char*, const char*, const char*, const char*> cases[] = {
        {"SQLOLEDB.1", "Provider=SQLOLEDB.1;Data Source=x", "MS_SQL", "getDate()", "'"},
        {"MSDAORA.1", "Provider=MSDAORA.1", "ORACLE", "SYSDATE", "TO_DATE"},
        {"MSDASQL.1", "Provider=MSDASQL;DSN=x", "PG_SQL", "now()", "'"},
        {"Microsoft.Jet.OLEDB.4.0", "Provider=Microsoft.Jet.OLEDB.4.0", "ACCESS", "now()", "#"},
        {"SQLOLEDB.1", "Provider=SQLOLEDB;Driver=PostgreSQL", "PG_SQL", "now()", "'"},
        {"PostgreSQL", "Provider=PostgreSQL;Host=h", "PG_SQL", "now()", "'"},
        {"SQLite", "Provider=SQLite;Data Source=a.db", "SQLITE", "datetime('now','localtime')",
         "'"},
        {"IBMDADB2", "Provider=IBMDADB2", "SQL_DB", "getDate()", "'"},
        // "PostgreSQL" must stand at the second character or later to count
        {"Npgsql", "PostgreSQL;Host=h", "SQL_DB", "getDate()", "'"},
        {"Npgsql", "Provider=Npgsql;Database=PostgreSQL", "PG_SQL", "now()", "'"},
    };
    for (const auto& [provider, cnt, type, sysDate, quot] : cases) {
        const Dialect d = dialectFor(QString::fromUtf8(provider), QString::fromUtf8(cnt));
        EXPECT_EQ(d.dbType, QString::fromUtf8(type)) << provider << " / " << cnt;
        EXPECT_EQ(d.sysDate, QString::fromUtf8(sysDate)) << provider;
        EXPECT_EQ(d.dateQuot, QString::fromUtf8(quot)) << provider;
    }
}

TEST(HandOver, PasswordAppendedInTheProvidersForm) {
    // The password key follows the provider (Jet uses its own key). An existing PASSWORD is kept,
    // so "new" is not applied, and an empty password is still appended as "Password=;".
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"Provider=SQLOLEDB;Data Source=hq", "pw", "Provider=SQLOLEDB;Data Source=hq;Password=pw;"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb", "pw",
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=pw;"},
        {"Provider=SQLOLEDB;PASSWORD=old", "new", "Provider=SQLOLEDB;PASSWORD=old"},
        {"Provider=SQLOLEDB;Data Source=hq", "", "Provider=SQLOLEDB;Data Source=hq;Password=;"},
    };
    for (const auto& [cnt, pwd, out] : cases)
        EXPECT_EQ(withPassword(QString::fromUtf8(cnt), QString::fromUtf8(pwd)),
                  QString::fromUtf8(out));
}

// A quote the string leaves open (a stray one in a file name) must not take in the
// password added after it: the password then goes first, reads back whole and is
// masked.
TEST(HandOver, APasswordAfterAQuoteLeftOpenStillReadsBackAndIsMasked) {
    const QString cnt = QStringLiteral("Provider=SQLite;Data Source=\"hq.db");
    for (const QString& secret : {QStringLiteral("pa\"ss;word"), QStringLiteral("it's \"x\"")}) {
        // For both secrets, the password reads back whole and Data Source keeps its stray opening
        // quote.
        const QString added = withPassword(cnt, secret);
        EXPECT_EQ(connectionStringValue(added, QStringLiteral("Password")), secret)
            << added.toStdString();
        EXPECT_EQ(connectionStringValue(added, QStringLiteral("Data Source")),
                  QStringLiteral("\"hq.db"));
        const QString masked = maskPassword(added);
        // The string holds no other 'x', so any 'x' in the masked text would come from the second
        // secret.
        EXPECT_FALSE(masked.contains(QStringLiteral("ss;wo")) || masked.contains(u'x'))
            << masked.toStdString();
    }
}

TEST(Encrypt, AppliedTwiceGivesTheTextBack) {
    const QString key = QStringLiteral("QJ7248");
    // Covers a text equal to the key, one longer than the key, non-Latin text and empty text. Each
    // must keep its length, change when not empty and come back when scrambled again.
    for (const QString& text : {QStringLiteral("secret"), QStringLiteral("QJ7248"),
                                QStringLiteral("a much longer password than the key"),
                                QStringLiteral("密碼"), QString()}) {
        const QString scrambled = Encrypt(text, key);
        EXPECT_EQ(scrambled.size(), text.size());
        if (!text.isEmpty()) {
            EXPECT_NE(scrambled, text);
        }
        EXPECT_EQ(Encrypt(scrambled, key), text);
    }
    // An empty key goes to the failure routine, which logs and shows a box. That is why a
    // TempInstall and a RecordingUi are needed here.
    test::TempInstall install;
    test::RecordingUi ui;
    // With an empty key the result is empty text, and one box names the Encrypt routine.
    EXPECT_EQ(Encrypt(QStringLiteral("x"), QString()), QString());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("處理程序: (Encrypt)")));
}

TEST(Encrypt, KeyIsASettingWithTheBuiltInDefault) {
    test::TempInstall install;
    const QString builtIn = passwordKey();
    EXPECT_EQ(builtIn.size(), 6);
    // A PwdKey in the ini's PARAM section replaces the built-in six-character key.
    install.writeIni(QStringLiteral("[PARAM]\nPwdKey=ABCDEF\n"));
    EXPECT_EQ(passwordKey(), QStringLiteral("ABCDEF"));
    EXPECT_TRUE(devMenuConnectionString().startsWith(QStringLiteral("PROVIDER=SQLOLEDB;")));
}

} // namespace
} // namespace zpx
