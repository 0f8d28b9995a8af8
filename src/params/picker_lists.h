#pragma once

#include "params/report_request.h"

#include <QString>
#include <vector>

// What the category grid and the store picker offer, read from the head office.
namespace zpx {

// MenuType in TypeNo order: TypeNo as a number text, TypeName. Throws on failure.
std::vector<CategoryRow> categoryRows();

struct PickerZone {
    QString zoneNo;
    QStringList storeIDs; // in list order; empty when every store is hidden
};

// Every zone but 'XXX' with its stores, without those that StoreRight hides from
// group gGrpID in application gAPID (CFlag 'Y'). Throws on failure.
std::vector<PickerZone> pickerZones();

// Whether the head office has a StoreRight table.
bool storeRightExists();

} // namespace zpx
