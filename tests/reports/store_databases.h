/*
 * Builds a head office and two store databases for each test. The head office fixture is loaded
 * first. Each store database is then created from a connection template with [DBNAME] standing for
 * the company, and its order fixture is loaded into it. The global connection is moved onto each
 * store while its fixture loads, so the head office's connection string is saved first and
 * reopened last. SetUp finishes by writing the template into id_apsys with an empty password.
 */
#pragma once

#include "base/sql_literals.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/encrypt.h"
#include "data/store_connection.h"
#include "test_support.h"

#include <QUuid>

namespace zpx::test {

// A head office (store_summary.sql) with stores S01 and S02 whose own databases hold
// their order lines (store_orders_01/02.sql) and an id_apsys row that reaches them:
// SQLite files beside the head office, or PostgreSQL databases of the test server.
// S03's database does not exist and S09 is not in Store.
class StoreDatabasesOfKind : public HeadOfficeOfKind {
protected:
    void SetUp() override {
        HeadOfficeOfKind::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        headConnection = gCNT->connectionString();
        loadSqlFixture(QStringLiteral("store_summary.sql"));
        if (isPostgres()) {
            // A random prefix per run keeps the PostgreSQL databases of different runs apart, and
            // TearDown drops only the databases carrying it.
            prefix = QStringLiteral("zpxs_") + QUuid::createUuid().toString(QUuid::Id128).left(10);
            const QString admin = postgresAdminConnectionString();
            // The admin string's database name is swapped for prefix_[DBNAME], so storeConnection
            // yields prefix_01 and prefix_02.
            storeTemplate = QString(admin).replace(
                QStringLiteral("Database=") +
                    connectionStringValue(admin, QStringLiteral("Database")),
                QStringLiteral("Database=") + prefix + QStringLiteral("_[DBNAME]"));
        } else {
            storeTemplate = QStringLiteral("Provider=SQLite;Data Source=") + install.datDir() +
                            QStringLiteral("/store_[DBNAME].db");
        }
        for (const char* company : {"01", "02"})
            makeStoreDatabase(QString::fromLatin1(company));
        ASSERT_TRUE(openHeadOffice(headConnection));
        setStoreSystem(storeTemplate, QString());
    }
    void TearDown() override {
        // The global connection is released before the store databases are dropped.
        gCNT.reset();
        // prefix stays empty on SQLite, so only PostgreSQL databases are dropped here.
        if (!prefix.isEmpty()) {
            Connection admin(postgresAdminConnectionString(), 0);
            for (const char* company : {"01", "02"})
                admin.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + prefix + u'_' +
                              QString::fromLatin1(company));
        }
        HeadOfficeOfKind::TearDown();
    }

    QString storeConnection(const QString& company) const {
        return QString(storeTemplate).replace(QStringLiteral("[DBNAME]"), company);
    }
    // Runs a statement on one store's own database.
    void executeInStore(const QString& company, const QString& sql) const {
        Connection(storeConnection(company), 0).execute(sql);
    }
    // Deletes id_apsys first, so exactly one row is left, holding the connection quoted as an SQL
    // literal and the password encrypted with passwordKey.
    void setStoreSystem(const QString& connection, const QString& password) {
        headOffice().execute(QStringLiteral("delete from id_apsys"));
        headOffice().execute(QStringLiteral("insert into id_apsys values ('QJ', ") +
                             QuotStr(connection) + u',' +
                             QuotStr(Encrypt(password, passwordKey())) + u')');
    }

    QString headConnection;
    QString storeTemplate;
    QString prefix;

private:
    void makeStoreDatabase(const QString& company) {
        if (isPostgres())
            Connection(postgresAdminConnectionString(), 0)
                .execute(QStringLiteral("CREATE DATABASE ") + prefix + u'_' + company);
        else
            createSqliteDatabase(
                connectionStringValue(storeConnection(company), QStringLiteral("Data Source")));
        // Points the global connection at the new store database so the fixture loads there; SetUp
        // reopens the head office afterwards.
        ASSERT_TRUE(openHeadOffice(storeConnection(company)));
        loadSqlFixture(QStringLiteral("store_orders_%1.sql").arg(company));
    }
};

} // namespace zpx::test
