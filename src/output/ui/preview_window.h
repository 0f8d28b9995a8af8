#pragma once

#include "output/export_formats.h"
#include "output/report_preview.h"

#include <QDialog>
#include <QPrinter>
#include <functional>
#include <memory>

class QFrame;
class QPushButton;
class QScrollArea;

namespace zpx {

class ItemRowPicking;
class PageView;
class PreviewZoom;

// The preview window `frmPrint` / `frmVSPBlank`: the toolbar strip `vsFrame` with its
// buttons, the page area `elaMin` showing the surface `vsp` page by page, printing
// and the CSV, workbook and HTML exports. Show(1) is modal (exec), Show() modeless; "離開" and Esc
// hide the window, which keeps its document. Every showing starts at the top of page 1.
class PreviewWindow : public QDialog, public ReportPreview {
    Q_OBJECT
public:
    explicit PreviewWindow(PreviewKind kind, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    void Show(int modal = 0) override;

    // The current printer that "&P 列印" and "列印本頁" print on without a dialog.
    QPrinter& printer() { return m_printer; }

    // The save dialog: gets the Qt filter and the default name, gives back the chosen
    // path ("" when cancelled). The default is askExportFileName.
    using SaveDialog =
        std::function<QString(QWidget* parent, const QString& filter, const QString& defaultName)>;
    void setSaveDialog(SaveDialog dialog) { m_saveDialog = std::move(dialog); }
    // The printer dialog: true when the user confirms. The default is QPrintDialog.
    using PrintDialog = std::function<bool(QWidget* parent, QPrinter& printer, int pageCount)>;
    void setPrintDialog(PrintDialog dialog) { m_printDialog = std::move(dialog); }

    // Repaints the page being viewed after PreviewPage, Zoom or ZoomMode changed;
    // ZoomMode 1 (fit width) and the zoom choice are this program's additions.
    void refreshView();
    // The toolbar strip's view toggle: fit-to-page <-> 80 %.
    void toggleView();

    static QString csvFilter();
    static QString xlsFilter();
    static QString htmlFilter();

    // The shared frmPrint instance, created on first use and kept until the
    // application object goes away.
    static PreviewWindow& shared();

    // Choosing and opening ranked item rows on the pages.
    ItemRowPicking& itemRowPicking() { return *m_itemRowPicking; }

signals:
    // A ranked item's row was opened (double click, or Enter on the chosen row).
    void itemRowOpened(const QString& itemName);

public slots:
    void cmdFirst_Click();
    void cmdPrevious_Click();
    void cmdNext_Click();
    void cmdLast_Click();
    void cmdPrint_Click();
    void cmdPrintPage_Click();
    void cmdSetupPrinter_Click();
    void cmdSaveDoc_Click();
    void cmdSaveXLS_Click();
    void cmdSaveHTML_Click();
    // The save button of a format without a handler of its own: the dialog, the
    // format's writer, the file written whole or not at all, a failure recorded under
    // the format's log name.
    void saveAs(const ExportFormat& format);
    void cmdExit_Click();

protected:
    void exportButtonsChanged(bool visible) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar();
    void buildShortcuts();
    void startAtTopOfFirstPage();
    void goToPage(int page);
    void printRange(int from, int to);
    bool saveWorkbook(const QString& path);
    QPushButton* addButton(const QString& name, const QString& caption, const QString& tip = {});

    QPrinter m_printer{QPrinter::HighResolution};
    QFrame* m_vsFrame = nullptr;
    QFrame* m_elaMin = nullptr;
    QScrollArea* m_scroll = nullptr;
    PageView* m_view = nullptr;
    PreviewZoom* m_zoom = nullptr;
    QPushButton* m_cmdSaveXLS = nullptr;
    QPushButton* m_cmdSaveDoc = nullptr;
    QPushButton* m_cmdPrint = nullptr;
    SaveDialog m_saveDialog;
    PrintDialog m_printDialog;
    ItemRowPicking* m_itemRowPicking = nullptr;
};

} // namespace zpx
