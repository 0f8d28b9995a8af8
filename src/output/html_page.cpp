/*
 * Builds a preview's HTML export. htmlPageFrame chooses the page decoration, htmlFile renders the
 * recorded document as UTF-8, and exportHtml writes it through writeFileAtomically, reporting
 * success and error.
 */
#include "html_page.h"

#include "base/atomic_file.h"
#include "base/globals.h"
#include "output/report_preview.h"

namespace zpx {

HtmlPageFrame htmlPageFrame(const ReportPreview& preview) {
    // Only Print previews carry company, print time and program number; empty fields are left out
    // of the page.
    const bool decorated = preview.kind() == PreviewKind::Print;
    return {.company = decorated ? gCustName : QString(),
            .title = preview.defaultExportName(),
            .printed = decorated ? printedLine(preview.htmlDocument.started()) : QString(),
            .programId = decorated ? QStringLiteral("程式編號:") + preview.fvProgID : QString(),
            .fontName = preview.htmlDocument.fontName()};
}

QByteArray htmlFile(const ReportPreview& preview) {
    return htmlText(preview.htmlDocument, htmlPageFrame(preview)).toUtf8();
}

HtmlExportResult exportHtml(const ReportPreview& preview, const QString& path) {
    HtmlExportResult result;
    result.ok = writeFileAtomically(path, htmlFile(preview), &result.error);
    return result;
}

} // namespace zpx
