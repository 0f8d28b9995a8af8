#include "connection_string.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace zpx {

namespace {

struct Part {
    QString key;         // trimmed
    QString value;       // trimmed and unquoted: the value itself
    QString raw;         // the segment as written
    bool quoted = false; // the value was written in quotes or braces
};

// True when the quote or brace at `open` is closed later in the text; an unclosed
// one is an ordinary character of a plain value.
bool hasClosingQuote(const QString& s, qsizetype open) {
    const QChar closer = s[open] == u'{' ? QChar(u'}') : s[open];
    for (qsizetype i = open + 1; i < s.size(); ++i) {
        if (s[i] != closer)
            continue;
        if (i + 1 < s.size() && s[i + 1] == closer)
            ++i;
        else
            return true;
    }
    return false;
}

// Reads a value that starts at `i` (blanks skipped): "…" or '…' with the quote
// doubled inside, {…} with "}}" inside, or plain text up to the next ";" (trimmed).
// Leaves `i` at the ";" that ends the segment, or at the end.
QString readValue(const QString& s, qsizetype& i, bool& quoted) {
    while (i < s.size() && s[i].isSpace())
        ++i;
    quoted = false;
    if (i < s.size() && (s[i] == u'"' || s[i] == u'\'' || s[i] == u'{') && hasClosingQuote(s, i)) {
        const QChar closer = s[i] == u'{' ? QChar(u'}') : s[i];
        QString value;
        for (++i; i < s.size(); ++i) {
            if (s[i] != closer) {
                value += s[i];
            } else if (i + 1 < s.size() && s[i + 1] == closer) {
                value += closer; // a doubled quote stands for itself
                ++i;
            } else {
                ++i;
                quoted = true;
                break;
            }
        }
        // Anything between the closing quote and the ";" belongs to the value as
        // written; a reader that drops it would connect with another password.
        const qsizetype end = s.indexOf(u';', i);
        const QString rest = s.mid(i, (end < 0 ? s.size() : end) - i).trimmed();
        i = end < 0 ? s.size() : end;
        return quoted && rest.isEmpty() ? value : value + rest;
    }
    const qsizetype end = s.indexOf(u';', i);
    const QString value = s.mid(i, (end < 0 ? s.size() : end) - i).trimmed();
    i = end < 0 ? s.size() : end;
    return value;
}

// Splits "Key=Value;…" into its segments; a value may hold ";" inside quotes.
std::vector<Part> splitParts(const QString& s) {
    std::vector<Part> parts;
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype start = i;
        const qsizetype eq = s.indexOf(u'=', i);
        const qsizetype semi = s.indexOf(u';', i);
        Part p;
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // a segment without "=": a key alone
            i = semi < 0 ? s.size() : semi;
            p.key = s.mid(start, i - start).trimmed();
        } else {
            p.key = s.mid(start, eq - start).trimmed();
            i = eq + 1;
            p.value = readValue(s, i, p.quoted);
        }
        p.raw = s.mid(start, i - start);
        if (!p.raw.trimmed().isEmpty())
            parts.push_back(p);
        ++i; // past the ";"
    }
    return parts;
}

// A segment written as key=value with a key; anything else is a fragment.
bool isKeyValuePair(const Part& part) {
    return !part.key.isEmpty() && part.raw.contains(u'=');
}

bool isPasswordKey(const QString& key) {
    return key.compare(u"Password", Qt::CaseInsensitive) == 0 ||
           key.compare(u"PWD", Qt::CaseInsensitive) == 0 ||
           key.compare(u"Jet OLEDB:Database Password", Qt::CaseInsensitive) == 0;
}

QString firstValue(const std::vector<Part>& parts, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        for (const Part& p : parts)
            if (p.key.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
                return p.value;
    return {};
}

// An ODBC attribute value: braces when it holds a separator or outer blanks, or starts
// with a quote (read back, a quote would open a value that runs on to a later quote and
// takes the values between, a password among them, into it).
QString odbcValue(const QString& v) {
    return v.contains(u';') || v.contains(u'{') || v.contains(u'}') || v.contains(u'=') ||
                   v.startsWith(u'\'') || v.startsWith(u'"') || v != v.trimmed()
               ? u'{' + QString(v).replace(u'}', QStringLiteral("}}")) + u'}'
               : v;
}

QtConnectionSpec sqliteSpec(const std::vector<Part>& parts, QString* reason, bool& ok) {
    QtConnectionSpec spec;
    spec.driver = QStringLiteral("QSQLITE");
    spec.providerName = QStringLiteral("SQLite");
    spec.databaseName = firstValue(parts, {"Data Source", "DataSource", "Database"});
    ok = true;
    if (spec.databaseName.isEmpty()) {
        *reason = QStringLiteral("SQLite: no Data Source given");
        ok = false;
    } else if (!QFileInfo(spec.databaseName).isFile()) {
        // Never let a mistyped path create an empty database.
        *reason = QStringLiteral("SQLite database file not found: ") + spec.databaseName;
        ok = false;
    }
    return spec;
}

QtConnectionSpec postgresSpec(const std::vector<Part>& parts, const QString& provider,
                              int connectTimeoutSeconds) {
    QtConnectionSpec spec;
    spec.driver = QStringLiteral("QPSQL");
    spec.providerName = provider.isEmpty() ? QStringLiteral("PostgreSQL") : provider;
    spec.host = firstValue(parts, {"Host", "Server", "Data Source"});
    bool portOk = false;
    const int port = firstValue(parts, {"Port"}).toInt(&portOk);
    spec.port = portOk ? port : -1;
    spec.databaseName = firstValue(parts, {"Database", "Initial Catalog", "Location"});
    spec.user = firstValue(parts, {"User ID", "UID", "User", "Username"});
    spec.password = firstValue(parts, {"Password", "PWD"});
    // Keepalives notice a server or network that died under an open connection,
    // which would otherwise leave a statement waiting for ever.
    spec.options = QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=30;"
                                  "keepalives_interval=10;keepalives_count=3")
                       .arg(connectTimeoutSeconds);
    return spec;
}

QString odbcTimeouts(int connectTimeoutSeconds) {
    return QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
        .arg(connectTimeoutSeconds);
}

// MSDASQL: the ODBC part of the string is handed to the driver manager as it is,
// with ADO's user and password keys renamed to ODBC's.
QtConnectionSpec odbcBridgeSpec(const std::vector<Part>& parts, int connectTimeoutSeconds) {
    QtConnectionSpec spec;
    spec.driver = QStringLiteral("QODBC");
    spec.providerName = QStringLiteral("MSDASQL.1");
    QStringList odbc;
    for (const Part& p : parts) {
        if (p.key.compare(u"Provider", Qt::CaseInsensitive) == 0)
            continue;
        QString key = p.key;
        if (key.compare(u"User ID", Qt::CaseInsensitive) == 0)
            key = QStringLiteral("UID");
        else if (key.compare(u"Password", Qt::CaseInsensitive) == 0)
            key = QStringLiteral("PWD");
        // ODBC quotes with braces: a value quoted the ADO way is re-quoted for it. A
        // brace left open is re-quoted too: passed on as written it would close on a
        // later value's brace and take the password into a value the driver shows.
        const qsizetype eq = p.raw.indexOf(u'=');
        const QString asWritten = eq < 0 ? QString() : p.raw.mid(eq + 1).trimmed();
        const bool closedBraces = p.quoted && asWritten.startsWith(u'{');
        odbc << key + u'=' + (closedBraces ? asWritten : odbcValue(p.value));
    }
    spec.databaseName = odbc.join(u';');
    spec.options = odbcTimeouts(connectTimeoutSeconds);
    return spec;
}

QtConnectionSpec sqlServerSpec(const std::vector<Part>& parts, int connectTimeoutSeconds) {
    QtConnectionSpec spec;
    spec.driver = QStringLiteral("QODBC");
    spec.providerName = QStringLiteral("SQLOLEDB.1");
    QString server = firstValue(parts, {"Data Source", "Server"});
    QString port = QStringLiteral("1433");
    if (const qsizetype comma = server.indexOf(u','); comma >= 0) {
        port = server.mid(comma + 1).trimmed();
        server = server.left(comma).trimmed();
    }
    if (server.compare(u"(local)", Qt::CaseInsensitive) == 0 || server == u".")
        server = QStringLiteral("127.0.0.1");
    QStringList odbc{QStringLiteral("DRIVER={FreeTDS}"),
                     QStringLiteral("SERVER=") + odbcValue(server),
                     QStringLiteral("PORT=") + odbcValue(port), QStringLiteral("TDS_Version=7.4"),
                     QStringLiteral("ClientCharset=UTF-8")};
    const QString db = firstValue(parts, {"Initial Catalog", "Database"});
    if (!db.isEmpty())
        odbc << QStringLiteral("DATABASE=") + odbcValue(db);
    odbc << QStringLiteral("UID=") + odbcValue(firstValue(parts, {"User ID", "UID"}));
    odbc << QStringLiteral("PWD=") + odbcValue(firstValue(parts, {"Password", "PWD"}));
    spec.databaseName = odbc.join(u';');
    spec.options = odbcTimeouts(connectTimeoutSeconds);
    return spec;
}

QtConnectionSpec jetSpec(const std::vector<Part>& parts, int connectTimeoutSeconds) {
    QtConnectionSpec spec;
    spec.driver = QStringLiteral("QODBC");
    spec.providerName = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
    spec.databaseName = QStringLiteral("DRIVER={MDBTools};DBQ=") +
                        odbcValue(firstValue(parts, {"Data Source", "DBQ"}));
    spec.options = odbcTimeouts(connectTimeoutSeconds);
    return spec;
}

enum class ProviderKind { SQLite, OdbcBridge, SqlServer, Jet, PostgreSQL, Unknown };

// Which provider a string names, as the translation decides it.
ProviderKind providerKindOf(const std::vector<Part>& parts, const QString& connectionString) {
    const QString provider = firstValue(parts, {"Provider"});
    const auto providerIs = [&](const char* prefix) {
        return provider.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
    };
    if (providerIs("SQLite"))
        return ProviderKind::SQLite;
    if (providerIs("MSDASQL") || (provider.isEmpty() && (!firstValue(parts, {"Driver"}).isEmpty() ||
                                                         !firstValue(parts, {"DSN"}).isEmpty())))
        return ProviderKind::OdbcBridge;
    if (providerIs("SQLOLEDB") || providerIs("SQLNCLI") || providerIs("MSOLEDBSQL"))
        return ProviderKind::SqlServer;
    if (providerIs("Microsoft.Jet.OLEDB") || providerIs("Microsoft.ACE.OLEDB"))
        return ProviderKind::Jet;
    if (provider.contains(u"PostgreSQL", Qt::CaseInsensitive) || providerIs("PGNP") ||
        (provider.isEmpty() && connectionString.contains(u"PostgreSQL", Qt::CaseInsensitive)))
        return ProviderKind::PostgreSQL;
    return ProviderKind::Unknown;
}

// The keys besides the password keys that the program reads for a provider (the ODBC
// bridge: the keys every ODBC driver manager knows). An unquoted password runs up to
// the next of them: any other text after it may be part of the password.
QStringList keysRead(ProviderKind kind) {
    QStringList keys{QStringLiteral("Provider")};
    switch (kind) {
    case ProviderKind::SQLite:
        keys << QStringLiteral("Data Source") << QStringLiteral("DataSource")
             << QStringLiteral("Database");
        break;
    case ProviderKind::PostgreSQL:
        keys << QStringLiteral("Host") << QStringLiteral("Server") << QStringLiteral("Data Source")
             << QStringLiteral("Port") << QStringLiteral("Database")
             << QStringLiteral("Initial Catalog") << QStringLiteral("Location")
             << QStringLiteral("User ID") << QStringLiteral("UID") << QStringLiteral("User")
             << QStringLiteral("Username");
        break;
    case ProviderKind::OdbcBridge:
        keys << QStringLiteral("DSN") << QStringLiteral("FILEDSN") << QStringLiteral("Driver")
             << QStringLiteral("SaveFile") << QStringLiteral("UID") << QStringLiteral("User ID")
             << QStringLiteral("Server") << QStringLiteral("Database") << QStringLiteral("Port");
        break;
    case ProviderKind::SqlServer:
        keys << QStringLiteral("Data Source") << QStringLiteral("Server")
             << QStringLiteral("Initial Catalog") << QStringLiteral("Database")
             << QStringLiteral("User ID") << QStringLiteral("UID");
        break;
    case ProviderKind::Jet:
        keys << QStringLiteral("Data Source") << QStringLiteral("DBQ") << QStringLiteral("User ID");
        break;
    case ProviderKind::Unknown:
        break;
    }
    return keys;
}

} // namespace

QString quotedConnectionValue(const QString& value) {
    const bool plain = !value.contains(u';') && !value.contains(u'"') && !value.contains(u'\'') &&
                       !value.startsWith(u'{') && value == value.trimmed();
    if (plain)
        return value;
    if (!value.contains(u'"'))
        return u'"' + value + u'"';
    if (!value.contains(u'\''))
        return u'\'' + value + u'\'';
    return u'"' + QString(value).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString withAbsoluteDataSource(const QString& connectionString, const QString& folder) {
    const std::vector<Part> parts = splitParts(connectionString);
    const QString provider = firstValue(parts, {"Provider"});
    const bool fileDatabase = provider.startsWith(u"SQLite", Qt::CaseInsensitive) ||
                              provider.startsWith(u"Microsoft.Jet.OLEDB", Qt::CaseInsensitive) ||
                              provider.startsWith(u"Microsoft.ACE.OLEDB", Qt::CaseInsensitive);
    if (!fileDatabase)
        return connectionString;
    QStringList out;
    bool changed = false;
    for (const Part& p : parts) {
        const bool source = p.key.compare(u"Data Source", Qt::CaseInsensitive) == 0;
        if (source && !p.value.isEmpty() && QFileInfo(p.value).isRelative()) {
            out << p.key + u'=' +
                       quotedConnectionValue(
                           QDir::cleanPath(QDir(folder).absoluteFilePath(p.value)));
            changed = true;
        } else {
            out << p.raw;
        }
    }
    return changed ? out.join(u';') : connectionString;
}

bool hasPassword(const QString& connectionString) {
    const std::vector<Part> parts = splitParts(connectionString);
    return std::any_of(parts.begin(), parts.end(),
                       [](const Part& p) { return isPasswordKey(p.key); });
}

QString connectionStringValue(const QString& connectionString, const QString& key) {
    for (const Part& p : splitParts(connectionString))
        if (p.key.compare(key, Qt::CaseInsensitive) == 0)
            return p.value;
    return {};
}

bool isWellFormedConnectionString(const QString& connectionString) {
    const std::vector<Part> parts = splitParts(connectionString);
    return std::all_of(parts.begin(), parts.end(), isKeyValuePair);
}

QString maskPassword(const QString& connectionString) {
    const std::vector<Part> parts = splitParts(connectionString);
    const QStringList known = keysRead(providerKindOf(parts, connectionString));
    const auto isKnownPair = [&](const Part& p) {
        return isKeyValuePair(p) &&
               (isPasswordKey(p.key) || known.contains(p.key, Qt::CaseInsensitive));
    };
    QStringList out;
    bool changed = false;
    for (auto p = parts.begin(); p != parts.end(); ++p) {
        if (!isPasswordKey(p->key)) {
            out << p->raw;
            continue;
        }
        // An unquoted value may have held ";": everything up to the next key this
        // provider reads may be its tail ("Sun;day=1"). A quoted value ends at its
        // quote; only fragments without "=" can follow it.
        auto next = p + 1;
        while (next != parts.end() && (p->quoted ? !isKeyValuePair(*next) : !isKnownPair(*next)))
            ++next;
        const bool hidesText = !p->value.isEmpty() || next != p + 1;
        const qsizetype eq = p->raw.indexOf(u'=');
        out << (hidesText ? p->raw.left(eq + 1) + QStringLiteral("***") : p->raw);
        changed = changed || hidesText;
        p = next - 1;
    }
    if (!changed)
        return connectionString;
    QString masked = out.join(u';');
    if (connectionString.trimmed().endsWith(u';') && !masked.endsWith(u';'))
        masked += u';';
    return masked;
}

std::optional<QtConnectionSpec> translateConnectionString(const QString& connectionString,
                                                          QString* reason,
                                                          int connectTimeoutSeconds) {
    QString dummy;
    if (!reason)
        reason = &dummy;
    const std::vector<Part> parts = splitParts(connectionString);
    const QString provider = firstValue(parts, {"Provider"});
    switch (providerKindOf(parts, connectionString)) {
    case ProviderKind::SQLite: {
        bool ok = false;
        QtConnectionSpec spec = sqliteSpec(parts, reason, ok);
        return ok ? std::optional(spec) : std::nullopt;
    }
    case ProviderKind::OdbcBridge:
        return odbcBridgeSpec(parts, connectTimeoutSeconds);
    case ProviderKind::SqlServer:
        return sqlServerSpec(parts, connectTimeoutSeconds);
    case ProviderKind::Jet:
        return jetSpec(parts, connectTimeoutSeconds);
    case ProviderKind::PostgreSQL:
        return postgresSpec(parts, provider, connectTimeoutSeconds);
    case ProviderKind::Unknown:
        break;
    }
    *reason = provider.isEmpty() ? QStringLiteral("The connection string names no provider")
                                 : QStringLiteral("Unknown provider: ") + provider;
    return std::nullopt;
}

} // namespace zpx
