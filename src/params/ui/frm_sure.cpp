/*
 * Shows the program's message window: a word-wrapped plain-text message over a bar holding one or
 * two buttons. SHOWMSG fills in the text, captions and title on every call, places the buttons by
 * hand, sizes and centres the window, and waits in exec(). The button handlers store the answer in
 * m_answer before they close the window. frmSure_SHOWMSG sends every caller to the one shared
 * window, so nothing from an earlier call survives except what SHOWMSG sets again.
 */
#include "params/ui/frm_sure.h"

#include "base/logs.h"
#include "base/ui_hooks.h"
#include "params/ui/dialog_owner.h"
#include "params/ui/form_placement.h"
#include "params/ui/gui_fonts.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zpx {

namespace {

// Sizes are kept in twips and turned into pixels with twipsToPixels where they are used.
constexpr int kWidthTwips = 6195;
constexpr int kShortHeightTwips = 4200;
constexpr int kTallHeightTwips = 5910;
constexpr int kBarHeightTwips = 900;
constexpr int kButtonWidthTwips = 1815;
constexpr int kButtonHeightTwips = 615;

} // namespace

FrmSure::FrmSure(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , m_msg(new QLabel(this))
    , m_list(new QListWidget(this))
    , m_bar(new QWidget(this))
    , m_ok(new QPushButton(QStringLiteral("確定"), m_bar))
    , m_cancel(new QPushButton(QStringLiteral("取消"), m_bar)) {
    setObjectName(QStringLiteral("frmSure"));
    setModal(true);
    m_msg->setObjectName(QStringLiteral("elaMsg"));
    m_msg->setFont(mingFont(14.25));
    m_msg->setWordWrap(true);
    m_msg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_msg->setFrameShape(QFrame::Panel);
    m_msg->setFrameShadow(QFrame::Sunken);
    m_msg->setTextFormat(Qt::PlainText);
    m_msg->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_list->setObjectName(QStringLiteral("elaList"));
    m_list->hide(); // this program never fills the list panel
    m_bar->setObjectName(QStringLiteral("elaSure"));
    m_bar->setFixedHeight(twipsToPixels(kBarHeightTwips));
    for (QPushButton* b : {m_ok, m_cancel}) {
        b->setFont(mingFont(14.25, true));
        b->setFixedSize(twipsToPixels(kButtonWidthTwips), twipsToPixels(kButtonHeightTwips));
        b->setAutoDefault(true); // Enter presses the focused button
    }
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    // With no button focused, Enter presses OK.
    m_ok->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    // The 4 + 4 side margins are why layoutButtons takes 8 off the window width.
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(m_msg, 1);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_bar);

    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_answer = true;
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_answer = false;
        reject();
    });
}

// The bar has no layout, so the buttons are moved by hand inside it. With two buttons the free
// width is split into three equal gaps. Example: a bar 405 px wide with two 121 px buttons gives
// gap (405 − 242) / 3 = 54, OK at x 54 and cancel at x 229.
void FrmSure::layoutButtons(bool okOnly) {
    const int barWidth = twipsToPixels(kWidthTwips) - 8;
    // The bar height and the button size are both fixed, so this works before the window is first
    // shown.
    const int top = (m_bar->height() - m_ok->height()) / 2;
    m_cancel->setVisible(!okOnly);
    if (okOnly) {
        m_ok->move((barWidth - m_ok->width()) / 2, top);
        return;
    }
    const int gap = (barWidth - m_ok->width() - m_cancel->width()) / 3;
    m_ok->move(gap, top);
    m_cancel->move(2 * gap + m_ok->width(), top);
}

bool FrmSure::SHOWMSG(const QString& pvMsg, const QString& pvTitle, const QString& pvReturn,
                      const QString& pvButtonOKTitle, const QString& pvButtonCancelTitle,
                      bool pbShortSize) {
    try {
        ui().processEvents();
        QString text = pvMsg;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        m_msg->setText(text);
        // The blank test uses the caller's text: a message of only spaces or line breaks hides the
        // panel.
        m_msg->setVisible(!pvMsg.trimmed().isEmpty());
        m_list->hide();
        m_ok->setText(pvButtonOKTitle);
        m_cancel->setText(pvButtonCancelTitle);
        setWindowTitle(pvTitle);
        // Only "N" (any case) hides cancel; an empty or any other value shows both buttons.
        layoutButtons(pvReturn.compare(u"N", Qt::CaseInsensitive) == 0);
        setFixedSize(twipsToPixels(kWidthTwips),
                     twipsToPixels(pbShortSize ? kShortHeightTwips : kTallHeightTwips));
        FormCenter(*this);
        // Reset before exec so the title-bar close, which bypasses both handlers, answers false
        // even after an earlier call answered true.
        m_answer = false;
        exec();
        return m_answer;
    } catch (...) {
        ShowErrMsg(QStringLiteral("frmSure_ShowMsg"));
        return false;
    }
}

bool frmSure_SHOWMSG(const QString& pvMsg, const QString& pvTitle, const QString& pvReturn,
                     const QString& pvButtonOKTitle, const QString& pvButtonCancelTitle,
                     bool pbShortSize) {
    return sharedDialog<FrmSure>().SHOWMSG(pvMsg, pvTitle, pvReturn, pvButtonOKTitle,
                                           pvButtonCancelTitle, pbShortSize);
}

} // namespace zpx
