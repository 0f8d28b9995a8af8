#pragma once

#include "params/report_request.h"

#include <QString>
#include <span>

// The option boxes of the parameter screen, one table line each: the screen's check
// box (object name, caption), how its state is kept in the per-user settings, where
// the request holds it, the batch command's flag with its usage line, and whether
// only the rankings take it. The screen, its saved settings, the batch command (its
// flags, usage and refusals) and the report server's form are all made from this
// table, so an option is one line here and the code that reads it in the reports.
namespace zpx {

// How a box's state is kept in the settings store, under the box's object name.
enum class StoredAs {
    Number,   // "1" / "0", read back as any number other than 0
    YesNo,    // "Y" / "N"
    NotSaved, // the screen starts with it clear
};

// Where the screen shows a box: a row of its own below the rank count, half a row
// (two such boxes share the last row), under the category list, or nowhere (its
// state comes from the saved setting only).
enum class Placement { Row, HalfRow, UnderCategories, Hidden };

struct OptionBox {
    const char* control; // the screen's object name, also the settings key
    const char* caption; // UTF-8
    Placement placement;
    StoredAs storedAs;
    bool (*get)(const ReportRequest&);
    void (*set)(ReportRequest&, bool);
    const char* batchFlag; // without "--"; nullptr when the batch command has none
    const char* batchHelp; // the flag's line in the usage text; nullptr: listed together
    bool rankingsOnly;     // only the rankings (compared, charted) take it

    QString controlName() const { return QLatin1String(control); }
    QString captionText() const { return QString::fromUtf8(caption); }
    QString flag() const { return QLatin1String(batchFlag); }
};

// In the screen's tab order.
std::span<const OptionBox> optionBoxes();
const OptionBox* optionBoxNamed(const QString& control);

// The batch command's usage lines for the flags of the table.
QString optionFlagsUsage();

} // namespace zpx
