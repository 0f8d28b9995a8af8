/*
 * Builds report cells, each pairing a kind and figure with the text every output prints, and turns
 * table rows into the text forms the line grid and the page use. Each factory picks the cell kind,
 * and empty text yields an Empty cell wherever ofText or date decides. gridCells expands spans
 * into empty cells, while pageCells and tableLine keep each spanned cell once.
 */
#include "output/document/report_rows.h"

#include "base/numbers.h"
#include "output/page/table_format.h"

#include <algorithm>
#include <cmath>

namespace zpx {

namespace {

Cell cellOf(CellKind kind, double value, QString text, QString format = {}) {
    Cell cell;
    cell.kind = kind;
    cell.value = value;
    cell.text = std::move(text);
    cell.format = std::move(format);
    return cell;
}

} // namespace

Cell Cell::ofText(const QString& text) {
    return cellOf(text.isEmpty() ? CellKind::Empty : CellKind::Text, 0, text);
}

Cell Cell::integer(double value) {
    return cellOf(CellKind::Integer, value, plainNumber(value));
}

Cell Cell::number(double value) {
    return cellOf(CellKind::Number, value, plainNumber(value));
}

Cell Cell::amount(double value, const QString& format) {
    return cellOf(CellKind::Amount, value, formatNumber(value, format), format);
}

Cell Cell::share(double part, double whole) {
    return cellOf(CellKind::Rate, shareRate(part, whole), shareText(part, whole));
}

Cell Cell::growth(double now, double before) {
    // Growth is measured against the size of `before`: now 120 and before 100 give share(20, 100),
    // a Rate of 20 per cent. Now -25 and before -50 give share(25, 50), 50 per cent, because a
    // smaller loss counts as growth.
    if (std::abs(before) < 1e-9)
        return ofText(QStringLiteral("—"));
    return share(now - before, std::abs(before));
}

Cell Cell::date(const QString& text) {
    return cellOf(text.isEmpty() ? CellKind::Empty : CellKind::Date, 0, text);
}

Cell Cell::stored(const QString& text) {
    bool ok = false;
    // The text is trimmed only for parsing, so " 12.5 " becomes a Number of 12.5 while keeping its
    // stored text; "NA" fails to parse and stays text.
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return ofText(text);
    return cellOf(CellKind::Number, value, text);
}

QStringList TableRow::gridCells() const {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(cells.size()));
    for (const Cell& cell : cells) {
        texts << cell.text;
        // A cell with span 3 yields its text followed by two empty strings, matching the columns
        // it covers in the grid.
        for (int i = 1; i < cell.span; ++i)
            texts << QString();
    }
    return texts;
}

QStringList TableRow::pageCells() const {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(cells.size()));
    for (const Cell& cell : cells)
        texts << cell.text;
    return texts;
}

QString TableRow::tableLine(QChar columnSep, QChar rowSep) const {
    QString line;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += columnSep;
        // Each cell is protected so that a separator inside its text cannot split the line; this
        // is the form addItem restores when it reads a line back.
        line += protectedCell(cells[i].text);
    }
    return line + rowSep;
}

bool TableRow::hasSpans() const {
    return std::any_of(cells.begin(), cells.end(), [](const Cell& c) { return c.span > 1; });
}

TableRow titleRow(const QString& line, QChar columnSep, QChar rowSep) {
    const std::vector<QStringList> rows = splitTableRows(line, columnSep, rowSep);
    // Only the first row of the line is used; an empty line gives a title row with no cells.
    return textRow(rows.empty() ? QStringList() : rows.front(), RowKind::Title);
}

TableRow textRow(const QStringList& texts, RowKind kind) {
    TableRow row{kind, {}};
    row.cells.reserve(static_cast<size_t>(texts.size()));
    for (const QString& text : texts)
        row.cells.push_back(Cell::ofText(text));
    return row;
}

} // namespace zpx
