#include "xls_workbook.h"

#include "output/workbooks/xls_cells.h"

namespace zpx {

namespace {

using namespace biff;

constexpr quint16 kCodePageUtf16 = 1200;
constexpr int kFontCount = 5;
constexpr int kStyleXfCount = 15;
constexpr quint16 kCellXf = 15;      // the first cell format after the 15 style formats
constexpr quint16 kFontHeight = 240; // 12 pt in twentieths of a point
const QString kFontName = QStringLiteral("新細明體");

QByteArray bof(quint16 substream) {
    QByteArray data;
    putU16(data, kBiff8Version);
    putU16(data, substream);
    putU16(data, 0x0DBB); // build
    putU16(data, 0x07CC); // year
    putU32(data, 0);      // file history
    putU32(data, 0x0006); // lowest version that can read the file: BIFF8
    return data;
}

QByteArray window1() {
    QByteArray data;
    for (quint16 v : {0, 0, 0x3A5C, 0x2328, 0x0038, 0, 0, 1, 0x0258})
        putU16(data, v);
    return data;
}

QByteArray font() {
    QByteArray data;
    putU16(data, kFontHeight);
    putU16(data, 0);      // no bold, italic, …
    putU16(data, 0x7FFF); // automatic colour
    putU16(data, 400);    // normal weight
    putU16(data, 0);      // no super/subscript
    putU8(data, 0);       // no underline
    putU8(data, 0);       // family
    putU8(data, 0x88);    // Chinese (Big5) character set
    putU8(data, 0);
    data.append(shortString(kFontName));
    return data;
}

// Style formats are locked and have no parent; the cell format inherits from the
// Normal style (XF 0).
QByteArray xf(bool style) {
    QByteArray data;
    putU16(data, 0); // font
    putU16(data, 0); // number format: General
    putU16(data, style ? 0xFFF5 : 0x0001);
    putU8(data, 0x20); // aligned to the bottom
    putU8(data, 0);    // no rotation
    putU8(data, 0);    // no indent
    putU8(data, style ? 0xF4 : 0x00);
    putU32(data, 0);      // no borders
    putU32(data, 0);      // no diagonal, no fill
    putU16(data, 0x20C0); // system window colours
    return data;
}

QByteArray normalStyle() {
    QByteArray data;
    putU16(data, 0x8000); // built-in style of XF 0
    putU8(data, 0);       // Normal
    putU8(data, 0xFF);
    return data;
}

QByteArray boundSheet(const QString& name) {
    QByteArray data;
    putU32(data, 0); // stream position of the sheet's BOF, set once known
    putU8(data, 0);  // visible
    putU8(data, 0);  // worksheet
    data.append(shortString(name));
    return data;
}

QByteArray window2() {
    QByteArray data;
    putU16(data, 0x06B6); // grid lines, headers, zeros, selected, active
    putU16(data, 0);      // first visible row
    putU16(data, 0);      // first visible column
    putU16(data, 0x40);   // grid line colour: automatic
    for (int i = 0; i < 5; ++i)
        putU16(data, 0);
    return data;
}

QByteArray sheetStream(const LineGrid& grid, StringPool& pool) {
    constexpr qsizetype kCellRecordSize = 14;
    const qsizetype cells = qsizetype(grid.Rows() + 1) * grid.Cols();
    pool.reserve(cells);
    QByteArray sheet;
    sheet.reserve(cells * kCellRecordSize + 256);
    appendRecord(sheet, Rec::Bof, bof(kWorksheetSubstream));
    appendRecord(sheet, Rec::Dimensions, dimensions(0, grid.Rows() + 1, grid.Cols()));
    appendRowCells(sheet, 0, workbookColumnNames(grid.Cols()), kCellXf, pool);
    for (int r = 0; r < grid.Rows(); ++r)
        appendRowCells(sheet, r + 1, grid.row(r), kCellXf, pool);
    appendRecord(sheet, Rec::Window2, window2());
    appendRecord(sheet, Rec::Eof, {});
    return sheet;
}

} // namespace

QStringList workbookColumnNames(int columns) {
    QStringList names;
    for (int k = 0; k < columns; ++k)
        names << QStringLiteral("F%1").arg(k);
    return names;
}

QByteArray newWorkbookStream(const LineGrid& grid) {
    StringPool pool;
    const QByteArray sheet = sheetStream(grid, pool);

    QByteArray stream;
    appendRecord(stream, Rec::Bof, bof(kGlobalsSubstream));
    QByteArray codePage;
    putU16(codePage, kCodePageUtf16);
    appendRecord(stream, Rec::CodePage, codePage);
    appendRecord(stream, Rec::Window1, window1());
    appendRecord(stream, Rec::DateMode, QByteArray(2, '\0'));
    for (int i = 0; i < kFontCount; ++i)
        appendRecord(stream, Rec::Font, font());
    for (int i = 0; i < kStyleXfCount; ++i)
        appendRecord(stream, Rec::Xf, xf(true));
    appendRecord(stream, Rec::Xf, xf(false));
    appendRecord(stream, Rec::Style, normalStyle());
    const qsizetype boundSheetAt = stream.size();
    appendRecord(stream, Rec::BoundSheet, boundSheet(QStringLiteral("REPORT")));
    appendSharedStrings(stream, pool.strings(), pool.references());
    appendRecord(stream, Rec::Eof, {});

    setU32(stream, boundSheetAt + 4, static_cast<quint32>(stream.size()));
    stream.append(sheet);
    return stream;
}

} // namespace zpx
