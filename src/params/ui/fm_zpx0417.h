#pragma once

#include "params/report_button.h"
#include "params/report_options.h"
#include "params/report_request.h"
#include "params/ui/text_box_routines.h"
#include "startup/main_sequence.h"

#include <QWidget>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QVBoxLayout;

namespace zpx {

class ElaMsg;
class RunCancelButton;
class StatusLine;

// The parameter screen: business-date range, rank count, options, categories and
// stores, and the report buttons. It remembers the options in the settings store
// ("ZPX", program name) and ends the program on request.
class FmZPX0417 : public QWidget, public StartupForm {
    Q_OBJECT
public:
    // What a report button runs; it gets the screen to read the request from, to
    // show messages on and to make busy while it runs.
    using ReportHandler = std::function<void(FmZPX0417&)>;

    explicit FmZPX0417(QWidget* parent = nullptr);
    ~FmZPX0417() override;

    // The screen as it stands: texts of the boxes, rows of both grids, every option.
    ReportRequest reportRequest() const;
    // The status line elaMsg.
    StatusLine& statusLine();
    // Lays out the report buttons, two per row, in the order given (once, before the
    // screen is shown and before rights hide any of them).
    void setReportButtons(const std::vector<ReportButton>& buttons);
    // The report buttons' object names, in screen order.
    QStringList reportButtonNames() const;
    // Runs `handler` when the button named `buttonName` is pressed. A button without
    // a handler shows "尚未提供" in the status line.
    void setReportHandler(const QString& buttonName, ReportHandler handler);
    // Disables the whole window with the hourglass pointer while a report runs, and
    // restores both. Nested calls are counted.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy > 0; }
    // 取消 of the running report (cmdCancelRun), over the status line.
    RunCancelButton& runCancel() { return *m_runCancel; }
    const QString& custApp() const { return m_custApp; }

    // Load sequence and screen initialisation; runs once, when the window is first
    // placed or shown.
    void ensureLoaded();
    // The exit question; Yes ends the program, No returns to the screen.
    void exitQuestion();
    // Fills the category grid from MenuType.
    void GetGroupType();

    // StartupForm
    void hideControl(const QString& objectName) override;
    void placeBottomRight() override;
    void showForm() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildHeader(QVBoxLayout& root);
    QWidget* buildParameters();
    QWidget* buildReportButtonArea();
    QWidget* buildCategories();
    QWidget* buildStores();
    QWidget* buildStatusBar();
    void setUpTabOrderAndValidation();
    void connectOptions();
    void formLoad();
    void initForm();
    bool checkRankCount();
    bool checkDate(QLineEdit* box, const QString& logName);
    void pickDate(QLineEdit* box);
    void selectStore();
    void reportClicked(const QString& buttonName);
    void saveOption(const QString& key, const QString& value);

    QLabel* m_head[3] = {};
    QLineEdit* m_dateB = nullptr;
    QLineEdit* m_dateE = nullptr;
    QLineEdit* m_rankCount = nullptr;
    // The option boxes the screen treats apart (shown on conditions, read elsewhere).
    QCheckBox* m_chkPrintODRate = nullptr;
    QCheckBox* m_chkStoreName = nullptr;
    QCheckBox* m_chkQryAllType = nullptr;
    // Every option box with its table line, in the table's order.
    std::vector<std::pair<const OptionBox*, QCheckBox*>> m_optionBoxes;
    QCheckBox* optionBox(const OptionBox& line, QWidget* parent);
    QCheckBox* checkBox(const char* control) const;
    QRadioButton* m_optRankQty = nullptr;
    QRadioButton* m_optRankAmt = nullptr;
    QRadioButton* m_optMenuType = nullptr;
    QRadioButton* m_optItemCode = nullptr;
    QTableWidget* m_fgGroup = nullptr;
    QTableWidget* m_fgStore = nullptr;
    QPushButton* m_cmdSelectStore = nullptr;
    QLabel* m_lblMode = nullptr;
    ElaMsg* m_elaMsg = nullptr;
    QLabel* m_lblStatus = nullptr;
    QPushButton* m_cmdExit = nullptr;
    RunCancelButton* m_runCancel = nullptr;
    QGridLayout* m_reportGrid = nullptr;
    std::vector<QPushButton*> m_reportButtons; // owned by their area
    FieldValidation* m_validation = nullptr;
    std::map<QString, ReportHandler> m_handlers;
    QString m_custApp;
    bool m_loaded = false;
    int m_busy = 0;
};

} // namespace zpx
