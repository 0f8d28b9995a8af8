#include "connection_string.h"

#include <QFileInfo>
#include <vector>

namespace zpx {

namespace {

constexpr int kConnectTimeoutSeconds = 9;

struct Part {
    QString key;   // trimmed
    QString value; // trimmed, without wrapping braces/quotes
    QString raw;   // the segment as written
};

// Splits at ";" outside {…} and "…".
std::vector<Part> splitParts(const QString& s) {
    std::vector<Part> parts;
    QString current;
    QChar closer;
    auto flush = [&] {
        if (!current.trimmed().isEmpty()) {
            Part p;
            p.raw = current;
            const qsizetype eq = current.indexOf(u'=');
            p.key = (eq < 0 ? current : current.left(eq)).trimmed();
            QString v = eq < 0 ? QString() : current.mid(eq + 1).trimmed();
            if (v.size() >= 2 && ((v.startsWith(u'{') && v.endsWith(u'}')) ||
                                  (v.startsWith(u'"') && v.endsWith(u'"'))))
                v = v.mid(1, v.size() - 2);
            p.value = v;
            parts.push_back(p);
        }
        current.clear();
    };
    for (const QChar c : s) {
        if (!closer.isNull()) {
            current += c;
            if (c == closer)
                closer = QChar();
            continue;
        }
        if (c == u'{' || c == u'"') {
            // only a value may open a bracket: after "="
            if (current.contains(u'='))
                closer = c == u'{' ? u'}' : u'"';
            current += c;
        } else if (c == u';') {
            flush();
        } else {
            current += c;
        }
    }
    flush();
    return parts;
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

// An ODBC attribute value: braces when it holds a separator.
QString odbcValue(const QString& v) {
    return v.contains(u';') || v.contains(u'{') || v.contains(u'}') || v.contains(u'=')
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

QtConnectionSpec postgresSpec(const std::vector<Part>& parts, const QString& provider) {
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
    spec.options = QStringLiteral("connect_timeout=%1").arg(kConnectTimeoutSeconds);
    return spec;
}

QString odbcTimeouts() {
    return QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
        .arg(kConnectTimeoutSeconds);
}

// MSDASQL: the ODBC part of the string is handed to the driver manager as it is,
// with ADO's user and password keys renamed to ODBC's.
QtConnectionSpec odbcBridgeSpec(const std::vector<Part>& parts) {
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
        const qsizetype eq = p.raw.indexOf(u'=');
        odbc << key + u'=' + (eq < 0 ? QString() : p.raw.mid(eq + 1).trimmed());
    }
    spec.databaseName = odbc.join(u';');
    spec.options = odbcTimeouts();
    return spec;
}

QtConnectionSpec sqlServerSpec(const std::vector<Part>& parts) {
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
                     QStringLiteral("SERVER=") + odbcValue(server), QStringLiteral("PORT=") + port,
                     QStringLiteral("TDS_Version=7.4"), QStringLiteral("ClientCharset=UTF-8")};
    const QString db = firstValue(parts, {"Initial Catalog", "Database"});
    if (!db.isEmpty())
        odbc << QStringLiteral("DATABASE=") + odbcValue(db);
    odbc << QStringLiteral("UID=") + odbcValue(firstValue(parts, {"User ID", "UID"}));
    odbc << QStringLiteral("PWD=") + odbcValue(firstValue(parts, {"Password", "PWD"}));
    spec.databaseName = odbc.join(u';');
    spec.options = odbcTimeouts();
    return spec;
}

QtConnectionSpec jetSpec(const std::vector<Part>& parts) {
    QtConnectionSpec spec;
    spec.driver = QStringLiteral("QODBC");
    spec.providerName = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
    spec.databaseName = QStringLiteral("DRIVER={MDBTools};DBQ=") +
                        odbcValue(firstValue(parts, {"Data Source", "DBQ"}));
    spec.options = odbcTimeouts();
    return spec;
}

} // namespace

QString connectionStringValue(const QString& connectionString, const QString& key) {
    for (const Part& p : splitParts(connectionString))
        if (p.key.compare(key, Qt::CaseInsensitive) == 0)
            return p.value;
    return {};
}

QString maskPassword(const QString& connectionString) {
    QStringList out;
    bool changed = false;
    for (const Part& p : splitParts(connectionString)) {
        if (isPasswordKey(p.key) && !p.value.isEmpty()) {
            const qsizetype eq = p.raw.indexOf(u'=');
            out << p.raw.left(eq + 1) + QStringLiteral("***");
            changed = true;
        } else {
            out << p.raw;
        }
    }
    if (!changed)
        return connectionString;
    QString masked = out.join(u';');
    if (connectionString.trimmed().endsWith(u';'))
        masked += u';';
    return masked;
}

std::optional<QtConnectionSpec> translateConnectionString(const QString& connectionString,
                                                          QString* reason) {
    QString dummy;
    if (!reason)
        reason = &dummy;
    const std::vector<Part> parts = splitParts(connectionString);
    const QString provider = firstValue(parts, {"Provider"});
    const QString driver = firstValue(parts, {"Driver"});
    auto providerIs = [&](const char* prefix) {
        return provider.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
    };

    if (providerIs("SQLite")) {
        bool ok = false;
        QtConnectionSpec spec = sqliteSpec(parts, reason, ok);
        return ok ? std::optional(spec) : std::nullopt;
    }
    if (providerIs("MSDASQL") ||
        (provider.isEmpty() && (!driver.isEmpty() || !firstValue(parts, {"DSN"}).isEmpty())))
        return odbcBridgeSpec(parts);
    if (providerIs("SQLOLEDB") || providerIs("SQLNCLI") || providerIs("MSOLEDBSQL"))
        return sqlServerSpec(parts);
    if (providerIs("Microsoft.Jet.OLEDB") || providerIs("Microsoft.ACE.OLEDB"))
        return jetSpec(parts);
    if (provider.contains(u"PostgreSQL", Qt::CaseInsensitive) || providerIs("PGNP") ||
        (provider.isEmpty() && connectionString.contains(u"PostgreSQL", Qt::CaseInsensitive)))
        return postgresSpec(parts, provider);
    *reason = provider.isEmpty() ? QStringLiteral("The connection string names no provider")
                                 : QStringLiteral("Unknown provider: ") + provider;
    return std::nullopt;
}

} // namespace zpx
