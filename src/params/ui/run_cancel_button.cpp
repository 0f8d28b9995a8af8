#include "params/ui/run_cancel_button.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace zpx {

namespace {
// A run shorter than this never shows the button, so quick reports do not flicker.
constexpr qint64 kOfferAfterMs = 300;
// How often the window thread looks whether to offer or hide the button.
constexpr int kCheckEveryMs = 50;
} // namespace

RunCancelButton::RunCancelButton(QWidget& screen, QWidget& anchor)
    : QWidget(&screen, Qt::Tool | Qt::FramelessWindowHint)
    , m_screen(screen)
    , m_anchor(anchor) {
    setObjectName(QStringLiteral("fraCancelRun"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = new QPushButton(QStringLiteral("取消 (Esc)"), this);
    m_button->setObjectName(QStringLiteral("cmdCancelRun"));
    row->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &RunCancelButton::cancel);
    m_check.setInterval(kCheckEveryMs);
    connect(&m_check, &QTimer::timeout, this, &RunCancelButton::offerOrHide);
}

void RunCancelButton::begin(std::function<void()> cancel) {
    if (m_runs.empty())
        qApp->installEventFilter(this);
    m_runs.push_back({std::move(cancel), {}});
    m_runs.back().running.start();
    hide();
    m_check.start();
}

void RunCancelButton::end() {
    if (!m_runs.empty())
        m_runs.pop_back();
    hide();
    if (m_runs.empty()) {
        m_check.stop();
        qApp->removeEventFilter(this);
    }
}

// Over the anchor, enabled although the screen is not, while the screen is busy with
// the run (a report that leaves the screen enabled can be left as it is) and no
// dialog or preview of the run is up.
void RunCancelButton::offerOrHide() {
    if (m_runs.empty())
        return;
    const bool wanted = m_runs.back().running.elapsed() >= kOfferAfterMs && !m_screen.isEnabled() &&
                        !QApplication::activeModalWidget();
    if (!wanted) {
        if (isVisible())
            hide();
        return;
    }
    if (isVisible())
        return;
    setGeometry(QRect(m_anchor.mapToGlobal(QPoint(0, 0)), m_anchor.size()));
    setEnabled(true);
    show();
    raise();
}

void RunCancelButton::cancel() {
    if (m_runs.empty() || !m_runs.back().cancel)
        return;
    m_runs.back().cancel();
    m_button->setEnabled(false); // pressed once is enough; the run stops at once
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
