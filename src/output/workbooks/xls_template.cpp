/*
 * Appends the grid as new rows below the used rows of the worksheet named REPORT in a template's
 * Excel 97 stream. appendToTemplateStream splits the stream into records, reads the globals
 * substream (encryption, sheet list, SST position, cell format) and the REPORT sheet (last used
 * row, insertion point, used-range record), then rebuilds the stream record by record. While
 * rebuilding it inserts the new cell records, replaces the SST with the merged table, drops the
 * old EXTSST and any INDEX it cannot keep, and grows DIMENSIONS. Inserted bytes shift every later
 * record, so StreamBuilder remembers where each old record went and finish() rewrites the stream
 * positions held by BOUNDSHEET and INDEX records.
 */
#include "xls_template.h"

#include "output/workbooks/xls_cells.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace zpx {

namespace {

using namespace biff;
using Problem = TemplateAppend::Problem;

namespace Cell {
// Records that each name a cell; any of them marks its row as used.
constexpr quint16 Formula = 0x0006;
constexpr quint16 MulRk = 0x00BD;
constexpr quint16 MulBlank = 0x00BE;
constexpr quint16 RString = 0x00D6;
constexpr quint16 Number = 0x0203;
constexpr quint16 Label = 0x0204;
constexpr quint16 BoolErr = 0x0205;
constexpr quint16 Rk = 0x027E;
} // namespace Cell

namespace CellTable {
// Records that belong to the cell block without naming one cell; new cells go after the last of
// them too.
constexpr quint16 DbCell = 0x00D7;
constexpr quint16 String = 0x0207;
constexpr quint16 Row = 0x0208;
constexpr quint16 Array = 0x0221;
constexpr quint16 Table = 0x0236;
constexpr quint16 ShrFmla = 0x04BC;
} // namespace CellTable

// Records from this type on came with later versions and follow the SST.
constexpr quint16 kFirstFutureRecord = 0x0800;
constexpr quint16 kDefaultCellXf = 15;

bool isCell(quint16 type) {
    switch (type) {
    case Cell::Formula:
    case Cell::MulRk:
    case Cell::MulBlank:
    case Cell::RString:
    case Cell::Number:
    case Cell::Label:
    case Cell::BoolErr:
    case Cell::Rk:
    case Rec::LabelSst:
    case Rec::Blank:
        return true;
    default:
        return false;
    }
}

bool isCellTable(quint16 type) {
    switch (type) {
    case CellTable::DbCell:
    case CellTable::String:
    case CellTable::Row:
    case CellTable::Array:
    case CellTable::Table:
    case CellTable::ShrFmla:
        return true;
    default:
        return isCell(type);
    }
}

// Index of the EOF that closes the substream opened by the BOF at `bof`.
std::optional<size_t> substreamEnd(const std::vector<Record>& records, size_t bof) {
    // Counting nested BOFs keeps a chart's EOF from ending its sheet: BOF, BOF, EOF, EOF from
    // `bof` returns the index of the second EOF.
    int depth = 0;
    for (size_t i = bof; i < records.size(); ++i) {
        if (records[i].type == Rec::Bof)
            ++depth;
        else if (records[i].type == Rec::Eof && --depth == 0)
            return i;
    }
    return std::nullopt;
}

// Both the BIFF8 version and the substream type must match; BOF data under 4 bytes never matches.
bool isBof(const Record& r, quint16 substream) {
    return r.type == Rec::Bof && r.data.size() >= 4 && u16(r.data, 0) == kBiff8Version &&
           u16(r.data, 2) == substream;
}

// All positions are indices into the record list, not stream offsets.
struct Globals {
    size_t eof = 0;
    std::optional<size_t> sst;
    size_t sstEnd = 0; // one past the SST's last CONTINUE
    std::optional<size_t> extSst;
    size_t sstInsertAt = 0; // where a missing SST goes
    std::vector<size_t> boundSheets;
    std::optional<size_t> reportSheet;
    quint16 cellXf = kDefaultCellXf;
};

// lastRow stays -1 when the sheet has no cell.
struct Sheet {
    size_t bof = 0;
    size_t eof = 0;
    std::optional<size_t> dimensions;
    size_t insertAt = 0;
    int lastRow = -1;
    QSet<size_t> dropped; // INDEX records: their row positions go stale
};

// The cell format new cells use: the default cell format 15, else the first cell
// (not style) format.
std::optional<quint16> chooseCellXf(const std::vector<const Record*>& xfs) {
    const auto isCellXf = [](const Record* r) {
        // A set bit 0x0004 in the 16-bit field at offset 4 marks a style format; an XF with under
        // 6 bytes never counts as a cell format.
        return r->data.size() >= 6 && (u16(r->data, 4) & 0x0004) == 0;
    };
    // E.g. with 20 XF records and a cell format at index 15 the result is 15; with only 10 it is
    // the first cell format, and with none the template is damaged.
    if (xfs.size() > kDefaultCellXf && isCellXf(xfs[kDefaultCellXf]))
        return kDefaultCellXf;
    for (size_t i = 0; i < xfs.size(); ++i)
        if (isCellXf(xfs[i]))
            return static_cast<quint16>(i);
    return std::nullopt;
}

std::optional<Globals> readGlobals(const std::vector<Record>& records, Problem& problem) {
    // Set first so every early return below reports damage unless it says otherwise.
    problem = Problem::Damaged;
    if (records.empty() || !isBof(records[0], kGlobalsSubstream))
        return std::nullopt;
    // Checked first: an encrypted workbook's content is unreadable.
    for (size_t i = 1; i < records.size() && records[i].type != Rec::Eof; ++i) {
        if (records[i].type == Rec::FilePass) {
            problem = Problem::Encrypted;
            return std::nullopt;
        }
    }
    const auto eof = substreamEnd(records, 0);
    if (!eof)
        return std::nullopt;
    Globals g;
    g.eof = *eof;
    // Without a later-version record after the sheet list, a missing SST goes just before the
    // globals EOF.
    g.sstInsertAt = g.eof;
    std::vector<const Record*> xfs;
    for (size_t i = 1; i < g.eof; ++i) {
        const Record& r = records[i];
        switch (r.type) {
        case Rec::Xf:
            xfs.push_back(&r);
            break;
        case Rec::BoundSheet: {
            // BOUNDSHEET data: the sheet's 32-bit stream position, two option bytes, then the name
            // at offset 6.
            if (r.data.size() < 8)
                return std::nullopt;
            const auto name = readShortString(r.data, 6);
            if (!name)
                return std::nullopt;
            g.boundSheets.push_back(i);
            // Byte 5 zero is taken as a worksheet, so a chart or macro sheet named REPORT is
            // skipped; the first matching worksheet wins, compared without case.
            const bool worksheet = static_cast<quint8>(r.data[5]) == 0;
            if (worksheet && !g.reportSheet &&
                name->compare(QLatin1String("REPORT"), Qt::CaseInsensitive) == 0)
                g.reportSheet = i;
            break;
        }
        case Rec::Sst:
            // sstEnd skips the CONTINUE records that carry the rest of the table.
            g.sst = i;
            g.sstEnd = i + 1;
            while (g.sstEnd < g.eof && records[g.sstEnd].type == Rec::Continue)
                ++g.sstEnd;
            break;
        case Rec::ExtSst:
            g.extSst = i;
            break;
        default:
            // Only the first such record after a BOUNDSHEET is taken.
            if (r.type >= kFirstFutureRecord && g.sstInsertAt == g.eof && !g.boundSheets.empty())
                g.sstInsertAt = i;
        }
    }
    const auto xf = chooseCellXf(xfs);
    if (!xf)
        return std::nullopt;
    g.cellXf = *xf;
    // Checked after the cell format, so a template without cell formats reports damage even when
    // REPORT is missing.
    if (!g.reportSheet) {
        problem = Problem::NoReportSheet;
        return std::nullopt;
    }
    problem = Problem::None;
    return g;
}

bool updateLastRow(const Record& r, int& lastRow) {
    // Every cell record starts with its 16-bit row.
    if (isCell(r.type)) {
        if (r.data.size() < 2)
            return false;
        lastRow = std::max<int>(lastRow, u16(r.data, 0));
    } else if (r.type == Rec::MergeCells) {
        if (r.data.size() < 2)
            return false;
        // MERGECELLS: a range count, then 8 bytes per range with the last row at +2; one range
        // over rows 3 to 5 raises lastRow to at least 5, and a record too short for its count is
        // damage.
        const int ranges = u16(r.data, 0);
        if (r.data.size() < 2 + 8 * ranges)
            return false;
        for (int k = 0; k < ranges; ++k)
            lastRow = std::max<int>(lastRow, u16(r.data, 2 + 8 * k + 2));
    }
    return true;
}

// The worksheet's layout; nested substreams (charts) are skipped.
std::optional<Sheet> readSheet(const std::vector<Record>& records, size_t bof) {
    if (!isBof(records[bof], kWorksheetSubstream))
        return std::nullopt;
    const auto eof = substreamEnd(records, bof);
    if (!eof)
        return std::nullopt;
    Sheet s;
    s.bof = bof;
    s.eof = *eof;
    std::optional<size_t> lastCellTable;
    std::optional<size_t> window2;
    // The sheet's own BOF counts as depth 1; records of nested substreams, and the EOFs closing
    // them, are skipped.
    int depth = 1;
    for (size_t i = bof + 1; i < s.eof; ++i) {
        const Record& r = records[i];
        if (r.type == Rec::Bof)
            ++depth;
        else if (r.type == Rec::Eof)
            --depth;
        if (depth != 1 || r.type == Rec::Eof)
            continue;
        if (!updateLastRow(r, s.lastRow))
            return std::nullopt;
        // A DIMENSIONS under 14 bytes is ignored and later copied unchanged; only the first
        // WINDOW2 counts, and every INDEX of the sheet is dropped.
        if (isCellTable(r.type))
            lastCellTable = i;
        else if (r.type == Rec::Dimensions && r.data.size() >= 14)
            s.dimensions = i;
        else if (r.type == Rec::Window2 && !window2)
            window2 = i;
        else if (r.type == Rec::Index)
            s.dropped.insert(i);
    }
    // New cells go after the last cell-table record, else after DIMENSIONS, else before the first
    // WINDOW2, else just before the sheet's EOF.
    s.insertAt = lastCellTable  ? *lastCellTable + 1
                 : s.dimensions ? *s.dimensions + 1
                 : window2      ? *window2
                                : s.eof;
    return s;
}

// The union of the old and new ranges: old rows [2, 10) in 4 columns plus new rows [10, 30) in 6
// columns give [2, 30) in 6; an empty sheet's old first row is ignored so the range starts at the
// new rows.
QByteArray grownDimensions(const QByteArray& old, bool sheetHadCells, int firstRow, int endRow,
                           int columns) {
    const int oldFirst = static_cast<int>(u32(old, 0));
    const int oldEnd = static_cast<int>(u32(old, 4));
    const int oldEndColumn = u16(old, 10);
    QByteArray data = dimensions(sheetHadCells ? std::min(oldFirst, firstRow) : firstRow,
                                 std::max(oldEnd, endRow), std::max(oldEndColumn, columns));
    // Bytes past the 14 of the standard layout are kept behind the new fields.
    data.append(old.mid(14)); // anything a later writer added
    return data;
}

// The absolute stream positions an INDEX record holds (DEFCOLWIDTH, then each DBCELL).
std::vector<qsizetype> indexPositions(const QByteArray& data) {
    std::vector<qsizetype> positions;
    for (qsizetype p = 12; p + 4 <= data.size(); p += 4)
        positions.push_back(p);
    return positions;
}

class StreamBuilder {
public:
    // The record list is held by reference and must outlive the builder.
    explicit StreamBuilder(const std::vector<Record>& records)
        : m_records(records) {
        for (const Record& r : records)
            m_oldStarts.insert(r.offset);
    }

    // True only for the exact header offset of a record of the template stream.
    bool pointsAtRecord(quint32 offset) const { return m_oldStarts.contains(offset); }

    void copy(size_t i, const QByteArray* replacedData = nullptr) {
        const Record& r = m_records[i];
        // The old header offset is mapped to its new one before the record is written, so
        // references to it can be moved.
        m_newOffset.insert(r.offset, static_cast<quint32>(m_out.size()));
        const QByteArray& data = replacedData ? *replacedData : r.data;
        appendRecord(m_out, r.type, data);
        // A BOUNDSHEET too short to hold a position has none to move: writing one
        // would overwrite the record after it.
        if ((r.type == Rec::BoundSheet && data.size() >= 4) || r.type == Rec::Index)
            m_fixups.push_back({m_out.size() - data.size(), i});
    }
    QByteArray& out() { return m_out; }

    // Every stream position that a BOUNDSHEET or a kept INDEX record holds now points
    // where that record went.
    QByteArray finish() {
        for (const auto& [dataPos, i] : m_fixups) {
            const Record& r = m_records[i];
            std::vector<qsizetype> fields =
                r.type == Rec::BoundSheet ? std::vector<qsizetype>{0} : indexPositions(r.data);
            for (qsizetype field : fields) {
                const quint32 old = u32(r.data, field);
                // A position naming no copied record, such as zero, is left as it was.
                if (m_newOffset.contains(old))
                    setU32(m_out, dataPos + field, m_newOffset.value(old));
            }
        }
        // The output is moved out; the builder is spent afterwards.
        return std::move(m_out);
    }

private:
    const std::vector<Record>& m_records;
    QSet<qsizetype> m_oldStarts;
    // Old header offset of each copied record to its new offset.
    QHash<qsizetype, quint32> m_newOffset;
    // Data position in the new stream and index of each BOUNDSHEET or INDEX record to rewrite.
    std::vector<std::pair<qsizetype, size_t>> m_fixups;
    QByteArray m_out;
};

// Positions in other sheets' INDEX records that name no record cannot be moved:
// such an INDEX is dropped (it only speeds up reading).
void dropUnmovableIndexes(const std::vector<Record>& records, const StreamBuilder& builder,
                          QSet<size_t>& dropped) {
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].type != Rec::Index)
            continue;
        for (qsizetype field : indexPositions(records[i].data)) {
            const quint32 position = u32(records[i].data, field);
            // Zero positions are let through; one nonzero position between records drops the whole
            // INDEX.
            if (position != 0 && !builder.pointsAtRecord(position))
                dropped.insert(i);
        }
    }
}

std::optional<SharedStringTable> readTemplateStrings(const std::vector<Record>& records,
                                                     const Globals& g) {
    // Without an SST the pool starts empty with no references.
    if (!g.sst)
        return SharedStringTable{};
    std::vector<QByteArray> parts;
    for (size_t i = *g.sst; i < g.sstEnd; ++i)
        parts.push_back(records[i].data);
    return readSharedStrings(parts);
}

} // namespace

TemplateAppend appendToTemplateStream(const QByteArray& templateStream, const LineGrid& grid) {
    TemplateAppend result;
    const auto records = readRecords(templateStream);
    if (!records) {
        result.problem = Problem::Damaged;
        return result;
    }
    const auto globals = readGlobals(*records, result.problem);
    if (!globals)
        return result;
    // readGlobals succeeded; every later early return is damage.
    result.problem = Problem::Damaged;

    StreamBuilder builder(*records);
    // A sheet position that is not a record start could not be moved.
    for (size_t b : globals->boundSheets)
        if (!builder.pointsAtRecord(u32((*records)[b].data, 0)))
            return result;
    const quint32 reportBof = u32((*records)[*globals->reportSheet].data, 0);
    const auto bofAt = std::find_if(records->begin(), records->end(),
                                    [&](const Record& r) { return r.offset == reportBof; });
    if (bofAt == records->end())
        return result;
    const auto sheet = readSheet(*records, static_cast<size_t>(bofAt - records->begin()));
    auto strings = readTemplateStrings(*records, *globals);
    if (!sheet || !strings)
        return result;

    // An empty sheet has lastRow -1, so the grid starts at row 0; with lastRow 65,499 a 37-row
    // grid ends at 65,537 and passes 65,536.
    result.firstRow = sheet->lastRow + 1;
    if (result.firstRow + grid.Rows() > kMaxRows) {
        result.problem = Problem::TooManyRows;
        return result;
    }

    QByteArray cells;
    StringPool pool(std::move(strings->strings), strings->references);
    pool.reserve(qsizetype(grid.Rows()) * grid.Cols());
    for (int r = 0; r < grid.Rows(); ++r)
        appendRowCells(cells, result.firstRow + r, grid.row(r), globals->cellXf, pool);

    QSet<size_t> dropped = sheet->dropped;
    dropUnmovableIndexes(*records, builder, dropped);
    const auto appendStrings = [&] {
        appendSharedStrings(builder.out(), pool.strings(), pool.references());
    };
    for (size_t i = 0; i < records->size(); ++i) {
        // Appended before the record at insertAt is copied, so the cells land just ahead of it.
        if (i == sheet->insertAt)
            builder.out().append(cells);
        // The old SST and its CONTINUE records are replaced at the SST's place by the merged
        // table, which keeps the template's strings at their indices.
        if (globals->sst && i >= *globals->sst && i < globals->sstEnd) {
            if (i == *globals->sst)
                appendStrings();
            continue;
        }
        if (!globals->sst && i == globals->sstInsertAt)
            appendStrings();
        // appendSharedStrings writes a new EXTSST after the SST, so the old one, which describes
        // the old table, is left out.
        if (dropped.contains(i) || (globals->extSst && i == *globals->extSst))
            continue;
        // An empty grid leaves DIMENSIONS unchanged.
        if (sheet->dimensions && i == *sheet->dimensions && grid.Rows() > 0) {
            const QByteArray grown =
                grownDimensions((*records)[i].data, sheet->lastRow >= 0, result.firstRow,
                                result.firstRow + grid.Rows(), grid.Cols());
            builder.copy(i, &grown);
        } else {
            builder.copy(i);
        }
    }
    // Only now are the BOUNDSHEET and INDEX positions rewritten, since all records have their new
    // offsets.
    result.stream = builder.finish();
    result.problem = Problem::None;
    return result;
}

} // namespace zpx
