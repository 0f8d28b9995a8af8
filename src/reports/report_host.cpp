#include "report_host.h"

#include "data/connection.h"

namespace zpx {

Recordset ReportHost::query(const QString& sql) {
    return headOffice().query(sql);
}

void ReportHost::execute(const QString& sql) {
    headOffice().execute(sql);
}

} // namespace zpx
