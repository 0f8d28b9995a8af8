/*
 * Turns the AddTable strings into data. parseTableFormat reads one row of column entries into
 * widths and alignments, and splitTableRows cuts header or body text into rows of cells.
 * protectedCell and restoredCell swap the three separator characters for private-use characters
 * and back, so database text cannot split a cell. splitTableRows restores every cell it returns,
 * so protection belongs to text before it is joined into a table string.
 */
#include "table_format.h"

#include "base/failure.h"

namespace zpx {

std::vector<TableColumn> parseTableFormat(const QString& format, QChar columnSep, QChar rowSep) {
    // The format describes one row: anything after its row separator is ignored.
    const QString row = format.section(rowSep, 0, 0);
    std::vector<TableColumn> columns;
    for (const QString& raw : row.split(columnSep)) {
        QString entry = raw.trimmed();
        // Empty entries, such as the one after a trailing column separator, add no column.
        if (entry.isEmpty())
            continue;
        TableColumn column;
        // A leading mark sets the alignment and is removed; with no mark the column stays
        // left-aligned and the whole entry must be the width, e.g. ">1200" gives a right-aligned
        // column 1200 twips wide.
        switch (entry.front().unicode()) {
        case '<':
            column.align = HAlign::Left;
            entry.remove(0, 1);
            break;
        case '>':
            column.align = HAlign::Right;
            entry.remove(0, 1);
            break;
        case '^':
            column.align = HAlign::Centre;
            entry.remove(0, 1);
            break;
        default:
            break;
        }
        bool ok = false;
        column.width = entry.trimmed().toDouble(&ok);
        // A negative width is refused like a non-number, and the message carries both the bad
        // entry and the whole format.
        if (!ok || column.width < 0)
            throw Failure(ErrNo::InvalidCall, QStringLiteral("無效的表格格式: ") + raw +
                                                  QStringLiteral(" (") + format +
                                                  QStringLiteral(")"));
        columns.push_back(column);
    }
    return columns;
}

namespace {

// Stand-ins from the private-use area, which no menu or store text uses.
constexpr std::pair<char16_t, char16_t> kStandIns[] = {
    {u'|', u'\uF8F0'}, {u'#', u'\uF8F1'}, {u';', u'\uF8F2'}};

} // namespace

QString protectedCell(const QString& text) {
    QString cell = text;
    for (const auto& [separator, standIn] : kStandIns)
        cell.replace(QChar(separator), QChar(standIn));
    return cell;
}

QString restoredCell(QString cell) {
    for (const auto& [separator, standIn] : kStandIns)
        cell.replace(QChar(standIn), QChar(separator));
    return cell;
}

std::vector<QStringList> splitTableRows(const QString& text, QChar columnSep, QChar rowSep) {
    std::vector<QStringList> rows;
    if (text.isEmpty())
        return rows;
    QStringList pieces = text.split(rowSep);
    // "a|b;c|d;" splits into three pieces, the last empty; dropping it leaves two rows, while a
    // text without a trailing separator keeps all its pieces.
    if (pieces.size() > 1 && pieces.back().isEmpty())
        pieces.removeLast();
    rows.reserve(pieces.size());
    for (const QString& piece : pieces) {
        QStringList cells = piece.split(columnSep);
        for (QString& cell : cells)
            cell = restoredCell(std::move(cell));
        rows.push_back(std::move(cells));
    }
    return rows;
}

} // namespace zpx
