#pragma once

#include "output/page_surface.h"
#include "output/surface_types.h"

#include <QString>

class QPainter;

// One paint routine for every output: the preview, the printer and PDF files all
// paint a page's display list with paintPage, in twips.
namespace zpx {

// Paints the page with the painter's current transform mapping twips to the device
// (callers scale by device dpi / 1440 and place the page).
void paintPage(QPainter& painter, const Page& page);

// Writes every page of the surface into a PDF file through a temporary file renamed
// over the target. False with a reason in `error` when it cannot.
bool writePdf(const PageSurface& surface, const QString& path, QString* error = nullptr);

} // namespace zpx
