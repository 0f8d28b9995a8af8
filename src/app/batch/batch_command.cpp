#include "batch_command.h"

#include "base/dates.h"
#include "base/globals.h"
#include "base/logs.h"
#include "base/numbers.h"
#include "base/program_paths.h"
#include "base/settings_store.h"
#include "base/sql_literals.h"
#include "base/text_encoding.h"
#include "batch_host.h"
#include "batch_outputs.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/dialect.h"
#include "data/head_office.h"
#include "data/msg_catalog.h"
#include "data/program_connections.h"
#include "data/statement_interrupt.h"
#include "data/store_connection.h"
#include "params/picker_lists.h"
#include "params/report_options.h"
#include "params/report_request.h"
#include "reports/kit/stores_side_by_side.h"
#include "reports/report_catalogue.h"
#include "run_end.h"
#include "run_limit.h"
#include "startup/init_globals.h"
#include "stop_signals.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace zpx {

namespace {

// The report names of the usage text after `lead`, those this version runs or those it
// does not, wrapped to the terminal's customary 80 columns.
QString reportNames(const QString& lead, bool available) {
    QString text = lead;
    int lineStart = 0;
    const auto entries = reportCatalogue();
    if (std::none_of(entries.begin(), entries.end(),
                     [&](const ReportEntry& e) { return (e.run != nullptr) == available; }))
        return {};
    bool first = true;
    for (const ReportEntry& entry : reportCatalogue()) {
        if ((entry.run != nullptr) != available)
            continue;
        const QString name = entry.commandName() + QStringLiteral(",");
        if (!first && text.size() - lineStart + name.size() + 1 > 79) {
            text += QStringLiteral("\n ");
            lineStart = text.size() - 1;
        }
        text += u' ' + name;
        first = false;
    }
    text.chop(1);
    return text + u'\n';
}

struct Options {
    QCommandLineParser parser;
    Options() {
        parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
        const auto value = [&](const char* name, const char* valueName) {
            parser.addOption(
                {QString::fromLatin1(name), QString(), QString::fromLatin1(valueName)});
        };
        const auto flag = [&](const char* name) {
            parser.addOption(QCommandLineOption(QString::fromLatin1(name)));
        };
        for (const auto& [name, valueName] :
             std::initializer_list<std::pair<const char*, const char*>>{{"connect", "CONNECTION"},
                                                                        {"from", "TEXT"},
                                                                        {"to", "TEXT"},
                                                                        {"rank", "TEXT"},
                                                                        {"stores", "IDS"},
                                                                        {"categories", "NUMBERS"},
                                                                        {"by", "qty|amt"},
                                                                        {"cust-app", "CODE"},
                                                                        {"search", "TEXT"},
                                                                        {"out", "FILE"},
                                                                        {"encoding", "NAME"},
                                                                        {"timeout", "SECONDS"},
                                                                        {"group", "ID"},
                                                                        {"apid", "ID"}})
            value(name, valueName);
        for (const ExportFormat& format : exportFormats())
            value(format.name, "FILE");
        value("store-timeout", "SECONDS");
        value("jobs", "N");
        value("compare", "last-year|previous");
        for (const OptionBox& box : optionBoxes())
            if (box.batchFlag)
                flag(box.batchFlag);
        flag("help");
    }
    QString value(const char* name) const { return parser.value(QString::fromLatin1(name)); }
    bool isSet(const char* name) const { return parser.isSet(QString::fromLatin1(name)); }
};

QStringList splitList(const QString& text) {
    QStringList items;
    for (const QString& item : text.split(u',', Qt::SkipEmptyParts))
        items << item.trimmed();
    return items;
}

// The connection string with the password from ZPX_DB_PASSWORD when it names none.
QString connectionWithPassword(const QString& given) {
    const QString envPassword = qEnvironmentVariable("ZPX_DB_PASSWORD");
    if (envPassword.isEmpty() || hasPassword(given))
        return given;
    return withPassword(given, envPassword);
}

// A statement the server cancels at the limit ends the run through the report's own
// error path; the hard stop comes this much later, for servers that do not answer.
constexpr double kStatementCancelGraceSeconds = 3;
// How long one store's own database may keep a statement waiting (a lock, a stalled
// server) before the store is reported as unreadable and the run goes on.
constexpr double kDefaultStoreTimeoutSeconds = 60;

// What the command line asks of the run besides the report: the head-office
// connection, the files to write and the time limit, all checked before any query.
struct RunSettings {
    QString connection; // with a relative database file made the caller's
    BatchOutputs outputs;
    double timeoutSeconds = 0; // 0: no limit
    double storeTimeoutSeconds = kDefaultStoreTimeoutSeconds;
    int storeReadJobs = defaultStoreReadJobs();

    // The command time-out of the store connections: --store-timeout, within --timeout.
    int storeCommandTimeoutSeconds() const {
        const double limit = timeoutSeconds > 0 ? std::min(storeTimeoutSeconds, timeoutSeconds)
                                                : storeTimeoutSeconds;
        return static_cast<int>(std::ceil(limit));
    }
};

// A whole number of stores read at once, from 1 to the most there may be.
std::optional<int> storeReadJobs(const QString& text) {
    bool ok = false;
    const int jobs = text.toInt(&ok);
    return ok && jobs >= 1 && jobs <= kMaxStoreReadJobs ? std::optional(jobs) : std::nullopt;
}

// The longest limit --timeout and --store-timeout take: 30 days. A longer one is no
// limit a scheduled run means (1e10, inf), and the clocks and servers could not keep it.
constexpr double kMaxLimitSeconds = 30.0 * 24 * 60 * 60;

// A number of seconds above 0 and at most kMaxLimitSeconds, as --timeout and
// --store-timeout take it.
std::optional<double> limitSeconds(const QString& text) {
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    return ok && seconds > 0 && seconds <= kMaxLimitSeconds ? std::optional(seconds) : std::nullopt;
}

bool connectHeadOffice(const RunSettings& settings, QTextStream& err) {
    const QString cnt = connectionWithPassword(settings.connection);
    if (!ConnectADO(cnt, gCNT)) {
        err << QStringLiteral("連線失敗!") << Qt::endl << maskPassword(cnt) << Qt::endl;
        return false;
    }
    basADODB_SetDBType();
    // The server ends a statement that runs past the limit itself; the run limit
    // covers the connection kinds without one.
    if (settings.timeoutSeconds > 0 && gCNT->database().driverName() == u"QPSQL")
        gCNT->execute(QStringLiteral("SET statement_timeout = %1")
                          .arg(driverMilliseconds(settings.timeoutSeconds)));
    return true;
}

// The category numbers of --categories as the category grid keeps them; "" names
// the first text that is no category of the head office.
QStringList selectedCategories(const Options& options, const std::vector<CategoryRow>& rows,
                               QString& unknown) {
    QStringList selected;
    for (const QString& given : splitList(options.value("categories"))) {
        bool isNumber = false;
        const double number = given.toDouble(&isNumber);
        const QString typeNo = plainNumber(number);
        const bool known = isNumber && std::any_of(rows.begin(), rows.end(), [&](const auto& r) {
                               return r.typeNo == typeNo;
                           });
        if (!known) {
            unknown = given;
            return {};
        }
        selected << typeNo;
    }
    return selected;
}

// --from and --to as the date boxes take them: converted as a box converts them, or
// refused with the catalogue's ErrorDate message as the last standard-error line.
std::optional<DateRange> typedDates(const Options& options, QTextStream& err) {
    DateRange texts;
    for (const auto& [name, text] :
         {std::pair{"from", &texts.begin}, std::pair{"to", &texts.end}}) {
        const QString given = options.value(name);
        const auto shown = checkTypedDate(given);
        if (!shown) {
            err << "--" << name << ' ' << given << Qt::endl;
            InitMsgDB();
            const QString message = LocalMsg(QStringLiteral("ErrorDate"));
            err << (message.isEmpty() ? QStringLiteral("ErrorDate") : message) << Qt::endl;
            return std::nullopt;
        }
        *text = *shown;
    }
    return texts;
}

// The period named by --compare; nullopt for a name it does not know ("" is none).
std::optional<Comparison> comparisonOf(const QString& name) {
    if (name.isEmpty())
        return Comparison::None;
    if (name == u"last-year")
        return Comparison::LastYear;
    if (name == u"previous")
        return Comparison::PreviousPeriod;
    return std::nullopt;
}

ReportRequest requestFrom(const Options& options, const DateRange& dates,
                          const std::vector<CategoryRow>& categories, const QStringList& selected) {
    ReportRequest r;
    r.txtDateB = dates.begin;
    r.txtDateE = dates.end;
    r.txtRankCount = options.isSet("rank")
                         ? options.value("rank")
                         : GetSetting(QStringLiteral("ZPX"), programName(),
                                      QStringLiteral("RankCount"), QStringLiteral("50"));
    r.fgStore = splitList(options.value("stores"));
    for (const CategoryRow& row : categories)
        r.fgGroup.push_back({row.typeNo, row.typeName, selected.contains(row.typeNo)});
    for (const OptionBox& box : optionBoxes())
        if (box.batchFlag)
            box.set(r, options.parser.isSet(box.flag()));
    r.optRankQty = options.value("by").compare(u"amt", Qt::CaseInsensitive) != 0;
    r.compareWith = comparisonOf(options.value("compare")).value_or(Comparison::None);
    QString custApp;
    r.mCustApp =
        options.isSet("cust-app")
            ? options.value("cust-app").toUpper()
            : (getParamValue(QStringLiteral("CustApp"), custApp) ? custApp.toUpper() : QString());
    return r;
}

// The store ids the head office's store list does not hold, in the order given.
// The database compares, so an id matches exactly as the reports' statements will.
QStringList storesNotListed(const QStringList& storeIDs) {
    QStringList unknown;
    for (const QString& id : storeIDs) {
        const Recordset rs = headOffice().query(
            QStringLiteral("Select count(*) as N From Store Where StoreID = ") + QuotStr(id));
        if (rs.atEnd() || rs.number(QStringLiteral("N")) == 0)
            unknown << id;
    }
    return unknown;
}

// Why an option given cannot be honoured by this report ("" when all can): a report
// that writes its site file under the site's CustApp shows no preview to save; only
// that file asks for --out; only a report with an input box asks for --search; only the
// rankings are compared and charted. The catalogue says which report is which.
QString unusableOption(const ReportEntry& report, const ReportRequest& request,
                       const Options& options, const BatchOutputs& outputs) {
    const bool writesSiteFile = report.writesSiteFile(request.mCustApp);
    if (writesSiteFile && outputs.anyPreviewFile())
        return QStringLiteral("--pdf, --csv, --xls and --html cannot be used here: %1 under "
                              "CustApp %2 writes the %1 file (--out) and shows no preview")
            .arg(report.commandName(), request.mCustApp);
    if (!writesSiteFile && !outputs.out.isEmpty()) {
        QStringList writers;
        for (const ReportEntry& entry : reportCatalogue())
            if (entry.run && entry.siteFileCustApp)
                writers << QStringLiteral("%1 under CustApp %2")
                               .arg(entry.commandName(), QLatin1String(entry.siteFileCustApp));
        return QStringLiteral("--out is used only by %1; %2 writes with --pdf, --csv, --xls and "
                              "--html")
            .arg(writers.join(QStringLiteral(", ")), report.commandName());
    }
    if (options.isSet("search") && !report.asksSearchText)
        return QStringLiteral("--search is used only by %1")
            .arg(reportNamesWhere([](const ReportEntry& e) { return e.asksSearchText; }));
    const bool rankingOptionGiven =
        options.isSet("compare") ||
        std::any_of(optionBoxes().begin(), optionBoxes().end(), [&](const OptionBox& box) {
            return box.rankingsOnly && box.batchFlag && options.parser.isSet(box.flag());
        });
    if (rankingOptionGiven && (!report.ranksTables || writesSiteFile))
        return QStringLiteral("--compare and --chart are used only by %1")
            .arg(reportNamesWhere([](const ReportEntry& e) { return e.ranksTables; }));
    return {};
}

// How the run's own thread ends it. A signal caught before the run's files were in
// place (every status but 0) makes it 128 + that signal, with the reason on standard
// error and in the error log. A watcher that claimed the end first ends the process.
int endOfRun(int status, const StopSignals& stops, QTextStream& err) {
    if (!claimRunEnd())
        awaitProcessEnd();
    const int signal = stops.caught();
    if (signal == 0 || status == kExitOk)
        return status;
    err << stopReason(signal) << Qt::endl;
    LogErrMsg(QStringLiteral("ZPX0417_Interrupted"),
              FailureInfo{ErrNo::UserInterrupt, stopReason(signal)});
    return kExitSignalBase + signal;
}

int runReport(const QString& name, const Options& options, const RunSettings& settings,
              StopSignals& stops, QTextStream& err) {
    const ReportEntry* report = reportNamed(name);
    if (!report || !report->run) {
        err << (report ? QStringLiteral("report %1 is not available in this version").arg(name)
                       : QStringLiteral("unknown report: %1 (see --help)").arg(name))
            << Qt::endl;
        return kExitUsage;
    }
    BatchUiHooks hooks(err);
    setUiHooks(&hooks);
    const auto restoreHooks = qScopeGuard([] { setUiHooks(nullptr); });
    try {
        const auto dates = typedDates(options, err);
        if (!dates)
            return kExitStopped;
        const RunLimit limit(settings.timeoutSeconds, kStatementCancelGraceSeconds);
        // A signal before connecting or while connecting: no need to go on.
        if (stops.caught() != 0)
            return kExitStopped;
        if (!connectHeadOffice(settings, err) || stops.caught() != 0)
            return kExitFailure;
        InitZPX();
        std::vector<CategoryRow> categories;
        try {
            categories = categoryRows();
        } catch (const Failure&) {
            ShowErrMsg(QStringLiteral("fmZPX0417_GetGroupType"));
            return kExitFailure;
        }
        QString unknown;
        const QStringList selected = selectedCategories(options, categories, unknown);
        if (!unknown.isEmpty()) {
            // Selecting nothing would count every category: refuse instead.
            err << QStringLiteral("unknown category: %1 (see list categories)").arg(unknown)
                << Qt::endl;
            return kExitUsage;
        }
        ReportRequest request = requestFrom(options, *dates, categories, selected);
        if (const QString refusal = unusableOption(*report, request, options, settings.outputs);
            !refusal.isEmpty()) {
            err << refusal << Qt::endl;
            return kExitUsage;
        }
        QStringList unknownStores;
        try {
            unknownStores = storesNotListed(request.fgStore);
            if (request.chkStoreName)
                request.storeNames = storeNames();
        } catch (const Failure&) {
            ShowErrMsg(QStringLiteral("StoreDisp"));
            return kExitFailure;
        }
        if (!unknownStores.isEmpty()) {
            err << QStringLiteral("unknown store: %1 (see list stores)")
                       .arg(unknownStores.join(QStringLiteral(", ")))
                << Qt::endl;
            return kExitUsage;
        }
        BatchHost host(err);
        host.storeCommandTimeoutSeconds = settings.storeCommandTimeoutSeconds();
        host.storeReadJobs = settings.storeReadJobs;
        host.saveAnswer = settings.outputs.out;
        host.setRecordsHtml(settings.outputs.writes("html"));
        if (options.isSet("search"))
            host.searchText = options.value("search");
        {
            const StatementInterrupt statement(*gCNT);
            const StopSignals::RunAttachment attached(stops, host.cancelToken(),
                                                      [&statement] { statement.interrupt(); });
            report->run(request, host);
        }
        // A file the report wrote itself (the WVD kitchen-type file) is in place.
        if (host.cancelToken().requested() && !host.fileWritten)
            return kExitStopped;
        if (hooks.failureReported)
            return kExitFailure;
        const ReportPreview* shown = host.shownPreview();
        if (!shown)
            return host.fileWritten ? kExitOk : kExitStopped;
        switch (settings.outputs.write(*shown, err, stops.stopRequested())) {
        case BatchOutputs::Written::All:
            return kExitOk;
        case BatchOutputs::Written::Stopped:
            return kExitStopped;
        case BatchOutputs::Written::Failed:
            break;
        }
        return kExitFailure;
    } catch (const ProgramExit&) {
        return kExitFailure;
    }
}

int runList(const QString& what, const Options& options, const RunSettings& settings,
            const StopSignals& stops, QTextStream& out, QTextStream& err) {
    if (what != u"stores" && what != u"categories") {
        err << "list what? stores or categories" << Qt::endl;
        return kExitUsage;
    }
    BatchUiHooks hooks(err);
    setUiHooks(&hooks);
    const auto restoreHooks = qScopeGuard([] { setUiHooks(nullptr); });
    const RunLimit limit(settings.timeoutSeconds, kStatementCancelGraceSeconds);
    if (stops.caught() != 0 || !connectHeadOffice(settings, err))
        return kExitFailure;
    try {
        if (what == u"categories") {
            for (const CategoryRow& row : categoryRows())
                out << row.typeNo << '\t' << row.typeName << Qt::endl;
        } else {
            gAPID = options.isSet("apid") ? options.value("apid") : QStringLiteral("QJ");
            gGrpID = options.value("group");
            const bool withNames = options.isSet("store-names");
            for (const PickerZone& zone : pickerZones()) {
                for (qsizetype i = 0; i < zone.storeIDs.size(); ++i) {
                    out << zone.zoneNo << '\t' << zone.storeIDs[i];
                    if (withNames && i < zone.storeNames.size())
                        out << '\t' << zone.storeNames[i];
                    out << Qt::endl;
                }
            }
        }
    } catch (const Failure&) {
        ShowErrMsg(what == u"categories" ? QStringLiteral("fmZPX0417_GetGroupType")
                                         : QStringLiteral("StoreDisp"));
        return kExitFailure;
    }
    return hooks.failureReported ? kExitFailure : kExitOk;
}

} // namespace

QString batchUsage() {
    return QStringLiteral(
               // clang-format off
        "Usage:\n"
        "  ZPX0417 report NAME --connect \"CONNECTION STRING\" [options]\n"
        "  ZPX0417 list stores|categories --connect \"CONNECTION STRING\" [--group ID] [--apid ID]\n"
        "                            [--store-names]\n"
        "\n"
        "%1%2"
        "\n"
        "Options (texts as they would be typed on the parameter screen):\n"
        "  --connect TEXT            ADO-style connection string, e.g.\n"
        "                            \"Provider=SQLite;Data Source=hq.db\"; without a password\n"
        "                            the environment variable ZPX_DB_PASSWORD supplies it;\n"
        "                            without --connect, ZPX_CONNECT holds the string\n"
        "  --from TEXT --to TEXT     begin and end business date in the display form\n"
        "  --rank TEXT               rank count (default: the saved RankCount, else 50)\n"
        "  --stores ID,ID,...        stores, in order\n"
        "  --categories N,N,...      category numbers to select; --all-categories for all\n"
        "  --by qty|amt              rank by quantity (default) or amount\n"
        "%3"
        "  --compare last-year|previous\n"
        "                            rankings: add each row's figures of the same dates a\n"
        "                            year earlier, or of as many days before --from, and\n"
        "                            the growth rate (成長率)\n"
        "  --cust-app CODE           site variant (default: database parameter CustApp)\n"
        "  --search TEXT             what the item query's input box would be given\n"
        "%4"
        "  --out FILE                a save dialog's answer\n"
        "  --encoding CP950|UTF-8    encoding of written text files\n"
        "                            (default: IDPARAM.INI FileEncoding, else CP950)\n"
        "  --timeout SECONDS         give up after this long: PostgreSQL cancels a longer\n"
        "                            statement, and any run still going 3 seconds later\n"
        "                            ends with exit status 2 (default: no limit; at\n"
        "                            most 2592000, 30 days, as --store-timeout)\n"
        "  --store-timeout SECONDS   give up a store's own database after this long (its\n"
        "                            connecting, retries included, or a statement held\n"
        "                            by a lock or a stalled server): the store is\n"
        "                            reported as one that cannot be read and the run\n"
        "                            goes on (default 60, never more than --timeout)\n"
        "  --jobs N                  store databases read at once by the reports that\n"
        "                            read many (the store summary, the WVD kitchen-type\n"
        "                            file), each on its own connection; the output is the\n"
        "                            same as one at a time (1 to 8, default the number of\n"
        "                            processor cores, at most 8)\n"
        "\n"
        "Relative paths are taken from the folder the command is started in. Every file\n"
        "is written beside its target and renamed over it only when complete.\n"
        "\n"
        "Trust: the command runs with whatever the database account of --connect may\n"
        "read; there is no user, no group and no rights check as on the desktop. Give\n"
        "the password in the environment variable ZPX_DB_PASSWORD rather than in\n"
        "--connect, where every user of the machine can see it in the process list.\n"
        "\n"
        "Status messages go to standard error. Exit status: 0 report produced, 1 stopped\n"
        "on a validation message or no data (the last standard-error line says which),\n"
        "2 failure, a file that could not be written or the time limit (also recorded in\n"
        "the .ERR log), 64 wrong command line, an output that cannot be written, a\n"
        "store the store list does not hold or an option the report cannot honour,\n"
        "found before the report's first query; 130 or 143 the run was stopped by\n"
        "SIGINT or SIGTERM: it ends at the statement running (asking the server to\n"
        "cancel it on PostgreSQL and SQLite), writes no file, leaves no work table and\n"
        "records the stop in the .ERR log.\n")
        // clang-format on
        .arg(reportNames(QStringLiteral("Reports:"), true),
             reportNames(QStringLiteral("Not in this version:"), false), optionFlagsUsage(),
             exportOptionsUsage());
}

bool isBatchInvocation(const QStringList& args) {
    return !args.isEmpty() && (args.first() == u"report" || args.first() == u"list");
}

int runBatchCommand(const QStringList& args, QTextStream& out, QTextStream& err,
                    const QString& callerFolder) {
    Options options;
    if (!options.parser.parse(QStringList{programName()} + args)) {
        err << options.parser.errorText() << Qt::endl << "(see --help)" << Qt::endl;
        return kExitUsage;
    }
    if (options.isSet("help")) {
        out << batchUsage();
        return kExitOk;
    }
    // An output asked for twice would silently write only the last file; --xls alone
    // may be repeated (an .xls and an .xlsx). Other options keep the usual rule that
    // the last one counts.
    QStringList single{QStringLiteral("out")};
    for (const ExportFormat& format : exportFormats())
        if (!format.repeatable)
            single << QLatin1String(format.name);
    for (const QString& name : single) {
        if (options.parser.values(name).size() > 1) {
            err << "--" << name << " is given more than once" << Qt::endl;
            return kExitUsage;
        }
    }
    const QStringList positional = options.parser.positionalArguments();
    if (positional.size() != 2) {
        err << batchUsage();
        return kExitUsage;
    }
    if (const QString by = options.value("by"); !by.isEmpty() &&
                                                by.compare(u"qty", Qt::CaseInsensitive) != 0 &&
                                                by.compare(u"amt", Qt::CaseInsensitive) != 0) {
        err << "--by must be qty or amt" << Qt::endl;
        return kExitUsage;
    }
    if (!comparisonOf(options.value("compare"))) {
        err << "--compare must be last-year or previous" << Qt::endl;
        return kExitUsage;
    }
    if (options.isSet("encoding")) {
        const auto encoding = parseFileEncoding(options.value("encoding"));
        if (!encoding) {
            err << "--encoding must be CP950 or UTF-8" << Qt::endl;
            return kExitUsage;
        }
        gFileEncoding = *encoding;
    }
    RunSettings settings;
    // ZPX_CONNECT stands in for --connect: a parent such as the report server hands
    // its connection string over there, out of the process list.
    const QString connect =
        options.isSet("connect") ? options.value("connect") : qEnvironmentVariable("ZPX_CONNECT");
    if (connect.isEmpty()) {
        err << "--connect is required (see --help)" << Qt::endl;
        return kExitUsage;
    }
    if (!isWellFormedConnectionString(connect)) {
        // The stray piece may be part of a password: it is quoted nowhere.
        err << "--connect: every part must be KEY=VALUE; quote a value that holds \";\" "
               "(the connection string is not shown)"
            << Qt::endl;
        return kExitUsage;
    }
    settings.connection = withAbsoluteDataSource(connect, callerFolder);
    for (const auto& [name, seconds] :
         {std::pair{"timeout", &settings.timeoutSeconds},
          std::pair{"store-timeout", &settings.storeTimeoutSeconds}}) {
        if (!options.isSet(name))
            continue;
        const auto given = limitSeconds(options.value(name));
        if (!given) {
            err << "--" << name << " must be a number of seconds above 0 and at most "
                << static_cast<qint64>(kMaxLimitSeconds) << " (30 days)" << Qt::endl;
            return kExitUsage;
        }
        *seconds = *given;
    }
    if (options.isSet("jobs")) {
        const auto jobs = storeReadJobs(options.value("jobs"));
        if (!jobs) {
            err << "--jobs must be a whole number from 1 to " << kMaxStoreReadJobs << Qt::endl;
            return kExitUsage;
        }
        settings.storeReadJobs = *jobs;
    }
    std::vector<BatchOutputs::File> files;
    for (const ExportFormat& format : exportFormats())
        for (const QString& path : options.parser.values(QLatin1String(format.name)))
            if (!path.isEmpty())
                files.push_back({&format, path});
    settings.outputs = BatchOutputs::resolved(std::move(files), options.value("out"), callerFolder);
    if (const QString problem = settings.outputs.problem(); !problem.isEmpty()) {
        err << problem << Qt::endl;
        return kExitUsage;
    }
    // Connections (the message catalogue's among them) go before the application
    // object that owns their drivers, on every way out.
    const ProgramConnectionsScope connections;
    // From before connecting to the end: a signal at any moment ends the run in order.
    resetRunEnd();
    StopSignals stops(kStatementCancelGraceSeconds);
    const int status = positional[0] == u"report"
                           ? runReport(positional[1], options, settings, stops, err)
                           : runList(positional[1], options, settings, stops, out, err);
    return endOfRun(status, stops, err);
}

namespace {

// True when `folder` is a folder of the caller's alone, made now or before.
bool isOwnPrivateFolder(const QByteArray& folder) {
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid())
        return false;
    return (info.st_mode & 07777) == 0700 || ::chmod(folder.constData(), 0700) == 0;
}

// cron starts programs without a session (no XDG_RUNTIME_DIR): give Qt a runtime
// folder of the caller's own, so that standard error carries only the report's own
// lines. That is <temp>/runtime-<uid>, as Qt would make it, when it is the caller's
// alone; when another user made that name first in the shared temporary folder, a
// private folder made for this run, removed again after it.
class RuntimeFolder {
public:
    RuntimeFolder() {
        if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
            return;
        QByteArray folder = QFile::encodeName(QDir::tempPath() + QStringLiteral("/runtime-") +
                                              QString::number(::geteuid()));
        if (!isOwnPrivateFolder(folder)) {
            folder = QFile::encodeName(QDir::tempPath() + QStringLiteral("/zpx-runtime-XXXXXX"));
            if (::mkdtemp(folder.data()) == nullptr)
                return;
            m_made = QFile::decodeName(folder);
        }
        qputenv("XDG_RUNTIME_DIR", folder);
    }
    ~RuntimeFolder() {
        if (m_made.isEmpty())
            return;
        qunsetenv("XDG_RUNTIME_DIR");
        QDir(m_made).removeRecursively();
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

private:
    QString m_made; // the private folder of this run, removed at its end
};

} // namespace

int batchMain(int argc, char** argv) {
    holdStopSignals(); // before any thread starts: until the run's handlers are in place
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const RuntimeFolder runtimeFolder; // outlives the application that may use it
    QGuiApplication app(argc, argv);
    // Paths on the command line are the caller's: keep the folder before the program
    // moves to its own.
    const QString callerFolder = QDir::currentPath();
    InitGlobal(QStringLiteral("IDPARAM.INI"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runBatchCommand(app.arguments().mid(1), out, err, callerFolder);
}

} // namespace zpx
