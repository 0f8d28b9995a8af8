#pragma once

#include "params/ui/text_box_routines.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zpx {

// The input box: a prompt and one text to enter; modal, centred on the screen.
class FrmInputBox : public QDialog {
    Q_OBJECT
public:
    explicit FrmInputBox(QWidget* parent = nullptr);

    // True when 確定 was pressed; `pvInputText` (shown first) then holds the entered
    // text, trimmed. An empty or blank prompt shows "請輸入文字". 取消 and the
    // title-bar close answer false and leave `pvInputText` unchanged.
    bool ShowInput(const QString& pvCaption, QString& pvInputText);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_caption;
    QPlainTextEdit* m_text;
    QPushButton* m_cancel;
    QPushButton* m_ok;
    bool m_answer = false;
};

bool frmInputBox_ShowInput(const QString& pvCaption, QString& pvInputText);

} // namespace zpx
