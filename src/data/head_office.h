#pragma once

#include "data/recordset.h"

#include <QString>
#include <functional>

// Opening the head-office connection from the main menu's hand-over, and the small
// lookups and changes every part of the program makes on it.
namespace zpx {

// Opens gCNT and sets the dialect; true on success. When no connection can be
// made it shows its message and ends the program.
bool basADODB_InitGCNT();

// The connection string with the password appended as the main menu expects:
// unchanged when it already holds "Password=", the Jet form for Access files.
QString withPassword(const QString& connectionString, const QString& password);

// Whether any network interface other than loopback is up; replaceable for tests.
bool isNetworkAlive();
void setNetworkAliveQuery(std::function<bool()> query);

// xxPARAM lookup: true when a row exists and its value is not empty; `value`
// receives the value whenever a row exists. Failures are logged, never shown.
bool getParamValue(const QString& paramID, QString& value);

// How a statement reaches the head office: directly, or through a report's host,
// which records and times what it runs.
using QueryRunner = std::function<Recordset(const QString&)>;
using StatementRunner = std::function<void(const QString&)>;

// xxCode lookup: true when the code type and code exist. Failures are shown.
bool getCodeDscp(const QString& codeType, const QString& code, QString& description,
                 QString* remark = nullptr);
bool getCodeDscp(const QueryRunner& query, const QString& codeType, const QString& code,
                 QString& description, QString* remark = nullptr);

// Adds ordersum.typeno (0 in old rows) when it is missing. Silent in every case.
void AddField_OrderSum_TypeNo();

// One row into xxAPLOG with the server's time. Failures are only recorded.
void WriteAPLog(const QString& progID, const QString& actionID, const QString& message);
void WriteAPLog(const StatementRunner& execute, const QString& progID, const QString& actionID,
                const QString& message);

} // namespace zpx
