#pragma once

#include "output/page/page_surface.h"
#include "output/page/surface_types.h"

#include <QString>
#include <limits>
#include <optional>

class QPainter;

// One paint routine for every output: the preview, the printer and PDF files all
// paint a page's display list with paintPage, in twips.
namespace zpx {

// Paints the page with the painter's current transform mapping twips to the device
// (callers scale by device dpi / 1440 and place the page).
void paintPage(QPainter& painter, const Page& page);

// Pages `from` to `to` (1-based, inclusive; by default every page) of the surface as
// the bytes of a PDF file; nullopt with a reason in `error` when they cannot be made.
std::optional<QByteArray> pdfDocument(const PageSurface& surface, QString* error = nullptr,
                                      int from = 1, int to = std::numeric_limits<int>::max());

// Writes pages `from` to `to` (1-based, inclusive; by default every page) of the
// surface into a PDF file through a temporary file renamed over the target, so a
// failed write keeps the old file. False with a reason in `error` when it cannot.
bool writePdf(const PageSurface& surface, const QString& path, QString* error = nullptr,
              int from = 1, int to = std::numeric_limits<int>::max());

} // namespace zpx
