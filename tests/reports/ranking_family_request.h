#pragma once

#include "params/report_request.h"

namespace zpx::test {

// The request the ranking_family.sql fixture is worked out for: stores S01 and S'02 over
// 2024/03/01 - 2024/03/02, every category of the grid, rank 50 by quantity.
inline ReportRequest rankingFamilyRequest() {
    ReportRequest r;
    r.txtDateB = QStringLiteral("2024/03/01");
    r.txtDateE = QStringLiteral("2024/03/02");
    r.txtRankCount = QStringLiteral("50");
    r.fgStore = {QStringLiteral("S01"), QStringLiteral("S'02")};
    r.fgGroup = {{QStringLiteral("0"), QStringLiteral("其他"), false},
                 {QStringLiteral("1"), QStringLiteral("麵食"), false},
                 {QStringLiteral("2"), QStringLiteral("點心"), false},
                 {QStringLiteral("3"), QStringLiteral("飲料"), false},
                 {QStringLiteral("901"), QStringLiteral("訂金"), false}};
    r.chkQryAllType = true;
    return r;
}

} // namespace zpx::test
