#pragma once

#include "base/ui_hooks.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace zpx::test {

// How long a test waits for a state before it gives up: far beyond what reaching it
// takes on a machine busy with other work or in a sanitizer build, so giving up means
// the state never came, never that the machine was slow.
inline constexpr int kPatienceMs = 120'000;

// The lines as QStrings, from UTF-8 literals: expected report lines read as written.
QStringList lines(std::initializer_list<const char*> texts);

// The whole file, or empty bytes when it cannot be read.
QByteArray readFile(const QString& path);
// Replaces the file with `bytes`; a file that cannot be opened fails the test.
void writeFile(const QString& path, const QByteArray& bytes);

// Records what the program asks of the user interface. Answers come from a queue
// (default: OK / Yes). exitProgram throws ProgramExit.
class RecordingUi : public UiHooks {
public:
    struct Box {
        MsgIcon icon;
        QString text;
        QString title;
        MsgButtons buttons;
    };
    struct Window {
        QString text;
        QString title;
        QString okCaption;
    };

    RecordingUi();
    ~RecordingUi() override;

    void beep() override { ++beeps; }
    MsgAnswer messageBox(MsgIcon icon, const QString& text, const QString& title,
                         MsgButtons buttons) override;
    void messageWindow(const QString& text, const QString& title,
                       const QString& okCaption) override;
    void resetMousePointer() override { ++pointerResets; }
    void processEvents() override { ++eventYields; }
    // Counted always; slept only with realPauses, for tests about time or beeps.
    void pause(int milliseconds) override;
    [[noreturn]] void exitProgram(int code) override;

    int beeps = 0;
    int pointerResets = 0;
    int eventYields = 0;
    int pauses = 0;
    int pausedMs = 0; // asked for; slept only with realPauses
    bool realPauses = false;
    std::vector<Box> boxes;
    std::vector<Window> windows;
    std::vector<MsgAnswer> answers; // consumed front first
    std::vector<int> exits;
};

// A throwaway installation: <root>/bin (program folder), DAT, LOG and a private
// settings store; the globals point into it for the test's lifetime.
class TempInstall {
public:
    explicit TempInstall(const QString& programName = QStringLiteral("ZPX0417"));
    ~TempInstall();

    QString root() const { return m_dir.path(); }
    QString binDir() const { return root() + QStringLiteral("/bin"); }
    QString datDir() const { return root() + QStringLiteral("/DAT"); }
    QString logDir() const { return root() + QStringLiteral("/LOG"); }
    void writeIni(const QString& text) const; // DAT/IDPARAM.INI, UTF-8
    QByteArray readErrLog() const;
    QByteArray readTraceLog() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldConfigHome;
};

// Limits the size of files this process may write (RLIMIT_FSIZE) while it lives: a
// write that passes the limit fails half-way, as on a full disk, also for root.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(unsigned long bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    bool active() const { return m_active; }

private:
    unsigned long m_oldCurrent = 0;
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

// Lets this process map at most `bytes` more memory (RLIMIT_AS) while it lives, so a
// test of unbounded reading fails by itself instead of exhausting the machine.
class ScopedMemoryLimit {
public:
    explicit ScopedMemoryLimit(unsigned long bytes);
    ~ScopedMemoryLimit();
    ScopedMemoryLimit(const ScopedMemoryLimit&) = delete;
    ScopedMemoryLimit& operator=(const ScopedMemoryLimit&) = delete;

private:
    unsigned long m_oldCurrent = 0;
    bool m_active = false;
};

// Another user's uid (nobody) for files a test plants as if someone else made them.
inline constexpr unsigned kOtherUid = 65534;

// A folder as `mode` makes it (01777: sticky and writable by everyone, as /tmp) with a
// symbolic link `linkName` in it to `target`, owned by `owner` (changing the owner
// needs root). The path of the link, or "" when it could not be made.
QString plantLink(const QString& folder, unsigned mode, const QString& linkName,
                  const QString& target, unsigned owner);

// Connection string of the PostgreSQL server scripts/test starts (ZPX_TEST_PG), or ""
// when there is none. Under CI=true a missing server is a failure, never a skip.
QString postgresAdminConnectionString();
bool ciRequiresServers();

// A TCP listener on 127.0.0.1 that takes connections and never says a word: a
// database server that accepts and then stalls.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int port() const { return m_port; }
    // How many connections it has taken so far.
    int connections() const { return m_connections.load(); }

private:
    void acceptLoop();

    int m_fd = -1;
    int m_port = 0;
    std::atomic<int> m_connections{0};
    std::vector<int> m_accepted; // held open, unanswered, until the server goes
    std::thread m_acceptor;
};

// A fresh, empty PostgreSQL database for one test, dropped when destroyed.
class TempPgDatabase {
public:
    TempPgDatabase();
    ~TempPgDatabase();
    bool ok() const { return !m_name.isEmpty(); }
    QString connectionString() const; // ADO-style, with the password
    // The same database through the ODBC bridge and the PostgreSQL ODBC driver.
    QString odbcConnectionString() const;
    const QString& name() const { return m_name; }

private:
    QString m_admin;
    QString m_name;
};

// A new SQLite database file inside `folder`; returns its ADO connection string.
QString createSqliteDatabase(const QString& file);

// Runs a hand-made SQL fixture (tests/fixtures/NAME) on gCNT: {TEXT}, {DATE} and
// {CHAR(n)} (a blank-padded key: char(n) on PostgreSQL, NOCASE text on SQLite) become
// the column types of the connected kind; statements end with ";" at a line end;
// a line "\i OTHER.sql" runs that fixture first.
void loadSqlFixture(const QString& name);
QString fixturePath(const QString& name);
// Creates the head office's store list (table Store) on gCNT with these ids, in zone N,
// listed in this order; each store's company number (CompNo) is the one at its place in
// `companyNumbers`, or "" past its end.
void createStoreList(const QStringList& storeIDs, const QStringList& companyNumbers = {});
// Creates the head office's store rights (table StoreRight) on gCNT with no rows: no
// store is hidden from any group.
void createEmptyStoreRights();

// Writes the head-office connection into gCNT and sets the dialect; false on failure.
bool openHeadOffice(const QString& connectionString);

// A parameterised fixture that opens gCNT on a fresh head-office database of the
// kind named by the parameter: "sqlite" (a file of `install`) or "postgres" (a
// database of the server scripts/test starts). Derived fixtures call SetUp() first
// and return when IsSkipped().
class HeadOfficeOfKind : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override;
    void TearDown() override;
    bool isPostgres() const { return QString::fromUtf8(GetParam()) != u"sqlite"; }

    TempInstall install;
    std::unique_ptr<TempPgDatabase> pg;
};

// What a statement returns on the head office: each row's fields as text joined by
// "|", so a test checks what a statement reads rather than how it is spelt.
QStringList resultRows(const QString& sql);

// A HeadOfficeOfKind with one SQL fixture (see loadSqlFixture) loaded after SetUp.
class HeadOfficeWithFixture : public HeadOfficeOfKind {
protected:
    explicit HeadOfficeWithFixture(const char* fixture)
        : m_fixture(QString::fromUtf8(fixture)) {}
    void SetUp() override;

private:
    QString m_fixture;
};

// Instantiates a HeadOfficeOfKind-derived suite for both database kinds.
#define ZPX_ON_BOTH_DATABASE_KINDS(Suite)                                                          \
    INSTANTIATE_TEST_SUITE_P(Kinds, Suite, ::testing::Values("sqlite", "postgres"),                \
                             [](const auto& info) { return std::string(info.param); })
// The same, and PostgreSQL once more through the ODBC bridge.
#define ZPX_ON_EVERY_CONNECTION_KIND(Suite)                                                        \
    INSTANTIATE_TEST_SUITE_P(Kinds, Suite, ::testing::Values("sqlite", "postgres", "odbc"),        \
                             [](const auto& info) { return std::string(info.param); })

} // namespace zpx::test

// Skips the test (or fails it under CI=true) when no PostgreSQL server is reachable.
#define ZPX_REQUIRE_POSTGRES()                                                                     \
    do {                                                                                           \
        if (::zpx::test::postgresAdminConnectionString().isEmpty()) {                              \
            if (::zpx::test::ciRequiresServers())                                                  \
                FAIL() << "ZPX_TEST_PG is not set: the PostgreSQL server of scripts/test is "      \
                          "required under CI";                                                     \
            GTEST_SKIP() << "no PostgreSQL server (run through scripts/test)";                     \
        }                                                                                          \
    } while (0)
