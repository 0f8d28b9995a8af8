#pragma once

#include "params/report_request.h"

#include <QHash>
#include <QString>
#include <vector>

// What the category grid and the store picker offer, read from the head office.
namespace zpx {

class Connection;

// MenuType in TypeNo order: TypeNo as a number text, TypeName. Throws on failure.
std::vector<CategoryRow> categoryRows();
std::vector<CategoryRow> categoryRows(Connection& headOffice);

struct PickerZone {
    QString zoneNo;
    QStringList storeIDs; // in list order; empty when every store is hidden
    // The StoreName of each of storeIDs, in the same order; empty when the Store table
    // has no StoreName column.
    QStringList storeNames;
};

// Every zone but 'XXX' with its stores, without those that StoreRight hides from
// group gGrpID in application gAPID (CFlag 'Y'), and their names where the Store
// table has them. Throws on failure.
std::vector<PickerZone> pickerZones();
// The same for any group and application, on a connection of the caller's (the
// report server signs in users other than the one the main menu handed over).
std::vector<PickerZone> pickerZones(Connection& headOffice, const QString& apid,
                                    const QString& group);

// Whether the head office has a StoreRight table.
bool storeRightExists();
bool storeRightExists(Connection& headOffice);

// Whether the head office's Store table has a StoreName column.
bool storeNameColumnExists();
bool storeNameColumnExists(Connection& headOffice);
// StoreName by StoreID, as the database keys them; empty when the Store table has no
// StoreName column. Throws on failure.
QHash<QString, QString> storeNames();

} // namespace zpx
