// zpxdemo: creates the demo chain's databases (head office, menu database, store
// databases, message catalogue) and IDPARAM.INI on SQLite files or PostgreSQL.
#include "base/failure.h"
#include "base/globals.h"
#include "base/program_paths.h"
#include "demo/demo_builder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>

namespace {

// Exit status for a failure while building the demo data, as returned by runReportingFailure;
// kExitUsage is for a command line that cannot be parsed or carries a bad value.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The description shown by --help; it is converted with fromUtf8 in main because the text holds a
// non-ASCII character.
const char* const kDescription =
    R"(Creates the demo restaurant chain's databases on SQLite files or on a
PostgreSQL server, with deterministic synthetic data: the same options and
seed give the same rows on both database kinds.

Writes: the head-office tables (sales summaries, day totals, checks,
production reports, purchase-order lines, menu, codes, parameters, stores,
store rights, store-database settings, application log); the menu database
(ID_User, ID_Right); one store database per company number (orderi); the
message catalogue (an SQLite file, table Msg); and, with --ini, IDPARAM.INI
and the logo picture beside it.

Existing data is replaced: SQLite files are created anew; on PostgreSQL the
tables are dropped and created again and each store database is dropped and
created again.

With an SQLite head office, the menu database (IDMENU.db), the store
databases ([DBNAME].db) and the catalogue (IDMSG.MDB) default to files
beside it. With PostgreSQL the menu tables default to the head-office
database and the store databases to <database>_[DBNAME] on the same server.

Connection strings are ADO style, for example
  "Provider=SQLite;Data Source=/data/HQ.db"
  "Provider=PostgreSQL;Host=127.0.0.1;Port=5432;Database=zpx;User ID=postgres;Password=…")";

// A single stream on standard error shared by every message of the tool, created on first use;
// messages ending in Qt::endl are flushed at once.
QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

// Returns nullopt when the option is not given, so the caller keeps its default through value_or.
// A given value must read as an int from 1 to max: with max 999, "--stores 0", "--stores 1000" and
// "--stores 12x" all throw InvalidCall naming the option and the range.
std::optional<int> positive(const QCommandLineParser& p, const QString& name, int max) {
    if (!p.isSet(name))
        return std::nullopt;
    bool ok = false;
    const int v = p.value(name).toInt(&ok);
    if (!ok || v < 1 || v > max)
        throw zpx::Failure(zpx::ErrNo::InvalidCall,
                           QStringLiteral("--%1 needs a whole number from 1 to %2, not \"%3\"")
                               .arg(name)
                               .arg(max)
                               .arg(p.value(name)));
    return v;
}

// Any bad value throws zpx::Failure, which main reports as a usage error with kExitUsage. Options
// that are not set come through as empty texts, and counts keep the defaults of DemoOptions.
zpx::demo::DemoOptions optionsFrom(const QCommandLineParser& p) {
    zpx::demo::DemoOptions o;
    if (!p.positionalArguments().isEmpty())
        throw zpx::Failure(
            zpx::ErrNo::InvalidCall,
            QStringLiteral("unexpected argument \"%1\"").arg(p.positionalArguments().first()));
    o.connect = p.value(QStringLiteral("connect"));
    if (o.connect.isEmpty())
        throw zpx::Failure(zpx::ErrNo::InvalidCall, QStringLiteral("--connect is required"));
    o.menuConnect = p.value(QStringLiteral("menu-connect"));
    o.storeConnect = p.value(QStringLiteral("store-connect"));
    o.catalogFile = p.value(QStringLiteral("catalog"));
    o.iniFile = p.value(QStringLiteral("ini"));
    // The upper bounds are 999 stores, 3660 days and 1000 items; the lower bound of each is 1.
    o.stores = positive(p, QStringLiteral("stores"), 999).value_or(o.stores);
    o.days = positive(p, QStringLiteral("days"), 3660).value_or(o.days);
    o.items = positive(p, QStringLiteral("items"), 1000).value_or(o.items);
    // The seed is read as an unsigned 64-bit number; a text that does not read as one is refused,
    // and an unset seed keeps the default of DemoOptions.
    if (p.isSet(QStringLiteral("seed"))) {
        bool ok = false;
        o.seed = p.value(QStringLiteral("seed")).toULongLong(&ok);
        if (!ok)
            throw zpx::Failure(zpx::ErrNo::InvalidCall,
                               QStringLiteral("--seed needs a whole number, not \"%1\"")
                                   .arg(p.value(QStringLiteral("seed"))));
    }
    if (p.isSet(QStringLiteral("end"))) {
        // The date must match the format exactly, with slashes and a four-digit year; a text that
        // does not, or that names no real day, gives an invalid date and is refused.
        o.end = QDate::fromString(p.value(QStringLiteral("end")), QStringLiteral("yyyy/MM/dd"));
        if (!o.end.isValid())
            throw zpx::Failure(zpx::ErrNo::InvalidCall,
                               QStringLiteral("--end needs a date YYYY/MM/DD, not \"%1\"")
                                   .arg(p.value(QStringLiteral("end"))));
    }
    // A flag without a value: true only when it appears on the command line.
    o.legacyKeys = p.isSet(QStringLiteral("legacy-keys"));
    return o;
}

// Runs `work`; a failure is reported on standard error and ends in kExitFailure.
int runReportingFailure(const std::function<void()>& work) {
    // Only zpx::Failure and std::exception are caught and turned into a message plus kExitFailure;
    // any other exception is not caught here.
    try {
        work();
        return 0;
    } catch (const zpx::Failure& f) {
        err() << "zpxdemo: " << f.description() << Qt::endl;
    } catch (const std::exception& e) {
        err() << "zpxdemo: " << e.what() << Qt::endl;
    }
    return kExitFailure;
}

// Prints one line per loaded table, its name left-aligned in 12 columns. A table with no rows
// shows only its time, and the rate is 0 when the time is 0, so there is no division by zero. For
// example, 9000 rows in 1.50 s gives 6000 rows/s. The total line adds up the rows but shows
// r.seconds, the whole run's time, not a sum of the table times.
void printSummary(const zpx::demo::DemoResult& r) {
    QTextStream out(stdout);
    std::int64_t total = 0;
    for (const auto& l : r.loads) {
        total += l.rows;
        if (l.rows == 0) {
            out << QStringLiteral("%1  %2 s\n").arg(l.table, -12).arg(l.seconds, 0, 'f', 2);
            continue;
        }
        out << QStringLiteral("%1 %2 rows  %3 s  %4 rows/s\n")
                   .arg(l.table, -12)
                   .arg(l.rows, 10)
                   .arg(l.seconds, 8, 'f', 2)
                   .arg(l.seconds > 0 ? qint64(double(l.rows) / l.seconds) : 0, 9);
    }
    out << QStringLiteral("total        %1 rows  %2 s\n").arg(total, 10).arg(r.seconds, 8, 'f', 2);
}

} // namespace

int main(int argc, char* argv[]) {
    // Created before the parser, which reads QCoreApplication::arguments().
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zpxdemo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZPX_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    parser.addHelpOption();
    // The version option is added by hand, so that parse() below accepts it; showVersion then
    // prints the version and ends the process.
    parser.addOption({QStringLiteral("version"), QStringLiteral("Displays version information.")});
    parser.addOptions({
        {QStringLiteral("connect"), QStringLiteral("Head-office database to create and fill."),
         QStringLiteral("CONNECTION STRING")},
        {QStringLiteral("menu-connect"), QStringLiteral("Menu database (ID_User, ID_Right)."),
         QStringLiteral("CONNECTION STRING")},
        {QStringLiteral("store-connect"),
         QStringLiteral("Store databases: \"[DBNAME]\" stands for the company number "
                        "(Store.CompNo). Written to id_apsys without its password; the "
                        "password goes to id_apsys.dbpwd, scrambled."),
         QStringLiteral("CONNECTION STRING")},
        {QStringLiteral("catalog"),
         QStringLiteral("Message catalogue file to write (SQLite, table Msg). Given "
                        "alone, only the catalogue is written."),
         QStringLiteral("FILE")},
        {QStringLiteral("ini"),
         QStringLiteral("IDPARAM.INI to write (the DAT folder); logo.png goes beside it."),
         QStringLiteral("FILE")},
        {QStringLiteral("stores"), QStringLiteral("Number of selling stores (default 12)."),
         QStringLiteral("N")},
        {QStringLiteral("days"), QStringLiteral("Number of business days (default 90)."),
         QStringLiteral("N")},
        {QStringLiteral("items"),
         QStringLiteral("Menu items below category 900 (default 140, at least 10)."),
         QStringLiteral("N")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the data (default 1)."),
         QStringLiteral("N")},
        {QStringLiteral("end"), QStringLiteral("Last business day (default yesterday)."),
         QStringLiteral("YYYY/MM/DD")},
        {QStringLiteral("legacy-keys"),
         QStringLiteral("Keys as older head offices hold them: on SQLite every third sales "
                        "row spells its store, item, code and kitchen type in lower case; on "
                        "PostgreSQL those columns are char(n), returned padded with blanks. "
                        "The reports' figures are those of the same chain without it.")},
    });

    // parse() is used rather than process(), so that an unknown option or a missing value gives
    // exit status 2 with a pointer to --help.
    if (!parser.parse(QCoreApplication::arguments())) {
        err() << "zpxdemo: " << parser.errorText() << "\nTry 'zpxdemo --help'.\n";
        return kExitUsage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    // "--catalog FILE" alone writes only the message catalogue, the file an installed
    // program folder carries beside ZPX0417.
    if (parser.optionNames() == QStringList{QStringLiteral("catalog")} &&
        parser.positionalArguments().isEmpty())
        return runReportingFailure(
            [&] { zpx::demo::writeMessageCatalogue(parser.value(QStringLiteral("catalog"))); });

    // Declared outside the try so that it lives on after it. Errors in the options end in
    // kExitUsage, while errors from buildDemo later end in kExitFailure.
    zpx::demo::DemoOptions options;
    try {
        options = optionsFrom(parser);
    } catch (const zpx::Failure& f) {
        err() << "zpxdemo: " << f.description() << "\nTry 'zpxdemo --help'.\n";
        return kExitUsage;
    }
    // The store password is scrambled with the key of the site's parameter file: the
    // one written now, else the one in the DAT folder beside this tool's folder.
    zpx::gIniFile = options.iniFile.isEmpty() ? zpx::dataFolder() + QStringLiteral("IDPARAM.INI")
                                              : QFileInfo(options.iniFile).absoluteFilePath();
    // Progress goes to standard error, which keeps standard output for the summary alone.
    options.progress = [](const QString& text) { err() << "zpxdemo: " << text << Qt::endl; };

    // The summary is printed only when buildDemo returns; a thrown failure is reported and gives
    // status 1.
    return runReportingFailure([&] { printSummary(zpx::demo::buildDemo(options)); });
}
