#pragma once

#include "output/html/html_writer.h"

#include <QByteArray>
#include <QString>

// A preview's report as its HTML page ("存檔HTML", batch --html).
namespace zpx {

class ReportPreview;

// The frame of a preview's report: frmPrint pages carry the company, the print time
// and the program number; frmVSPBlank pages only what the report printed.
HtmlPageFrame htmlPageFrame(const ReportPreview& preview);

struct HtmlExportResult {
    bool ok = false;
    QString error;
};

// The bytes of the preview's page as a file.
QByteArray htmlFile(const ReportPreview& preview);

// Writes the preview's page through a temporary file renamed over the target, so a
// failed export leaves an existing file as it was.
HtmlExportResult exportHtml(const ReportPreview& preview, const QString& path);

} // namespace zpx
