#include "xlsx_workbook.h"

#include "base/numbers.h"
#include "base/sql_literals.h"
#include "output/workbooks/xls_workbook.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <xlsxwriter.h>

namespace zpx {

namespace {

struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};
using WorkbookPtr = std::unique_ptr<lxw_workbook, WorkbookCloser>;

struct NumberCell {
    double value = 0;
    QString pattern;
};

// A number as the reports write them, and the format that writes it the same way
// again; texts such as "007", "1e5" or "12%" stay text.
std::optional<NumberCell> reportNumber(const QString& text) {
    static const QRegularExpression shape(
        QStringLiteral(R"(^-?(\d{1,3}(,\d{3})+|\d+)(\.(\d+))?$)"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const bool grouped = !match.captured(2).isEmpty();
    const qsizetype decimals = match.captured(4).size();
    NumberCell cell;
    cell.pattern = QLatin1String(grouped ? "#,##0" : "0");
    if (decimals > 0)
        cell.pattern += u'.' + QString(decimals, u'0');
    bool ok = false;
    cell.value = QString(text).remove(u',').toDouble(&ok);
    // The round trip also refuses numbers a double cannot hold exactly.
    if (!ok || formatNumber(cell.value, cell.pattern) != text)
        return std::nullopt;
    return cell;
}

// A growth rate as the rankings write it ("23.08%", "-50%"): the fraction and a per
// cent format with as many decimals.
std::optional<NumberCell> percentNumber(const QString& text) {
    if (!text.endsWith(u'%'))
        return std::nullopt;
    const std::optional<NumberCell> number = reportNumber(text.chopped(1));
    if (!number || number->pattern.startsWith(u'#'))
        return std::nullopt;
    return NumberCell{number->value / 100, number->pattern + u'%'};
}

// The title of the column whose cells are stored as per cent numbers. Other shares
// stay text, as workbooks of the reports have always held them.
const QString kGrowthTitle = QStringLiteral("成長率");

class SheetWriter {
public:
    SheetWriter(lxw_workbook* workbook, lxw_worksheet* sheet)
        : m_workbook(workbook)
        , m_sheet(sheet) {}

    lxw_error writeRow(int row, const QStringList& cells) {
        // A table's title row says which column, if any, holds growth rates.
        if (cells.value(0) == u"排行")
            m_growthColumn = cells.indexOf(kGrowthTitle);
        for (qsizetype col = 0; col < cells.size(); ++col) {
            const QString text = trimBlanks(cells[col]);
            if (text.isEmpty())
                continue;
            const auto r = static_cast<lxw_row_t>(row);
            const auto c = static_cast<lxw_col_t>(col);
            const std::optional<NumberCell> rate =
                col == m_growthColumn ? percentNumber(text) : std::nullopt;
            const lxw_error e =
                rate ? worksheet_write_number(m_sheet, r, c, rate->value, format(rate->pattern))
                     : writeCell(r, c, text);
            if (e != LXW_NO_ERROR)
                return e;
        }
        return LXW_NO_ERROR;
    }

private:
    lxw_error writeCell(lxw_row_t row, lxw_col_t col, const QString& text) {
        if (const auto number = reportNumber(text))
            return worksheet_write_number(m_sheet, row, col, number->value,
                                          format(number->pattern));
        return worksheet_write_string(m_sheet, row, col, text.toUtf8().constData(), nullptr);
    }
    lxw_format* format(const QString& pattern) {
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
    qsizetype m_growthColumn = -1;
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
    lxw_error e = writer.writeRow(0, workbookColumnNames(grid.Cols()));
    for (int r = 0; r < grid.Rows() && e == LXW_NO_ERROR; ++r)
        e = writer.writeRow(r + 1, grid.rows()[size_t(r)]);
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
