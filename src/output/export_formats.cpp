/*
 * Binds each export format to its writer in one constant table and answers lookups over it. Each
 * writer wraps its format's own producer and turns that producer's result into an ExportedFile
 * that is Made, Refused or Failed. exportFormats hands out the table in declared order,
 * exportFormatNamed finds an entry by option name, and exportOptionsUsage joins every entry's
 * usage line.
 */
#include "export_formats.h"

#include "base/globals.h"
#include "base/text_encoding.h"
#include "base/usage_text.h"
#include "csv_export.h"
#include "output/html_page.h"
#include "output/page/page_painter.h"
#include "report_preview.h"
#include "output/workbooks/workbook_export.h"

#include <algorithm>
#include <array>

namespace zpx {

namespace {

// The target path is ignored; a missing document becomes Failed, carrying the error pdfDocument
// filled in.
ExportedFile pdfFile(const ReportPreview& preview, const QString&) {
    QString error;
    const std::optional<QByteArray> document = pdfDocument(preview.vsp, &error);
    if (!document)
        return {ExportedFile::Outcome::Failed, {}, error};
    return {ExportedFile::Outcome::Made, *document, {}};
}

ExportedFile csvExport(const ReportPreview& preview, const QString&) {
    const CsvFile file = csvFile(preview.fgList, gFileEncoding);
    // Always Made; csvFile's fallback flag is passed through as the fourth field.
    return {ExportedFile::Outcome::Made, file.bytes, {}, file.fellBackToUtf8};
}

ExportedFile htmlExport(const ReportPreview& preview, const QString&) {
    return {ExportedFile::Outcome::Made, htmlFile(preview), {}};
}

// An .xls (new or on the template) or an .xlsx, by the target's name.
ExportedFile workbookExport(const ReportPreview& preview, const QString& path) {
    auto file = workbookFile(preview.fgList, path);
    // The variant holds either the bytes or a WorkbookExportResult; holding the result means there
    // is no file. Refused stays Refused and any other outcome becomes Failed.
    if (const auto* problem = std::get_if<WorkbookExportResult>(&file))
        return {problem->outcome == WorkbookExportResult::Outcome::Refused
                    ? ExportedFile::Outcome::Refused
                    : ExportedFile::Outcome::Failed,
                {},
                problem->message};
    // Getting from the moved variant moves the bytes out rather than copying them.
    return {ExportedFile::Outcome::Made, std::get<QByteArray>(std::move(file)), {}};
}

// Entry order here is the order exportFormats returns. Only pdf has a null save button, empty
// caption and filter, and logWithForm false. Only xls is repeatable.
constexpr std::array kFormats{
    ExportFormat{"pdf", "PDF", nullptr, "", "", "cmdPrint_Click", false, false,
                 "write the preview's pages", pdfFile},
    ExportFormat{"csv", "CSV", "cmdSaveDoc", "存檔CSV", "csv檔案(*.csv);;所有檔案 (*)",
                 "_cmdSaveDoc_Click", true, false, "write the preview's lines", csvExport},
    ExportFormat{"html", "HTML", "cmdSaveHTML", "存檔HTML", "html檔案(*.html);;所有檔案 (*)",
                 "_cmdSaveHTML_Click", true, false,
                 "write the report as one self-contained web page\n"
                 "(UTF-8, styles inline, nothing fetched)",
                 htmlExport},
    ExportFormat{"xls", "XLS", "cmdSaveXLS", "存檔XLS",
                 "xls檔案(*.xls);;xlsx檔案(*.xlsx);;所有檔案 (*)", "_cmdSaveXLS_Click", true, true,
                 "write the preview's lines as a workbook: Excel 97,\n"
                 "or Office Open XML when FILE ends in .xlsx; may be\n"
                 "given more than once (one .xls and one .xlsx)",
                 workbookExport},
};

} // namespace

QString exportOptionsUsage() {
    QString text;
    for (const ExportFormat& format : kFormats)
        text += usageLine(QStringLiteral("  ") + format.option() + QStringLiteral(" FILE"),
                          QString::fromUtf8(format.batchHelp));
    return text;
}

std::span<const ExportFormat> exportFormats() {
    return kFormats;
}

const ExportFormat* exportFormatNamed(const QString& name) {
    // The comparison is exact and case-sensitive against the name without "--": "csv" finds the
    // CSV entry, while "CSV" or "--csv" gives nullptr.
    const auto it = std::find_if(kFormats.begin(), kFormats.end(), [&](const ExportFormat& f) {
        return name == QLatin1String(f.name);
    });
    return it == kFormats.end() ? nullptr : &*it;
}

} // namespace zpx
