#pragma once

#include <QString>

namespace zpx {

class ColumnList;
class PageSurface;
class ReportPreview;
struct ReportRequest;

// A ranking report on the shared preview: every line printed on the page surface is
// mirrored into the line grid in the same call, so the printed report and the
// exported lines stay in step.
class RankingDocument {
public:
    explicit RankingDocument(ReportPreview& preview);

    // ResetPage with the grid's column count, the title as header and first grid
    // line, the program mark after the executable name ("(A)"), then a portrait
    // document with the "|;" separators.
    void begin(int gridColumns, const QString& title, const QString& programMark);

    void captionStyle(); // TextAlign 6, FontSize 12
    void bodyStyle();    // TextAlign 7, FontSize 10
    // A paragraph in the current style, added to the grid as well.
    void line(const QString& text);
    // "店別:" + stores and "日期:" + the date boxes' texts.
    void storeAndDateLines(const QString& stores, const ReportRequest& screen);
    // A heading above a table: caption style, back to the body style, 100 twips below.
    void sectionCaption(const QString& text);
    void space(double twips);

    // The column titles once, as a yellow body row.
    void titleRow(const ColumnList& columns);
    // A data or totals row; the titles reappear above it where it starts a page.
    void row(const ColumnList& columns, const QString& line);

    void finish(); // EndDoc
    PageSurface& surface();

private:
    ReportPreview& m_preview;
};

} // namespace zpx
