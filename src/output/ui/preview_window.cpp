#include "output/ui/preview_window.h"

#include "base/atomic_file.h"
#include "base/failure.h"
#include "base/logs.h"
#include "base/main_thread.h"
#include "base/program_paths.h"
#include "output/csv_export.h"
#include "output/export_formats.h"
#include "output/html_page.h"
#include "output/ui/item_row_picking.h"
#include "output/ui/page_printing.h"
#include "output/ui/page_view.h"
#include "output/ui/preview_zoom.h"
#include "output/ui/save_dialog.h"
#include "output/workbooks/workbook_export.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

namespace zpx {

namespace {

constexpr double kToolbarTwips = 600;
const QColor kDarkBlue(0, 0, 128);

bool defaultPrintDialog(QWidget* parent, QPrinter& printer, int pageCount) {
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, pageCount);
    return dialog.exec() == QDialog::Accepted;
}

std::unique_ptr<PreviewWindow>& sharedSlot() {
    static std::unique_ptr<PreviewWindow> slot;
    return slot;
}

} // namespace

PreviewWindow::PreviewWindow(PreviewKind kind, QWidget* parent)
    : QDialog(parent)
    , ReportPreview(kind)
    , m_saveDialog(askExportFileName)
    , m_printDialog(defaultPrintDialog) {
    setObjectName(formName());
    setWindowTitle(QStringLiteral("報表預覽畫面"));
    Qt::WindowFlags flags =
        Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
    if (kind == PreviewKind::VSPBlank)
        flags |= Qt::WindowMinMaxButtonsHint;
    setWindowFlags(flags);
    setSizeGripEnabled(false);

    QPalette background = palette();
    background.setColor(QPalette::Window, kDarkBlue);
    setPalette(background);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_vsFrame = new QFrame(this);
    m_vsFrame->setObjectName(QStringLiteral("vsFrame"));
    m_vsFrame->setFixedHeight(qRound(kToolbarTwips * logicalDpiY() / kTwipsPerInch));
    m_vsFrame->setAutoFillBackground(true);
    QPalette strip = m_vsFrame->palette();
    strip.setColor(QPalette::Window, palette().color(QPalette::Button));
    m_vsFrame->setPalette(strip);
    m_vsFrame->installEventFilter(this);
    layout->addWidget(m_vsFrame);

    m_elaMin = new QFrame(this);
    m_elaMin->setObjectName(QStringLiteral("elaMin"));
    auto* pageLayout = new QVBoxLayout(m_elaMin);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(m_elaMin);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setPalette(background);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_view = new PageView(vsp, m_scroll);
    m_scroll->setWidget(m_view);
    pageLayout->addWidget(m_scroll);
    layout->addWidget(m_elaMin, 1);

    buildToolbar();
    buildShortcuts();
    exportButtonsChanged(exportButtonsVisible());
    m_itemRowPicking = new ItemRowPicking(*this, *m_view, vsp, itemRows);
    connect(m_itemRowPicking, &ItemRowPicking::opened, this, &PreviewWindow::itemRowOpened);
}

PreviewWindow::~PreviewWindow() = default;

QPushButton* PreviewWindow::addButton(const QString& name, const QString& caption,
                                      const QString& tip) {
    auto* button = new QPushButton(caption, m_vsFrame);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::TabFocus);
    if (!tip.isEmpty())
        button->setToolTip(tip);
    m_vsFrame->layout()->addWidget(button);
    return button;
}

void PreviewWindow::buildToolbar() {
    auto* bar = new QHBoxLayout(m_vsFrame);
    bar->setContentsMargins(6, 3, 6, 3);
    bar->setSpacing(kind() == PreviewKind::VSPBlank ? 10 : 6);

    connect(addButton(QStringLiteral("cmdSetupPrinter"), QStringLiteral("指定印表機")),
            &QPushButton::clicked, this, &PreviewWindow::cmdSetupPrinter_Click);
    struct Nav {
        const char* name;
        const char* tip;
        QStyle::StandardPixmap icon;
        void (PreviewWindow::*slot)();
    };
    const Nav nav[] = {
        {"cmdFirst", "第一頁", QStyle::SP_MediaSkipBackward, &PreviewWindow::cmdFirst_Click},
        {"cmdPrevious", "上一頁", QStyle::SP_MediaSeekBackward, &PreviewWindow::cmdPrevious_Click},
        {"cmdNext", "下一頁", QStyle::SP_MediaSeekForward, &PreviewWindow::cmdNext_Click},
        {"cmdLast", "最後一頁", QStyle::SP_MediaSkipForward, &PreviewWindow::cmdLast_Click},
    };
    for (const Nav& n : nav) {
        QPushButton* button =
            addButton(QString::fromLatin1(n.name), QString(), QString::fromUtf8(n.tip));
        button->setIcon(style()->standardIcon(n.icon));
        connect(button, &QPushButton::clicked, this, n.slot);
    }
    // The save buttons of the export formats, in the toolbar's order. HTML is the
    // page of the report, not the grid's lines: there whatever the grid.
    const auto saveButton = [&](const char* format, void (PreviewWindow::*slot)()) {
        const ExportFormat& f = *exportFormatNamed(QLatin1String(format));
        QPushButton* button = addButton(QLatin1String(f.saveButton), QString::fromUtf8(f.caption));
        connect(button, &QPushButton::clicked, this, slot);
        return button;
    };
    m_cmdSaveXLS = saveButton("xls", &PreviewWindow::cmdSaveXLS_Click);
    m_cmdSaveDoc = saveButton("csv", &PreviewWindow::cmdSaveDoc_Click);
    saveButton("html", &PreviewWindow::cmdSaveHTML_Click);
    for (const ExportFormat& format : exportFormats()) {
        const QLatin1String name(format.name);
        if (!format.saveButton || name == QLatin1String("xls") || name == QLatin1String("csv") ||
            name == QLatin1String("html"))
            continue;
        connect(addButton(QLatin1String(format.saveButton), QString::fromUtf8(format.caption)),
                &QPushButton::clicked, this, [this, &format] { saveAs(format); });
    }
    connect(addButton(QStringLiteral("cmdPrintPage"), QStringLiteral("列印本頁")),
            &QPushButton::clicked, this, &PreviewWindow::cmdPrintPage_Click);
    m_cmdPrint = addButton(QStringLiteral("cmdPrint"), QStringLiteral("&P 列印"));
    connect(m_cmdPrint, &QPushButton::clicked, this, &PreviewWindow::cmdPrint_Click);
    connect(addButton(QStringLiteral("cmdExit"), QStringLiteral("離開")), &QPushButton::clicked,
            this, &PreviewWindow::cmdExit_Click);
    m_zoom = new PreviewZoom(vsp, *m_view, *m_scroll, *this, [this] { refreshView(); });
    bar->addWidget(m_zoom->choice());
    bar->addStretch(1);
    m_vsFrame->setToolTip(QStringLiteral("在工具列空白處按兩下:整頁與 80% 互換"));
}

// Esc is the dialog's own reject (cmdExit). Paging keys as in other previews.
void PreviewWindow::buildShortcuts() {
    const auto bind = [this](QKeySequence key, void (PreviewWindow::*slot)()) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    bind(QKeySequence(Qt::Key_PageDown), &PreviewWindow::cmdNext_Click);
    bind(QKeySequence(Qt::Key_PageUp), &PreviewWindow::cmdPrevious_Click);
    bind(QKeySequence(Qt::CTRL | Qt::Key_PageDown), &PreviewWindow::cmdLast_Click);
    bind(QKeySequence(Qt::CTRL | Qt::Key_PageUp), &PreviewWindow::cmdFirst_Click);
    bind(QKeySequence(Qt::Key_Home), &PreviewWindow::cmdFirst_Click);
    bind(QKeySequence(Qt::Key_End), &PreviewWindow::cmdLast_Click);
}

// A report run on a worker thread fills the document of a hidden window; the window
// itself, its buttons and its showing are the window thread's.
void PreviewWindow::exportButtonsChanged(bool visible) {
    postToMainThread([this, visible] {
        if (m_cmdSaveXLS)
            m_cmdSaveXLS->setVisible(visible);
        if (m_cmdSaveDoc)
            m_cmdSaveDoc->setVisible(visible);
    });
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_vsFrame && event->type() == QEvent::MouseButtonDblClick) {
        toggleView();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PreviewWindow::Show(int modal) {
    if (!onMainThreadNow()) {
        onMainThread([this, modal] { Show(modal); });
        return;
    }
    startAtTopOfFirstPage();
    if (modal == 1) {
        setWindowState(windowState() | Qt::WindowMaximized);
        // The report that opens a modal preview keeps its screen busy (hourglass)
        // until the preview is left; the preview itself is for browsing and printing,
        // so it shows the ordinary pointer meanwhile.
        const bool busy = QApplication::overrideCursor() != nullptr;
        if (busy)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
        exec();
        if (busy)
            QApplication::restoreOverrideCursor();
    } else {
        showMaximized();
        raise();
        activateWindow();
    }
}

// A hidden window's scroll area takes no notice of the page area's new size request,
// so a reused preview would come back with the last showing's page size and scroll
// position (a tall fit-width page around a whole page now fitted, scrolled down). Each
// showing lays the page area out for the zoom in force and starts at its top left.
void PreviewWindow::startAtTopOfFirstPage() {
    m_itemRowPicking->clearChoice();
    vsp.PreviewPage = 1;
    refreshView();
    QEvent pageAreaResized(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &pageAreaResized);
    m_scroll->horizontalScrollBar()->setValue(0);
    m_scroll->verticalScrollBar()->setValue(0);
}

void PreviewWindow::refreshView() {
    m_view->refresh();
    if (m_zoom)
        m_zoom->syncChoice();
}

void PreviewWindow::toggleView() {
    vsp.ZoomMode = vsp.ZoomMode != 0 ? 0 : 3;
    if (vsp.ZoomMode == 0)
        vsp.Zoom = 80;
    refreshView();
}

void PreviewWindow::goToPage(int page) {
    vsp.PreviewPage = page;
    refreshView();
}

void PreviewWindow::cmdFirst_Click() {
    try {
        goToPage(1);
    } catch (...) {
        ShowErrMsgFn(QStringLiteral("cmdFirst_Click"));
    }
}

void PreviewWindow::cmdPrevious_Click() {
    try {
        if (vsp.PreviewPage > 1)
            goToPage(vsp.PreviewPage - 1);
    } catch (...) {
        ShowErrMsgFn(QStringLiteral("cmdPrevious_Click"));
    }
}

void PreviewWindow::cmdNext_Click() {
    try {
        if (vsp.PreviewPage < vsp.PageCount())
            goToPage(vsp.PreviewPage + 1);
    } catch (...) {
        ShowErrMsgFn(QStringLiteral("cmdNext_Click"));
    }
}

void PreviewWindow::cmdLast_Click() {
    try {
        // An empty document stays on page 1.
        goToPage(std::max(1, vsp.PageCount()));
    } catch (...) {
        ShowErrMsgFn(QStringLiteral("cmdLast_Click"));
    }
}

void PreviewWindow::printRange(int from, int to) {
    QString error;
    if (!printPages(m_printer, vsp, from, to, &error))
        throw Failure(ErrNo::InvalidCall, error);
}

// The button and the cursor come back whether printing succeeds or fails.
void PreviewWindow::cmdPrint_Click() {
    try {
        m_cmdPrint->setEnabled(false);
        setCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([this] {
            m_cmdPrint->setEnabled(true);
            unsetCursor();
        });
        printRange(1, vsp.PageCount());
    } catch (...) {
        ShowErrMsgFn(QStringLiteral("cmdPrint_Click"));
    }
}

void PreviewWindow::cmdPrintPage_Click() {
    try {
        printRange(vsp.PreviewPage, vsp.PreviewPage);
    } catch (...) {
        ShowErrMsg(QStringLiteral("cmdPrintPage_Click"));
    }
}

void PreviewWindow::cmdSetupPrinter_Click() {
    try {
        const int count = vsp.PageCount();
        if (count == 0)
            return;
        const QString printerBefore = m_printer.printerName();
        // A file chosen in the dialog is for this print only: 列印本頁 and &P 列印 go
        // to the printer again afterwards, never over that file.
        const auto dropFileTarget = qScopeGuard([this, printerBefore] {
            if (m_printer.outputFileName().isEmpty())
                return;
            m_printer.setOutputFileName(QString());
            m_printer.setOutputFormat(QPrinter::NativeFormat);
            m_printer.setPrinterName(printerBefore);
        });
        if (!m_printDialog(this, m_printer, count))
            return;
        if (m_printer.printRange() == QPrinter::PageRange && m_printer.fromPage() > 0)
            printRange(m_printer.fromPage(), m_printer.toPage());
        else
            printRange(1, count);
    } catch (...) {
        ShowErrMsg(QStringLiteral("cmdSetupPrinter_Click"));
    }
}

QString PreviewWindow::csvFilter() {
    return exportFormatNamed(QStringLiteral("csv"))->dialogFilter();
}

void PreviewWindow::cmdSaveDoc_Click() {
    try {
        const QString path = m_saveDialog(this, csvFilter(), defaultExportName());
        // A cancelled dialog gives no path; a bare name names no folder.
        if (!path.contains(QLatin1Char('/')))
            return;
        const CsvExportResult result = exportCsv(fgList, path);
        if (!result.ok)
            throw Failure(ErrNo::PermissionDenied,
                          QStringLiteral("無法寫入 ") + path + QStringLiteral(": ") + result.error);
        if (kind() == PreviewKind::VSPBlank)
            QDir::setCurrent(programFolder());
    } catch (...) {
        ShowErrMsg(formName() + QStringLiteral("_cmdSaveDoc_Click"));
    }
}

QString PreviewWindow::xlsFilter() {
    return exportFormatNamed(QStringLiteral("xls"))->dialogFilter();
}

void PreviewWindow::cmdSaveXLS_Click() {
    QString path;
    try {
        path = m_saveDialog(this, xlsFilter(), defaultExportName());
        // A cancelled dialog gives no path; a bare name names no folder.
        if (!path.contains(QLatin1Char('/')))
            return;
        path = withWorkbookSuffix(path);
    } catch (...) {
        ShowErrMsg(formName() + QStringLiteral("_cmdSaveXLS_Click"));
        return;
    }
    if (saveWorkbook(path))
        QDir::setCurrent(programFolder());
}

QString PreviewWindow::htmlFilter() {
    return exportFormatNamed(QStringLiteral("html"))->dialogFilter();
}

void PreviewWindow::cmdSaveHTML_Click() {
    try {
        const QString path = m_saveDialog(this, htmlFilter(), defaultExportName());
        // A cancelled dialog gives no path; a bare name names no folder.
        if (!path.contains(QLatin1Char('/')))
            return;
        const HtmlExportResult result = exportHtml(*this, path);
        if (!result.ok)
            throw Failure(ErrNo::PermissionDenied,
                          QStringLiteral("無法寫入 ") + path + QStringLiteral(": ") + result.error);
    } catch (...) {
        ShowErrMsg(formName() + QStringLiteral("_cmdSaveHTML_Click"));
    }
}

void PreviewWindow::saveAs(const ExportFormat& format) {
    try {
        const QString path = m_saveDialog(this, format.dialogFilter(), defaultExportName());
        // A cancelled dialog gives no path; a bare name names no folder.
        if (!path.contains(QLatin1Char('/')))
            return;
        const ExportedFile file = format.make(*this, path);
        if (file.outcome == ExportedFile::Outcome::Refused) {
            ui().messageWindow(file.message, QString(), QStringLiteral("確定"));
            return;
        }
        QString error = file.message;
        if (file.outcome != ExportedFile::Outcome::Made ||
            !writeFileAtomically(path, file.bytes, &error))
            throw Failure(ErrNo::PermissionDenied,
                          QStringLiteral("無法寫入 ") + path + QStringLiteral(": ") + error);
    } catch (...) {
        ShowErrMsg(format.logName(formName()));
    }
}

// False when writing failed (reported); a refusal (template, limits) and a target
// that cannot be opened are shown in the message window, and the export ends as
// after a workbook that cannot be opened.
bool PreviewWindow::saveWorkbook(const QString& path) {
    try {
        const WorkbookExportResult result = exportWorkbook(fgList, path);
        switch (result.outcome) {
        case WorkbookExportResult::Outcome::Written:
            return true;
        case WorkbookExportResult::Outcome::Refused:
            ui().messageWindow(result.message, QString(), QStringLiteral("確定"));
            return true;
        case WorkbookExportResult::Outcome::CannotOpen:
            // As the workbook writer answers a target it cannot open: a message, no record.
            ui().messageWindow(QStringLiteral("無法開啟輸出檔:") + path, QString(),
                               QStringLiteral("確定"));
            return true;
        case WorkbookExportResult::Outcome::Failed:
            throw Failure(ErrNo::PermissionDenied, QStringLiteral("無法寫入 ") + path +
                                                       QStringLiteral(": ") + result.message);
        }
        return false;
    } catch (...) {
        // The log name the workbook writer reports under in both preview forms.
        ShowErrMsg(QStringLiteral("frmVSPBlank_Save2XLS"));
        return false;
    }
}

void PreviewWindow::cmdExit_Click() {
    reject();
}

PreviewWindow& PreviewWindow::shared() {
    std::unique_ptr<PreviewWindow>& slot = sharedSlot();
    if (!slot) {
        slot = std::make_unique<PreviewWindow>(PreviewKind::Print);
        // Widgets must go before the application object does.
        qAddPostRoutine([] { sharedSlot().reset(); });
    }
    return *slot;
}

} // namespace zpx
