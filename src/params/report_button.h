#pragma once

#include <QString>

namespace zpx {

// A report button of the parameter screen: its object name, its caption and whether
// it sits on yellow (the item queries and statistics). The report catalogue supplies
// them in screen order; the screen lays them out two per row.
struct ReportButton {
    QString name;
    QString caption;
    bool highlighted = false;
};

} // namespace zpx
