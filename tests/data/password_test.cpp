#include "base/globals.h"
#include "base/text_encoding.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/encrypt.h"
#include "data/head_office.h"
#include "test_support.h"

#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>

namespace zpx {
namespace {

// Passwords holding the connection string's own separators, quotes and blanks.
const QStringList kSecrets{QStringLiteral("Sup3r;S3cret"), QStringLiteral("quo\"t3;qz9"),
                           QStringLiteral("it's;0k4y"),    QStringLiteral("k3y=v4l;u5e"),
                           QStringLiteral(" spac3d 0ut "), QStringLiteral("密碼;測試"),
                           QStringLiteral("m1x'\"ez9;")};

// The pieces of a secret long enough to give it away in a message or a log. Each
// holds a letter beyond "f", so it cannot turn up by chance in the generated
// hexadecimal names of roles and databases the logs mention.
QStringList fragments(const QString& secret) {
    QStringList pieces;
    for (const QString& piece : secret.split(QRegularExpression(QStringLiteral("[;=\"' ]"))))
        if (piece.size() >= 3)
            pieces << piece;
    return pieces;
}

TEST(PasswordInConnectionString, AppendedQuotedReadBackWholeAndMaskedToItsEnd) {
    const QString base = QStringLiteral("Provider=PostgreSQL;Host=h;Database=d;User ID=u");
    for (const QString& secret : kSecrets) {
        const QString cnt = withPassword(base, secret);
        EXPECT_EQ(connectionStringValue(cnt, QStringLiteral("Password")), secret)
            << cnt.toStdString();
        QString reason;
        const auto spec = translateConnectionString(cnt, &reason);
        ASSERT_TRUE(spec) << reason.toStdString();
        EXPECT_EQ(spec->password, secret);
        EXPECT_EQ(connectionStringValue(cnt, QStringLiteral("Database")), QStringLiteral("d"));
        EXPECT_EQ(maskPassword(cnt), base + QStringLiteral(";Password=***;")) << cnt.toStdString();
    }
    // Written by hand in either quote, or in braces as ODBC writes them.
    const std::pair<const char*, const char*> written[] = {
        {"Provider=X;Password=\"a;b\"\"c\";Host=h", "a;b\"c"},
        {"Provider=X;Password='it''s';Host=h", "it's"},
        {"Provider=MSDASQL;DSN=d;PWD={x;y}}z};UID=u", "x;y}z"},
        {"Provider=X;Password=plain text ;Host=h", "plain text"},
        {"Provider=X;Password='unclosed;Host=h", "'unclosed"},
    };
    for (const auto& [cnt, value] : written) {
        const QString text = QString::fromUtf8(cnt);
        const QString key =
            text.contains(u"PWD") ? QStringLiteral("PWD") : QStringLiteral("Password");
        EXPECT_EQ(connectionStringValue(text, key), QString::fromUtf8(value)) << cnt;
        for (const QString& piece : fragments(QString::fromUtf8(value)))
            EXPECT_FALSE(maskPassword(text).contains(piece)) << cnt;
    }
    // Through the ODBC bridge the value is handed on in ODBC's braces.
    const auto odbc = translateConnectionString(
        withPassword(QStringLiteral("Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=h"),
                     QStringLiteral("Sup3r;S3cret")),
        nullptr);
    ASSERT_TRUE(odbc);
    EXPECT_TRUE(odbc->databaseName.endsWith(QStringLiteral("PWD={Sup3r;S3cret}")))
        << odbc->databaseName.toStdString();
}

TEST(PasswordInConnectionString, ServerAcceptsItAndItIsShownNowhere) {
    ZPX_REQUIRE_POSTGRES();
    test::TempInstall install;
    test::RecordingUi ui;
    const QString admin = test::postgresAdminConnectionString();
    Connection server(admin, 0);
    // scripts/pg-cluster asks members of pwlogin for their password.
    try {
        server.execute(QStringLiteral("CREATE ROLE pwlogin NOLOGIN"));
    } catch (const std::exception&) {
        // made by an earlier test of this server
    }
    const QString host = connectionStringValue(admin, QStringLiteral("Host"));
    const QString port = connectionStringValue(admin, QStringLiteral("Port"));
    for (const QString& secret : kSecrets) {
        const QString role =
            QStringLiteral("zpx_pw_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        server.execute(QStringLiteral("CREATE ROLE %1 LOGIN IN ROLE pwlogin PASSWORD '%2'")
                           .arg(role, QString(secret).replace(u'\'', QStringLiteral("''"))));
        const QString direct =
            QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;Database=postgres;User ID=%3")
                .arg(host, port, role);
        const QString odbc = QStringLiteral("Provider=MSDASQL;Driver={PostgreSQL Unicode};"
                                            "Server=%1;Port=%2;Database=postgres;UID=%3")
                                 .arg(host, port, role);
        for (const QString& base : {direct, odbc}) {
            std::unique_ptr<Connection> login;
            EXPECT_TRUE(ConnectADO(withPassword(base, secret), login))
                << base.toStdString() << " with " << secret.toStdString();
            if (login) {
                EXPECT_EQ(
                    login->query(QStringLiteral("select 1 as one")).text(QStringLiteral("one")),
                    QStringLiteral("1"));
            }
        }
        // A wrong password fails, and its record shows the string masked.
        std::unique_ptr<Connection> refused;
        EXPECT_FALSE(ConnectADO(withPassword(direct, secret + QStringLiteral("x")), refused, 0));
    }
    const QString logs = fromCp950(install.readErrLog() + install.readTraceLog());
    EXPECT_TRUE(logs.contains(QStringLiteral("Password=***")));
    for (const QString& secret : kSecrets)
        for (const QString& piece : fragments(secret))
            EXPECT_FALSE(logs.contains(piece)) << piece.toStdString();
}

TEST(Encrypt, CombinesTheCodePageCodesOfChineseCharacters) {
    // 中 A4A4 ^ 'Q' 51 = A4F5 火; a 61 ^ 'J' 4A = 2B +; 文 A4E5 ^ '7' 37 = A4D2 夫.
    const QString key = QStringLiteral("QJ7248");
    EXPECT_EQ(Encrypt(QStringLiteral("中a文"), key), QStringLiteral("火+夫"));
    EXPECT_EQ(Encrypt(QStringLiteral("火+夫"), key), QStringLiteral("中a文"));
    EXPECT_EQ(Encrypt(QStringLiteral("secret"), key), Encrypt(QStringLiteral("secret"), key));
    // A character whose combined code names nothing, or outside the code page, still
    // comes back.
    for (const QString& text : {QStringLiteral("台北1"), QStringLiteral("咖啡☕")})
        EXPECT_EQ(Encrypt(Encrypt(text, key), key), text);
}

} // namespace
} // namespace zpx
