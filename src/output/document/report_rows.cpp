#include "output/document/report_rows.h"

#include "base/numbers.h"
#include "output/page/table_format.h"

#include <algorithm>
#include <cmath>

namespace zpx {

Cell Cell::ofText(const QString& text) {
    return {.kind = text.isEmpty() ? CellKind::Empty : CellKind::Text, .value = 0, .text = text};
}

Cell Cell::integer(double value) {
    return {.kind = CellKind::Integer, .value = value, .text = plainNumber(value)};
}

Cell Cell::number(double value) {
    return {.kind = CellKind::Number, .value = value, .text = plainNumber(value)};
}

Cell Cell::amount(double value, const QString& format) {
    return {.kind = CellKind::Amount,
            .value = value,
            .text = formatNumber(value, format),
            .format = format};
}

Cell Cell::share(double part, double whole) {
    return {
        .kind = CellKind::Rate, .value = shareRate(part, whole), .text = shareText(part, whole)};
}

Cell Cell::growth(double now, double before) {
    if (std::abs(before) < 1e-9)
        return ofText(QStringLiteral("—"));
    return share(now - before, std::abs(before));
}

Cell Cell::date(const QString& text) {
    return {.kind = text.isEmpty() ? CellKind::Empty : CellKind::Date, .value = 0, .text = text};
}

Cell Cell::stored(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return ofText(text);
    return {.kind = CellKind::Number, .value = value, .text = text};
}

QStringList TableRow::gridCells() const {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(cells.size()));
    for (const Cell& cell : cells) {
        texts << cell.text;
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
        line += protectedCell(cells[i].text);
    }
    return line + rowSep;
}

bool TableRow::hasSpans() const {
    return std::any_of(cells.begin(), cells.end(), [](const Cell& c) { return c.span > 1; });
}

TableRow textRow(const QStringList& texts, RowKind kind) {
    TableRow row{kind, {}};
    row.cells.reserve(static_cast<size_t>(texts.size()));
    for (const QString& text : texts)
        row.cells.push_back(Cell::ofText(text));
    return row;
}

} // namespace zpx
