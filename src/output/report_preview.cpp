/*
 * Feeds report output to three sinks at once: the page surface vsp, the line grid fgList and, when
 * m_recordsHtml is set, htmlDocument. The constructor runs load, which for the print kind loads
 * the logo, sets surface defaults and registers decoratePages as the surface's end-of-document
 * handler, so header, footer and logo are laid over finished pages; the other kind only sets
 * preview page and zoom. ResetPage restores defaults and clears grid, item rows and HTML before a
 * report, and the two characters of vsp.TableSep are read by every later table and grid call.
 */
#include "report_preview.h"

#include "base/globals.h"
#include "base/logs.h"
#include "base/numbers.h"
#include "base/program_paths.h"
#include "base/sql_literals.h"
#include "base/taiwan_locale.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPainter>

namespace zpx {

namespace {

constexpr int kDefaultGridCols = 100;
constexpr double kBuiltInLogoTwips = 480;
constexpr double kLogoLeft = 800;
constexpr double kLogoTop = 500;
// Body text is 10 points; the HTML page prints larger paragraphs as captions.
constexpr double kBodyFontSize = 10;

// The format of a row whose cells span columns: each cell centred over the columns
// it covers.
QString spannedFormat(const std::vector<TableColumn>& columns, const TableRow& row, QChar columnSep,
                      QChar rowSep) {
    // Each cell takes the widths of the next cell.span columns: with widths 1000, 2000 and 1500
    // and cells spanning 2 and 1, the entries are centred 3000 and 1500 twips, joined by the
    // column separator and ended by the row separator. A span running past the last column adds
    // only the widths that remain.
    QStringList entries;
    size_t column = 0;
    for (const Cell& cell : row.cells) {
        double width = 0;
        for (int i = 0; i < cell.span && column < columns.size(); ++i)
            width += columns[column++].width;
        entries << u'^' + plainNumber(width);
    }
    return entries.join(columnSep) + rowSep;
}

// Natural size of a picture in twips, from its resolution (96 dpi when it has none).
QSizeF twipsSize(const QImage& picture) {
    // Dots per meter times 0.0254 is dots per inch: a 600-pixel-wide picture at 300 dpi is 600 ×
    // 1440 / 300 = 2880 twips; without a stored resolution the same picture is 9000 twips.
    const auto dpi = [](int dotsPerMeter) {
        return dotsPerMeter > 0 ? dotsPerMeter * 0.0254 : 96.0;
    };
    return {picture.width() * kTwipsPerInch / dpi(picture.dotsPerMeterX()),
            picture.height() * kTwipsPerInch / dpi(picture.dotsPerMeterY())};
}

} // namespace

// The Taiwan locale's general date form: date (year first), a space, time.
QString printedLine(const QDateTime& when) {
    // The date follows the locale's short form, while the time uses a fixed 24-hour pattern.
    const QLocale locale = taiwanLocale();
    return QStringLiteral("列印時間: ") + locale.toString(when.date(), QLocale::ShortFormat) +
           QLatin1Char(' ') + locale.toString(when.time(), QStringLiteral("HH:mm:ss"));
}

QImage builtInLogo() {
    // A 32 by 32 transparent picture; p.end finishes painting before it is returned. Its size on
    // the page comes from kBuiltInLogoTwips, not from its pixel count.
    QImage picture(32, 32, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 51, 153));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
    // three ranking bars
    p.setBrush(QColor(255, 204, 0));
    p.drawRect(QRectF(6, 8, 20, 4));
    p.drawRect(QRectF(6, 14, 15, 4));
    p.drawRect(QRectF(6, 20, 10, 4));
    p.end();
    return picture;
}

ReportPreview::ReportPreview(PreviewKind kind, std::shared_ptr<const TextMeasurer> measurer)
    : vsp(std::move(measurer))
    , m_kind(kind) {
    // load runs in the constructor, so the kind's defaults and the end-document hook are in place
    // before any report call.
    load();
}

QString ReportPreview::formName() const {
    return m_kind == PreviewKind::Print ? QStringLiteral("frmPrint")
                                        : QStringLiteral("frmVSPBlank");
}

QString ReportPreview::defaultExportName() const {
    // An empty header falls back to the program name with a fixed suffix.
    return fvHeader.isEmpty() ? programName() + QStringLiteral("報表輸出") : fvHeader;
}

void ReportPreview::load() {
    try {
        if (m_kind == PreviewKind::Print) {
            loadLogo();
            applySurfaceDefaults();
            // Only the print kind decorates its pages; the other kind leaves them bare.
            vsp.setEndDocHandler([this] { decoratePages(); });
        } else {
            vsp.PreviewPage = 1;
            vsp.Zoom = 80;
            vsp.ZoomMode = 3;
        }
    } catch (...) {
        // A failure while loading is reported under a name that depends on the kind, and
        // construction goes on.
        if (m_kind == PreviewKind::Print)
            ShowErrMsg(QStringLiteral("frmPrint_Form_Load"));
        else
            ShowErrMsgFn(QStringLiteral("Form_Load"));
    }
}

// A configured logo that exists and is not a folder replaces the built-in icon;
// a picture that fails to load leaves the icon.
void ReportPreview::loadLogo() {
    // The icon and its size are set first, so every early return below leaves a usable logo.
    m_logo = builtInLogo();
    m_logoSize = QSizeF(kBuiltInLogoTwips, kBuiltInLogoTwips);
    const QFileInfo info(gLogoFile);
    if (gLogoFile.isEmpty() || !info.exists() || info.isDir())
        return;
    QImage picture;
    if (!picture.load(gLogoFile) || picture.isNull())
        return;
    m_logoSize = twipsSize(picture);
    m_logo = std::move(picture);
}

void ReportPreview::applySurfaceDefaults() {
    vsp.PreviewPage = 1;
    // Two characters: the first separates columns, the second rows; the print kind uses "#"
    // between columns, the other kind "|", both ";" between rows.
    vsp.TableSep = m_kind == PreviewKind::Print ? QStringLiteral("#;") : QStringLiteral("|;");
    vsp.TableBorder = 7;
    vsp.MarginTop = 1200;
    vsp.MarginBottom = 1000;
    vsp.FontName =
        m_kind == PreviewKind::Print ? QStringLiteral("標楷體") : QStringLiteral("細明體");
    vsp.FontSize = 10;
    vsp.Zoom = 80;
    vsp.ZoomMode = 3;
}

void ReportPreview::ResetPage(std::optional<int> pvFGCols) {
    try {
        applySurfaceDefaults();
        vsp.FontBold = false;
        vsp.TextAlign = TextAlignCode::LeftBottom;
        // applySurfaceDefaults has just set a two-character TableSep, so both at() calls are in
        // range, and the grid splits with the same separators as the tables.
        fgList.setSeparators(vsp.TableSep.at(0), vsp.TableSep.at(1));
        fgList.clear();
        itemRows.clear();
        htmlDocument.start();
        // Without pvFGCols the grid gets 100 columns and the export buttons are hidden; a given
        // count shows them, and listeners are told either way.
        fgList.setCols(pvFGCols.value_or(kDefaultGridCols));
        m_exportButtonsVisible = pvFGCols.has_value();
        exportButtonsChanged(m_exportButtonsVisible);
    } catch (...) {
        // Errors here are logged, not shown.
        LogErrMsg(QStringLiteral("frmPrint_ResetPage"));
    }
}

QChar ReportPreview::columnSeparator() const {
    // Falls back to "|" for columns and ";" for rows when TableSep is shorter than needed.
    return vsp.TableSep.size() > 0 ? vsp.TableSep[0] : QLatin1Char('|');
}

QChar ReportPreview::rowSeparator() const {
    return vsp.TableSep.size() > 1 ? vsp.TableSep[1] : QLatin1Char(';');
}

void ReportPreview::paragraph(const QString& text, InGrid inGrid) {
    vsp.Paragraph(text);
    // The grid gets the text without break marks, which only guide page wrapping.
    if (inGrid == InGrid::Yes)
        fgList.addCells({QString(text).remove(kBreakHere)});
    if (m_recordsHtml) {
        // The remainder of TextAlign by 3 picks the HTML alignment: 1 centre, 2 right, 0 left; a
        // font above 10 points marks the paragraph as a caption.
        const HAlign align = vsp.TextAlign % 3 == 1   ? HAlign::Centre
                             : vsp.TextAlign % 3 == 2 ? HAlign::Right
                                                      : HAlign::Left;
        htmlDocument.paragraph({text, vsp.FontBold, vsp.FontSize > kBodyFontSize, align},
                               vsp.FontName);
    }
}

void ReportPreview::tableRow(const QString& format, const QString& titles, const TableRow& row,
                             const RowLook& look) {
    const QChar columnSep = columnSeparator();
    const QChar rowSep = rowSeparator();
    // Rows with spanning cells get a format built from their own cells over the parsed columns;
    // other rows use the caller's format. The HTML record keeps the caller's format either way.
    const QString pageFormat =
        row.hasSpans()
            ? spannedFormat(parseTableFormat(format, columnSep, rowSep), row, columnSep, rowSep)
            : format;
    vsp.addTableRows(pageFormat, titles, {row.pageCells()}, look.titlesShade, look.rowShade,
                     look.titlesOnEveryPage);
    fgList.addRow(row);
    if (m_recordsHtml) {
        const std::optional<QColor> shade =
            look.rowShade ? std::optional(PageSurface::shadeColor(*look.rowShade)) : std::nullopt;
        // HTML takes only the first title row; empty titles give no rows and so an empty list.
        const std::vector<QStringList> titleRows = splitTableRows(titles, columnSep, rowSep);
        htmlDocument.row({format, columnSep, rowSep},
                         titleRows.empty() ? QStringList() : titleRows.front(), row, shade,
                         vsp.FontName);
    }
}

void ReportPreview::section(const QString& title, int level) {
    // Sections go to the HTML document only; the page and the grid get nothing.
    if (m_recordsHtml)
        htmlDocument.section(title, level);
}

void ReportPreview::chart(const BarChart& chart) {
    vsp.AddBarChart(chart);
    if (m_recordsHtml)
        htmlDocument.chart(chart);
}

void ReportPreview::AddFGLine(const QString& pvLine) {
    try {
        const QChar columnSep = columnSeparator();
        const QChar rowSep = rowSeparator();
        // Separators are set again because TableSep may have changed since ResetPage.
        fgList.setSeparators(columnSep, rowSep);
        QString line = pvLine;
        // A trailing row separator is dropped so the grid line ends with its last cell: "a|b;"
        // with separators "|;" becomes "a|b".
        if (line.endsWith(rowSep))
            line.chop(1);
        fgList.addItem(line);
    } catch (...) {
        ShowErrMsg(QStringLiteral("frmPrint_AddFGLine"));
    }
}

// Header band (company name, title, print time), footer line (program number,
// company name, page i/n) and the logo, drawn over every finished page.
void ReportPreview::decoratePages() {
    try {
        // The count is taken once before the loop, so every footer shows the same total, e.g.
        // "頁次:2/5" on page two of five.
        const int count = vsp.PageCount();
        const QString printed = printedLine(QDateTime::currentDateTime());
        for (int i = 1; i <= count; ++i) {
            vsp.StartOverlay(i);
            vsp.FontName = QStringLiteral("標楷體");
            vsp.FontSize = 12;
            vsp.FontBold = false;
            // Heights are twips from the paper's top: company name at 400, title at 700, print
            // time 300 above the top margin.
            vsp.CurrentY = 400;
            vsp.TextAlign = TextAlignCode::CentreTop;
            vsp.Text(gCustName);

            vsp.FontSize = 15;
            vsp.FontBold = true;
            vsp.TextAlign = TextAlignCode::CentreBottom;
            vsp.CurrentY = 700;
            vsp.CurrentX = vsp.MarginLeft;
            vsp.Text(fvHeader);

            vsp.CurrentY = vsp.MarginTop - 300;
            vsp.FontSize = 8;
            vsp.TextAlign = TextAlignCode::RightTop;
            vsp.Text(printed);

            vsp.CurrentX = vsp.MarginLeft;
            vsp.CurrentY = vsp.PageHeight() - vsp.MarginBottom + 150;
            vsp.FontBold = true;
            vsp.FontSize = 8;
            vsp.TextAlign = TextAlignCode::LeftBottom;
            vsp.Text(QStringLiteral("程式編號:") + fvProgID);
            vsp.TextAlign = TextAlignCode::CentreBottom;
            vsp.Text(gCustName);
            vsp.TextAlign = TextAlignCode::RightBottom;
            vsp.Text(QStringLiteral("頁次:%1/%2").arg(i).arg(count));

            // The logo keeps its natural size from a fixed top-left corner.
            vsp.DrawPicture(m_logo, kLogoLeft, kLogoTop, kLogoLeft + m_logoSize.width(),
                            kLogoTop + m_logoSize.height());
            vsp.EndOverlay();
        }
    } catch (...) {
        // Closes an overlay the failure left open before the error is shown.
        vsp.EndOverlay();
        ShowErrMsg(QStringLiteral("frmPrint_vsp_EndDoc"));
    }
}

} // namespace zpx
