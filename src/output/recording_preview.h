#pragma once

#include "output/report_preview.h"

#include <vector>

namespace zpx {

// A preview without a window, for report tests: the pages and the line grid are laid
// out by the real surface and grid, and every Show is recorded with a snapshot of
// the page texts at that moment.
class RecordingPreview : public ReportPreview {
public:
    explicit RecordingPreview(PreviewKind kind = PreviewKind::Print,
                              std::shared_ptr<const TextMeasurer> measurer = fontMeasurer())
        : ReportPreview(kind, std::move(measurer)) {}

    struct ShowCall {
        bool modal = false;
        int pageCount = 0;
        int gridRows = 0;
    };

    void Show(int modal = 0) override {
        shows.push_back({modal == 1, vsp.PageCount(), fgList.Rows()});
    }

    // Text items of page `number` (1-based), in drawing order.
    QStringList pageTexts(int number) const { return zpx::pageTexts(vsp.page(number)); }

    std::vector<ShowCall> shows;
};

} // namespace zpx
