/*
 * Builds and runs the report parameter window: a header band, the date, rank-count and option
 * controls made from the option table, a two-column area for report buttons supplied later, the
 * category grid, the store grid with its picker, and a status bar. The first show or placement
 * loads it once: labels, saved settings, default dates and the categories from the database. Each
 * saved option box writes its state as soon as it toggles, and so does the rank choice. A report
 * button runs the handler registered under its object name, which reads the screen through
 * reportRequest and can mark the window busy with the nested setBusy count.
 */
#include "params/ui/fm_zpx0417.h"

#include "base/dates.h"
#include "base/globals.h"
#include "base/logs.h"
#include "base/numbers.h"
#include "base/program_paths.h"
#include "base/settings_store.h"
#include "base/status_line.h"
#include "base/ui_hooks.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/head_office.h"
#include "data/msg_catalog.h"
#include "params/picker_lists.h"
#include "params/ui/dialog_owner.h"
#include "params/ui/ela_msg.h"
#include "params/ui/fm_store_disp.h"
#include "params/ui/form_placement.h"
#include "params/ui/frm_fg_date.h"
#include "params/ui/gui_fonts.h"
#include "params/ui/run_cancel_button.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zpx {

namespace {

constexpr int kWidthTwips = 10725;
constexpr int kHeightTwips = 9150;
constexpr int kTitleBarTwips = 510; // the window's outer height includes its title bar

const QString kOptionsApp = QStringLiteral("ZPX");

// Version 2.3.1 gives "V2.3.1".
QString versionText() {
    return QStringLiteral("V%1.%2.%3")
        .arg(ZPX_VERSION_MAJOR)
        .arg(ZPX_VERSION_MINOR)
        .arg(ZPX_VERSION_PATCH);
}

// Major and minor run together: 2.3 gives "V23版".
QString shortVersionText() {
    return QStringLiteral("V%1%2版").arg(ZPX_VERSION_MAJOR).arg(ZPX_VERSION_MINOR);
}

// The two encodings of StoredAs: Number writes "1"/"0", YesNo "Y"/"N"; initForm reads them back.
QString stateNumber(const QCheckBox* box) {
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

QString stateYesNo(const QCheckBox* box) {
    return box->isChecked() ? QStringLiteral("Y") : QStringLiteral("N");
}

// A read-only one-column grid without row numbers whose only column fills the width; a click
// selects the whole row.
QTableWidget* oneColumnGrid(const QString& name, const QString& header, QWidget* parent) {
    auto* grid = new QTableWidget(0, 1, parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels({header});
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    return grid;
}

QString dataSourceOf(const Connection& cn) {
    // The first non-empty value among these keys in this order, so a string holding both Server
    // and Database gives the Server value; empty when none is set.
    for (const char* key : {"Data Source", "Host", "Server", "DBQ", "Database"}) {
        const QString value = connectionStringValue(cn.connectionString(), QLatin1String(key));
        if (!value.isEmpty())
            return value;
    }
    return {};
}

} // namespace

FmZPX0417::FmZPX0417(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("fmZPX0417"));
    setWindowTitle(QStringLiteral("fmZPX0417"));
    setFont(mingFont(12));
    // The fixed size is the outer size less the title bar, since it sets the client area: 9150 −
    // 510 = 8640 twips high.
    setFixedSize(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips - kTitleBarTwips));
    // Set before any shared dialog exists, so dialogs made later by sharedDialog become children
    // of this window.
    setDialogOwner(this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(4);
    buildHeader(*root);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(8, 4, 8, 4);
    auto* left = new QVBoxLayout;
    left->addWidget(buildParameters());
    left->addWidget(buildReportButtonArea(), 1);
    body->addLayout(left, 3);
    body->addWidget(buildCategories(), 2);
    body->addWidget(buildStores(), 1);
    root->addLayout(body, 1);
    root->addWidget(buildStatusBar());

    setUpTabOrderAndValidation();
    connectOptions();
}

// Undoes every override cursor setBusy still holds, one restore per count, so a window destroyed
// during a report leaves the normal cursor.
FmZPX0417::~FmZPX0417() {
    while (m_busy-- > 0)
        QApplication::restoreOverrideCursor();
}

void FmZPX0417::buildHeader(QVBoxLayout& root) {
    auto* band = new QWidget(this);
    band->setObjectName(QStringLiteral("elaHead"));
    band->setAutoFillBackground(true);
    band->setStyleSheet(QStringLiteral("#elaHead { background: #000080; } "
                                       "#elaHead QLabel { color: white; }"));
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(10, 6, 10, 6);
    const char* texts[] = {"ZPX0417", "銷售排行表", "營業日:"};
    for (int i = 0; i < 3; ++i) {
        m_head[i] = new QLabel(QString::fromUtf8(texts[i]), band);
        m_head[i]->setObjectName(QStringLiteral("lblHead(%1)").arg(i));
    }
    m_head[1]->setFont(mingFont(24, true));
    m_head[1]->setAlignment(Qt::AlignCenter);
    m_head[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Program code, title and business day; the 1:2:1 stretches keep the title in the middle and
    // widest.
    row->addWidget(m_head[0], 1);
    row->addWidget(m_head[1], 2);
    row->addWidget(m_head[2], 1);
    root.addWidget(band);
}

QWidget* FmZPX0417::buildParameters() {
    auto* area = new QWidget(this);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto dateBox = [&](const char* name) {
        auto* box = new QLineEdit(area);
        box->setObjectName(QLatin1String(name));
        box->setAlignment(Qt::AlignRight);
        box->setStyleSheet(QStringLiteral("QLineEdit { background: #C0FFFF; }"));
        box->setToolTip(QStringLiteral("F8: 選取日期"));
        return box;
    };
    m_dateB = dateBox("txtDateB");
    m_dateE = dateBox("txtDateE");
    m_rankCount = new QLineEdit(area);
    m_rankCount->setObjectName(QStringLiteral("txtRankCount"));
    m_rankCount->setAlignment(Qt::AlignRight);
    grid->addWidget(new QLabel(QStringLiteral("統計期間"), area), 0, 0);
    grid->addWidget(m_dateB, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("-至-"), area), 0, 2, Qt::AlignCenter);
    grid->addWidget(m_dateE, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("排行數"), area), 1, 0);
    grid->addWidget(m_rankCount, 1, 1);

    // The option boxes as the table places them: whole rows first, then the half rows
    // two to a row (the rankings' additions: the comparison and the chart).
    int row = 2;
    QList<QCheckBox*> halves;
    for (const OptionBox& line : optionBoxes()) {
        if (line.placement == Placement::UnderCategories)
            continue;
        // Every non-category line gets a box here, hidden ones too, so their saved states still
        // reach the request.
        QCheckBox* box = optionBox(line, area);
        if (line.placement == Placement::Row)
            grid->addWidget(box, row++, 0, 1, 4);
        else if (line.placement == Placement::HalfRow)
            halves << box;
        else
            box->hide(); // its value comes from the saved setting only
    }
    // Two halves share a row: i = 0 goes to column 0 and i = 1 to column 2 of row r, then row
    // becomes r + 1 for the next pair or the rank frame.
    for (qsizetype i = 0; i < halves.size(); ++i) {
        grid->addWidget(halves[i], row, i % 2 == 0 ? 0 : 2, 1, 2);
        row += i % 2;
    }
    // Found by control name among the boxes just made; the table must place these lines outside
    // the category column, or the pointer is null here.
    m_chkPrintODRate = checkBox("chkPrintODRate");
    m_chkStoreName = checkBox("chkStoreName");
    m_chkStoreName->hide(); // shown where the stores have names

    auto* rankFrame = new QGroupBox(area);
    rankFrame->setObjectName(QStringLiteral("fraRankType"));
    auto* rankRow = new QHBoxLayout(rankFrame);
    m_optRankQty = new QRadioButton(QStringLiteral("以數量統計"), rankFrame);
    m_optRankQty->setObjectName(QStringLiteral("optRankQty"));
    m_optRankAmt = new QRadioButton(QStringLiteral("以金額統計"), rankFrame);
    m_optRankAmt->setObjectName(QStringLiteral("optRankAmt"));
    rankRow->addWidget(m_optRankQty);
    rankRow->addWidget(m_optRankAmt);
    grid->addWidget(rankFrame, row++, 0, 1, 4);

    // Never shown: the categories are always those of the menu.
    auto* typeFrame = new QGroupBox(area);
    typeFrame->setObjectName(QStringLiteral("fraGroupType"));
    auto* typeRow = new QHBoxLayout(typeFrame);
    m_optMenuType = new QRadioButton(QStringLiteral("依MENU類別"), typeFrame);
    m_optMenuType->setObjectName(QStringLiteral("optMenuType"));
    m_optItemCode = new QRadioButton(QStringLiteral("依統計代碼"), typeFrame);
    m_optItemCode->setObjectName(QStringLiteral("optItemCode"));
    typeRow->addWidget(m_optMenuType);
    typeRow->addWidget(m_optItemCode);
    typeFrame->hide();
    return area;
}

QWidget* FmZPX0417::buildReportButtonArea() {
    auto* area = new QWidget(this);
    m_reportGrid = new QGridLayout(area);
    m_reportGrid->setContentsMargins(0, 0, 0, 0);
    return area;
}

void FmZPX0417::setReportButtons(const std::vector<ReportButton>& buttons) {
    QWidget* area = m_reportGrid->parentWidget();
    for (const ReportButton& b : buttons) {
        auto* button = new QPushButton(b.caption, area);
        button->setObjectName(b.name);
        button->setMinimumHeight(twipsToPixels(495));
        if (b.highlighted)
            button->setStyleSheet(QStringLiteral("QPushButton { background: #FFFF00; }"));
        // Buttons continue from those already placed, two to a row: the fifth button (index 4)
        // lands on row 2, column 0.
        const int index = static_cast<int>(m_reportButtons.size());
        m_reportGrid->addWidget(button, index / 2, index % 2);
        // The name is copied into the lambda and the handler is looked up at click time, so
        // setReportHandler may register it after the button exists.
        connect(button, &QPushButton::clicked, this,
                [this, name = b.name] { reportClicked(name); });
        m_reportButtons.push_back(button);
    }
    // In the tab order between the rank options and the category grid.
    QWidget* previous = m_optRankAmt;
    // Chains the last rank button through each report button to the category grid, which replaces
    // the direct link setUpTabOrderAndValidation made between those two.
    for (QPushButton* button : m_reportButtons) {
        QWidget::setTabOrder(previous, button);
        previous = button;
    }
    QWidget::setTabOrder(previous, m_fgGroup);
}

QStringList FmZPX0417::reportButtonNames() const {
    QStringList names;
    for (const QPushButton* button : m_reportButtons)
        names << button->objectName();
    return names;
}

QWidget* FmZPX0417::buildCategories() {
    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("fraGroup"));
    auto* column = new QVBoxLayout(frame);
    m_fgGroup = oneColumnGrid(QStringLiteral("fgGroup"), QStringLiteral("品項類別"), frame);
    m_fgGroup->setSelectionMode(QAbstractItemView::MultiSelection); // a click toggles a row
    column->addWidget(m_fgGroup, 1);
    // The table's category-column boxes sit below the grid.
    for (const OptionBox& line : optionBoxes())
        if (line.placement == Placement::UnderCategories)
            column->addWidget(optionBox(line, frame));
    // Looked up only after the loop above has made the category boxes.
    m_chkQryAllType = checkBox("chkQryAllType");
    return frame;
}

QWidget* FmZPX0417::buildStores() {
    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("fraStore"));
    auto* column = new QVBoxLayout(frame);
    m_fgStore = oneColumnGrid(QStringLiteral("fgStore"), QString(), frame);
    // Store rows are not selectable; the grid only lists what the picker returned.
    m_fgStore->setSelectionMode(QAbstractItemView::NoSelection);
    m_cmdSelectStore = new QPushButton(QStringLiteral("選擇分店"), frame);
    m_cmdSelectStore->setObjectName(QStringLiteral("cmdSelectStore"));
    column->addWidget(m_fgStore, 1);
    column->addWidget(m_cmdSelectStore);
    connect(m_cmdSelectStore, &QPushButton::clicked, this, &FmZPX0417::selectStore);
    return frame;
}

QWidget* FmZPX0417::buildStatusBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("elaStatus"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    const auto panel = [&](const char* name, const char* text) {
        auto* label = new QLabel(QString::fromUtf8(text), bar);
        label->setObjectName(QLatin1String(name));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setMinimumWidth(twipsToPixels(1200));
        return label;
    };
    m_lblMode = panel("lblMode", "作業模式");
    m_elaMsg = new ElaMsg(bar);
    m_lblStatus = panel("lblStatus", "連線狀態");
    m_cmdExit = new QPushButton(QStringLiteral("&Z結束"), bar);
    m_cmdExit->setObjectName(QStringLiteral("cmdExit"));
    row->addWidget(m_lblMode);
    row->addWidget(m_elaMsg, 1);
    row->addWidget(m_lblStatus);
    row->addWidget(m_cmdExit);
    connect(m_cmdExit, &QPushButton::clicked, this, &FmZPX0417::exitQuestion);
    // Made with the window and the connection-status label; setBusy hides it when the busy count
    // returns to zero.
    m_runCancel = new RunCancelButton(*this, *m_lblStatus);
    return bar;
}

void FmZPX0417::setUpTabOrderAndValidation() {
    // Tab order: dates, rank count, the placed non-category boxes in table order, rank options,
    // category grid, category boxes, store grid, picker button, 結束; Hidden-placement boxes are
    // left out.
    QList<QWidget*> order{m_dateB, m_dateE, m_rankCount};
    const auto boxesPlaced = [&](bool underCategories) {
        for (const auto& [line, box] : m_optionBoxes)
            if (line->placement != Placement::Hidden &&
                (line->placement == Placement::UnderCategories) == underCategories)
                order << box;
    };
    boxesPlaced(false);
    order << m_optRankQty << m_optRankAmt << m_fgGroup;
    boxesPlaced(true);
    order << m_fgStore << m_cmdSelectStore << m_cmdExit;
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // A check returns false to refuse the field's text; each check catches its own errors and then
    // accepts, and the date fields also get pickDate.
    m_validation = new FieldValidation(this);
    m_validation->addField(
        m_dateB, [this] { return checkDate(m_dateB, QStringLiteral("txtDateB_Validate")); },
        [this] { pickDate(m_dateB); });
    m_validation->addField(
        m_dateE, [this] { return checkDate(m_dateE, QStringLiteral("txtDateE_Validate")); },
        [this] { pickDate(m_dateE); });
    m_validation->addField(m_rankCount, [this] { return checkRankCount(); });
    // 結束 and the status bar never validate the field being left.
    m_validation->watchControls(*this, {m_cmdExit, m_elaMsg, m_lblStatus, m_lblMode});
}

// Kept under application ZPX in a section named after the program; the key is a box's object name,
// RankCount or RankType.
void FmZPX0417::saveOption(const QString& key, const QString& value) {
    SaveSetting(kOptionsApp, programName(), key,
                value); // a store that cannot be written is ignored
}

// The box of a table line, made once; the table says what the box is and does.
QCheckBox* FmZPX0417::optionBox(const OptionBox& line, QWidget* parent) {
    // The pair keeps the address of the table's line, so the table must outlive the window; the
    // list ends up with the non-category boxes in table order, then the category ones.
    auto* box = new QCheckBox(line.captionText(), parent);
    box->setObjectName(line.controlName());
    m_optionBoxes.emplace_back(&line, box);
    return box;
}

// Linear search by control name; nullptr when no box was made for it.
QCheckBox* FmZPX0417::checkBox(const char* control) const {
    for (const auto& [line, box] : m_optionBoxes)
        if (qstrcmp(line->control, control) == 0)
            return box;
    return nullptr;
}

void FmZPX0417::connectOptions() {
    // Each saved box keeps its state in the settings store as soon as it changes.
    for (const auto& [line, box] : m_optionBoxes) {
        // NotSaved boxes start clear at every load and write nothing.
        if (line->storedAs == StoredAs::NotSaved)
            continue;
        // toggled also fires when initForm restores a saved state that differs from the box's
        // start, which writes the same value back.
        connect(box, &QCheckBox::toggled, this, [this, line = line, box = box] {
            try {
                saveOption(line->controlName(),
                           line->storedAs == StoredAs::YesNo ? stateYesNo(box) : stateNumber(box));
            } catch (...) {
                ShowErrMsg(QStringLiteral("fmZPX0417_") + line->controlName() +
                           QStringLiteral("_Click"));
            }
        });
    }
    // Only the button turning on writes, so one switch saves RankType once.
    connect(m_optRankQty, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            saveOption(QStringLiteral("RankType"), QStringLiteral("Qty"));
    });
    connect(m_optRankAmt, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            saveOption(QStringLiteral("RankType"), QStringLiteral("Amt"));
    });
}

void FmZPX0417::ensureLoaded() {
    if (m_loaded)
        return;
    // Set before loading, so an event handled inside formLoad's processEvents that reaches
    // ensureLoaded again does not start a second load.
    m_loaded = true;
    formLoad();
}

void FmZPX0417::formLoad() {
    try {
        // The program code's tooltip shows the executable's modification time, only when the file
        // is found.
        const QFileInfo exe(programFolder() + u'/' + programName());
        if (exe.exists())
            m_head[0]->setToolTip(
                QStringLiteral("檔案日期:") +
                exe.lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
        m_head[1]->setToolTip(versionText());
        m_lblStatus->setText(gUserID);
        // The tooltip names the data source; it is empty without a connection.
        m_lblStatus->setToolTip(gCNT ? dataSourceOf(*gCNT) : QString());
        m_lblMode->clear();
        m_elaMsg->setText(shortVersionText());
        // Lets the labels and version text paint before initForm reads the settings and the
        // database.
        ui().processEvents();
        initForm();
    } catch (...) {
        ShowErrMsg(QStringLiteral("Form_Load"));
    }
}

void FmZPX0417::initForm() {
    try {
        AddField_OrderSum_TypeNo();
        // No stores until the picker fills the grid.
        m_fgStore->setRowCount(0);
        m_head[2]->setText(QStringLiteral("營業日:") + gYesterday);
        const QDate today = QDate::currentDate();
        // The period starts on the 1st of the current month and ends yesterday.
        m_dateB->setText(dateBoxDisp(QDate(today.year(), today.month(), 1)));
        m_dateE->setText(dateBoxDisp(today.addDays(-1)));

        const QString section = programName();
        const auto option = [&](const char* key, const QString& fallback = QString()) {
            return GetSetting(kOptionsApp, section, QLatin1String(key), fallback);
        };
        m_rankCount->setText(option("RankCount", QStringLiteral("50")));
        // A saved "Y" checks a YesNo box and anything else, "y" or empty included, leaves it
        // clear; a Number box is checked when Val gives non-zero, so "2" checks it.
        for (const auto& [line, box] : m_optionBoxes) {
            const QString saved = option(line->control);
            if (line->storedAs == StoredAs::Number)
                box->setChecked(Val(saved) != 0);
            else if (line->storedAs == StoredAs::YesNo)
                box->setChecked(saved == u"Y");
        }
        // 列印報廢率 is offered where production reports are kept, or once chosen.
        if (!m_chkPrintODRate->isChecked() && gProdAPP != u"Y")
            m_chkPrintODRate->hide();
        // The store-name option is offered only where the Store table has names.
        m_chkStoreName->setVisible(storeNameColumnExists());
        QString custApp;
        // The upper-cased CustApp parameter, or empty when it cannot be read.
        m_custApp =
            getParamValue(QStringLiteral("CustApp"), custApp) ? custApp.toUpper() : QString();
        // The hidden type frame always starts on menu categories.
        m_optMenuType->setChecked(true);
        GetGroupType();
        // Any saved value other than "Qty" means by amount; checking the buttons toggles them and
        // writes RankType back.
        const bool byQty = option("RankType", QStringLiteral("Qty")) == u"Qty";
        m_optRankQty->setChecked(byQty);
        m_optRankAmt->setChecked(!byQty);
    } catch (...) {
        ShowErrMsg(QStringLiteral("InitForm"));
    }
}

void FmZPX0417::GetGroupType() {
    // Disabled while the categories load; the catch takes every error, so the window is always
    // enabled again.
    setEnabled(false);
    try {
        m_fgGroup->setRowCount(0);
        for (const CategoryRow& category : categoryRows()) {
            auto* cell = new QTableWidgetItem(category.typeName);
            cell->setData(Qt::UserRole, Val(category.typeNo)); // TypeNo as the row's data
            const int row = m_fgGroup->rowCount();
            m_fgGroup->insertRow(row);
            m_fgGroup->setItem(row, 0, cell);
        }
        // With MultiSelection the selected rows are the chosen categories; each load starts with
        // none chosen.
        m_fgGroup->clearSelection();
        m_fgGroup->setCurrentItem(nullptr); // no category is current
    } catch (...) {
        ShowErrMsg(QStringLiteral("fmZPX0417_GetGroupType"));
    }
    setEnabled(true);
}

bool FmZPX0417::checkRankCount() {
    try {
        const QString text = m_rankCount->text();
        if (text.trimmed().isEmpty())
            return true; // accepted, not saved: the parameter check refuses it later
        bool numeric = false;
        // Read with the C locale: "12.5" gives 12.5, "abc" fails as not numeric and "0" or "-3" is
        // refused as not positive.
        const double value = QLocale::c().toDouble(text.trimmed(), &numeric);
        if (!numeric)
            gMsg = QStringLiteral("必需為數字");
        else if (value <= 0)
            gMsg = QStringLiteral("排行數不可以小於或等於零");
        if (!numeric || value <= 0) {
            DispElaMsg(*m_elaMsg, gMsg);
            return false;
        }
        // The text is saved as typed, surrounding spaces included.
        saveOption(QStringLiteral("RankCount"), text);
        return true;
    } catch (...) {
        ShowErrMsg(QStringLiteral("txtRankCount_Validate"));
        // An error accepts the field rather than holding the user in it.
        return true;
    }
}

bool FmZPX0417::checkDate(QLineEdit* box, const QString& logName) {
    try {
        // checkTypedDate gives the display form of a valid date; the box takes it only when it
        // differs, so a valid entry is rewritten in that form.
        if (const auto shown = checkTypedDate(box->text())) {
            if (*shown != box->text())
                box->setText(*shown);
            return true;
        }
        gMsg = LocalMsg(QStringLiteral("ErrorDate"));
        DispElaMsg(*m_elaMsg, gMsg); // the box keeps what was typed
        return false;
    } catch (...) {
        ShowErrMsg(logName);
        return true;
    }
}

void FmZPX0417::pickDate(QLineEdit* box) {
    try {
        FrmFgDate& picker = frmFgDate();
        // Only a picked date replaces the text; a cancelled picker or an error leaves it.
        if (picker.PickDate())
            box->setText(picker.DATEPICKED);
    } catch (...) {
        // the box keeps its text
    }
}

void FmZPX0417::selectStore() {
    try {
        // The grid is emptied before the picker opens, so a cancel leaves no stores chosen.
        fmStoreDisp().SelectStoreToGrid(*m_fgStore);
    } catch (...) {
        ShowErrMsg(QStringLiteral("fmZPX0417_cmdSelectStore_Click"));
    }
}

void FmZPX0417::reportClicked(const QString& buttonName) {
    // Handlers are found by button object name; a button without one shows 尚未提供.
    const auto it = m_handlers.find(buttonName);
    if (it == m_handlers.end()) {
        DispElaMsg(*m_elaMsg, QStringLiteral("尚未提供"));
        return;
    }
    try {
        it->second(*this);
    } catch (const ProgramExit&) {
        throw;
    } catch (...) {
        ShowErrMsg(QStringLiteral("fmZPX0417_") + buttonName + QStringLiteral("_Click"));
        // Unwinds every busy level the handler left: cursor, run-cancel button and window are
        // restored.
        while (m_busy > 0)
            setBusy(false);
    }
}

ReportRequest FmZPX0417::reportRequest() const {
    ReportRequest r;
    r.txtDateB = m_dateB->text();
    r.txtDateE = m_dateE->text();
    r.txtRankCount = m_rankCount->text();
    // A row without a cell yields an empty id; a name is recorded only when the cell carries a
    // non-empty kStoreNameRole value, keyed by that id.
    for (int row = 0; row < m_fgStore->rowCount(); ++row) {
        const QTableWidgetItem* cell = m_fgStore->item(row, 0);
        r.fgStore << (cell ? cell->text() : QString());
        if (const QString name =
                cell ? cell->data(FmStoreDisp::kStoreNameRole).toString() : QString();
            !name.isEmpty())
            r.storeNames.insert(cell->text(), name);
    }
    for (int row = 0; row < m_fgGroup->rowCount(); ++row) {
        const QTableWidgetItem* cell = m_fgGroup->item(row, 0);
        if (!cell)
            continue;
        // TypeNo comes back as text from the number kept in UserRole through plainNumber; selected
        // means the row is selected in the MultiSelection grid.
        r.fgGroup.push_back(
            {plainNumber(cell->data(Qt::UserRole).toDouble()), cell->text(), cell->isSelected()});
    }
    // Each table line writes its own request field, hidden boxes included, whose values come from
    // the saved state.
    for (const auto& [line, box] : m_optionBoxes)
        line->set(r, box->isChecked());
    // False here stands for optRankAmt.
    r.optRankQty = m_optRankQty->isChecked();
    r.mCustApp = m_custApp;
    return r;
}

StatusLine& FmZPX0417::statusLine() {
    return *m_elaMsg;
}

void FmZPX0417::setReportHandler(const QString& buttonName, ReportHandler handler) {
    // A second registration under the same name replaces the first.
    m_handlers[buttonName] = std::move(handler);
}

void FmZPX0417::setBusy(bool busy) {
    // Nested: true, true, false leaves the window busy; the second false restores the cursor,
    // hides the run-cancel button and enables the window, and false at zero does nothing.
    if (busy) {
        if (m_busy++ == 0) {
            setEnabled(false);
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
    } else if (m_busy > 0 && --m_busy == 0) {
        QApplication::restoreOverrideCursor();
        m_runCancel->hide();
        setEnabled(true);
    }
}

void FmZPX0417::exitQuestion() {
    // Clears any message before asking.
    m_elaMsg->setText(QString());
    if (ui().messageBox(MsgIcon::Information, QStringLiteral("確定要離開嗎?"), kProgramTitle,
                        MsgButtons::YesNo) == MsgAnswer::Yes)
        ui().exitProgram(0);
}

void FmZPX0417::closeEvent(QCloseEvent* event) {
    event->ignore(); // only the Yes answer ends the program
    exitQuestion();
}

void FmZPX0417::showEvent(QShowEvent* event) {
    // Loads on the first show, before the base class shows the window, so it appears already
    // filled.
    ensureLoaded();
    QWidget::showEvent(event);
}

void FmZPX0417::hideControl(const QString& objectName) {
    // Does nothing when no child has that name.
    if (QWidget* control = findChild<QWidget*>(objectName))
        control->hide();
}

void FmZPX0417::placeBottomRight() {
    // Loads first, so the placement uses the filled window.
    ensureLoaded();
    FormBottomRight(*this);
}

// Loading happens through showEvent on the first show.
void FmZPX0417::showForm() {
    show();
}

} // namespace zpx
