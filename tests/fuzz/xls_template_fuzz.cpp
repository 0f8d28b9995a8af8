// The Excel 97 template reader: a workbook file (an OLE2 compound document) and its
// BIFF8 "Workbook" stream, with the report's lines appended under the sheet REPORT.
// Input: one byte choosing what the rest is, a whole file (odd) or the stream alone
// (even).
//
// Promises checked: no file or stream makes the reader fail; a stream it accepts
// comes back as a stream it accepts again, with the second lines right under the
// first; a file it accepts is written back as a file that holds the new stream.
#include "fuzz_support.h"
#include "output/document/line_grid.h"
#include "output/workbooks/ole_storage.h"
#include "output/workbooks/xls_template.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace zpx;

const LineGrid& reportLines() {
    static const LineGrid grid = [] {
        LineGrid g;
        g.setCols(3);
        g.addItem(QStringLiteral("排行|品項|數量"));
        g.addItem(QStringLiteral("1|牛肉麵|12"));
        return g;
    }();
    return grid;
}

QString scratchFile(const char* name) {
    static QTemporaryDir dir;
    return dir.filePath(QString::fromLatin1(name));
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) < 0)
        fuzz::fail("cannot write the scratch file");
}

// Appends to the stream; when it is accepted, appends again to the result.
std::optional<QByteArray> appendTwice(const QByteArray& stream) {
    const TemplateAppend first = appendToTemplateStream(stream, reportLines());
    if (first.problem != TemplateAppend::Problem::None)
        return std::nullopt;
    const TemplateAppend second = appendToTemplateStream(first.stream, reportLines());
    fuzz::check(second.problem == TemplateAppend::Problem::None,
                "a stream the reader wrote is accepted again",
                QStringLiteral("problem %1").arg(static_cast<int>(second.problem)));
    fuzz::check(second.firstRow == first.firstRow + reportLines().Rows(),
                "lines appended again go right under the first",
                QStringLiteral("%1 then %2").arg(first.firstRow).arg(second.firstRow));
    return first.stream;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Choice choice = fuzz::choose(data, size);
    const QByteArray bytes(reinterpret_cast<const char*>(choice.rest),
                           static_cast<qsizetype>(choice.restSize));
    if (choice.byte % 2 == 0) {
        appendTwice(bytes);
        return 0;
    }
    writeFile(scratchFile("Report.xls"), bytes);
    const OleDocument document = OleDocument::read(scratchFile("Report.xls"));
    if (document.problem() != OleDocument::Problem::None)
        return 0;
    const std::optional<QByteArray> appended = appendTwice(document.workbook());
    if (!appended)
        return 0;
    const QByteArray written = writeOleDocument(&document, *appended);
    fuzz::check(!written.isEmpty(), "a file the reader accepted is written back");
    writeFile(scratchFile("written.xls"), written);
    const OleDocument again = OleDocument::read(scratchFile("written.xls"));
    // A short stream is written padded with zero bytes, which readers ignore.
    const QByteArray padding = again.workbook().mid(appended->size());
    fuzz::check(again.problem() == OleDocument::Problem::None &&
                    again.workbook().startsWith(*appended) && padding.count('\0') == padding.size(),
                "the file written back holds the new stream");
    return 0;
}
