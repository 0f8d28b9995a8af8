#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zpx {

// The store picker: the stores of the head-office Store table grouped by zone (zone
// 'XXX' left out), without the stores the user's group may not see (StoreRight
// CFlag "Y"). A click selects or deselects a store (light cyan), "選擇所有的分店"
// selects them all. Modal, at the bottom-right corner of the screen. Where the Store
// table has a StoreName column, each store's name is shown beside its id and a search
// box above the list keeps the stores whose id or name holds the text typed.
class FmStoreDisp : public QDialog {
    Q_OBJECT
public:
    static const QColor kSelectedColour;

    explicit FmStoreDisp(QWidget* parent = nullptr);

    // Empties `grid` (its header stays), lets the user choose, and on a confirmed
    // choice writes the selected store ids as the grid's rows, in list order.
    bool SelectStoreToGrid(QTableWidget& grid);
    // Fills the list and shows it; true when the user confirmed a choice.
    bool SelectStore();
    // Fills the list from the database.
    void StoreDisp();

    // The grid's role holding a chosen store's name (none without names).
    static constexpr int kStoreNameRole = Qt::UserRole;

    bool isStoreRow(const QTreeWidgetItem* item) const;
    bool isSelected(const QTreeWidgetItem* item) const;
    QString zoneNo() const { return m_zoneNo; }
    QString storeID() const { return m_storeID; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void formLoad();
    void rowClicked(QTreeWidgetItem* item);
    void selectAllClicked();
    void showWhatIsChosen();
    void okClicked();
    void rowChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void setSelected(QTreeWidgetItem* item, bool selected);
    void showColumns(bool withNames);
    void filterStores(const QString& text);
    int rowNumber(const QTreeWidgetItem* item) const; // 0 = header, as the grid counts
    QTreeWidgetItem* itemAtRow(int row) const;

    QTreeWidget* m_list;
    QLineEdit* m_search;
    QCheckBox* m_all;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QString m_mode;
    QString m_picked; // "Y", "N" or empty
    QString m_zoneNo;
    QString m_storeID;
    bool m_loaded = false;
    bool m_confirmed = false;
    int m_lastNewRow = 0;
};

FmStoreDisp& fmStoreDisp();

} // namespace zpx
