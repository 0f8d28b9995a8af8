#pragma once

#include <QDate>
#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace zpx {

class CalendarGrid;

// The calendar picker: one month as a grid of days with a heading, arrows to the
// previous and next month and 離開. Modal; it keeps the month it showed last.
class FrmFgDate : public QDialog {
    Q_OBJECT
public:
    explicit FrmFgDate(QWidget* parent = nullptr);

    // Shows the picker; true when a day was clicked, its date then in DATEPICKED
    // (display form). False after 離開, Escape or the title-bar close.
    bool PickDate();
    QString DATEPICKED;

    // Draws the month that holds `date` and marks its day.
    void DoCalendar(const QDate& date);
    // The shown month as "YYYY/MM".
    const QString& monthText() const { return m_month; }

private:
    void pickCell(int row, int column);
    void stepMonth(int months);

    QLabel* m_heading;
    QLabel* m_lblDate;
    QToolButton* m_prev;
    QToolButton* m_next;
    CalendarGrid* m_grid;
    QPushButton* m_exit;
    QString m_month;
    QString m_tag;     // the picked date "YYYY/MM/DD", empty without a pick
    QDate m_reference; // the date lblDate shows
    bool m_drawn = false;
};

// The shared picker (created at first use).
FrmFgDate& frmFgDate();

} // namespace zpx
