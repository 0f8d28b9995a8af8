/*
 * Builds the demo chain's databases from one DemoOptions value. A Builder first works out every
 * connection string: head office, menu database, store template and message catalogue. run then
 * writes the parameter file, the head office, the menu database, each store database and the
 * catalogue, strictly in that order. Every table goes through load, which times it and adds its
 * row count to m_result.loads, merging entries that share a table name. The head-office connection
 * stays open in m_head for the whole run, because buildMenu may reuse it and buildStores issues
 * the PostgreSQL CREATE DATABASE statements on it.
 */
#include "demo_builder.h"

#include "base/failure.h"
#include "bulk_load.h"
#include "chain.h"
#include "daily.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/encrypt.h"
#include "master_data.h"
#include "schema.h"
#include "site_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace zpx::demo {

namespace {

// Placeholder that storeConnection replaces with a store's compNo; resolveTargets refuses a store
// template that lacks it.
const QString kDbName = QStringLiteral("[DBNAME]");

// Failures caused by bad options or connection strings, all reported as InvalidCall.
[[noreturn]] void usageFailure(const QString& text) {
    throw Failure(ErrNo::InvalidCall, text);
}

// One piece of a connection string; the key is trimmed, the value is kept exactly as written.
struct Part {
    QString key;
    QString value;
};

// Splits at every ';' and drops empty pieces. A piece without '=' becomes a key with an empty
// value. Only the first '=' separates, so "a=b=c" gives key "a" and value "b=c".
std::vector<Part> partsOf(const QString& cs) {
    std::vector<Part> parts;
    for (const QString& piece : cs.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = piece.indexOf(u'=');
        if (eq < 0)
            parts.push_back({piece.trimmed(), {}});
        else
            parts.push_back({piece.left(eq).trimmed(), piece.mid(eq + 1)});
    }
    return parts;
}

// Writes every part back as key=value followed by ';', so a bare key comes back as "Key=;" and the
// result always ends in ';'.
QString joinParts(const std::vector<Part>& parts) {
    QString out;
    for (const Part& p : parts)
        out += p.key + u'=' + p.value + u';';
    return out;
}

// Sets every case-blind match of key, or appends the key when none matches. For example,
// ("Host=h;Database=pos", "Database", "pos_[DBNAME]") gives "Host=h;Database=pos_[DBNAME];".
QString withValue(const QString& cs, const QString& key, const QString& value) {
    std::vector<Part> parts = partsOf(cs);
    bool found = false;
    for (Part& p : parts)
        if (p.key.compare(key, Qt::CaseInsensitive) == 0) {
            p.value = value;
            found = true;
        }
    if (!found)
        parts.push_back({key, value});
    return joinParts(parts);
}

// Provider=SQLite wins first. Otherwise the word PostgreSQL anywhere in the string, in any letter
// case, selects PostgreSQL. Anything else throws, with the password masked in the message.
DbKind kindOf(const QString& cs) {
    if (connectionStringValue(cs, QStringLiteral("Provider"))
            .compare(u"SQLite", Qt::CaseInsensitive) == 0)
        return DbKind::SQLite;
    if (cs.contains(u"PostgreSQL", Qt::CaseInsensitive))
        return DbKind::PostgreSQL;
    usageFailure(QStringLiteral("only SQLite files and PostgreSQL databases can be written: ") +
                 maskPassword(cs));
}

// A relative Data Source is resolved against the current working directory, so later comparisons
// and messages see one absolute path.
QString sqliteFile(const QString& cs) {
    const QString file = connectionStringValue(cs, QStringLiteral("Data Source"));
    if (file.isEmpty())
        usageFailure(QStringLiteral("no Data Source in ") + maskPassword(cs));
    return QFileInfo(file).absoluteFilePath();
}

QString sqliteConnection(const QString& file) {
    return QStringLiteral("Provider=SQLite;Data Source=") + file + u';';
}

// An SQLite database file made anew, empty.
QString freshSqliteFile(const QString& file) {
    // Creates missing parent folders, then deletes any old file so no tables from an earlier run
    // survive.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile::remove(file);
    QFile f(file);
    // Opening for writing leaves a zero-length file, which SQLite treats as an empty database.
    if (!f.open(QIODevice::WriteOnly))
        throw Failure(ErrNo::PermissionDenied, QStringLiteral("cannot create ") + file);
    return sqliteConnection(file);
}

// Doubles embedded quotes: my"db becomes "my""db".
QString quotedIdentifier(const QString& name) {
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Each table is dropped before it is created, so a second run replaces the data instead of adding
// to it. The menu and catalogue tables always use the default Varying keys.
void createTables(Connection& db, DbKind kind, Home home, KeyColumns keys = KeyColumns::Varying) {
    for (const Table& t : tablesOf(home)) {
        db.execute(dropTableSql(t));
        db.execute(createTableSql(t, kind, keys));
    }
}

// The positions of a table's key columns.
std::vector<std::size_t> keyColumnsOf(const Table& table) {
    std::vector<std::size_t> keys;
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (table.columns[i].key)
            keys.push_back(i);
    return keys;
}

// The row with its keys in lower case, as another POS version stored them: a
// case-blind column takes them as the same keys, and their smallest spelling in byte
// order stays the one the chain uses.
Row lowerCaseKeys(Row row, const std::vector<std::size_t>& keys) {
    // Only ASCII A–Z change; UTF-8 bytes of other letters are all 0x80 or above and stay as they
    // are. The row is taken by value, so the caller's row is untouched.
    for (const std::size_t i : keys)
        for (char& c : row[i].text)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
    return row;
}

// Any Failure from opening, including kindOf's, is thrown again with the same error number, the
// purpose given in what, and the masked connection string.
std::unique_ptr<Connection> open(const QString& cs, const QString& what) {
    try {
        auto db = std::make_unique<Connection>(cs, 0);
        // DROP … IF EXISTS would print a notice for every missing table.
        if (kindOf(cs) == DbKind::PostgreSQL)
            db->execute(QStringLiteral("SET client_min_messages = warning"));
        return db;
    } catch (const Failure& f) {
        throw Failure(f.number(), QStringLiteral("cannot open the %1 (%2): %3")
                                      .arg(what, maskPassword(cs), f.description()));
    }
}

class Builder {
public:
    // Members are initialised in declaration order, so an unsupported connection string throws
    // before the chain is built. A valid end date is kept as given; otherwise the run ends
    // yesterday.
    explicit Builder(const DemoOptions& o)
        : m_options(o)
        , m_kind(kindOf(o.connect))
        , m_chain(buildChain(o.stores, o.items, o.seed)) {
        if (o.days < 1 || o.stores < 1)
            usageFailure(QStringLiteral("--stores and --days must be at least 1"));
        m_end = o.end.isValid() ? o.end : QDate::currentDate().addDays(-1);
        // The range is inclusive: days=90 gives a begin date 89 days before the end date.
        m_begin = m_end.addDays(1 - o.days);
        resolveTargets();
    }

    // Call once; it fills m_result step by step and returns it with the total elapsed seconds.
    DemoResult run() {
        QElapsedTimer total;
        total.start();
        // The parameter file first: the password key is read from the file the
        // program will read (the caller points gIniFile at it).
        if (!m_options.iniFile.isEmpty()) {
            writeParameterFile(m_options.iniFile, m_headConnect,
                               QFileInfo(m_result.catalogFile).fileName());
            // logo.png goes into the same folder as the parameter file, matching the LogoFile
            // parameter row.
            writeLogo(QFileInfo(m_options.iniFile).absolutePath() + QStringLiteral("/logo.png"));
        }
        buildHeadOffice();
        buildMenu();
        buildStores();
        buildCatalog();
        m_result.seconds = double(total.elapsed()) / 1000.0;
        return m_result;
    }

private:
    void say(const QString& text) const {
        if (m_options.progress)
            m_options.progress(text);
    }

    // With SQLite, every default target sits in the head-office file's folder: IDMENU.db,
    // [DBNAME].db per store and IDMSG.MDB. With PostgreSQL, the menu defaults to the head-office
    // database itself, stores default to databases named <head database>_[DBNAME] on the same
    // server, and no catalogue is written unless one is given.
    void resolveTargets() {
        const DemoOptions& o = m_options;
        if (m_kind == DbKind::SQLite) {
            const QString head = sqliteFile(o.connect);
            const QString dir = QFileInfo(head).absolutePath();
            m_headConnect = sqliteConnection(head);
            m_result.menuConnect = o.menuConnect.isEmpty()
                                       ? sqliteConnection(dir + QStringLiteral("/IDMENU.db"))
                                       : o.menuConnect;
            m_storeTemplate = o.storeConnect.isEmpty()
                                  ? sqliteConnection(dir + u'/' + kDbName + QStringLiteral(".db"))
                                  : o.storeConnect;
            m_result.catalogFile =
                o.catalogFile.isEmpty() ? dir + QStringLiteral("/IDMSG.MDB") : o.catalogFile;
        } else {
            m_headConnect = o.connect;
            m_result.menuConnect = o.menuConnect.isEmpty() ? o.connect : o.menuConnect;
            const QString db = connectionStringValue(o.connect, QStringLiteral("Database"));
            m_storeTemplate =
                o.storeConnect.isEmpty()
                    ? withValue(o.connect, QStringLiteral("Database"), db + u'_' + kDbName)
                    : o.storeConnect;
            m_result.catalogFile = o.catalogFile;
        }
        if (!m_storeTemplate.contains(kDbName))
            usageFailure(QStringLiteral("the store connection string needs [DBNAME]: ") +
                         maskPassword(m_storeTemplate));
        // The reported and stored template carries no password; the password is kept apart so that
        // id_apsys can hold it encrypted.
        m_result.storeConnect = withoutPassword(m_storeTemplate, &m_storePassword);
    }

    // Drops the tables of `home` and creates them anew.
    void createIndexes(Connection& db, Home home) {
        for (const Index& ix : indexesOf(home))
            db.execute(createIndexSql(ix));
    }

    KeyColumns keyColumns() const {
        return m_options.legacyKeys ? KeyColumns::FixedWidth : KeyColumns::Varying;
    }
    // With legacy keys, every third sales row of an SQLite database spells its keys in
    // lower case; a PostgreSQL database gets fixed-width keys instead, whose letter case
    // it would not ignore.
    bool respellsKeys(DbKind kind) const { return m_options.legacyKeys && kind == DbKind::SQLite; }

    // Counts rows as the change in loader.rowsLoaded(), because one loader serves several tables.
    // When respelling, the counter only advances while keys is non-empty, so rows 3, 6, 9 and so
    // on get lower-case keys.
    template <typename Produce>
    void load(BulkLoader& loader, const QString& table, Produce&& produce, bool respell = false) {
        QElapsedTimer timer;
        timer.start();
        const std::int64_t before = loader.rowsLoaded();
        const Table& target = demo::table(table);
        loader.begin(target);
        const std::vector<std::size_t> keys =
            respell ? keyColumnsOf(target) : std::vector<std::size_t>{};
        std::int64_t count = 0;
        produce([&](const Row& r) {
            if (!keys.empty() && ++count % 3 == 0)
                loader.add(lowerCaseKeys(r, keys));
            else
                loader.add(r);
        });
        loader.end();
        record(table, loader.rowsLoaded() - before, double(timer.nsecsElapsed()) / 1e9);
    }

    void loadRows(BulkLoader& loader, const QString& table, const std::vector<Row>& rows) {
        load(loader, table, [&rows](const RowSink& sink) {
            for (const Row& r : rows)
                sink(r);
        });
    }

    // Runs part for every selling store and every day in the range, each with a fresh StoreDay, so
    // all stores' rows land in one head-office table.
    void loadDaily(BulkLoader& loader, const QString& table,
                   void (*part)(const StoreDay&, const RowSink&)) {
        load(
            loader, table,
            [&](const RowSink& sink) {
                for (int s = 0; s < int(m_chain.stores.size()); ++s) {
                    if (!m_chain.stores[std::size_t(s)].sells)
                        continue;
                    for (QDate d = m_begin; d <= m_end; d = d.addDays(1))
                        part(StoreDay(m_chain, s, d, m_options.seed), sink);
                }
            },
            respellsKeys(m_kind));
    }

    // Adds to an existing entry whose name matches exactly; this is how each store's orderi and
    // each index pass add up into single entries.
    void record(const QString& table, std::int64_t rows, double seconds) {
        for (TableLoad& l : m_result.loads)
            if (l.table == table) {
                l.rows += rows;
                l.seconds += seconds;
                return;
            }
        m_result.loads.push_back({table, rows, seconds});
    }

    // All head-office tables share one loader. Indexes are built only after finish, so every row
    // is already in place.
    void buildHeadOffice() {
        if (m_kind == DbKind::SQLite)
            freshSqliteFile(sqliteFile(m_headConnect));
        m_head = open(m_headConnect, QStringLiteral("head-office database"));
        say(QStringLiteral("head office: %1").arg(maskPassword(m_headConnect)));
        createTables(*m_head, m_kind, Home::HeadOffice, keyColumns());
        const auto loader = makeBulkLoader(*m_head, m_kind);
        loadRows(*loader, QStringLiteral("MenuType"), menuTypeRows(m_chain));
        loadRows(*loader, QStringLiteral("MenuItem"), menuItemRows(m_chain));
        loadRows(*loader, QStringLiteral("xxCode"), codeRows(m_chain));
        loadRows(*loader, QStringLiteral("xxPARAM"), parameterRows());
        loadRows(*loader, QStringLiteral("Store"), storeRows(m_chain));
        loadRows(*loader, QStringLiteral("StoreRight"), storeRightRows(m_chain));
        loadRows(*loader, QStringLiteral("id_apsys"),
                 storeSystemRows(m_result.storeConnect, m_storePassword, passwordKey()));
        say(QStringLiteral("ordersum: %1 stores x %2 days x %3 items")
                .arg(m_options.stores)
                .arg(m_options.days)
                .arg(m_chain.sellable().size()));
        loadDaily(*loader, QStringLiteral("ordersum"), salesRows);
        loadDaily(*loader, QStringLiteral("Dsales"), dayTotalRow);
        loadDaily(*loader, QStringLiteral("m_check"), checkRows);
        loadDaily(*loader, QStringLiteral("ProdRpt"), productionRows);
        loadDaily(*loader, QStringLiteral("PO_I"), purchaseRows);
        loader->finish();
        say(QStringLiteral("head office: indexes"));
        timeIndexes(*m_head, Home::HeadOffice);
    }

    // Every index pass is recorded under "(indexes)" with zero rows, so the head office and all
    // stores sum into one time.
    void timeIndexes(Connection& db, Home home) {
        QElapsedTimer timer;
        timer.start();
        createIndexes(db, home);
        record(QStringLiteral("(indexes)"), 0, double(timer.nsecsElapsed()) / 1e9);
    }

    // When the menu connection is the head office's, both as normalised and as given, the menu
    // tables go into the head-office database through m_head. Otherwise a separate connection is
    // opened, and it closes when own goes out of scope. For SQLite, menuConnect is also rewritten
    // to the absolute file.
    void buildMenu() {
        const bool shared =
            m_result.menuConnect == m_headConnect || m_result.menuConnect == m_options.connect;
        std::unique_ptr<Connection> own;
        Connection* db = m_head.get();
        DbKind kind = m_kind;
        if (!shared) {
            kind = kindOf(m_result.menuConnect);
            if (kind == DbKind::SQLite)
                m_result.menuConnect = freshSqliteFile(sqliteFile(m_result.menuConnect));
            own = open(m_result.menuConnect, QStringLiteral("menu database"));
            db = own.get();
        }
        say(QStringLiteral("menu database: %1").arg(maskPassword(m_result.menuConnect)));
        createTables(*db, kind, Home::Menu);
        const auto loader = makeBulkLoader(*db, kind);
        loadRows(*loader, QStringLiteral("ID_User"), userRows(passwordKey()));
        loadRows(*loader, QStringLiteral("ID_Right"), rightRows());
        loader->finish();
    }

    QString storeConnection(const Store& store) const {
        return QString(m_storeTemplate).replace(kDbName, QString::fromStdString(store.compNo));
    }

    // A store without a compNo gets no database. The store template's kind may differ from the
    // head office's. Each store has its own connection, loader and index pass, and loads orderi
    // for every day in the range.
    void buildStores() {
        const DbKind kind = kindOf(m_storeTemplate);
        say(QStringLiteral("store databases: %1").arg(maskPassword(m_result.storeConnect)));
        for (int s = 0; s < int(m_chain.stores.size()); ++s) {
            const Store& store = m_chain.stores[std::size_t(s)];
            if (store.compNo.empty())
                continue;
            QString cs = storeConnection(store);
            if (kind == DbKind::SQLite) {
                cs = freshSqliteFile(sqliteFile(cs));
            } else {
                const QString name =
                    quotedIdentifier(connectionStringValue(cs, QStringLiteral("Database")));
                // The name comes from the Database value after [DBNAME] is replaced, and is
                // quoted. FORCE ends other sessions on an existing database so that it can be
                // dropped.
                m_head->execute(QStringLiteral("DROP DATABASE IF EXISTS ") + name +
                                QStringLiteral(" WITH (FORCE)"));
                m_head->execute(QStringLiteral("CREATE DATABASE ") + name);
            }
            const auto db = open(cs, QStringLiteral("store database"));
            createTables(*db, kind, Home::Store, keyColumns());
            const auto loader = makeBulkLoader(*db, kind);
            load(
                *loader, QStringLiteral("orderi"),
                [&](const RowSink& sink) {
                    for (QDate d = m_begin; d <= m_end; d = d.addDays(1))
                        orderLineRows(StoreDay(m_chain, s, d, m_options.seed), sink);
                },
                respellsKeys(kind));
            loader->finish();
            timeIndexes(*db, Home::Store);
        }
    }

    // An empty catalogue path, the PostgreSQL default, skips it. Otherwise the path is made
    // absolute and reported back in the result.
    void buildCatalog() {
        if (m_result.catalogFile.isEmpty())
            return;
        m_result.catalogFile = QFileInfo(m_result.catalogFile).absoluteFilePath();
        say(QStringLiteral("message catalogue: %1").arg(m_result.catalogFile));
        QElapsedTimer timer;
        timer.start();
        const std::int64_t rows = writeMessageCatalogue(m_result.catalogFile);
        record(QStringLiteral("Msg"), rows, double(timer.nsecsElapsed()) / 1e9);
    }

    DemoOptions m_options;
    DbKind m_kind;
    Chain m_chain;
    QDate m_begin;
    QDate m_end;
    QString m_headConnect;
    QString m_storeTemplate;
    QString m_storePassword;
    std::unique_ptr<Connection> m_head;
    DemoResult m_result;
};

} // namespace

// Matches the table name in any letter case; a table that was never loaded gives 0.
std::int64_t DemoResult::rowsOf(const QString& table) const {
    for (const TableLoad& l : loads)
        if (l.table.compare(table, Qt::CaseInsensitive) == 0)
            return l.rows;
    return 0;
}

// Removes every Password or PWD key in any letter case; with several, the last value is the one
// returned. The rest is rebuilt through joinParts, so keys are trimmed and a ';' ends the result.
QString withoutPassword(const QString& connectionString, QString* password) {
    std::vector<Part> kept;
    for (const Part& p : partsOf(connectionString)) {
        if (p.key.compare(u"Password", Qt::CaseInsensitive) == 0 ||
            p.key.compare(u"PWD", Qt::CaseInsensitive) == 0) {
            if (password)
                *password = p.value;
            continue;
        }
        kept.push_back(p);
    }
    return joinParts(kept);
}

// Always writes SQLite, whatever the head office's kind, and always into a newly emptied file. The
// count returned is the loader's total.
std::int64_t writeMessageCatalogue(const QString& file) {
    const auto db = open(freshSqliteFile(file), QStringLiteral("message catalogue"));
    createTables(*db, DbKind::SQLite, Home::Catalog);
    const auto loader = makeBulkLoader(*db, DbKind::SQLite);
    loader->begin(table(QStringLiteral("Msg")));
    for (const Row& r : messageRows())
        loader->add(r);
    loader->end();
    loader->finish();
    return loader->rowsLoaded();
}

DemoResult buildDemo(const DemoOptions& options) {
    return Builder(options).run();
}

} // namespace zpx::demo
