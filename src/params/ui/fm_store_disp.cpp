#include "params/ui/fm_store_disp.h"

#include "base/logs.h"
#include "params/picker_lists.h"
#include "params/ui/dialog_owner.h"
#include "params/ui/form_placement.h"
#include "params/ui/gui_fonts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace zpx {

namespace {

constexpr int kWidthWithNamesTwips = 7800;
constexpr int kMarkRole = Qt::UserRole;         // "X" zone row, "I" store row
constexpr int kSelectedRole = Qt::UserRole + 1; // a selected store row
const QString kZoneMark = QStringLiteral("X");
const QString kStoreMark = QStringLiteral("I");

} // namespace

const QColor FmStoreDisp::kSelectedColour{0x80, 0xFF, 0xFF};

FmStoreDisp::FmStoreDisp(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint)
    , m_list(new QTreeWidget(this))
    , m_search(new QLineEdit(this))
    , m_all(new QCheckBox(QStringLiteral("選擇所有的分店"), this))
    , m_ok(new QPushButton(QStringLiteral("確定"), this))
    , m_cancel(new QPushButton(QStringLiteral("&X取消"), this)) {
    setObjectName(QStringLiteral("fmStoreDisp"));
    setWindowTitle(QStringLiteral("選擇分店"));
    setModal(true);
    setFont(mingFont(12));
    m_list->setObjectName(QStringLiteral("fgList"));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setExpandsOnDoubleClick(false);
    m_list->setItemsExpandable(false); // a click on the zone row toggles it
    m_list->setRootIsDecorated(true);
    m_search->setObjectName(QStringLiteral("txtFindStore"));
    m_search->setPlaceholderText(QStringLiteral("搜尋店代號或店名"));
    m_search->setClearButtonEnabled(true);
    m_search->hide();                   // shown where stores have names
    m_search->installEventFilter(this); // Enter searches, it does not press 確定
    m_all->setObjectName(QStringLiteral("chkSelectStoreAll"));
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton* b : {m_ok, m_cancel})
        b->setAutoDefault(true);      // Enter presses the focused button
    m_ok->setDefault(true);           // elsewhere Enter presses 確定
    m_list->installEventFilter(this); // Space ticks the current row

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_all);
    bar->addStretch(1);
    bar->addWidget(m_ok);
    bar->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_search);
    layout->addWidget(m_list, 1);
    layout->addLayout(bar);
    resize(twipsToPixels(5400), twipsToPixels(6600));

    connect(m_list, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { rowClicked(item); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, &FmStoreDisp::rowChanged);
    connect(m_all, &QCheckBox::clicked, this, &FmStoreDisp::selectAllClicked);
    connect(m_search, &QLineEdit::textChanged, this, &FmStoreDisp::filterStores);
    connect(m_ok, &QPushButton::clicked, this, &FmStoreDisp::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool FmStoreDisp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        rowClicked(m_list->currentItem());
        return true;
    }
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_list->setFocus(); // on to the stores found
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FmStoreDisp::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Placed again once shown, when its final size is known: the same corner every time.
    FormBottomRight(*this);
}

void FmStoreDisp::formLoad() {
    try {
        m_list->setColumnCount(2);
        m_list->setHeaderLabels({QStringLiteral("區域別"), QStringLiteral("店代號")});
        FormBottomRight(*this);
        m_loaded = true;
    } catch (...) {
        ShowErrMsg(QStringLiteral("fmMenuDisp_Form_Load"));
    }
}

bool FmStoreDisp::SelectStoreToGrid(QTableWidget& grid) {
    try {
        grid.setRowCount(0); // the previous choice is gone, also after a cancel
        if (!SelectStore())
            return false;
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* zone = m_list->topLevelItem(i);
            for (int j = 0; j < zone->childCount(); ++j) {
                const QTreeWidgetItem* store = zone->child(j);
                if (isStoreRow(store) && isSelected(store)) {
                    const int row = grid.rowCount();
                    grid.insertRow(row);
                    auto* cell = new QTableWidgetItem(store->text(1));
                    if (m_list->columnCount() > 2) {
                        cell->setData(kStoreNameRole, store->text(2));
                        cell->setToolTip(store->text(2));
                    }
                    grid.setItem(row, 0, cell);
                }
            }
        }
        return true;
    } catch (...) {
        ShowErrMsg(QStringLiteral("SelectStoreToGrid"));
        return false;
    }
}

bool FmStoreDisp::SelectStore() {
    try {
        if (!m_loaded)
            formLoad();
        FormBottomRight(*this);
        m_mode = QStringLiteral("SelectStore");
        m_picked.clear();
        m_all->setTristate(false);
        m_all->setChecked(false);
        StoreDisp();
        m_confirmed = false;
        exec();
        return m_confirmed && m_picked == u"Y";
    } catch (...) {
        ShowErrMsg(QStringLiteral("SelectStore"));
        return false;
    }
}

void FmStoreDisp::StoreDisp() {
    try {
        const QSignalBlocker block(m_list);
        m_list->clear();
        m_lastNewRow = 0;
        const std::vector<PickerZone> zones = pickerZones();
        const bool withNames = std::any_of(zones.begin(), zones.end(), [](const PickerZone& z) {
            return !z.storeNames.isEmpty();
        });
        showColumns(withNames);
        for (const PickerZone& zoneStores : zones) {
            auto* zone = new QTreeWidgetItem(m_list, {zoneStores.zoneNo, QString()});
            zone->setData(0, kMarkRole, kZoneMark);
            for (qsizetype i = 0; i < zoneStores.storeIDs.size(); ++i) {
                QStringList cells{zoneStores.zoneNo, zoneStores.storeIDs[i]};
                if (withNames)
                    cells << zoneStores.storeNames.value(i);
                auto* row = new QTreeWidgetItem(zone, cells);
                row->setData(0, kMarkRole, kStoreMark);
            }
        }
        m_list->expandAll(); // zones start expanded
        m_list->setCurrentItem(nullptr);
        for (int c = 0; c < m_list->columnCount(); ++c)
            m_list->resizeColumnToContents(c);
    } catch (...) {
        ShowErrMsg(QStringLiteral("StoreDisp"));
    }
}

bool FmStoreDisp::isStoreRow(const QTreeWidgetItem* item) const {
    return item && item->data(0, kMarkRole).toString() == kStoreMark;
}

bool FmStoreDisp::isSelected(const QTreeWidgetItem* item) const {
    return item && item->data(0, kSelectedRole).toBool();
}

void FmStoreDisp::setSelected(QTreeWidgetItem* item, bool selected) {
    item->setData(0, kSelectedRole, selected);
    const QBrush background = selected ? QBrush(kSelectedColour) : QBrush();
    for (int c = 0; c < m_list->columnCount(); ++c)
        item->setBackground(c, background);
}

// The name column and the search box where the stores have names; the list as it
// always was where they have none. Each fill starts without a search.
void FmStoreDisp::showColumns(bool withNames) {
    m_search->clear();
    m_search->setVisible(withNames);
    QStringList titles{QStringLiteral("區域別"), QStringLiteral("店代號")};
    if (withNames)
        titles << QStringLiteral("店名");
    m_list->setColumnCount(static_cast<int>(titles.size()));
    m_list->setHeaderLabels(titles);
    if (withNames)
        resize(std::max(width(), twipsToPixels(kWidthWithNamesTwips)), height());
}

// Keeps the store rows whose id or name holds `text` (any case) and the zones with
// such a store; every row when it is empty. Selections stay as they are.
void FmStoreDisp::filterStores(const QString& text) {
    const QString wanted = text.trimmed();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* zone = m_list->topLevelItem(i);
        bool anyShown = false;
        for (int j = 0; j < zone->childCount(); ++j) {
            QTreeWidgetItem* store = zone->child(j);
            const bool shown = wanted.isEmpty() ||
                               store->text(1).contains(wanted, Qt::CaseInsensitive) ||
                               store->text(2).contains(wanted, Qt::CaseInsensitive);
            store->setHidden(!shown);
            anyShown = anyShown || shown;
        }
        zone->setHidden(!wanted.isEmpty() && !anyShown);
    }
}

void FmStoreDisp::rowClicked(QTreeWidgetItem* item) {
    try {
        if (!item)
            return;
        if (!isStoreRow(item)) {
            item->setExpanded(!item->isExpanded());
            return;
        }
        m_zoneNo = item->text(0);
        m_storeID = item->text(1);
        setSelected(item, !isSelected(item));
        m_picked = QStringLiteral("Y");
        showWhatIsChosen();
    } catch (...) {
        ShowErrMsg(QStringLiteral("fmMenuDisp_fgList_Click"));
    }
}

// The box acts on the stores in view: it ticks them all unless they all are ticked
// already, in which case it clears them. Its own mark then shows the whole choice.
void FmStoreDisp::selectAllClicked() {
    try {
        std::vector<QTreeWidgetItem*> inView;
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* zone = m_list->topLevelItem(i);
            for (int j = 0; j < zone->childCount(); ++j)
                if (!zone->child(j)->isHidden()) // the stores a search keeps
                    inView.push_back(zone->child(j));
        }
        const bool allInViewTicked = std::all_of(
            inView.begin(), inView.end(), [this](const auto* row) { return isSelected(row); });
        // With no store in view the box simply turns as clicked.
        const bool tick = inView.empty() ? m_all->isChecked() : !allInViewTicked;
        const bool empty = m_list->topLevelItemCount() == 0;
        m_picked = tick || empty ? QStringLiteral("Y") : QStringLiteral("N");
        for (QTreeWidgetItem* row : inView)
            setSelected(row, tick);
        showWhatIsChosen();
    } catch (...) {
        ShowErrMsg(QStringLiteral("fmStoreDisp_chkSelectStoreAll_Click"));
    }
}

// 選擇所有的分店 is ticked when every store is chosen, half-ticked when some are and
// clear when none are, whatever a search shows at the moment.
void FmStoreDisp::showWhatIsChosen() {
    int stores = 0;
    int chosen = 0;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* zone = m_list->topLevelItem(i);
        for (int j = 0; j < zone->childCount(); ++j) {
            ++stores;
            chosen += isSelected(zone->child(j)) ? 1 : 0;
        }
    }
    if (stores == 0)
        return; // nothing to choose: the box stays as clicked
    const Qt::CheckState state = chosen == 0        ? Qt::Unchecked
                                 : chosen == stores ? Qt::Checked
                                                    : Qt::PartiallyChecked;
    const QSignalBlocker quiet(m_all);
    m_all->setTristate(state == Qt::PartiallyChecked); // a click never lands on half
    m_all->setCheckState(state);
}

void FmStoreDisp::okClicked() {
    try {
        QTreeWidgetItem* current = m_list->currentItem();
        if (isStoreRow(current)) {
            m_zoneNo = current->text(0);
            m_storeID = current->text(1);
        } else if (current || !m_all->isChecked()) {
            return; // a zone row, or nothing chosen: the picker stays open
        }
        m_confirmed = true;
        accept();
    } catch (...) {
        ShowErrMsg(QStringLiteral("fmStoreDisp_cmdOK_Click"));
    }
}

int FmStoreDisp::rowNumber(const QTreeWidgetItem* item) const {
    int row = 0;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* zone = m_list->topLevelItem(i);
        ++row;
        if (zone == item)
            return row;
        for (int j = 0; j < zone->childCount(); ++j) {
            ++row;
            if (zone->child(j) == item)
                return row;
        }
    }
    return 0;
}

QTreeWidgetItem* FmStoreDisp::itemAtRow(int row) const {
    int n = 0;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* zone = m_list->topLevelItem(i);
        if (++n == row)
            return zone;
        for (int j = 0; j < zone->childCount(); ++j)
            if (++n == row)
                return zone->child(j);
    }
    return nullptr;
}

// A current-row change that lands on the same row as the change before it selects
// the store row just below the row left.
void FmStoreDisp::rowChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    const int newRow = rowNumber(current);
    const int oldRow = rowNumber(previous);
    if (newRow == m_lastNewRow) {
        QTreeWidgetItem* below = itemAtRow(oldRow + 1);
        if (isStoreRow(below)) {
            setSelected(below, true);
            showWhatIsChosen();
        }
    }
    m_lastNewRow = newRow;
}

FmStoreDisp& fmStoreDisp() {
    return sharedDialog<FmStoreDisp>();
}

} // namespace zpx
