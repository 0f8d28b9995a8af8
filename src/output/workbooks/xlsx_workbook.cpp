#include "xlsx_workbook.h"

#include "base/sql_literals.h"
#include "output/workbooks/xls_workbook.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <cmath>
#include <xlsxwriter.h>

namespace zpx {

namespace {

struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};
using WorkbookPtr = std::unique_ptr<lxw_workbook, WorkbookCloser>;

// The number format that shows a figure as the reports print it.
QString figurePattern(const LineGrid::Figure& figure) {
    switch (figure.kind) {
    case CellKind::Amount:
        return figure.format;
    case CellKind::Rate: {
        // "23.08%", "12.5%", "50%": as many decimals as the per cent has, two at most.
        const qint64 hundredths = std::llround(std::abs(figure.value) * 100);
        const int decimals = hundredths % 100 == 0 ? 0 : hundredths % 10 == 0 ? 1 : 2;
        return QStringLiteral("0") + (decimals == 0 ? QString() : u'.' + QString(decimals, u'0')) +
               u'%';
    }
    default:
        return QStringLiteral("General");
    }
}

class SheetWriter {
public:
    SheetWriter(lxw_workbook* workbook, lxw_worksheet* sheet)
        : m_workbook(workbook)
        , m_sheet(sheet) {}

    // Figures are stored as numbers (a rate as its fraction with a per cent format),
    // everything else as the text the grid holds.
    lxw_error writeRow(const LineGrid& grid, int gridRow, int sheetRow) {
        const QStringList cells = grid.row(gridRow);
        for (qsizetype col = 0; col < cells.size(); ++col) {
            const auto r = static_cast<lxw_row_t>(sheetRow);
            const auto c = static_cast<lxw_col_t>(col);
            const LineGrid::Figure figure = grid.figure(gridRow, static_cast<int>(col));
            if (isFigure(figure.kind)) {
                // A rate has two decimals of per cent at most: its fraction is taken
                // from the hundredths, so 8.87% is stored as 0.0887, not 0.08869999….
                const double value = figure.kind == CellKind::Rate
                                         ? std::round(figure.value * 100) / 10000
                                         : figure.value;
                if (const lxw_error e =
                        worksheet_write_number(m_sheet, r, c, value, format(figurePattern(figure))))
                    return e;
                continue;
            }
            if (const lxw_error e = writeText(r, c, cells[col]))
                return e;
        }
        return LXW_NO_ERROR;
    }

    lxw_error writeTexts(int sheetRow, const QStringList& cells) {
        for (qsizetype col = 0; col < cells.size(); ++col)
            if (const lxw_error e = writeText(static_cast<lxw_row_t>(sheetRow),
                                              static_cast<lxw_col_t>(col), cells[col]))
                return e;
        return LXW_NO_ERROR;
    }

private:
    lxw_error writeText(lxw_row_t row, lxw_col_t col, const QString& cell) {
        const QString text = trimBlanks(cell);
        if (text.isEmpty())
            return LXW_NO_ERROR;
        return worksheet_write_string(m_sheet, row, col, text.toUtf8().constData(), nullptr);
    }
    lxw_format* format(const QString& pattern) {
        if (pattern == u"General")
            return nullptr;
        auto found = m_formats.constFind(pattern);
        if (found != m_formats.constEnd())
            return *found;
        lxw_format* f = workbook_add_format(m_workbook);
        format_set_num_format(f, pattern.toLatin1().constData());
        m_formats.insert(pattern, f);
        return f;
    }

    lxw_workbook* m_workbook;
    lxw_worksheet* m_sheet;
    QHash<QString, lxw_format*> m_formats; // owned by the workbook
};

QString libraryError(lxw_error e) {
    return QString::fromUtf8(lxw_strerror(e));
}

} // namespace

std::optional<QByteArray> newXlsxWorkbook(const LineGrid& grid, QString* error) {
    // The library writes to a named file: a private scratch folder, read back so that
    // the target is written by the same atomic path as every other export.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        *error = scratch.errorString();
        return std::nullopt;
    }
    const QByteArray scratchPath = QFile::encodeName(scratch.filePath(QStringLiteral("book.xlsx")));
    QByteArray tmpdir = QFile::encodeName(scratch.path());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go to disk as they are written
    options.tmpdir = tmpdir.data();
    WorkbookPtr workbook(workbook_new_opt(scratchPath.constData(), &options));
    lxw_worksheet* sheet = workbook ? workbook_add_worksheet(workbook.get(), "REPORT") : nullptr;
    if (!sheet) {
        *error = QStringLiteral("xlsx: cannot create the workbook");
        return std::nullopt;
    }
    SheetWriter writer(workbook.get(), sheet);
    lxw_error e = writer.writeTexts(0, workbookColumnNames(grid.Cols()));
    for (int r = 0; r < grid.Rows() && e == LXW_NO_ERROR; ++r)
        e = writer.writeRow(grid, r, r + 1);
    if (e != LXW_NO_ERROR) {
        *error = libraryError(e);
        return std::nullopt;
    }
    e = workbook_close(workbook.release());
    if (e != LXW_NO_ERROR) {
        *error = libraryError(e);
        return std::nullopt;
    }
    QFile written(QFile::decodeName(scratchPath));
    if (!written.open(QIODevice::ReadOnly)) {
        *error = written.errorString();
        return std::nullopt;
    }
    return written.readAll();
}

} // namespace zpx
