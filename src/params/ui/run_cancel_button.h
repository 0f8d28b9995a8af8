#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

class QPushButton;

namespace zpx {

// 取消 for a running report. The parameter screen is disabled while a report runs, so
// the button is a small window of its own over the status line's right end. The
// report runs on a worker thread while the window thread stays free, so the button
// appears a moment after the run began, hides while a dialog or preview blocks it,
// and asks the run to stop when pressed or when Esc is pressed.
class RunCancelButton : public QWidget {
    Q_OBJECT
public:
    // A window of `screen`, laid over `anchor` when shown.
    RunCancelButton(QWidget& screen, QWidget& anchor);

    // A run begins; `cancel` asks it to stop. A run begun while another goes on (an
    // item opened from a ranking's preview) takes the button until it ends.
    void begin(std::function<void()> cancel);
    // The run is over: the button goes, or goes back to the run before it.
    void end();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Run {
        std::function<void()> cancel;
        QElapsedTimer running;
    };
    void offerOrHide();
    void cancel();

    QWidget& m_screen;
    QWidget& m_anchor;
    QPushButton* m_button = nullptr;
    std::vector<Run> m_runs; // the innermost last
    QTimer m_check;
};

} // namespace zpx
