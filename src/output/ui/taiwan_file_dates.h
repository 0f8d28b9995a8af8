#pragma once

#include <QIdentityProxyModel>

namespace zpx {

// The file list of a file dialog with its modification times in the Taiwan form
// ("2026/12/14 16:27"), whatever the machine's locale: the file system model writes
// them in the system locale, which is English on a machine set to C.
class TaiwanFileDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

} // namespace zpx
