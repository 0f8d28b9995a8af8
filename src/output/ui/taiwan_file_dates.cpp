#include "output/ui/taiwan_file_dates.h"

#include "base/taiwan_locale.h"

#include <QFileSystemModel>

namespace zpx {

namespace {
constexpr int kModifiedColumn = 3; // name, size, type, date modified
} // namespace

QVariant TaiwanFileDates::data(const QModelIndex& index, int role) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (files && role == Qt::DisplayRole && index.column() == kModifiedColumn) {
        // Date and 24-hour time as the pages print them: the locale's own short time
        // form holds a day-period letter Qt does not know ("B16:36").
        const QDateTime modified = files->lastModified(mapToSource(index));
        const QLocale taiwan = taiwanLocale();
        return taiwan.toString(modified.date(), QLocale::ShortFormat) + u' ' +
               taiwan.toString(modified.time(), QStringLiteral("HH:mm"));
    }
    return QIdentityProxyModel::data(index, role);
}

} // namespace zpx
