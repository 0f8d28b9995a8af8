#pragma once

#include "bulk_load.h"
#include "chain.h"

#include <QString>

// Rows of the small tables: menu, codes, parameters, stores and their rights, the
// store-database settings, users and rights of the menu database, and the messages.
namespace zpx::demo {

// The program id and application id the rights rows are written for.
inline constexpr const char* kProgramId = "ZPX0417";
inline constexpr const char* kApplicationId = "QJ";

std::vector<Row> menuTypeRows(const Chain& chain);
std::vector<Row> menuItemRows(const Chain& chain);
std::vector<Row> codeRows(const Chain& chain);
std::vector<Row> parameterRows();
std::vector<Row> storeRows(const Chain& chain);
std::vector<Row> storeRightRows(const Chain& chain);
// adocntstr holds "[DBNAME]" and no password; dbpwd is the password scrambled with
// the given key.
std::vector<Row> storeSystemRows(const QString& storeConnection, const QString& password,
                                 const QString& key);
std::vector<Row> userRows(const QString& key);
std::vector<Row> rightRows();
std::vector<Row> messageRows();

} // namespace zpx::demo
