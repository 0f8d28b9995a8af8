/*
 * Builds the modal month-calendar picker and the shared instance returned by frmFgDate().
 * DoCalendar fills a 6 × 7 grid with the days of the month that holds a date, marks that day and
 * records the month as "yyyy/MM". The arrow buttons redraw one month away from the remembered
 * reference date. Clicking a day cell, or pressing Enter on it, joins the month and day into m_tag
 * and accepts the dialog. PickDate then turns m_tag into the display form in DATEPICKED. Only the
 * first PickDate draws the current month; later calls reopen on the month drawn last.
 */
#include "params/ui/frm_fg_date.h"

#include "base/dates.h"
#include "base/globals.h"
#include "base/logs.h"
#include "base/taiwan_locale.h"
#include "params/ui/dialog_owner.h"
#include "params/ui/gui_fonts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zpx {

namespace {

constexpr int kWeekRows = 6;
constexpr int kDays = 7;

// A gCalendar value starting with C, in either case, shows rocYear of the year; any other value
// shows the year itself.
QString headingYear(int year) {
    return gCalendar.startsWith(u'C', Qt::CaseInsensitive) ? QString::number(rocYear(year))
                                                           : QString::number(year);
}

} // namespace

// The month grid. Enter picks the current cell, as a click does. Its week rows share
// the viewport's height whenever that changes, so the days are visible from the first
// opening on, when the dialog gets its size only as it is shown.
class CalendarGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

    // n = 6 when the month reaches the sixth week row, else 5: the sixth row is then
    // empty and lies below the visible five.
    void setVisibleWeekRows(int n) {
        m_visibleRows = n;
        fitCells();
    }

    void fitCells() {
        const int height = viewport()->height();
        // Every row, including a sixth row that may lie hidden below, gets the viewport height
        // divided by the visible row count. For example, with 5 visible rows in a 250-pixel
        // viewport, each row is 50 pixels and the sixth row falls outside the view.
        for (int r = 0; r < rowCount(); ++r)
            setRowHeight(r, height / m_visibleRows);
        const int width = viewport()->width();
        for (int c = 0; c < columnCount(); ++c)
            setColumnWidth(c, width / kDays);
        scrollToTop(); // a current cell chosen before the fit may have scrolled the view
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Enter reuses the click signal, so pickCell handles keyboard and mouse picks in the
            // same way.
            emit cellClicked(currentRow(), currentColumn());
            return;
        }
        QTableWidget::keyPressEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QTableWidget::resizeEvent(event);
        fitCells();
    }
    void showEvent(QShowEvent* event) override {
        QTableWidget::showEvent(event);
        fitCells();
    }

private:
    int m_visibleRows = 5;
};

FrmFgDate::FrmFgDate(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , m_heading(new QLabel(this))
    , m_lblDate(new QLabel(this))
    , m_prev(new QToolButton(this))
    , m_next(new QToolButton(this))
    , m_grid(new CalendarGrid(kWeekRows, kDays, this))
    , m_exit(new QPushButton(QStringLiteral("離開"), this)) {
    setObjectName(QStringLiteral("frmFgDate"));
    setWindowTitle(QStringLiteral("選取日期"));
    setModal(true);
    setFont(mingFont(12));
    setStyleSheet(QStringLiteral("QDialog#frmFgDate { background: #000080; } "
                                 "QDialog#frmFgDate > QLabel { color: white; }"));
    m_heading->setObjectName(QStringLiteral("Label1"));
    m_heading->setFont(mingFont(14.25, true));
    m_heading->setAlignment(Qt::AlignCenter);
    m_lblDate->setObjectName(QStringLiteral("lblDate"));
    m_prev->setObjectName(QStringLiteral("imgPrev"));
    m_prev->setArrowType(Qt::LeftArrow);
    m_next->setObjectName(QStringLiteral("imgNext"));
    m_next->setArrowType(Qt::RightArrow);
    for (QToolButton* b : {m_prev, m_next})
        b->setFocusPolicy(Qt::NoFocus);
    m_grid->setObjectName(QStringLiteral("fgCal"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("週日"), QStringLiteral("週一"),
                                       QStringLiteral("週二"), QStringLiteral("週三"),
                                       QStringLiteral("週四"), QStringLiteral("週五"),
                                       QStringLiteral("週六")});
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_exit->setObjectName(QStringLiteral("cmdExit"));
    m_exit->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(m_prev);
    top->addWidget(m_heading, 1);
    top->addWidget(m_next);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_lblDate, 1);
    bottom->addWidget(m_exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    setFixedSize(380, 300);

    connect(m_grid, &QTableWidget::cellClicked, this, &FrmFgDate::pickCell);
    connect(m_prev, &QToolButton::clicked, this, [this] { stepMonth(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { stepMonth(1); });
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject); // Escape presses it too
}

bool FrmFgDate::PickDate() {
    // Cleared before exec, so closing without a pick returns false even after an earlier call
    // picked a day.
    m_tag.clear();
    if (!m_drawn)
        DoCalendar(QDate::currentDate());
    m_grid->setFocus();
    exec();
    if (m_tag.isEmpty())
        return false;
    // m_tag is set only by pickCell, which builds it in the same yyyy/MM/dd form parsed here.
    DATEPICKED = dateBoxDisp(QDate::fromString(m_tag, QStringLiteral("yyyy/MM/dd")));
    return true;
}

void FrmFgDate::DoCalendar(const QDate& date) {
    try {
        m_drawn = true;
        m_reference = date;
        m_lblDate->setText(taiwanLocale().toString(date, QLocale::ShortFormat));
        const QDate first(date.year(), date.month(), 1);
        const int days = first.daysInMonth();
        // QDate numbers Monday 1 to Sunday 7; taking it modulo 7 puts Sunday in column 0, under
        // the 週日 header.
        const int startColumn = first.dayOfWeek() % 7; // Sunday = 0
        // Removes the previous month's day items but keeps the headers, so cells outside this
        // month stay empty and pickCell ignores them.
        m_grid->clearContents();
        m_month = first.toString(QStringLiteral("yyyy/MM"));
        int row = 0, column = startColumn;
        int markRow = 0, markColumn = startColumn;
        for (int day = 1; day <= days; ++day) {
            auto* cell = new QTableWidgetItem(QString::number(day));
            cell->setTextAlignment(Qt::AlignCenter);
            m_grid->setItem(row, column, cell);
            if (day == date.day()) {
                markRow = row;
                markColumn = column;
            }
            // The row advances only when another day follows, so after the loop `row` holds the
            // last day's row. Example: a 31-day month whose first day falls on Saturday (column 6)
            // puts day 2 in row 1 and day 31 in row 5, so six rows are shown.
            if (day < days && ++column == kDays) {
                column = 0;
                ++row;
            }
        }
        m_heading->setText(headingYear(date.year()) + QStringLiteral("年 ") +
                           QString::number(date.month()) + u'月');
        m_grid->setCurrentCell(markRow, markColumn);
        // row equals 5 only when the month reaches the sixth week row; otherwise that row stays
        // empty and out of view.
        m_grid->setVisibleWeekRows(row == kWeekRows - 1 ? 6 : 5);
    } catch (...) {
        ShowErrMsg(QStringLiteral("DoCalendar"));
    }
}

void FrmFgDate::pickCell(int row, int column) {
    try {
        const QTableWidgetItem* cell = m_grid->item(row, column);
        if (!cell || cell->text().isEmpty())
            return;
        // The day is zero-padded, so a cell "5" gives m_month + "/05", matching the yyyy/MM/dd
        // parse below.
        const QString picked = m_month + u'/' + cell->text().rightJustified(2, u'0');
        m_lblDate->setText(picked);
        m_reference = QDate::fromString(picked, QStringLiteral("yyyy/MM/dd"));
        m_tag = picked;
        accept();
    } catch (...) {
        ShowErrMsg(QStringLiteral("fgCal_Click"));
    }
}

void FrmFgDate::stepMonth(int months) {
    try {
        DoCalendar(m_reference.addMonths(months)); // 31 Jan + 1 month: the last of February
    } catch (...) {
        // The name passed to ShowErrMsg identifies which arrow was pressed.
        ShowErrMsg(months < 0 ? QStringLiteral("imgPrev_Click") : QStringLiteral("imgNext_Click"));
    }
}

FrmFgDate& frmFgDate() {
    // A single instance serves all callers, so the last drawn month carries over between PickDate
    // calls.
    return sharedDialog<FrmFgDate>();
}

} // namespace zpx
