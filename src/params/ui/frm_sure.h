#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QWidget;

namespace zpx {

// The program's message window: a long message with one or two buttons whose
// captions the caller chooses; modal, centred on the screen.
class FrmSure : public QDialog {
    Q_OBJECT
public:
    explicit FrmSure(QWidget* parent = nullptr);

    // Shows `pvMsg` (CR LF breaks lines) and answers true for the OK button, false for
    // the cancel button or the title-bar close. `pvReturn` "N" (any case) shows the OK
    // button alone. `pbShortSize` gives the shorter window.
    bool SHOWMSG(const QString& pvMsg, const QString& pvTitle, const QString& pvReturn,
                 const QString& pvButtonOKTitle = QStringLiteral("確定"),
                 const QString& pvButtonCancelTitle = QStringLiteral("取消"),
                 bool pbShortSize = false);

private:
    void layoutButtons(bool okOnly);

    QLabel* m_msg;
    QWidget* m_list;
    QWidget* m_bar;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    bool m_answer = false;
};

// The shared message window (created at first use).
bool frmSure_SHOWMSG(const QString& pvMsg, const QString& pvTitle, const QString& pvReturn,
                     const QString& pvButtonOKTitle = QStringLiteral("確定"),
                     const QString& pvButtonCancelTitle = QStringLiteral("取消"),
                     bool pbShortSize = false);

} // namespace zpx
