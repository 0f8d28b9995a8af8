/*
 * Keeps one process-wide catalogue connection and its prepared lookup query in a function-local
 * static. InitMsgDB closes any earlier catalogue, picks the connection string by the file's
 * header, opens it and prepares the query. LocalMsg and IDMSG share lookup and differ only in the
 * name they log failures under. closeMsgDB must run while Qt SQL is still alive.
 */
#include "msg_catalog.h"

#include "base/globals.h"
#include "base/ini_file.h"
#include "base/logs.h"
#include "base/program_paths.h"
#include "base/ui_hooks.h"
#include "connection.h"
#include "db_error.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>
#include <optional>

namespace zpx {

namespace {

constexpr int kCommandTimeoutSeconds = 5;
constexpr int kMsgIdSize = 30; // the declared size of the query parameter

struct Catalogue {
    std::unique_ptr<Connection> connection;
    std::optional<QSqlQuery> lookup; // "Select * From Msg Where MsgID = ?"
};

Catalogue& catalogue() {
    static Catalogue c;
    return c;
}

// The connection string that opens the file by its format: SQLite files carry their
// own header; anything else is taken for an Access file.
QString connectionStringFor(const QString& path) {
    QFile file(path);
    QByteArray header;
    // A file that cannot be opened leaves the header empty, so it is treated as Access.
    if (file.open(QIODevice::ReadOnly))
        header = file.read(16);
    if (header.startsWith(QByteArrayLiteral("SQLite format 3")))
        return QStringLiteral("Provider=SQLite;Data Source=") + path + u';';
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;data source=") + path + u';';
}

QString lookup(const QString& msgID) {
    Catalogue& c = catalogue();
    // Without a prepared query, for example before InitMsgDB or after it failed, the lookup fails
    // with 3704, which the callers log.
    if (!c.lookup)
        throw DbError(3704, QStringLiteral("Operation is not allowed when the object is closed."));
    QSqlQuery& q = *c.lookup;
    // An id longer than 30 characters is cut to its first 30 before binding.
    q.bindValue(0, msgID.left(kMsgIdSize));
    if (!q.exec())
        throw DbError::fromSqlError(DbError::kStatementFailed, q.lastError());
    const bool found = q.next();
    // A missing row yields the id itself, so the caller still has text to show.
    QString text = found ? Recordset::valueText(q.value(QStringLiteral("MsgText"))) : msgID;
    // Releasing the result lets the same prepared query run again on the next lookup.
    q.finish();
    return text;
}

} // namespace

bool InitMsgDB() {
    try {
        // Reopening first drops any catalogue that is already open.
        closeMsgDB();
        QString name = ReadINI(gIniFile, QStringLiteral("PARAM"), QStringLiteral("IDMSG"));
        if (name.isEmpty())
            name = QStringLiteral("IDMSG.MDB");
        const QString path = programFolder() + u'/' + name;
        if (!QFileInfo(path).isFile()) {
            gMsg = QStringLiteral("Error Open MSGDB") + u':' + path;
            ui().messageBox(MsgIcon::Information, gMsg, kProgramTitle, MsgButtons::Ok);
            return false;
        }
        Catalogue& c = catalogue();
        c.connection =
            std::make_unique<Connection>(connectionStringFor(path), kCommandTimeoutSeconds);
        QSqlQuery q(c.connection->database());
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("Select * From Msg Where MsgID = ?")))
            throw DbError::fromSqlError(DbError::kStatementFailed, q.lastError());
        // The query is stored only after prepare succeeds; on failure the catch-all closes the
        // connection as well.
        c.lookup = std::move(q);
        return true;
    } catch (const ProgramExit&) {
        throw;
    } catch (...) {
        ShowErrMsg(QStringLiteral("InitMsgDB"));
        closeMsgDB();
        return false;
    }
}

QString LocalMsg(const QString& msgID) {
    try {
        return lookup(msgID);
    } catch (...) {
        LogErrMsg(QStringLiteral("LocalMsg"));
        return {};
    }
}

QString IDMSG(const QString& msgID) {
    try {
        return lookup(msgID);
    } catch (...) {
        LogErrMsg(QStringLiteral("IDMSG"));
        return {};
    }
}

void closeMsgDB() {
    Catalogue& c = catalogue();
    // The query is dropped before the connection it runs on.
    c.lookup.reset();
    c.connection.reset();
}

} // namespace zpx
