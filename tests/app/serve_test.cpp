// `ZPX0417 serve` as a head office runs it: the real program on a demo chain, spoken
// to over real HTTP (and HTTPS) on loopback.
#include "sessions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace zpx {
namespace {

using namespace std::chrono_literals;

// Returns an empty array when the file cannot be opened, so a missing request log or an absent
// batch output reads as empty instead of failing; callers test that with isEmpty or contains.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate replaces any earlier contents. The ASSERT_TRUE in a void helper returns only from
// writeAll, not from the calling test, so the caller goes on even if the file could not be opened.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Waits for `done` up to `limit`, asking every 50 ms; whether it came.
template <typename Check> bool waitFor(Check&& done, std::chrono::milliseconds limit = 60s) {
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before the clock, so a condition that already holds returns at once
    // without sleeping. With the default 60 s limit that is at most about 1200 checks, and the
    // last one can come up to one sleep past the limit.
    while (!done()) {
        if (timer.elapsed() > limit.count())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// A program folder (bin, DAT, LOG) with a three-store demo chain beside it.
class Chain {
public:
    // The folders live in a temporary directory that QTemporaryDir removes with the Chain. The
    // program is copied from beside the test binary into bin, so every run starts from that copy
    // in a layout of its own.
    Chain() {
        const QString root = m_dir.path();
        for (const char* folder : {"bin", "DAT", "LOG", "data", "out"})
            QDir(root).mkpath(QLatin1String(folder));
        program = root + QStringLiteral("/bin/ZPX0417");
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/ZPX0417"), program);
        // zpxdemo fills the head office database named by headOffice() with three stores and
        // twenty days of data ending 2026/11/30, and writes DAT/IDPARAM.INI.
        QProcess demo;
        demo.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zpxdemo"),
                   {QStringLiteral("--connect"), headOffice(), QStringLiteral("--stores"),
                    QStringLiteral("3"), QStringLiteral("--days"), QStringLiteral("20"),
                    QStringLiteral("--end"), QStringLiteral("2026/11/30"), QStringLiteral("--ini"),
                    root + QStringLiteral("/DAT/IDPARAM.INI")});
        // Waits up to 300000 ms, which is five minutes. ready is true only when the demo exited
        // with code 0, and every test asserts ready before starting a server.
        demo.waitForFinished(300000);
        ready = demo.exitCode() == 0;
        // The message database the demo left in data is placed in bin, beside the copied program.
        QFile::copy(root + QStringLiteral("/data/IDMSG.MDB"),
                    root + QStringLiteral("/bin/IDMSG.MDB"));
        // Users and the groups the main menu would give them; AUDIT has none.
        writeAll(root + QStringLiteral("/DAT/ZPXSERVE.INI"),
                 "[GROUPS]\nADMIN=G01\nCLERK=G02\nGUEST=G03\nTEMP=G04\nO'NEIL=G01\n");
    }
    QString root() const { return m_dir.path(); }
    QString headOfficeFile() const { return root() + QStringLiteral("/data/HQ.db"); }
    // The same SQLite connection string serves the demo, the server's --connect and the batch
    // command, so all three read one database file.
    QString headOffice() const {
        return QStringLiteral("Provider=SQLite;Data Source=") + headOfficeFile();
    }
    QString menu() const {
        return QStringLiteral("Provider=SQLite;Data Source=") + root() +
               QStringLiteral("/data/IDMENU.db");
    }
    // The server writes one line per request here; tests read it to check what was and was not
    // logged.
    QString requestLog() const { return root() + QStringLiteral("/LOG/ZPXSERVE.LOG"); }

    // The batch command's file for the same request.
    QByteArray batchOutput(const QStringList& arguments, const QString& option,
                           const QString& extension) const {
        // One file per extension, removed first, so that a batch run that writes nothing reads
        // back as empty rather than as an earlier run's file.
        const QString file = root() + QStringLiteral("/out/batch.") + extension;
        QFile::remove(file);
        QProcess batch;
        // The option and the path are joined into one argument, for example
        // "--csv=<root>/out/batch.csv", after the report arguments and the connection.
        batch.start(program, arguments + QStringList{QStringLiteral("--connect=") + headOffice(),
                                                     option + u'=' + file});
        // The exit status is not checked; only the file's contents decide, through readAll.
        batch.waitForFinished(120000);
        return readAll(file);
    }

    QString program;
    bool ready = false;

private:
    // Members are built before the constructor body runs, so root() already names a real directory
    // there.
    QTemporaryDir m_dir;
};

// One `ZPX0417 serve` for as long as it lives, on a port of its own choosing.
class Server {
public:
    Server(const Chain& chain, const QStringList& extra = {}) {
        // Separate channels keep standard output out of the buffer that is searched for the
        // listening line.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(chain.program,
                        QStringList{QStringLiteral("serve"), QStringLiteral("--listen=127.0.0.1:0"),
                                    QStringLiteral("--connect=") + chain.headOffice(),
                                    QStringLiteral("--menu-connect=") + chain.menu()} +
                            extra);
        static const QRegularExpression listening(QStringLiteral("listening on \\S+:(\\d+)"));
        waitFor([&] {
            // Output can arrive in pieces, so each round appends to m_err and matches the whole
            // buffer, which finds a line even when it is split across two reads.
            m_process.waitForReadyRead(100);
            m_err += m_process.readAllStandardError();
            const auto m = listening.match(QString::fromUtf8(m_err));
            if (m.hasMatch())
                port = m.captured(1).toInt();
            // Stops as soon as a port is known or the process has exited, so a server that fails
            // at start does not cost the whole minute.
            return port != 0 || m_process.state() == QProcess::NotRunning;
        });
    }
    // terminate asks the server to stop, and the wait of up to 30 s lets it end before the next
    // test starts its own server.
    ~Server() {
        m_process.terminate();
        m_process.waitForFinished(30000);
    }
    // runningReports uses this id to count the server's child processes.
    qint64 pid() const { return m_process.processId(); }
    QProcess& process() { return m_process; }
    int port = 0;

private:
    QProcess m_process;
    QByteArray m_err;
};

// Looks only at Set-Cookie headers that begin with name and '='. For "zpx_session=abc; HttpOnly"
// it returns "abc". Without a ';' the length passed to substr exceeds the rest of the string, and
// substr then takes the rest. It returns empty when no header matches and also when the server
// sends an empty value.
std::string cookieValue(const httplib::Headers& headers, const std::string& name) {
    for (auto [it, end] = headers.equal_range("Set-Cookie"); it != end; ++it)
        if (it->second.rfind(name + '=', 0) == 0)
            return it->second.substr(name.size() + 1, it->second.find(';') - name.size() - 1);
    return {};
}

std::string tokenIn(const std::string& page) {
    // Needs the attributes in exactly this order. Without a match, captured returns a null string,
    // so the result is empty.
    static const QRegularExpression token(QStringLiteral("name=\"token\" value=\"([^\"]+)\""));
    return token.match(QString::fromStdString(page)).captured(1).toStdString();
}

// A browser's side of one user: its cookies and the form token of its last page.
template <typename Client = httplib::Client> struct Visitor {
    // Keeps only a reference: the client must outlive the Visitor. Being a template lets the same
    // code drive both httplib::Client and httplib::SSLClient.
    explicit Visitor(Client& c)
        : client(c) {}
    httplib::Headers headers() const {
        // Every cookie goes into one Cookie header, so {"zpx_session":"abc"} gives
        // "zpx_session=abc; ". With no cookies no header is sent at all.
        std::string cookies;
        for (const auto& [name, value] : jar)
            cookies += name + '=' + value + "; ";
        return cookies.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", cookies}};
    }
    void keep(const httplib::Result& r) {
        // Each Set-Cookie header is split at its first '=' and at its first ';'. An empty value,
        // such as in "zpx_session=; Max-Age=0", removes the cookie from the jar the way a browser
        // drops a cleared cookie. r is dereferenced, so callers pass only results that hold an
        // answer.
        for (auto [it, end] = r->headers.equal_range("Set-Cookie"); it != end; ++it) {
            const std::string& c = it->second;
            const auto eq = c.find('=');
            const std::string name = c.substr(0, eq);
            const std::string value = c.substr(eq + 1, c.find(';') - eq - 1);
            if (value.empty())
                jar.erase(name);
            else
                jar[name] = value;
        }
    }
    httplib::Result get(const char* path) {
        auto r = client.Get(path, headers());
        // A request that got no answer leaves the jar as it was and returns the empty result to
        // the caller.
        if (r)
            keep(r);
        return r;
    }
    httplib::Result post(const char* path, const httplib::Params& params) {
        auto r = client.Post(path, headers(), params);
        if (r)
            keep(r);
        return r;
    }
    // A sign-in needs the token of a freshly loaded sign-in page, so that page is fetched first.
    // On 303 the home page is loaded to keep its token for later report and sign-out posts.
    // Returns -1 when either request gets no answer; otherwise it returns the sign-in's status.
    int signIn(const std::string& user, const std::string& password) {
        const auto page = get("/signin");
        if (!page)
            return -1;
        const auto r = post(
            "/signin", {{"token", tokenIn(page->body)}, {"user", user}, {"password", password}});
        if (!r)
            return -1;
        if (r->status == 303)
            token = tokenIn(get("/")->body);
        return r->status;
    }
    Client& client;
    // Cookie name to value, so a new value for a name replaces the old one.
    std::map<std::string, std::string> jar;
    // Empty until a sign-in has succeeded.
    std::string token;
};

// The sales ranking of two stores with a chart: the request most tests make.
httplib::Params salesRanking(const std::string& token, const std::string& format = "html") {
    // httplib::Params is a multimap, so both store pairs and both category pairs are sent, just as
    // a form with several boxes ticked would send them.
    return {{"token", token},       {"report", "sales-ranking"},
            {"from", "2026/11/11"}, {"to", "2026/11/30"},
            {"rank", "10"},         {"by", "amt"},
            {"store", "S001"},      {"store", "S002"},
            {"category", "1"},      {"category", "2"},
            {"chart", "on"},        {"format", format}};
}
// The same request for the batch command: the repeated store and category fields become comma
// lists, and chart=on becomes --chart. The format is chosen by the option that batchOutput adds.
const QStringList kSalesRankingArguments{QStringLiteral("report"),
                                         QStringLiteral("sales-ranking"),
                                         QStringLiteral("--from=2026/11/11"),
                                         QStringLiteral("--to=2026/11/30"),
                                         QStringLiteral("--rank=10"),
                                         QStringLiteral("--by=amt"),
                                         QStringLiteral("--stores=S001,S002"),
                                         QStringLiteral("--categories=1,2"),
                                         QStringLiteral("--chart")};

// A report page without the time it was printed at, the one part that differs
// between two runs of the same request.
QByteArray withoutPrintedTime(const QByteArray& page) {
    // [^<]* stops at the element's closing tag, so only the printed line itself is removed.
    static const QRegularExpression printed(QStringLiteral("<p class=\"printed\">[^<]*</p>"));
    return QString::fromUtf8(page).remove(printed).toUtf8();
}

// The server's page as the batch command writes it: without the server's bar.
QByteArray withoutServerBar(const std::string& page) {
    // InvertedGreediness makes .* lazy, so each pair of markers is removed on its own instead of
    // everything between the first opening and the last closing marker. DotMatchesEverything lets
    // the bar span several lines.
    static const QRegularExpression bar(QStringLiteral("<!--zpx-serve-->.*<!--/zpx-serve-->"),
                                        QRegularExpression::DotMatchesEverythingOption |
                                            QRegularExpression::InvertedGreedinessOption);
    return withoutPrintedTime(QString::fromStdString(page).remove(bar).toUtf8());
}

class ReportServer : public ::testing::Test {
protected:
    // One chain for the suite; a server for each test, so that one test's failed
    // sign-ins do not slow the next one's.
    static void SetUpTestSuite() { chain = new Chain; }
    // Deleting the chain removes its temporary directory and the demo data in it.
    static void TearDownTestSuite() { delete chain; }
    // An ASSERT in SetUp stops the test before its body, so no test runs without demo data or
    // without a listening server.
    void SetUp() override {
        ASSERT_TRUE(chain->ready);
        server = std::make_unique<Server>(*chain);
        ASSERT_NE(server->port, 0);
    }
    // Resetting ends this test's server before the next SetUp starts another one.
    void TearDown() override { server.reset(); }
    // A new client on each call, so a test can hold several independent connections. The 120 s
    // read timeout leaves room for a report that takes long.
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", server->port);
        c.set_read_timeout(120, 0);
        return c;
    }
    static Chain* chain;
    std::unique_ptr<Server> server;
};
Chain* ReportServer::chain = nullptr;

// Each case signs in on a new client and Visitor, so no cookie carries over from the previous
// case.
TEST_F(ReportServer, SignsInOnlyUsersOfTheMenuDatabaseWithTheRunRight) {
    struct Case {
        const char* user;
        const char* password;
        int status;
        const char* message;
    };
    // A wrong password and an unknown user get the same 401 message; the two 403 messages tell a
    // refused right apart from a missing right.
    const Case cases[] = {
        {"ADMIN", "admin", 303, nullptr},
        {"O'NEIL", "oneil", 303, nullptr}, // a quote in the user id
        {"ADMIN", "wrong", 401, "使用者代號或密碼錯誤"},
        {"NOBODY", "admin", 401, "使用者代號或密碼錯誤"}, // the same answer as a wrong password
        {"ADMIN' OR '1'='1", "S3cr3t-Inj", 401, "使用者代號或密碼錯誤"},
        {"GUEST", "guest", 403, "您沒有執行此程式的權限"}, // RFlag 'N'
        {"TEMP", "temp", 403, "查無此程式的使用權限"},     // no ID_Right row
        {"AUDIT", "audit", 403, "查無此程式的使用權限"},   // no group in the setting file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        auto http = client();
        Visitor visitor(http);
        const auto page = visitor.get("/signin");
        const auto r = visitor.post(
            "/signin",
            {{"token", tokenIn(page->body)}, {"user", c.user}, {"password", c.password}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status);
        if (c.status == 303) {
            EXPECT_EQ(r->get_header_value("Location"), "/");
            // get_header_value returns the first Set-Cookie header, which holds the session cookie
            // when it is the only cookie set.
            const std::string cookie = r->get_header_value("Set-Cookie");
            EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
            EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
            // at least 128 random bits: 32 bytes in base64url
            EXPECT_GE(cookieValue(r->headers, "zpx_session").size(), 43u);
            // The cookie the Visitor just kept opens the home page.
            EXPECT_EQ(visitor.get("/")->status, 200);
        } else {
            // A refusal shows its message and never echoes the password that was posted.
            EXPECT_NE(r->body.find(c.message), std::string::npos) << r->body;
            EXPECT_EQ(r->body.find(c.password), std::string::npos);
            EXPECT_TRUE(cookieValue(r->headers, "zpx_session").empty());
        }
    }
    // A sign-in posted without the sign-in page's token (from another site) is refused.
    auto http = client();
    // Posted straight through the client, with neither the sign-in page's token nor any cookie.
    const auto forged =
        http.Post("/signin", httplib::Params{{"user", "ADMIN"}, {"password", "admin"}});
    EXPECT_EQ(forged->status, 403);
    // The request log names users and never a password or session id.
    const QByteArray log = readAll(chain->requestLog());
    EXPECT_TRUE(log.contains("ADMIN POST /signin 303"));
    // The password followed by a space, as it would look as a field of a log line. contains is
    // case-sensitive, so the user name ADMIN in the log does not match it.
    EXPECT_FALSE(log.contains("admin "));
    EXPECT_FALSE(log.contains("zpx_session"));
}

TEST_F(ReportServer, EveryPageWithoutASessionGoesToSignIn) {
    auto http = client();
    Visitor visitor(http);
    // The ASSERT_TRUE returns from the lambda only, so the later checks in the test still run.
    const auto check = [&](const httplib::Result& r) {
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 303);
        EXPECT_EQ(r->get_header_value("Location"), "/signin");
    };
    check(visitor.get("/"));
    check(visitor.get("/report"));
    // "x" is never a valid token, but the request is turned away for lacking a session before its
    // token matters.
    check(visitor.post("/report", salesRanking("x")));
    ASSERT_EQ(visitor.signIn("ADMIN", "admin"), 303);
    EXPECT_EQ(visitor.get("/")->status, 200);
    // Signing out ends the session: its cookie no longer opens anything.
    const auto oldCookies = visitor.jar;
    check(visitor.post("/signout", {{"token", visitor.token}}));
    visitor.jar = oldCookies;
    check(visitor.get("/"));
    // An unknown path answers 404 even though the restored cookie no longer opens a session.
    EXPECT_EQ(visitor.get("/nothing-here")->status, 404);
}

TEST_F(ReportServer, ChecksTheFormTokenAndTheStoresTheGroupMaySee) {
    auto http = client();
    Visitor clerk(http);
    ASSERT_EQ(clerk.signIn("CLERK", "clerk"), 303);
    const std::string form = clerk.get("/")->body;
    // Group G02 sees S001 only (StoreRight hides S002 and S003).
    EXPECT_NE(form.find("id=\"store-S001\""), std::string::npos);
    EXPECT_EQ(form.find("id=\"store-S002\""), std::string::npos);
    EXPECT_EQ(form.find("id=\"store-S003\""), std::string::npos);

    // The request names S001 and S002, and the whole request is refused because S002 is not among
    // the group's stores.
    auto params = salesRanking(clerk.token);
    EXPECT_EQ(clerk.post("/report", params)->status, 403); // S002 in the request
    // Only one pair has the value S002, so removing the first match leaves a request for S001
    // alone.
    params.erase(std::find_if(params.begin(), params.end(),
                              [](const auto& p) { return p.second == "S002"; }));
    EXPECT_EQ(clerk.post("/report", params)->status, 200);

    auto http2 = client();
    Visitor admin(http2);
    ASSERT_EQ(admin.signIn("ADMIN", "admin"), 303);
    // An empty token, a made-up one, and a valid token of another user's session are all refused,
    // so a token works only with the session it was issued to.
    for (const std::string& token : {std::string(), std::string("forged"), clerk.token}) {
        SCOPED_TRACE(token);
        EXPECT_EQ(admin.post("/report", salesRanking(token))->status, 403);
    }
}

TEST_F(ReportServer, AnswersWithTheBatchCommandsFiles) {
    auto http = client();
    Visitor visitor(http);
    ASSERT_EQ(visitor.signIn("ADMIN", "admin"), 303);
    // Both sides receive the same request, one through the form and one as batch arguments, and
    // the pages must match once the bar and the printed time are removed.
    const auto page = visitor.post("/report", salesRanking(visitor.token));
    ASSERT_EQ(page->status, 200);
    const QByteArray batchPage = chain->batchOutput(
        kSalesRankingArguments, QStringLiteral("--html"), QStringLiteral("html"));
    ASSERT_FALSE(batchPage.isEmpty());
    EXPECT_EQ(withoutServerBar(page->body), withoutPrintedTime(batchPage));
    // The page's bar asks for the same report as files.
    for (const char* id : {"get-csv", "get-xlsx", "get-pdf"})
        EXPECT_NE(page->body.find(id), std::string::npos);
    const QByteArray csv =
        chain->batchOutput(kSalesRankingArguments, QStringLiteral("--csv"), QStringLiteral("csv"));
    // The file name comes from the report name and the format.
    const auto csvAnswer = visitor.post("/report", salesRanking(visitor.token, "csv"));
    EXPECT_EQ(csvAnswer->get_header_value("Content-Type"), "text/csv");
    EXPECT_EQ(csvAnswer->get_header_value("Content-Disposition"),
              "attachment; filename=\"sales-ranking.csv\"");
    // The CSV must match byte for byte; it contains no printed time that would have to be removed.
    EXPECT_EQ(QByteArray::fromStdString(csvAnswer->body), csv);
    for (const char* format : {"xlsx", "pdf"}) {
        SCOPED_TRACE(format);
        const auto answer = visitor.post("/report", salesRanking(visitor.token, format));
        ASSERT_EQ(answer->status, 200);
        // "%PDF" begins every PDF file, and "PK\x03\x04" begins a zip archive, which is the
        // container of an xlsx workbook.
        EXPECT_EQ(answer->body.substr(0, 4), std::string(format) == "pdf" ? "%PDF" : "PK\x03\x04");
    }
    // A validation message of the report is its answer (the dates the wrong way round).
    auto reversed = salesRanking(visitor.token);
    // std::erase_if removes both dates from the multimap, so that emplace does not add a second
    // from or to field.
    std::erase_if(reversed, [](const auto& p) { return p.first == "from" || p.first == "to"; });
    reversed.emplace("from", "2026/11/30");
    reversed.emplace("to", "2026/11/11");
    const auto message = visitor.post("/report", reversed);
    // The report's own validation message comes back as a normal page with status 200, not as an
    // error status.
    EXPECT_EQ(message->status, 200);
    EXPECT_NE(message->body.find("日期輸入錯誤"), std::string::npos);
}

TEST_F(ReportServer, RefusesHostileRequestsBeforeAnyReportRuns) {
    auto http = client();
    Visitor visitor(http);
    ASSERT_EQ(visitor.signIn("ADMIN", "admin"), 303);
    struct Case {
        const char* field;
        const char* value; // replaces the field, or adds it
        int status;
    };
    // Malformed or unknown values get 400. Stores get 403, since any value that is not one of the
    // group's stores is refused as a store the group may not see.
    const Case cases[] = {
        {"report", "sales-ranking'; drop table Dsales; --", 400},
        {"report", "../../bin/sh", 400},
        {"report", "kitchen-type-file", 400},
        {"from", "2026/11/01' or '1'='1", 400},
        {"to", "2026/13/45", 400},
        {"rank", "10; delete from Store", 400},
        {"by", "qty\r\nSet-Cookie: zpx_session=evil", 400},
        {"store", "S001' or '1'='1", 403},
        {"store", "../../etc/passwd", 403},
        {"category", "1;2", 400},
        {"category", "999", 400},
        {"format", "../../../etc/passwd", 400},
        {"chart", "yes", 400},
        {"search", "a\nb", 400},
        {"connect", "Provider=SQLite;Data Source=/etc/passwd", 400},
        {"pdf", "/tmp/x.pdf", 400},
    };
    // Only the log lines written after this point are counted below.
    const QByteArray logBefore = readAll(chain->requestLog());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + '=' + c.value);
        auto params = salesRanking(visitor.token);
        // store and category are repeated fields, so a bad value is added beside the valid ones,
        // for example S001, S002 and "S001' or '1'='1". Every other field is replaced.
        const bool replaced = std::string(c.field) != "store" && std::string(c.field) != "category";
        if (replaced)
            std::erase_if(params, [&](const auto& p) { return p.first == c.field; });
        params.emplace(c.field, c.value);
        const auto r = visitor.post("/report", params);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status);
        // No refusal sets a cookie, including the request whose by value carries a CRLF and a
        // Set-Cookie line.
        EXPECT_FALSE(r->has_header("Set-Cookie"));
    }
    // A field twice, and a body of a megabyte.
    auto twice = salesRanking(visitor.token);
    // emplace adds a second report field beside the first, so the request carries report twice.
    twice.emplace("report", "category");
    EXPECT_EQ(visitor.post("/report", twice)->status, 400);
    auto huge = salesRanking(visitor.token);
    // 1 << 20 is 1048576 bytes of 'x', which puts the body above one megabyte.
    huge.emplace("search", std::string(1 << 20, 'x'));
    const auto big = visitor.post("/report", huge);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    // Every refusal is one line of the request log, none of them a report that ran:
    // each was answered at once, before any worker started (a report would have
    // logged its parameters).
    const int expected = static_cast<int>(std::size(cases)) + 2;
    QList<QByteArray> refusals;
    // A log line can be written after its answer has arrived, so the count is retried for up to 10
    // s.
    waitFor(
        [&] {
            refusals.clear();
            for (const QByteArray& line :
                 readAll(chain->requestLog()).mid(logBefore.size()).split('\n'))
                if (line.contains("POST /report"))
                    refusals << line;
            return refusals.size() >= expected;
        },
        10s);
    // Exactly 18 lines: an extra POST /report line would mean a refused request was logged twice
    // or ran.
    EXPECT_EQ(refusals.size(), expected);
    for (const QByteArray& line : refusals) {
        EXPECT_TRUE(line.contains(" 400 ") || line.contains(" 403 ") || line.contains(" 413 "))
            << line.constData();
        // A report that ran would have logged its parameters, format among them; a refusal's line
        // has none.
        EXPECT_FALSE(line.contains("format=")) << line.constData();
        EXPECT_FALSE(line.contains("Set-Cookie")) << line.constData();
    }
}

TEST_F(ReportServer, SlowsRepeatedFailedSignIns) {
    auto http = client();
    Visitor visitor(http);
    // Signs in through the full form each time, so only the throttle can change the status from
    // 401.
    for (int i = 0; i < serve::SignInThrottle::kFreeFailures; ++i)
        EXPECT_EQ(visitor.signIn("CLERK", "wrong"), 401);
    const auto page = visitor.get("/signin");
    const auto r = visitor.post(
        "/signin", {{"token", tokenIn(page->body)}, {"user", "CLERK"}, {"password", "clerk"}});
    // Past the free failures even the right password is held back with 429 and told when to try
    // again.
    EXPECT_EQ(r->status, 429);
    EXPECT_FALSE(r->get_header_value("Retry-After").empty());
}

TEST_F(ReportServer, AnswersManyClientsAtOnceWithTheBatchOutput) {
    // Mixed reports: each one's batch answer first, then 20 clients x 10 requests.
    struct Request {
        httplib::Params params;
        QStringList arguments;
        QByteArray expected;
    };
    std::vector<Request> requests;
    // The form fields and the batch arguments are built from the same values, and the batch answer
    // is computed before any load starts. The form sends no by field while the batch arguments
    // give --by=qty, and the test expects the same output for both.
    const auto add = [&](const char* report, const char* format, const char* option,
                         const char* extension,
                         std::initializer_list<std::pair<const char*, const char*>> fields,
                         QStringList arguments) {
        Request r;
        r.params = {
            {"report", report}, {"from", "2026/11/11"}, {"to", "2026/11/30"}, {"format", format}};
        for (const auto& [name, value] : fields)
            r.params.emplace(name, value);
        // The two prepends leave the arguments starting with "report" followed by the report name.
        arguments.prepend(QString::fromLatin1(report));
        arguments.prepend(QStringLiteral("report"));
        arguments << QStringLiteral("--from=2026/11/11") << QStringLiteral("--to=2026/11/30");
        r.arguments = arguments;
        // No token is stored here; each client adds its own session's token when it posts.
        r.expected = chain->batchOutput(arguments, QLatin1String(option), QLatin1String(extension));
        requests.push_back(std::move(r));
    };
    add("sales-ranking", "csv", "--csv", "csv",
        {{"store", "S001"}, {"store", "S003"}, {"category", "1"}, {"rank", "5"}},
        {QStringLiteral("--stores=S001,S003"), QStringLiteral("--categories=1"),
         QStringLiteral("--rank=5"), QStringLiteral("--by=qty")});
    add("category-by-store", "csv", "--csv", "csv",
        {{"store", "S002"}, {"category", "1"}, {"category", "3"}},
        {QStringLiteral("--stores=S002"), QStringLiteral("--categories=1,3"),
         QStringLiteral("--by=qty")});
    add("kitchen-type", "html", "--html", "html",
        {{"store", "S001"}, {"category", "2"}, {"compare", "previous"}},
        {QStringLiteral("--stores=S001"), QStringLiteral("--categories=2"),
         QStringLiteral("--by=qty"), QStringLiteral("--compare=previous")});
    add("item-statistics", "csv", "--csv", "csv",
        {{"store", "S001"}, {"store", "S002"}, {"category", "1"}},
        {QStringLiteral("--stores=S001,S002"), QStringLiteral("--categories=1"),
         QStringLiteral("--by=qty")});
    // An empty expected answer would make every comparison meaningless, so the test stops here.
    for (const Request& r : requests)
        ASSERT_FALSE(r.expected.isEmpty()) << r.arguments.join(u' ').toStdString();

    // Two workers and room in the queue for every client.
    Server loaded(*chain, {QStringLiteral("--workers=2"), QStringLiteral("--queue=32")});
    ASSERT_NE(loaded.port, 0);
    // 20 clients times 10 requests makes 200 requests.
    constexpr int kClients = 20;
    constexpr int kRequestsEach = 10;
    std::atomic<int> identical{0};
    // Each thread writes only its own slot, so the vector needs no lock. identical is atomic
    // because all threads increment it.
    std::vector<std::string> problems(kClients);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client http("127.0.0.1", loaded.port);
            // A longer read timeout than the other tests, since requests can wait in the queue
            // behind others.
            http.set_read_timeout(300, 0);
            Visitor visitor(http);
            if (visitor.signIn("ADMIN", "admin") != 303) {
                problems[c] = "sign-in";
                return;
            }
            for (int i = 0; i < kRequestsEach; ++i) {
                // Clients start at different requests and rotate, so the four reports run side by
                // side. For example, client 5 on its third request takes (5 + 2) % 4 = 3, the item
                // statistics.
                const Request& r = requests[(c + i) % requests.size()];
                auto params = r.params;
                params.emplace("token", visitor.token);
                const auto answer = visitor.post("/report", params);
                // A client stops at its first failure and records it; the checks after join report
                // which client failed.
                if (!answer || answer->status != 200) {
                    problems[c] = "status " + std::to_string(answer ? answer->status : -1);
                    return;
                }
                // HTML pages are compared without the bar and the printed time, CSV files byte for
                // byte.
                const bool page = r.params.find("format")->second == "html";
                const QByteArray body =
                    page ? withoutServerBar(answer->body) : QByteArray::fromStdString(answer->body);
                if (body == (page ? withoutPrintedTime(r.expected) : r.expected))
                    ++identical;
            }
        });
    }
    for (std::thread& t : clients)
        t.join();
    for (int c = 0; c < kClients; ++c)
        EXPECT_EQ(problems[c], "") << "client " << c;
    EXPECT_EQ(identical.load(), kClients * kRequestsEach);
}

// The form on a phone: headless Chromium at 390 x 844 signs in, chooses dates, stores,
// categories and the chart, and runs the sales ranking; the page it gets shows every
// cell of the batch command's CSV. Its pictures stay in ZPX_SERVE_SHOTS when set.
TEST_F(ReportServer, WorksOnAPhoneInARealBrowser) {
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // A missing browser or Python skips the test locally but fails it when CI is "true".
    if (chromium.isEmpty() || python.isEmpty()) {
        if (qEnvironmentVariable("CI") == u"true")
            FAIL() << "chromium or python3 is missing; CI=true needs the browser test to run";
        GTEST_SKIP() << "chromium or python3 is not installed (scripts/install-deps installs them)";
    }
    const QString shots = qEnvironmentVariableIsEmpty("ZPX_SERVE_SHOTS")
                              ? chain->root() + QStringLiteral("/out/phone")
                              : qEnvironmentVariable("ZPX_SERVE_SHOTS") + QStringLiteral("/phone");
    QProcess browser;
    // The script is given the browser, the server's address, the credentials, both dates, the
    // stores, the categories and the directory for its pictures.
    browser.start(python, {QStringLiteral(ZPX_SERVE_BROWSER_CHECK), chromium,
                           QStringLiteral("http://127.0.0.1:%1").arg(server->port),
                           QStringLiteral("ADMIN"), QStringLiteral("admin"),
                           QStringLiteral("2026/11/11"), QStringLiteral("2026/11/30"),
                           QStringLiteral("S001,S002"), QStringLiteral("1,2"), shots});
    ASSERT_TRUE(browser.waitForFinished(300000));
    ASSERT_EQ(browser.exitCode(), 0) << browser.readAllStandardError().constData();
    // The script prints a JSON object whose "form" part describes the form page and whose "report"
    // part holds the report page's text.
    const QJsonObject seen = QJsonDocument::fromJson(browser.readAllStandardOutput()).object();
    const QJsonObject form = seen.value(QStringLiteral("form")).toObject();
    const QJsonObject report = seen.value(QStringLiteral("report")).toObject();
    // Nothing wider than the phone: no sideways scrolling on the form.
    EXPECT_EQ(form.value(QStringLiteral("viewport")).toInt(), 390);
    EXPECT_LE(form.value(QStringLiteral("pageWidth")).toInt(), 390);
    const QString text = report.value(QStringLiteral("text")).toString();
    // The arguments switch to quantity, the top 50 and UTF-8 output, which lets the CSV below be
    // decoded with fromUtf8.
    QStringList arguments = kSalesRankingArguments;
    arguments.replaceInStrings(QStringLiteral("--by=amt"), QStringLiteral("--by=qty"));
    arguments.replaceInStrings(QStringLiteral("--rank=10"), QStringLiteral("--rank=50"));
    arguments << QStringLiteral("--encoding=UTF-8");
    const QString csv = QString::fromUtf8(
        chain->batchOutput(arguments, QStringLiteral("--csv"), QStringLiteral("csv")));
    ASSERT_FALSE(csv.isEmpty());
    int cells = 0;
    for (const QString& line : csv.split(u'\n', Qt::SkipEmptyParts)) {
        // A cell is either a quoted field in which "" stands for a quote, or a run of characters
        // without commas. For the line "A, B",12 it yields "A, B" and 12.
        static const QRegularExpression cell(QStringLiteral("\"((?:[^\"]|\"\")*)\"|([^,]+)"));
        for (auto it = cell.globalMatch(line.trimmed()); it.hasNext();) {
            const auto m = it.next();
            // captured(1) is null when the unquoted alternative matched, and the value then comes
            // from captured(2).
            const QString value =
                (m.captured(1).isNull() ? m.captured(2) : m.captured(1)).trimmed();
            if (value.isEmpty())
                continue;
            ++cells;
            EXPECT_TRUE(text.contains(value)) << value.toStdString();
        }
    }
    // More than 20 cells, so a nearly empty CSV cannot pass.
    EXPECT_GT(cells, 20);
}

TEST(ReportServerSettings, RefusesToListenBeyondLoopbackWithoutTls) {
    // Not part of the fixture, so the test makes a chain of its own.
    Chain chain;
    ASSERT_TRUE(chain.ready);
    // The any-address and an address from the range reserved for documentation: neither is
    // loopback.
    for (const char* listen : {"0.0.0.0:0", "192.0.2.1:8417"}) {
        QProcess serve;
        serve.start(chain.program,
                    {QStringLiteral("serve"), QStringLiteral("--listen=") + QLatin1String(listen),
                     QStringLiteral("--connect=") + chain.headOffice(),
                     QStringLiteral("--menu-connect=") + chain.menu()});
        // Must exit on its own within 30 s rather than start listening.
        ASSERT_TRUE(serve.waitForFinished(30000));
        EXPECT_EQ(serve.exitCode(), 64);
        EXPECT_TRUE(serve.readAllStandardError().contains("loopback"));
    }
}

TEST(ReportServerSettings, ServesOverTlsWithSecureCookies) {
    Chain chain;
    ASSERT_TRUE(chain.ready);
    const QString cert = chain.root() + QStringLiteral("/DAT/server.crt");
    const QString key = chain.root() + QStringLiteral("/DAT/server.key");
    QProcess openssl;
    // A self-signed RSA certificate with an unencrypted key, valid for two days. The IP
    // subjectAltName lets verification succeed for a client that connects to 127.0.0.1.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().constData();
    Server server(chain,
                  {QStringLiteral("--tls-cert=") + cert, QStringLiteral("--tls-key=") + key});
    ASSERT_NE(server.port, 0);

    httplib::SSLClient https("127.0.0.1", server.port);
    // The generated certificate is the only authority trusted, and verification is switched on, so
    // the handshake succeeds only with that certificate.
    https.set_ca_cert_path(cert.toLocal8Bit().constData());
    https.enable_server_certificate_verification(true);
    Visitor<httplib::SSLClient> visitor(https);
    const auto page = visitor.get("/signin");
    ASSERT_TRUE(page) << httplib::to_string(page.error());
    const auto r = visitor.post(
        "/signin", {{"token", tokenIn(page->body)}, {"user", "ADMIN"}, {"password", "admin"}});
    ASSERT_EQ(r->status, 303);
    EXPECT_NE(r->get_header_value("Set-Cookie").find("; Secure"), std::string::npos);
    // signIn is not used here, so the home page's token is taken by hand.
    visitor.token = tokenIn(visitor.get("/")->body);
    const auto csv = visitor.post("/report", salesRanking(visitor.token, "csv"));
    EXPECT_EQ(
        QByteArray::fromStdString(csv->body),
        chain.batchOutput(kSalesRankingArguments, QStringLiteral("--csv"), QStringLiteral("csv")));
    // Plain HTTP on the TLS port gets no page.
    httplib::Client plain("127.0.0.1", server.port);
    const auto refused = plain.Get("/signin");
    // Either no answer at all or a status other than 200 passes.
    EXPECT_TRUE(!refused || refused->status != 200);
}

// An HTTP request sent on a socket of its own, so that the test can go away mid-answer.
int sendRawRequest(int port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On a failed connect the socket is closed and -1 is returned.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    // The caller owns the returned socket; closing it is how the test walks away mid-answer.
    return fd;
}

// The report processes the server has started and not yet seen end.
int runningReports(qint64 serverPid) {
    int n = 0;
    // Entries that are not processes have no stat file, so readAll returns empty and the entry is
    // skipped.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(entry));
        // The process name in parentheses can itself contain spaces or ')', so the fields are
        // taken after the last ')'.
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        // After ") " come the state and then the parent's id: "1234 (ZPX0417) S 999 ..." gives
        // fields[0] "S" and fields[1] "999".
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        // A zombie has ended and only waits to be reaped, so it is not counted as a running
        // report.
        if (fields.size() > 1 && fields[0] != "Z" && fields[1].toLongLong() == serverPid)
            ++n;
    }
    return n;
}

TEST(ReportServerUnderLoad, QueueTimeOutAndClientsThatGoAway) {
    Chain chain;
    ASSERT_TRUE(chain.ready);
    // One worker, no queue, four seconds for a report.
    Server server(chain, {QStringLiteral("--workers=1"), QStringLiteral("--queue=0"),
                          QStringLiteral("--timeout=4")});
    ASSERT_NE(server.port, 0);
    // This session's cookies and token are also lent to the thread below, so both requests come
    // from one signed-in user.
    httplib::Client http("127.0.0.1", server.port);
    http.set_read_timeout(120, 0);
    Visitor visitor(http);
    ASSERT_EQ(visitor.signIn("ADMIN", "admin"), 303);

    // Another session holds the head office locked: a report's first statement waits.
    const QString locked = chain.root() + QStringLiteral("/locked");
    QProcess locker;
    locker.start(QStringLiteral("sqlite3"), {chain.headOfficeFile()});
    ASSERT_TRUE(locker.waitForStarted());
    // .bail stops the shell at its first error, and .timeout lets it wait up to 60 s for the lock.
    // The marker file is touched only after BEGIN EXCLUSIVE has succeeded, so its existence means
    // the lock is held.
    locker.write(QStringLiteral(".bail on\n.timeout 60000\nBEGIN EXCLUSIVE;\n.system touch %1\n")
                     .arg(locked)
                     .toUtf8());
    ASSERT_TRUE(locker.waitForBytesWritten(10000));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(locked); }));
    // Closing standard input ends the shell, and with it the open transaction and its lock.
    const auto release = [&] {
        locker.closeWriteChannel();
        locker.waitForFinished(30000);
    };

    // A report that holds the only worker, and one more: answered 503 with Retry-After.
    int heldStatus = -1;
    std::thread first([&] {
        httplib::Client c("127.0.0.1", server.port);
        c.set_read_timeout(120, 0);
        Visitor v(c);
        // Copying the jar lets this second connection use the same session.
        v.jar = visitor.jar;
        const auto held = v.post("/report", salesRanking(visitor.token));
        // Written in the thread and read only after join, which orders the write before the read.
        heldStatus = held ? held->status : -1;
    });
    // Exactly one child of the server means the held report has started and occupies the only
    // worker.
    ASSERT_TRUE(waitFor([&] { return runningReports(server.pid()) == 1; }));
    // With the worker busy and a queue of zero, the second request cannot wait and is refused at
    // once.
    const auto busy = visitor.post("/report", salesRanking(visitor.token));
    EXPECT_EQ(busy->status, 503);
    EXPECT_FALSE(busy->get_header_value("Retry-After").empty());
    // The held one ends at its time limit, its statement cancelled.
    first.join();
    // The report blocked on the lock ran into the four-second limit.
    EXPECT_EQ(heldStatus, 504);
    ASSERT_TRUE(waitFor([&] { return runningReports(server.pid()) == 0; }, 30s));

    // A client that goes away ends its report without waiting for the limit.
    std::string body;
    // The form body is built by hand; each pair ends with '&', the last one included.
    for (const auto& [name, value] : salesRanking(visitor.token))
        body += name + '=' + value + '&';
    std::string cookies;
    for (const auto& [name, value] : visitor.jar)
        cookies += name + '=' + value + "; ";
    // Sent on a bare socket, so the test can close the connection without waiting for the answer.
    const int fd = sendRawRequest(server.port,
                                  "POST /report HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookies +
                                      "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                      "Content-Length: " +
                                      std::to_string(body.size()) + "\r\n\r\n" + body);
    ASSERT_GE(fd, 0);
    // The report has started only once its child process appears.
    ASSERT_TRUE(waitFor([&] { return runningReports(server.pid()) == 1; }));
    ::close(fd);
    QElapsedTimer gone;
    gone.start();
    // The server logs status 499 for a request whose client went away.
    ASSERT_TRUE(
        waitFor([&] { return readAll(chain.requestLog()).contains("POST /report 499"); }, 30s));
    // The report process ends well before the held report's four-second limit would be reached
    // again.
    EXPECT_TRUE(waitFor([&] { return runningReports(server.pid()) == 0; }, 30s));
    release();
    // Once the head office is free the worker answers again.
    EXPECT_EQ(visitor.post("/report", salesRanking(visitor.token))->status, 200);
}

TEST(ReportServerSessions, EndAfterTheIdleLimitAndAtSignOut) {
    // Sessions end after 15 minutes without a request.
    serve::SessionStore sessions(std::chrono::minutes{15});
    const auto t0 = serve::Clock::now();
    const QString id = sessions.open({QStringLiteral("ADMIN"), QStringLiteral("G01"), {}, {}}, t0);
    const QString other =
        sessions.open({QStringLiteral("CLERK"), QStringLiteral("G02"), {}, {}}, t0);
    EXPECT_NE(id, other);
    // 14 minutes is inside the limit, and this find renews the session, so at 28 minutes only 14
    // idle minutes have passed.
    ASSERT_TRUE(sessions.find(id, t0 + 14min));
    EXPECT_EQ(sessions.find(id, t0 + 28min)->user.userID,
              QStringLiteral("ADMIN")); // each request renews it
    // An id with one extra character finds nothing.
    EXPECT_FALSE(sessions.find(id + u'x', t0 + 28min));
    sessions.close(other);
    EXPECT_FALSE(sessions.find(other, t0 + 28min));
    // The last renewal was at 28 minutes, and 44 is 16 idle minutes later, past the 15-minute
    // limit.
    EXPECT_FALSE(sessions.find(id, t0 + 44min));
}

TEST(ReportServerSessions, FailedSignInsWaitLongerEachTime) {
    serve::SignInThrottle throttle;
    const auto t0 = serve::Clock::now();
    const QString address = QStringLiteral("192.0.2.7");
    // The first kFreeFailures failures cost no wait.
    for (int i = 0; i < serve::SignInThrottle::kFreeFailures; ++i) {
        EXPECT_EQ(throttle.waitFor(QStringLiteral("CLERK"), address, t0).count(), 0);
        throttle.failed(QStringLiteral("CLERK"), address, t0);
    }
    // The user given in lower case and from another address still waits, so user names match
    // without regard to case.
    EXPECT_EQ(throttle.waitFor(QStringLiteral("clerk"), QStringLiteral("192.0.2.8"), t0).count(),
              1);
    // Failures also count against the address, so another user coming from it waits too.
    EXPECT_EQ(throttle.waitFor(QStringLiteral("ADMIN"), address, t0).count(), 1); // the address too
    EXPECT_EQ(throttle.waitFor(QStringLiteral("ADMIN"), QStringLiteral("192.0.2.8"), t0).count(),
              0);
    throttle.failed(QStringLiteral("CLERK"), address, t0);
    throttle.failed(QStringLiteral("CLERK"), address, t0);
    // Two more failures raise the wait from 1 to 4, and 4 s later the wait is 0.
    EXPECT_EQ(throttle.waitFor(QStringLiteral("CLERK"), QStringLiteral("192.0.2.8"), t0).count(),
              4);
    EXPECT_EQ(
        throttle.waitFor(QStringLiteral("CLERK"), QStringLiteral("192.0.2.8"), t0 + 4s).count(), 0);
    // After 30 more failures the wait stops growing at kLongestWait.
    for (int i = 0; i < 30; ++i)
        throttle.failed(QStringLiteral("CLERK"), address, t0);
    EXPECT_EQ(throttle.waitFor(QStringLiteral("CLERK"), QStringLiteral("192.0.2.8"), t0),
              serve::SignInThrottle::kLongestWait);
    // After 16 minutes without a failure the counts are gone.
    EXPECT_EQ(throttle.waitFor(QStringLiteral("CLERK"), address, t0 + 16min).count(),
              0); // forgotten
}

} // namespace
} // namespace zpx
