#pragma once

#include "params/report_request.h"

#include <QString>
#include <vector>

// What the category grid and the store picker offer, read from the head office.
namespace zpx {

// MenuType in TypeNo order: TypeNo as a number text, TypeName. Throws on failure.
std::vector<CategoryRow> categoryRows();

struct PickerStore {
    QString zoneNo;
    QString storeID;
};

// The stores of every zone but 'XXX', zone by zone, without those that StoreRight
// hides from group gGrpID in application gAPID (CFlag 'Y'). Throws on failure.
std::vector<PickerStore> pickerStores();

// Whether the head office has a StoreRight table.
bool storeRightExists();

} // namespace zpx
