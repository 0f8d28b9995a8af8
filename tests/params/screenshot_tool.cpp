// Runs the program's start-up chain and parameter screen on a real display and saves
// PNGs of the screen, the store picker and the previews of real report runs for
// layout review. Used by scripts/screenshots; the program folder and the output folder
// are its arguments.
#include "base/dates.h"
#include "base/program_paths.h"
#include "base/ui_hooks.h"
#include "data/connection.h"
#include "data/msg_catalog.h"
#include "gui_report_host.h"
#include "output/ui/page_view.h"
#include "output/ui/preview_window.h"
#include "output/ui/save_dialog.h"
#include "params/ui/fm_zpx0417.h"
#include "params/ui/frm_fg_date.h"
#include "params/ui/gui_fonts.h"
#include "params/ui/gui_locale.h"
#include "params/ui/gui_ui_hooks.h"
#include "startup/main_sequence.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

void saveScreen(const QString& file) {
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    if (!shot.save(file))
        std::fprintf(stderr, "cannot save %s\n", qPrintable(file));
}

// Once a modal window is up, saves the screen as `name`.png, then lets `close` end it.
void shootModal(QObject* owner, const QString& file, std::function<void(QWidget&)> close) {
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, [timer, file, close] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        timer->stop();
        timer->deleteLater();
        QTimer::singleShot(600, [modal, file, close] {
            saveScreen(file);
            close(*modal);
        });
    });
    timer->start(50);
}

// A preview of a few ranking rows, at the whole page and at 100 %.
void shootPreview(const QString& outDir) {
    zpx::PreviewWindow preview(zpx::PreviewKind::Print);
    preview.ResetPage(4);
    preview.fvHeader = QStringLiteral("銷售排行表");
    preview.vsp.TableSep = QStringLiteral("|;");
    preview.vsp.StartDoc();
    preview.vsp.FontSize = 14;
    preview.vsp.TextAlign = 7;
    preview.vsp.Paragraph(QStringLiteral("銷售排行表"));
    preview.vsp.FontSize = 10;
    QString body;
    for (int rank = 1; rank <= 40; ++rank)
        body += QStringLiteral("%1|品項%1|%2|%3;")
                    .arg(rank)
                    .arg(99000 - rank * 17)
                    .arg(QStringLiteral("37,459,175"));
    preview.vsp.AddTable(QStringLiteral(">600|<2500|>800|>1100;"),
                         QStringLiteral("排行|品項|數量|金額;"), body);
    preview.vsp.EndDoc();
    preview.Show();
    preview.setGeometry(40, 20, 1200, 860); // the virtual display has no window manager to maximise
    QTest::qWait(800);
    saveScreen(outDir + QStringLiteral("/preview-fit-page.png"));
    auto* zoom = preview.findChild<QComboBox*>(QStringLiteral("cboZoom"));
    zoom->setCurrentIndex(2);
    emit zoom->activated(2);
    QTest::qWait(500);
    saveScreen(outDir + QStringLiteral("/preview-100.png"));
    preview.hide();
}

// The virtual display has no window manager to maximise a preview: it gets this place.
void placePreview(QWidget& preview) {
    preview.setGeometry(40, 20, 1200, 860);
}

// Once the modal window named `name` is up, runs `act` on it.
void whenModalNamed(QObject* owner, const QString& name, std::function<void(QWidget&)> act) {
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != name)
            return;
        timer->stop();
        timer->deleteLater();
        act(*modal);
    });
    timer->start(50);
}

void clickButton(QWidget& parent, const char* name) {
    parent.findChild<QPushButton*>(QString::fromLatin1(name))->click();
}

// The demo data's days (up to yesterday) and every store of the picker on the screen.
void chooseDemoPeriodAndAllStores(zpx::FmZPX0417& form, QObject* owner) {
    const QDate yesterday = QDate::currentDate().addDays(-1);
    form.findChild<QLineEdit*>(QStringLiteral("txtDateB"))
        ->setText(zpx::DBDateDisp(yesterday.addDays(-2)));
    form.findChild<QLineEdit*>(QStringLiteral("txtDateE"))->setText(zpx::DBDateDisp(yesterday));
    whenModalNamed(owner, QStringLiteral("fmStoreDisp"), [](QWidget& picker) {
        picker.findChild<QCheckBox*>(QStringLiteral("chkSelectStoreAll"))->click();
        clickButton(picker, "cmdOK");
    });
    clickButton(form, "cmdSelectStore");
}

// The shared ranking preview as a user leaves it (100 %, scrolled to the bottom of the
// page), then its next showing for another run of 銷售排行表, which must start at the
// top of the whole page again.
void shootRankingReopened(zpx::FmZPX0417& form, QObject* owner, const QString& outDir) {
    whenModalNamed(owner, QStringLiteral("frmPrint"), [outDir](QWidget& preview) {
        placePreview(preview);
        QTimer::singleShot(600, [&preview, outDir] {
            auto* zoom = preview.findChild<QComboBox*>(QStringLiteral("cboZoom"));
            const int hundred = zoom->findText(QStringLiteral("100%"));
            zoom->setCurrentIndex(hundred);
            emit zoom->activated(hundred);
            QApplication::processEvents();
            QScrollBar* down = preview.findChild<QScrollArea*>()->verticalScrollBar();
            down->setValue(down->maximum());
            QTimer::singleShot(500, [&preview, outDir] {
                saveScreen(outDir + QStringLiteral("/ranking-100-scrolled.png"));
                clickButton(preview, "cmdExit");
            });
        });
    });
    clickButton(form, "cmdPrint");
    whenModalNamed(owner, QStringLiteral("frmPrint"), [outDir](QWidget& preview) {
        QTimer::singleShot(600, [&preview, outDir] {
            saveScreen(outDir + QStringLiteral("/ranking-second-showing.png"));
            clickButton(preview, "cmdExit");
        });
    });
    clickButton(form, "cmdPrint");
}

// 銷售排行表 with 顯示店名: its third ranked row chosen by a click, then opened by a
// double click into an item preview of its own over the ranking.
void shootItemOpenedFromRanking(zpx::FmZPX0417& form, QObject* owner, const QString& outDir) {
    auto* names = form.findChild<QCheckBox*>(QStringLiteral("chkStoreName"));
    const bool wasTicked = names->isChecked();
    names->setChecked(true);
    whenModalNamed(owner, QStringLiteral("frmPrint"), [outDir](QWidget& modal) {
        placePreview(modal);
        QTimer::singleShot(600, [&modal, outDir] {
            auto& preview = dynamic_cast<zpx::PreviewWindow&>(modal);
            auto* view = preview.findChild<zpx::PageView*>(QStringLiteral("vsp"));
            const std::vector<zpx::ItemRow> rows = preview.itemRows.onPage(1);
            if (rows.size() < 3) {
                clickButton(preview, "cmdExit");
                return;
            }
            const QPoint row = view->widgetPoint(rows[2].area.center()).toPoint();
            QTest::mouseClick(view, Qt::LeftButton, {}, row);
            QTest::qWait(300);
            saveScreen(outDir + QStringLiteral("/ranking-row-chosen.png"));
            QTest::mouseDClick(view, Qt::LeftButton, {}, row);
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->objectName() != u"frmVSPBlank" || !window->isVisible())
                    continue;
                window->setGeometry(160, 120, 1000, 700);
                QTest::qWait(800);
                saveScreen(outDir + QStringLiteral("/item-opened-from-ranking.png"));
                window->close();
            }
            clickButton(preview, "cmdExit");
        });
    });
    clickButton(form, "cmdPrint");
    names->setChecked(wasTicked);
}

// 單品銷售查詢 for the items named with "麵" in every store: a wide table.
void shootItemQuery(zpx::FmZPX0417& form, QObject* owner, const QString& outDir) {
    whenModalNamed(owner, QStringLiteral("frmInputBox"), [](QWidget& box) {
        box.findChild<QPlainTextEdit*>(QStringLiteral("txtInputText"))
            ->setPlainText(QStringLiteral("麵"));
        clickButton(box, "cmdOK");
    });
    clickButton(form, "cmdFindItem");
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() != u"frmVSPBlank" || !window->isVisible())
            continue;
        placePreview(*window);
        QTest::qWait(800);
        saveScreen(outDir + QStringLiteral("/item-query-12-stores.png"));
        window->close();
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PROGRAM_FOLDER OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    zpx::setProgramLocation(QString::fromLocal8Bit(argv[1]), QStringLiteral("ZPX0417"));
    zpx::installFontSubstitutions();
    zpx::installTaiwanLocale(app);
    zpx::GuiUiHooks hooks;
    zpx::setUiHooks(&hooks);

    std::unique_ptr<zpx::FmZPX0417> form;
    if (!zpx::sub_Main([&]() -> zpx::StartupForm& {
            form = std::make_unique<zpx::FmZPX0417>();
            zpx::installReportButtons(*form);
            return *form;
        }))
        return 1;

    // The picker is modal: shoot it from a timer while it runs, with some stores ticked.
    auto* pickerShot = new QTimer(&app);
    QObject::connect(pickerShot, &QTimer::timeout, [&] {
        QWidget* picker = QApplication::activeModalWidget();
        if (!picker)
            return;
        pickerShot->stop();
        if (auto* list = picker->findChild<QTreeWidget*>(QStringLiteral("fgList"))) {
            for (int i = 0; i < list->topLevelItemCount() && i < 2; ++i)
                if (QTreeWidgetItem* store = list->topLevelItem(i)->child(0))
                    emit list->itemClicked(store, 1);
        }
        QTimer::singleShot(800, [picker, outDir] {
            saveScreen(outDir + QStringLiteral("/store-picker.png"));
            picker->grab().save(outDir + QStringLiteral("/store-picker-window.png"));
            QMetaObject::invokeMethod(picker, "reject");
        });
    });
    QTimer::singleShot(1500, [&] {
        saveScreen(outDir + QStringLiteral("/main-screen.png"));
        form->grab().save(outDir + QStringLiteral("/main-screen-window.png"));
        pickerShot->start(50);
        form->findChild<QPushButton*>(QStringLiteral("cmdSelectStore"))->click();
        // The calendar at its first opening (F8 in the begin date).
        shootModal(&app, outDir + QStringLiteral("/calendar-first-opening.png"),
                   [](QWidget& modal) { QTest::keyClick(&modal, Qt::Key_Escape); });
        auto* begin = form->findChild<QLineEdit*>(QStringLiteral("txtDateB"));
        begin->setFocus();
        QTest::keyClick(begin, Qt::Key_F8);

        shootPreview(outDir);

        shootModal(&app, outDir + QStringLiteral("/save-dialog.png"),
                   [](QWidget& modal) { QMetaObject::invokeMethod(&modal, "reject"); });
        zpx::askExportFileName(form.get(), zpx::PreviewWindow::csvFilter(),
                               QStringLiteral("銷售排行表"));

        chooseDemoPeriodAndAllStores(*form, &app);
        shootRankingReopened(*form, &app, outDir);
        shootItemOpenedFromRanking(*form, &app, outDir);
        shootItemQuery(*form, &app, outDir);

        // The exit question: answered 否 so the run ends here on its own.
        shootModal(&app, outDir + QStringLiteral("/exit-question.png"), [](QWidget& modal) {
            if (auto* box = qobject_cast<QMessageBox*>(&modal); box && box->button(QMessageBox::No))
                box->button(QMessageBox::No)->click();
            else
                QMetaObject::invokeMethod(&modal, "reject");
        });
        form->close();
        // exit, not quit: quit would ask every window to close, and the screen asks first.
        QTimer::singleShot(300, &app, [] { QCoreApplication::exit(0); });
    });
    const int rc = app.exec();
    // As the program does: windows and connections go while Qt is still there.
    form.reset();
    zpx::closeMsgDB();
    zpx::gCNT.reset();
    zpx::setUiHooks(nullptr);
    return rc;
}
