#pragma once

// Line grids and previews filled as the reports fill them, for tests that link
// zpx_output (no widgets needed).

#include "output/document/line_grid.h"
#include "output/report_preview.h"

#include <QString>
#include <vector>

namespace zpx::test {

// A line grid of `cols` columns with the reports' separators ('|' between cells, ';'
// between rows), holding `lines` as added one by one.
inline LineGrid gridOf(int cols, const std::vector<QString>& lines) {
    LineGrid grid;
    grid.setCols(cols);
    grid.setSeparators('|', ';');
    for (const QString& line : lines)
        grid.addItem(line);
    return grid;
}

// Prints `pages` pages into the preview's surface, one paragraph each: `text` with
// %1 as the page number.
inline void printNumberedPages(ReportPreview& preview, int pages,
                               const QString& text = QStringLiteral("第 %1 頁")) {
    preview.vsp.StartDoc();
    for (int i = 1; i <= pages; ++i) {
        if (i > 1)
            preview.vsp.NewPage();
        preview.vsp.Paragraph(text.arg(i));
    }
    preview.vsp.EndDoc();
}

} // namespace zpx::test
