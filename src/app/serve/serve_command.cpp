/*
 * Turns the `serve` command line into ServerSettings and starts the report server. serveMain
 * parses the options, checks the listen address, the TLS pair, the numeric limits and both
 * connection strings, and probes each database before the server starts. Each connection string
 * comes from its option, then its environment variable, then the setting file, and a password
 * variable can fill in a missing password. Every usage error prints one line to standard error and
 * returns 64. A database that cannot be reached returns 2, and otherwise runReportServer's status
 * is the exit status.
 */
#include "serve_command.h"

#include "base/globals.h"
#include "base/ini_file.h"
#include "base/program_paths.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/head_office.h"
#include "report_server.h"
#include "startup/init_globals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QTextStream>
#include <optional>

namespace zpx {

namespace {

// The conventional usage-error status (EX_USAGE); endOfExit reads the same code from a run as
// Refused.
constexpr int kUsageError = 64;

// The program's id in ID_Right.
const QString kProgramID = QStringLiteral("ZPX0417");

struct Listen {
    QString address;
    int port = 0;
};

// "ADDRESS:PORT", an IPv6 address in brackets.
std::optional<Listen> parseListen(const QString& text) {
    // The port follows the last colon, so the colons of an IPv6 address stay in the address:
    // "[::1]:8417" gives "::1" and 8417. A missing colon or an empty address, as in ":8417", is
    // rejected.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    QString address = text.left(colon);
    if (address.startsWith(u'[') && address.endsWith(u']'))
        address = address.mid(1, address.size() - 2);
    bool ok = false;
    const int port = text.mid(colon + 1).toInt(&ok);
    // Port 0 passes the range check. A host name such as "localhost" is rejected because
    // QHostAddress parses only literal addresses.
    if (!ok || port < 0 || port > 65535 || QHostAddress(address).isNull())
        return std::nullopt;
    return Listen{address, port};
}

// The bounds are inclusive; text that is not a number, or "33" against 1 to 32, gives nothing.
std::optional<int> wholeNumber(const QString& text, int lowest, int highest) {
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n >= lowest && n <= highest ? std::optional(n) : std::nullopt;
}

// A connection string from its option, else from `variable`, else from the setting
// file; the password
// from `passwordVariable` when the string names none; a relative database file taken
// from the folder the server was started in.
QString connectionOf(const QCommandLineParser& p, const char* option, const char* variable,
                     const QString& settingsFile, const char* settingKey,
                     const char* passwordVariable, const QString& callerFolder) {
    // An empty value at any step counts as absent, so an empty --connect falls through to the
    // environment and then to the setting file.
    QString given = p.value(QString::fromLatin1(option));
    if (given.isEmpty() && variable)
        given = qEnvironmentVariable(variable);
    if (given.isEmpty())
        given = ReadINI(settingsFile, QStringLiteral("SERVER"), QString::fromLatin1(settingKey));
    // The caller reports an empty result as a missing, required option.
    if (given.isEmpty())
        return {};
    const QString password = qEnvironmentVariable(passwordVariable);
    // The password variable is applied only when it is set and hasPassword finds no password in
    // the string, so a password in the string itself wins.
    if (!password.isEmpty() && !hasPassword(given))
        given = withPassword(given, password);
    return withAbsoluteDataSource(given, callerFolder);
}

// Opens a connection once, so that a wrong string is found at start, not at the first
// sign-in. The message never shows the password.
bool reachable(const QString& connection, const char* what, QTextStream& err) {
    try {
        // The probe goes out of scope at once; only whether constructing it throws matters, and
        // any exception type counts as unreachable.
        Connection probe(connection, 30);
        return true;
    } catch (...) {
        err << "cannot connect to the " << what << ": " << maskPassword(connection) << Qt::endl;
        return false;
    }
}

} // namespace

// The first element must be exactly "serve", compared case-sensitively.
bool isServeInvocation(const QStringList& args) {
    return !args.isEmpty() && args.first() == u"serve";
}

// Printed to standard output for --help and to standard error when the positional arguments are
// wrong.
QString serveUsage() {
    return QStringLiteral(
        // clang-format off
        "Usage:\n"
        "  ZPX0417 serve [--listen ADDRESS:PORT] [--connect TEXT] [--menu-connect TEXT]\n"
        "                [--tls-cert FILE --tls-key FILE] [--workers N] [--timeout SECONDS]\n"
        "\n"
        "Serves the reports to browsers and phones: users sign in with their user id and\n"
        "password of the menu database, their group's right to run ZPX0417 and the stores\n"
        "it may see are those of the desktop, and each report is the batch command's,\n"
        "shown as its web page with its CSV, Excel and PDF files a tap away.\n"
        "\n"
        "Server options:\n"
        "  --listen ADDRESS:PORT     where to listen (default 127.0.0.1:8417); without TLS\n"
        "                            only a loopback address\n"
        "  --connect TEXT            head-office connection string, as the batch command\n"
        "                            takes it (default: ZPX_CONNECT, else [SERVER] Connect\n"
        "                            of the setting file); ZPX_DB_PASSWORD supplies a\n"
        "                            password it does not name\n"
        "  --menu-connect TEXT       menu database (ID_User, ID_Right) (default:\n"
        "                            ZPX_MENU_CONNECT, else [SERVER] MenuConnect);\n"
        "                            ZPX_MENU_DB_PASSWORD supplies its password\n"
        "  --tls-cert FILE --tls-key FILE\n"
        "                            serve HTTPS with this certificate chain and key (PEM)\n"
        "  --workers N               reports run at once, each in a process with its own\n"
        "                            connections (1 to 32, default 2)\n"
        "  --queue N                 reports that may wait for a worker; more are answered\n"
        "                            503 with Retry-After (0 to 256, default 8)\n"
        "  --timeout SECONDS         a report's longest time, waiting included; then its\n"
        "                            statement is cancelled on the database (default 120)\n"
        "  --idle-minutes N          a session ends after this long without a request\n"
        "                            (default 15)\n"
        "  --settings FILE           the server's setting file (default DAT/ZPXSERVE.INI):\n"
        "                            [GROUPS] USERID=GROUP gives each user the group the\n"
        "                            main menu would hand to the desktop; [SERVER] APID\n"
        "                            (default QJ), Connect, MenuConnect\n"
        "  --request-log FILE        one line per request: time, address, user, method,\n"
        "                            path, status, time taken, the report and its checked\n"
        "                            parameters (default LOG/ZPXSERVE.LOG); never a\n"
        "                            password, session id or form token\n"
        "\n"
        "The server writes nothing to the databases but the application log row each\n"
        "report writes. It stops on SIGINT or SIGTERM.\n");
    // clang-format on
}

int serveMain(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Taken before InitGlobal or anything else runs; relative option paths and database files are
    // resolved against the folder the server was started in.
    const QString callerFolder = QDir::currentPath();
    InitGlobal(QStringLiteral("IDPARAM.INI"));
    QTextStream err(stderr);
    QTextStream out(stdout);

    // Every option listed here takes a value; only --help is a plain flag.
    QCommandLineParser p;
    for (const auto& [name, valueName] :
         std::initializer_list<std::pair<const char*, const char*>>{{"listen", "ADDRESS:PORT"},
                                                                    {"connect", "TEXT"},
                                                                    {"menu-connect", "TEXT"},
                                                                    {"tls-cert", "FILE"},
                                                                    {"tls-key", "FILE"},
                                                                    {"workers", "N"},
                                                                    {"queue", "N"},
                                                                    {"timeout", "SECONDS"},
                                                                    {"idle-minutes", "N"},
                                                                    {"settings", "FILE"},
                                                                    {"request-log", "FILE"}})
        p.addOption({QString::fromLatin1(name), QString(), QString::fromLatin1(valueName)});
    p.addOption(QCommandLineOption(QStringLiteral("help")));
    // An unknown option or a missing value prints the parser's message and returns the usage
    // status.
    if (!p.parse(app.arguments())) {
        err << p.errorText() << Qt::endl << "(see ZPX0417 serve --help)" << Qt::endl;
        return kUsageError;
    }
    // Checked before the positional arguments, so --help works with any other words.
    if (p.isSet(QStringLiteral("help"))) {
        out << serveUsage();
        return 0;
    }
    // The parser drops the program name, so the positional arguments must be exactly "serve"; any
    // extra word prints the usage and fails.
    if (p.positionalArguments() != QStringList{QStringLiteral("serve")}) {
        err << serveUsage();
        return kUsageError;
    }
    // An empty path stays empty, so later "not given" tests, such as the TLS pair check, still
    // work.
    const auto absolute = [&](const QString& path) {
        return path.isEmpty() ? path : QFileInfo(QDir(callerFolder), path).absoluteFilePath();
    };

    serve::ServerSettings s;
    // An empty --listen is treated like no --listen and falls back to the default address and
    // port.
    const auto listen = parseListen(p.value(QStringLiteral("listen")).isEmpty()
                                        ? QStringLiteral("127.0.0.1:8417")
                                        : p.value(QStringLiteral("listen")));
    if (!listen) {
        err << "--listen must be ADDRESS:PORT, e.g. 127.0.0.1:8417 or [::1]:8417" << Qt::endl;
        return kUsageError;
    }
    s.address = listen->address;
    s.port = listen->port;
    s.tlsCertificate = absolute(p.value(QStringLiteral("tls-cert")));
    s.tlsKey = absolute(p.value(QStringLiteral("tls-key")));
    // Exactly one of the two given is a usage error.
    if (s.tlsCertificate.isEmpty() != s.tlsKey.isEmpty()) {
        err << "--tls-cert and --tls-key go together" << Qt::endl;
        return kUsageError;
    }
    // Passwords and session cookies cross the network only inside TLS.
    if (s.tlsCertificate.isEmpty() && !QHostAddress(s.address).isLoopback()) {
        err << "without --tls-cert and --tls-key the server listens only on a loopback "
               "address (127.0.0.1, ::1)"
            << Qt::endl;
        return kUsageError;
    }
    // Each option is applied only when given; otherwise the ServerSettings defaults of 2 workers
    // and a queue of 8 stay. The pointers write straight into `s`.
    for (const auto& [name, target, lowest, highest] :
         {std::tuple{"workers", &s.workers, 1, 32}, std::tuple{"queue", &s.queueLength, 0, 256}}) {
        if (!p.isSet(QString::fromLatin1(name)))
            continue;
        const auto n = wholeNumber(p.value(QString::fromLatin1(name)), lowest, highest);
        if (!n) {
            err << "--" << name << " must be a whole number from " << lowest << " to " << highest
                << Qt::endl;
            return kUsageError;
        }
        *target = *n;
    }
    // `unit` converts the value to seconds: --timeout counts seconds, and --idle-minutes 15
    // becomes 900 s. Both share the 1 to 86400 bound, so the idle time can reach 86400 minutes.
    for (const auto& [name, target, unit] :
         {std::tuple{"timeout", &s.timeout, 1}, std::tuple{"idle-minutes", &s.idle, 60}}) {
        if (!p.isSet(QString::fromLatin1(name)))
            continue;
        const auto n = wholeNumber(p.value(QString::fromLatin1(name)), 1, 86400);
        if (!n) {
            err << "--" << name << " must be a whole number from 1 to 86400" << Qt::endl;
            return kUsageError;
        }
        *target = std::chrono::seconds{*n * unit};
    }

    // A relative --settings path is taken from the caller's folder.
    s.directory.settingsFile = p.isSet(QStringLiteral("settings"))
                                   ? absolute(p.value(QStringLiteral("settings")))
                                   : dataFolder() + QStringLiteral("ZPXSERVE.INI");
    const QString apid =
        ReadINI(s.directory.settingsFile, QStringLiteral("SERVER"), QStringLiteral("APID"));
    // A missing or empty [SERVER] APID falls back to QJ.
    s.directory.apid = apid.isEmpty() ? QStringLiteral("QJ") : apid;
    s.directory.progID = kProgramID;
    s.directory.headOfficeConnection =
        connectionOf(p, "connect", "ZPX_CONNECT", s.directory.settingsFile, "Connect",
                     "ZPX_DB_PASSWORD", callerFolder);
    s.directory.menuConnection =
        connectionOf(p, "menu-connect", "ZPX_MENU_CONNECT", s.directory.settingsFile, "MenuConnect",
                     "ZPX_MENU_DB_PASSWORD", callerFolder);
    // Each string must be present and well formed; neither message prints the string.
    for (const auto& [text, name] : {std::pair{&s.directory.headOfficeConnection, "--connect"},
                                     std::pair{&s.directory.menuConnection, "--menu-connect"}}) {
        if (text->isEmpty()) {
            err << name << " is required (or in the setting file)" << Qt::endl;
            return kUsageError;
        }
        if (!isWellFormedConnectionString(*text)) {
            err << name << ": every part must be KEY=VALUE (the connection string is not shown)"
                << Qt::endl;
            return kUsageError;
        }
    }
    // The head office is probed first, and if it fails the menu database is not tried; either
    // failure exits with 2, not the usage status.
    if (!reachable(s.directory.headOfficeConnection, "head office", err) ||
        !reachable(s.directory.menuConnection, "menu database", err))
        return 2;
    // Reports are run as the batch command of this same executable.
    s.program = QCoreApplication::applicationFilePath();
    // By default the request log sits in the folder of the program's main log file.
    s.requestLog = p.isSet(QStringLiteral("request-log"))
                       ? absolute(p.value(QStringLiteral("request-log")))
                       : QFileInfo(gLogFile).absolutePath() + QStringLiteral("/ZPXSERVE.LOG");
    return serve::runReportServer(s, err);
}

} // namespace zpx
