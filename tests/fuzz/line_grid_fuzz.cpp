// The line grid's splitter and protectedCell: texts from the database put into a table
// or grid line come back as whole cells. Input: one byte choosing the separators
// ("|" and ";", or "#" and ";" as a report's TableSep may set them) and the grid's
// column count, then the cells' texts cut at NUL bytes; a text holding a line break
// starts a new row.
//
// Promises checked: a protected cell comes back whole and in its place from the line
// grid and from the table splitter, whatever separators it holds; no line makes
// either fail.
#include "fuzz_support.h"
#include "output/document/line_grid.h"
#include "output/page/table_format.h"

#include <QCoreApplication>

namespace {

using namespace zpx;

// The stand-ins are reserved: no text from the database holds them.
QString withoutStandIns(QString text) {
    for (const char16_t standIn : {u'\uF8F0', u'\uF8F1', u'\uF8F2'})
        text.remove(QChar(standIn));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Choice choice = fuzz::choose(data, size);
    const QChar columnSep = choice.byte % 2 == 0 ? QChar(u'|') : QChar(u'#');
    const QChar rowSep = QChar(u';');
    const int cols = static_cast<int>(choice.byte / 2 % 8) + 1;

    std::vector<QStringList> rows(1);
    for (const QString& text : fuzz::textsOf(choice.rest, choice.restSize)) {
        if (text.contains(u'\n'))
            rows.emplace_back();
        rows.back() << withoutStandIns(text);
    }

    LineGrid grid;
    grid.setCols(cols);
    grid.setSeparators(columnSep, rowSep);
    QStringList tableRows;
    for (const QStringList& cells : rows) {
        QStringList protectedCells;
        for (const QString& cell : cells)
            protectedCells << protectedCell(cell);
        const QString line = protectedCells.join(columnSep);
        grid.addItem(line);
        const QStringList got = grid.row(grid.Rows() - 1);
        fuzz::check(got.size() == cols, "a grid row has the grid's columns");
        for (int i = 0; i < cols; ++i)
            fuzz::check(got[i] == cells.value(i), "a protected cell comes back whole from the grid",
                        cells.value(i) + QStringLiteral(" -> ") + got[i]);
        tableRows << line;
    }
    const std::vector<QStringList> split =
        splitTableRows(tableRows.join(rowSep) + rowSep, columnSep, rowSep);
    fuzz::check(split.size() == rows.size() ||
                    (rows.size() == 1 && rows[0].join(QString()).isEmpty()),
                "the table splitter finds every row",
                QStringLiteral("%1 of %2").arg(split.size()).arg(rows.size()));
    for (std::size_t r = 0; r < split.size() && r < rows.size(); ++r)
        for (qsizetype i = 0; i < rows[r].size(); ++i)
            fuzz::check(split[r].value(i) == rows[r][i],
                        "a protected cell comes back whole from the table splitter",
                        rows[r][i] + QStringLiteral(" -> ") + split[r].value(i));
    return 0;
}
