#pragma once

#include <QString>
#include <optional>

namespace zpx {

class PageSurface;
struct BarChart;

// Told of the page surface's document operations (StartDoc, Paragraph, AddTable, AddBarChart) as a
// report calls them, before they are laid out: the calls keep the structure (captions, tables with
// their formats, header and body rows) that the drawn page items no longer hold. Calls made while a
// page is being decorated (overlay) are not reported.
class SurfaceObserver {
public:
    virtual ~SurfaceObserver() = default;
    virtual void documentStarted(const PageSurface& surface) = 0;
    virtual void paragraph(const PageSurface& surface, const QString& text) = 0;
    virtual void table(const PageSurface& surface, const QString& format, const QString& header,
                       const QString& body, std::optional<int> headerShade,
                       std::optional<int> bodyShade) = 0;
    virtual void barChart(const PageSurface& surface, const BarChart& chart) = 0;
};

} // namespace zpx
