/*
 * Reads from the head office the menu categories and the zones and stores offered to the picker.
 * Each reader has a form taking the caller's connection and a form using headOffice() and the
 * signed-in gAPID and gGrpID. Existence probes run before the store queries, so a database without
 * a StoreRight table or a StoreName column still yields zones, just without rights filtering or
 * names. Stores are filtered in code, one StoreRight lookup per store, after their zone's list has
 * been read.
 */
#include "picker_lists.h"

#include "base/globals.h"
#include "base/numbers.h"
#include "base/sql_literals.h"
#include "data/connection.h"

namespace zpx {

std::vector<CategoryRow> categoryRows() {
    return categoryRows(headOffice());
}

std::vector<CategoryRow> categoryRows(Connection& headOffice) {
    std::vector<CategoryRow> rows;
    // typeno passes through plainNumber so the grid shows it as number text; every row starts
    // unselected.
    for (Recordset rs = headOffice.query(QStringLiteral("Select typeno,  typeName From MenuType ") +
                                         QStringLiteral(" order by TypeNo "));
         !rs.atEnd(); rs.moveNext())
        rows.push_back({plainNumber(rs.number(QStringLiteral("typeno"))),
                        rs.text(QStringLiteral("typeName")), false});
    return rows;
}

bool storeRightExists() {
    return storeRightExists(headOffice());
}

bool storeRightExists(Connection& headOffice) {
    try {
        // The always-false condition returns no rows, so the query only tests that the table can
        // be read; any exception, whatever its cause, counts as a missing table.
        headOffice.query(QStringLiteral("Select count(*) from StoreRight ") +
                         QStringLiteral(" Where 1 <> 1 "));
        return true;
    } catch (...) {
        return false;
    }
}

bool storeNameColumnExists() {
    return storeNameColumnExists(headOffice());
}

bool storeNameColumnExists(Connection& headOffice) {
    try {
        headOffice.query(QStringLiteral("Select StoreName From Store Where 1 <> 1"));
        return true;
    } catch (...) {
        return false;
    }
}

QHash<QString, QString> storeNames() {
    QHash<QString, QString> names;
    if (!storeNameColumnExists())
        return names;
    // A StoreID that appears twice keeps the name of the last row read, because insert replaces
    // the earlier entry.
    for (Recordset rs = headOffice().query(QStringLiteral("Select StoreID , StoreName From Store"));
         !rs.atEnd(); rs.moveNext())
        names.insert(rs.text(QStringLiteral("StoreID")), rs.text(QStringLiteral("StoreName")));
    return names;
}

namespace {

bool hiddenFromGroup(Connection& headOffice, const QString& storeID, const QString& apid,
                     const QString& group) {
    const Recordset rs = headOffice.query(QStringLiteral("select * from StoreRight ") +
                                          QStringLiteral(" where storeid = ") + QuotStr(storeID) +
                                          QStringLiteral("   and apid = ") + QuotStr(apid) +
                                          QStringLiteral("   and GrpID = ") + QuotStr(group));
    // A store is hidden only when a matching rule exists and its CFlag is Y; with no rule it stays
    // visible, and when several rules match the first row read decides.
    return !rs.atEnd() && rs.text(QStringLiteral("CFlag")) == u"Y";
}

} // namespace

std::vector<PickerZone> pickerZones() {
    return pickerZones(headOffice(), gAPID, gGrpID);
}

std::vector<PickerZone> pickerZones(Connection& headOffice, const QString& apid,
                                    const QString& group) {
    // Both probes run once before the loops, so the store query's columns and the name list stay
    // consistent across every zone.
    const bool withRights = storeRightExists(headOffice);
    const bool withNames = storeNameColumnExists(headOffice);
    std::vector<PickerZone> zones;
    // Zones are read in full first and their stores queried afterwards, one query per zone.
    for (Recordset rs = headOffice.query(
             QStringLiteral("SELECT distinct ZoneNo ") + QStringLiteral(" From Store ") +
             QStringLiteral("  where zoneno <> 'XXX' ") + QStringLiteral("   ORDER BY ZoneNo"));
         !rs.atEnd(); rs.moveNext())
        zones.push_back({rs.text(QStringLiteral("ZoneNo")), {}, {}});
    for (PickerZone& zone : zones) {
        QStringList ids;
        QStringList names;
        for (Recordset rs = headOffice.query(
                 (withNames ? QStringLiteral("SELECT StoreID , StoreName From store")
                            : QStringLiteral("SELECT StoreID  From store")) +
                 QStringLiteral("  WHERE ZoneNo = ") + QuotStr(zone.zoneNo) +
                 QStringLiteral("    ORDER BY ZoneNo, listno , storeid "));
             !rs.atEnd(); rs.moveNext()) {
            // ids and names are appended in the same step, so names[i] belongs to ids[i] when
            // names are read.
            ids << rs.text(QStringLiteral("StoreID"));
            if (withNames)
                names << rs.text(QStringLiteral("StoreName"));
        }
        // Rights cost one query per store when StoreRight exists; a zone whose stores are all
        // hidden stays in the result with an empty storeIDs.
        for (qsizetype i = 0; i < ids.size(); ++i) {
            if (withRights && hiddenFromGroup(headOffice, ids[i], apid, group))
                continue;
            zone.storeIDs << ids[i];
            if (withNames)
                zone.storeNames << names[i];
        }
    }
    return zones;
}

} // namespace zpx
