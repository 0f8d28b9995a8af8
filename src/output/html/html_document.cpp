/*
 * Records a report's output as a flat list of blocks and decides when successive table rows belong
 * to one table. A section leaves a pending caption that the next paragraph drops if it repeats it.
 * Paragraphs, sections and charts clear m_tableOpen, so only a row right after a table can
 * continue it. row() reuses the last block when openTable allows it, otherwise appends a table
 * whose columns come from parsing the layout's format. start() clears blocks, caption, font and
 * time before a new report records.
 */
#include "html_document.h"

#include <algorithm>
#include <utility>

namespace zpx {

namespace {

// The row as the page prints it: one cell per column (extra cells are not shown), or
// one per span.
HtmlRow htmlRow(const TableRow& row, qsizetype columns, std::optional<QColor> shade) {
    // A spanned row takes each cell's text and span and keeps its own cell count. Otherwise the
    // grid cells are cut or padded to the column count: 5 cells in a 3-column table keep the first
    // 3, and 2 cells gain an empty third.
    HtmlRow out{row.gridCells(), {}, shade, row.closesGroup()};
    if (row.hasSpans()) {
        out.cells.clear();
        for (const Cell& cell : row.cells) {
            out.cells << cell.text;
            out.spans << cell.span;
        }
        return out;
    }
    out.cells.resize(columns);
    return out;
}

} // namespace

void HtmlDocument::start() {
    m_blocks.clear();
    m_tableOpen = false;
    m_caption.reset();
    m_started = QDateTime::currentDateTime();
    m_fontName.clear();
    m_fontFromTable = false;
}

void HtmlDocument::section(const QString& title, int level) {
    m_blocks.push_back(HtmlSection{title, level});
    m_caption = title;
    m_tableOpen = false;
}

// Counts only section blocks; the writer adds a table of contents only when this exceeds 1.
int HtmlDocument::sectionCount() const {
    return static_cast<int>(std::count_if(m_blocks.begin(), m_blocks.end(), [](const auto& b) {
        return std::holds_alternative<HtmlSection>(b);
    }));
}

void HtmlDocument::paragraph(const HtmlParagraph& paragraph, const QString& fontName) {
    m_tableOpen = false;
    // A paragraph sets the font only while none is set; the first table row overrides it once.
    if (m_fontName.isEmpty())
        m_fontName = fontName;
    // The caption is consumed by the first paragraph after a section whether or not it matches.
    // For example, section "A" followed by paragraph " A " is dropped because the trimmed texts
    // are equal.
    const std::optional<QString> caption = std::exchange(m_caption, std::nullopt);
    if (caption && paragraph.text.trimmed() == caption->trimmed())
        return;
    // An empty paragraph is spacing: it ends a table and adds nothing.
    if (paragraph.text.trimmed().isEmpty())
        return;
    m_blocks.push_back(paragraph);
}

void HtmlDocument::chart(const BarChart& chart) {
    m_blocks.emplace_back(chart);
    m_tableOpen = false;
}

// Continues the last block only if nothing came between and its format equals the one asked for.
HtmlTable* HtmlDocument::openTable(const QString& format) {
    if (!m_tableOpen || m_blocks.empty())
        return nullptr;
    auto* table = std::get_if<HtmlTable>(&m_blocks.back());
    return table && table->format == format ? table : nullptr;
}

HtmlTable& HtmlDocument::newTable(const TableLayout& layout) {
    // The returned reference lasts only until m_blocks next grows, since the vector may
    // reallocate.
    m_blocks.push_back(HtmlTable{
        layout.format, parseTableFormat(layout.format, layout.columnSep, layout.rowSep), {}, {}});
    return std::get<HtmlTable>(m_blocks.back());
}

void HtmlDocument::row(const TableLayout& layout, const QStringList& titles, const TableRow& row,
                       std::optional<QColor> shade, const QString& fontName) {
    if (!m_fontFromTable) {
        m_fontName = fontName;
        m_fontFromTable = true;
    }
    HtmlTable* table = openTable(layout.format);
    if (row.kind == RowKind::Title) {
        // A table that already has body rows is not extended with titles; a new table starts
        // instead. A table with no body yet gains another header line.
        if (!table || !table->body.empty())
            table = &newTable(layout);
        if (!table->columns.empty())
            table->header.push_back(htmlRow(row, std::ssize(table->columns), shade));
    } else {
        // Continues only if the last header line equals the titles cut to the column count. For
        // example, titles A,B,C match a 2-column table headed A,B.
        if (table && !titles.isEmpty() &&
            (table->header.empty() ||
             table->header.back().cells != titles.mid(0, std::ssize(table->columns))))
            table = nullptr;
        if (!table) {
            table = &newTable(layout);
            if (!titles.isEmpty() && !table->columns.empty())
                table->header.push_back(
                    htmlRow(textRow(titles, RowKind::Title), std::ssize(table->columns), {}));
        }
        if (!table->columns.empty())
            table->body.push_back(htmlRow(row, std::ssize(table->columns), shade));
    }
    // A table whose format parsed to no columns is removed again, and no table is marked open.
    if (table->columns.empty()) {
        m_blocks.pop_back(); // a table without columns prints nothing
        return;
    }
    // Clearing the caption stops a later paragraph being compared with a section title already
    // followed by a table.
    m_tableOpen = true;
    m_caption.reset();
}

} // namespace zpx
