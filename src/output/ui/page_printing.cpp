#include "output/ui/page_printing.h"

#include "output/page/page_painter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

namespace zpx {

bool printPages(QPrinter& printer, const PageSurface& surface, int from, int to, QString* error) {
    from = std::max(from, 1);
    to = std::min(to, surface.PageCount());
    if (from > to)
        return true;
    // A PDF file chosen as the output is written like every other file the user asks
    // for: complete in a temporary file first, so a failure keeps the old file.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return writePdf(surface, printer.outputFileName(), error, from, to);
    // Neither a printer nor a file (without a print system Qt falls back to PDF output).
    if (printer.outputFileName().isEmpty() && printer.printerName().isEmpty()) {
        if (error)
            *error = QStringLiteral("無法開始列印: 尚未設定印表機。"
                                    "可按「指定印表機」選擇印表機,或列印到 PDF 檔案。");
        return false;
    }
    const QSizeF paper = surface.paperOf(from);
    printer.setFullPage(true);
    printer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4),
                    paper.width() > paper.height() ? QPageLayout::Landscape : QPageLayout::Portrait,
                    QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("無法開始列印: ") + (printer.outputFileName().isEmpty()
                                                             ? printer.printerName()
                                                             : printer.outputFileName());
        return false;
    }
    const double scale = printer.resolution() / kTwipsPerInch;
    for (int number = from; number <= to; ++number) {
        if (number > from && !printer.newPage()) {
            painter.end();
            if (error)
                *error = QStringLiteral("印表機無法換頁");
            return false;
        }
        painter.save();
        painter.scale(scale, scale);
        paintPage(painter, surface.page(number));
        painter.restore();
    }
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("列印未完成");
        return false;
    }
    return true;
}

} // namespace zpx
