#include "params/ui/run_cancel_button.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace zpx {

namespace {
// A run shorter than this never shows the button, so quick reports do not flicker.
constexpr qint64 kOfferAfterMs = 300;
// Taking input more often would cost the run time and gain the user nothing.
constexpr qint64 kInputEveryMs = 100;
} // namespace

RunCancelButton::RunCancelButton(QWidget& screen, QWidget& anchor)
    : QWidget(&screen, Qt::Tool | Qt::FramelessWindowHint)
    , m_anchor(anchor) {
    setObjectName(QStringLiteral("fraCancelRun"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = new QPushButton(QStringLiteral("取消 (Esc)"), this);
    m_button->setObjectName(QStringLiteral("cmdCancelRun"));
    row->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &RunCancelButton::cancel);
}

void RunCancelButton::begin(std::function<void()> cancel) {
    m_cancel = std::move(cancel);
    m_running.start();
    m_sinceInput.invalidate();
    qApp->installEventFilter(this);
}

void RunCancelButton::end() {
    qApp->removeEventFilter(this);
    m_cancel = nullptr;
    hide();
}

void RunCancelButton::takeInput() {
    if (!m_cancel || (m_sinceInput.isValid() && m_sinceInput.elapsed() < kInputEveryMs))
        return;
    if (m_running.elapsed() >= kOfferAfterMs)
        offer();
    QApplication::processEvents();
    m_sinceInput.start();
}

// Over the anchor, enabled although the screen is not (a window may be).
void RunCancelButton::offer() {
    if (isVisible() || QApplication::activeModalWidget())
        return;
    setGeometry(QRect(m_anchor.mapToGlobal(QPoint(0, 0)), m_anchor.size()));
    setEnabled(true);
    show();
    raise();
}

void RunCancelButton::cancel() {
    if (!m_cancel)
        return;
    m_cancel();
    m_button->setEnabled(false); // pressed once is enough; the run ends at its next step
}

// A dialog or preview of the run blocks the button: it goes until the run goes on.
bool RunCancelButton::event(QEvent* event) {
    if (event->type() == QEvent::WindowBlocked)
        hide();
    else if (event->type() == QEvent::Show)
        m_button->setEnabled(true);
    return QWidget::event(event);
}

// Esc in any window of the program while the button is offered.
bool RunCancelButton::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && isVisible() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        cancel();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zpx
