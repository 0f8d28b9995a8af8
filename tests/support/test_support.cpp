/*
 * Supplies the shared test helpers: a recorder that stands in for the program's user interface, a
 * throwaway installation that the program's path globals point into, scoped limits on file size
 * and address space, a TCP listener that never answers, and temporary SQLite or PostgreSQL
 * head-office databases. HeadOfficeOfKind::SetUp opens gCNT through openHeadOffice, either on a
 * SQLite file in its TempInstall's DAT folder or on a fresh TempPgDatabase. Fixture helpers such
 * as loadSqlFixture and createStoreList then run statements on headOffice(). TearDown clears gCNT,
 * gDBType and gDateQuot, so each test starts from an unconnected program.
 */
#include "test_support.h"

#include "base/globals.h"
#include "base/program_paths.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/dialect.h"
#include "data/recordset.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zpx::test {

QStringList lines(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* t : texts)
        list << QString::fromUtf8(t);
    return list;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // ASSERT_TRUE returns from this function on failure, so nothing is written to a file that did
    // not open.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// Installs itself as the program's UI hooks for its whole lifetime. The destructor sets the hooks
// to none, not back to any hooks installed before it.
RecordingUi::RecordingUi() {
    setUiHooks(this);
}
RecordingUi::~RecordingUi() {
    setUiHooks(nullptr);
}

MsgAnswer RecordingUi::messageBox(MsgIcon icon, const QString& text, const QString& title,
                                  MsgButtons buttons) {
    // Each box is recorded before an answer is chosen. With answers {No, Ok}, the first box gets
    // No, the second Ok, and any later box gets the default: Yes for YesNo buttons, otherwise Ok.
    boxes.push_back({icon, text, title, buttons});
    if (!answers.empty()) {
        const MsgAnswer a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    return buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
}

void RecordingUi::messageWindow(const QString& text, const QString& title,
                                const QString& okCaption) {
    windows.push_back({text, title, okCaption});
}

void RecordingUi::pause(int milliseconds) {
    ++pauses;
    pausedMs += milliseconds;
    if (realPauses)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void RecordingUi::exitProgram(int code) {
    exits.push_back(code);
    // Throwing keeps the [[noreturn]] promise, so code after the program's exit call never runs,
    // and the test catches ProgramExit.
    throw ProgramExit{code};
}

TempInstall::TempInstall(const QString& programName) {
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("bin"));
    root.mkpath(QStringLiteral("DAT"));
    root.mkpath(QStringLiteral("LOG"));
    root.mkpath(QStringLiteral("config"));
    m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    // Points the settings store at root/config, so settings written during the test stay inside
    // the temporary folder; the old value is kept for the destructor.
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
    // Sets the program location to binDir() before the INI, trace-log and error-log globals are
    // built from dataFolder() and logFolder().
    setProgramLocation(binDir(), programName);
    gIniFile = dataFolder() + QStringLiteral("IDPARAM.INI");
    gLogFile = logFolder() + programName + QStringLiteral(".LOG");
    gErrFile = logFolder() + programName + QStringLiteral(".ERR");
}

TempInstall::~TempInstall() {
    // A null saved value means the variable was unset before, so it is unset again rather than
    // left set to an empty value.
    if (m_oldConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
}

void TempInstall::writeIni(const QString& text) const {
    QFile f(datDir() + QStringLiteral("/IDPARAM.INI"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text.toUtf8());
}

QByteArray TempInstall::readErrLog() const {
    return readFile(gErrFile);
}
QByteArray TempInstall::readTraceLog() const {
    return readFile(gLogFile);
}

ScopedFileSizeLimit::ScopedFileSizeLimit(unsigned long bytes) {
    rlimit limit{};
    // If getrlimit fails, no limit is applied and m_active stays false.
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_oldCurrent = limit.rlim_cur;
    // Past the limit the kernel sends SIGXFSZ, which would end the test process.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; the hard limit stays, so the destructor can raise the soft
    // limit back.
    limit.rlim_cur = bytes;
    m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0) {
        limit.rlim_cur = m_oldCurrent;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::signal(SIGXFSZ, m_oldHandler);
}

namespace {

// The address space this process has mapped (VmSize of /proc/self/status).
unsigned long mappedBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toULong() * 1024;
    return 0;
}

} // namespace

ScopedMemoryLimit::ScopedMemoryLimit(unsigned long bytes) {
    rlimit limit{};
    const unsigned long mapped = mappedBytes();
    // When the mapped size is unknown (0), no limit is set.
    if (mapped == 0 || getrlimit(RLIMIT_AS, &limit) != 0)
        return;
    m_oldCurrent = limit.rlim_cur;
    // The limit is relative to what is already mapped: with 500 MiB mapped and bytes = 100 MiB,
    // the soft limit becomes 600 MiB, unless the hard limit is lower.
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, mapped + bytes);
    m_active = setrlimit(RLIMIT_AS, &limit) == 0;
}

ScopedMemoryLimit::~ScopedMemoryLimit() {
    rlimit limit{};
    // Restores the old soft limit only when the constructor managed to set one.
    if (m_active && getrlimit(RLIMIT_AS, &limit) == 0) {
        limit.rlim_cur = m_oldCurrent;
        setrlimit(RLIMIT_AS, &limit);
    }
}

QString plantLink(const QString& folder, unsigned mode, const QString& linkName,
                  const QString& target, unsigned owner) {
    const QString link = folder + u'/' + linkName;
    const QByteArray folderName = QFile::encodeName(folder);
    const QByteArray linkPath = QFile::encodeName(link);
    QDir().mkpath(folder);
    // chmod, not mkdir's mode: the umask would take the bits for others away.
    const bool made = ::chmod(folderName.constData(), mode) == 0 &&
                      ::symlink(QFile::encodeName(target).constData(), linkPath.constData()) == 0 &&
                      ::lchown(linkPath.constData(), owner, owner) == 0;
    return made ? link : QString();
}

SilentServer::SilentServer() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // sin_port stays 0, so bind lets the kernel pick a free port, which getsockname reads back
    // into m_port.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Connections are taken and held; nothing is ever read or written.
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_fd, 128) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // On failure the test is marked failed (not fatally), m_port stays 0 and no acceptor
        // thread starts.
        ADD_FAILURE() << "no silent server: " << std::strerror(errno);
        return;
    }
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

// Runs on the acceptor thread; accept4 is retried after EINTR. Any other error, including the one
// caused by the destructor's shutdown, ends the loop. m_connections is atomic because
// connections() reads it from the test thread.
void SilentServer::acceptLoop() {
    for (;;) {
        const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR)
                continue;
            return; // shut down
        }
        m_accepted.push_back(client);
        ++m_connections;
    }
}

SilentServer::~SilentServer() {
    if (m_fd < 0)
        return;
    ::shutdown(m_fd, SHUT_RDWR); // wakes the accept
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (const int client : m_accepted)
        ::close(client);
    ::close(m_fd);
}

QString postgresAdminConnectionString() {
    return qEnvironmentVariable("ZPX_TEST_PG");
}

bool ciRequiresServers() {
    return qEnvironmentVariable("CI") == u"true";
}

TempPgDatabase::TempPgDatabase()
    : m_admin(postgresAdminConnectionString()) {
    if (m_admin.isEmpty())
        return;
    const QString name =
        QStringLiteral("zpxt_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    try {
        Connection admin(m_admin, 0);
        admin.execute(QStringLiteral("CREATE DATABASE ") + name);
        // m_name is set only once CREATE DATABASE has succeeded, so ok() reports whether the
        // database exists; a failure adds a non-fatal test failure.
        m_name = name;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "cannot create a PostgreSQL test database: " << e.what();
    }
}

TempPgDatabase::~TempPgDatabase() {
    if (m_name.isEmpty())
        return;
    try {
        Connection admin(m_admin, 0);
        // WITH (FORCE) ends sessions still connected to the database so the drop goes through.
        // Errors are swallowed because a destructor must not throw.
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + m_name +
                      QStringLiteral(" WITH (FORCE)"));
    } catch (...) {
    }
}

QString TempPgDatabase::connectionString() const {
    QString s = m_admin;
    const QString db = connectionStringValue(m_admin, QStringLiteral("Database"));
    // Swaps the Database value of the admin string for the test database. For example,
    // "Database=postgres" becomes "Database=zpxt_…", with everything else kept, including the
    // password.
    return s.replace(QStringLiteral("Database=") + db, QStringLiteral("Database=") + m_name);
}

// Builds an ODBC-bridge string for the same server from the admin string's Host, Port, User ID and
// Password values, with the test database's name.
QString TempPgDatabase::odbcConnectionString() const {
    return QStringLiteral("Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=%1;Port=%2;"
                          "Database=%3;UID=%4;PWD=%5;")
        .arg(connectionStringValue(m_admin, QStringLiteral("Host")),
             connectionStringValue(m_admin, QStringLiteral("Port")), m_name,
             connectionStringValue(m_admin, QStringLiteral("User ID")),
             connectionStringValue(m_admin, QStringLiteral("Password")));
}

QString createSqliteDatabase(const QString& file) {
    {
        // Opening with Truncate creates the file, or empties an existing one. The block closes it
        // before the connection string is returned.
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    return QStringLiteral("Provider=SQLite;Data Source=") + file;
}

QString fixturePath(const QString& name) {
    return QStringLiteral(ZPX_FIXTURES_DIR) + u'/' + name;
}

QStringList resultRows(const QString& sql) {
    QStringList rows;
    for (Recordset rs = headOffice().query(sql); !rs.atEnd(); rs.moveNext()) {
        QStringList fields;
        for (int i = 0; i < rs.fieldCount(); ++i)
            fields << rs.text(i);
        // A row with the text fields A and N becomes "A|N".
        rows << fields.join(u'|');
    }
    return rows;
}

void HeadOfficeWithFixture::SetUp() {
    HeadOfficeOfKind::SetUp();
    // The fixture is loaded only when the base SetUp went through; a run without PostgreSQL is
    // skipped (or failed) there.
    if (!IsSkipped() && !HasFatalFailure())
        loadSqlFixture(m_fixture);
}

void loadSqlFixture(const QString& name) {
    QFile f(fixturePath(name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + name.toStdString());
    const bool sqlite = gDBType == u"SQLITE";
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QStringLiteral("{TEXT}"),
                 sqlite ? QStringLiteral("text COLLATE NOCASE") : QStringLiteral("varchar(60)"));
    text.replace(QStringLiteral("{DATE}"),
                 sqlite ? QStringLiteral("text") : QStringLiteral("date"));
    // Blank-padded keys where the server has them; SQLite has no such type.
    static const QRegularExpression fixedWidth(QStringLiteral("\\{CHAR\\((\\d+)\\)\\}"));
    // For example, {CHAR(8)} becomes char(8) through the \1 back-reference on PostgreSQL, and text
    // COLLATE NOCASE on SQLite.
    text.replace(fixedWidth,
                 sqlite ? QStringLiteral("text COLLATE NOCASE") : QStringLiteral("char(\\1)"));
    QString statement;
    for (const QString& line : text.split(u'\n')) {
        // Only whole lines that start with "--" are dropped; a comment after code on the same line
        // stays in the statement.
        if (line.trimmed().startsWith(QStringLiteral("--")))
            continue;
        if (line.startsWith(QStringLiteral("\\i "))) { // another fixture, as psql includes
            // The included fixture runs at this point, between the statements before and after
            // this line.
            loadSqlFixture(line.mid(3).trimmed());
            continue;
        }
        statement += line + u'\n';
        if (line.trimmed().endsWith(u';')) {
            // The trailing ";" is chopped before the statement is executed. Text after the last
            // ";" is never executed.
            headOffice().execute(statement.trimmed().chopped(1));
            statement.clear();
        }
    }
}

static QString sqlText(QString text) {
    // Doubles single quotes for SQL literals: O'Neil becomes O''Neil.
    return text.replace(u'\'', QStringLiteral("''"));
}

void createStoreList(const QStringList& storeIDs, const QStringList& companyNumbers) {
    headOffice().execute(QStringLiteral("create table Store (StoreID varchar(12), ZoneNo "
                                        "varchar(10), ListNo int, CompNo varchar(20))"));
    // ListNo is the 1-based position. With ids {A, B} and numbers {01}, the rows are
    // ('A','N',1,'01') and ('B','N',2,''), because value() gives "" past the end.
    for (qsizetype i = 0; i < storeIDs.size(); ++i)
        headOffice().execute(QStringLiteral("insert into Store values ('%1', 'N', %2, '%3')")
                                 .arg(sqlText(storeIDs[i]))
                                 .arg(i + 1)
                                 .arg(sqlText(companyNumbers.value(i))));
}

void createEmptyStoreRights() {
    headOffice().execute(QStringLiteral("create table StoreRight (StoreID varchar(12), APID "
                                        "varchar(10), GrpID varchar(20), CFlag varchar(1))"));
}

bool openHeadOffice(const QString& connectionString) {
    if (!ConnectADO(connectionString, gCNT))
        return false;
    // The dialect is set only after the connection succeeded.
    basADODB_SetDBType();
    return true;
}

} // namespace zpx::test

namespace zpx::test {

void HeadOfficeOfKind::SetUp() {
    const QString kind = QString::fromUtf8(GetParam());
    // "postgres" and "odbc" share one temporary database, reached through different connection
    // strings. ZPX_REQUIRE_POSTGRES may skip or fail the test and return from SetUp. pg lives as a
    // member, so the database stays until the fixture is destroyed.
    if (kind == u"postgres" || kind == u"odbc") {
        ZPX_REQUIRE_POSTGRES();
        pg = std::make_unique<TempPgDatabase>();
        ASSERT_TRUE(pg->ok());
        ASSERT_TRUE(
            openHeadOffice(kind == u"odbc" ? pg->odbcConnectionString() : pg->connectionString()));
    } else {
        ASSERT_TRUE(
            openHeadOffice(createSqliteDatabase(install.datDir() + QStringLiteral("/hq.db"))));
    }
}

void HeadOfficeOfKind::TearDown() {
    // Clears the connection and puts the dialect globals back to their defaults, so the next test
    // starts unconnected with gDateQuot as a single quote.
    gCNT.reset();
    gDBType.clear();
    gDateQuot = QStringLiteral("'");
}

} // namespace zpx::test
