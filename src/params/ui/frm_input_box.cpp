/*
 * Builds the modal text-entry dialog, sized in twips and centred on the screen each time it is
 * shown. ShowInput sets a caption and starting text and runs the dialog. Only when 確定 was pressed
 * does it write the trimmed text back to the caller's string. frmInputBox_ShowInput does the same
 * on the shared instance. An event filter on the text box selects all its text on focus and hands
 * Enter and the up and down arrows to KeyMove.
 */
#include "params/ui/frm_input_box.h"

#include "base/logs.h"
#include "params/ui/dialog_owner.h"
#include "params/ui/form_placement.h"
#include "params/ui/gui_fonts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zpx {

namespace {
constexpr int kWidthTwips = 8985;
constexpr int kHeightTwips = 3465;
} // namespace

FrmInputBox::FrmInputBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , m_caption(new QLabel(this))
    , m_text(new QPlainTextEdit(this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
    , m_ok(new QPushButton(QStringLiteral("確定"), this)) {
    setObjectName(QStringLiteral("frmInputBox"));
    setWindowTitle(QStringLiteral("frmInputBox"));
    setModal(true);
    // At 96 DPI, 8985 × 3465 twips give 599 × 231 pixels.
    setFixedSize(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips));
    m_caption->setObjectName(QStringLiteral("lblCaption"));
    m_caption->setFont(mingFont(14.25, true));
    m_caption->setStyleSheet(QStringLiteral("color: #000080;"));
    // Plain text, so a caption containing markup-like characters is shown exactly as passed.
    m_caption->setTextFormat(Qt::PlainText);
    m_text->setObjectName(QStringLiteral("txtInputText"));
    m_text->setFont(mingFont(12));
    m_text->setTabChangesFocus(true);
    m_text->installEventFilter(this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    for (QPushButton* b : {m_cancel, m_ok}) {
        b->setFont(mingFont(14.25, true));
        b->setAutoDefault(true); // Enter presses the focused button
        b->setMinimumWidth(twipsToPixels(1455));
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok); // OK rightmost
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_caption);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
    // Enter in the text moves on to 確定, so a second Enter runs the query; 取消 after it.
    setTabOrder(m_text, m_ok);
    setTabOrder(m_ok, m_cancel);

    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_answer = true;
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool FrmInputBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_text && event->type() == QEvent::FocusIn) {
        // Deferred to the next event-loop pass, so the select-all runs after the focus-in handling
        // has finished.
        QTimer::singleShot(0, m_text, [this] { m_text->selectAll(); });
    } else if (watched == m_text && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down ||
            key == Qt::Key_Up)
            return KeyMove(*m_text, key); // Enter moves on instead of starting a new line
    }
    return QDialog::eventFilter(watched, event);
}

bool FrmInputBox::ShowInput(const QString& pvCaption, QString& pvInputText) {
    try {
        // Reset on each call and set only by 確定, so 取消, Escape or the close button all return
        // false and leave pvInputText as it was.
        m_answer = false;
        // A blank or whitespace-only caption is replaced by the default prompt.
        m_caption->setText(pvCaption.trimmed().isEmpty() ? QStringLiteral("請輸入文字")
                                                         : pvCaption);
        m_text->setPlainText(pvInputText);
        m_text->setFocus();
        FormCenter(*this);
        exec();
        if (!m_answer)
            return false;
        // Leading and trailing whitespace is dropped, so input made only of spaces comes back
        // empty while still returning true.
        pvInputText = m_text->toPlainText().trimmed();
        return true;
    } catch (...) {
        ShowErrMsg(QStringLiteral("frmInputBox_ShowInput"));
        return false;
    }
}

bool frmInputBox_ShowInput(const QString& pvCaption, QString& pvInputText) {
    return sharedDialog<FrmInputBox>().ShowInput(pvCaption, pvInputText);
}

} // namespace zpx
