#pragma once

#include "output/page/page_surface.h"

#include <QString>

class QPrinter;

namespace zpx {

// Sends pages `from` to `to` (1-based, inclusive) of the surface to the printer,
// painted from the paper's top-left corner. False with a reason when the printer
// cannot be opened or no printer is set up; nothing is sent for an empty range.
bool printPages(QPrinter& printer, const PageSurface& surface, int from, int to,
                QString* error = nullptr);

} // namespace zpx
