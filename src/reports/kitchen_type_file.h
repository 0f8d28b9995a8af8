#pragma once

namespace zpx {

struct ReportRun;

inline constexpr char kKitchenTypeFileLogName[] = "fmZPX0417_PrintByKPTypeWVD";

// The kitchen-type ranking as a file (PrintByKPTypeWVD, site variant "WVD"): the
// stores' own order lines gathered into a work table of the run on the head office,
// split into normal sales and the free-line kinds, ranked per kitchen type and
// written as comma-separated text to the file the save dialog names, then opened.
// A store that cannot be reached or read is left out and named on the status line
// and in the trace log; a run that fails leaves the file as it was.
void kitchenTypeFile(const ReportRun& run);

} // namespace zpx
