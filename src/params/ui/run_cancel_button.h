#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <functional>

class QPushButton;

namespace zpx {

// 取消 for a running report. The parameter screen is disabled while a report runs, so
// the button is a small window of its own over the status line's right end. It
// appears once a run has gone on for a moment, hides while a dialog or preview blocks
// it, and asks the run to stop when pressed or when Esc is pressed.
class RunCancelButton : public QWidget {
    Q_OBJECT
public:
    // A window of `screen`, laid over `anchor` when shown.
    RunCancelButton(QWidget& screen, QWidget& anchor);

    // A run begins; `cancel` asks it to stop.
    void begin(std::function<void()> cancel);
    // The run is over: the button goes.
    void end();
    // Called by the run between statements: offers the button once the run has gone on
    // for a moment and lets the user interface take input, at most every 100 ms.
    void takeInput();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void offer();
    void cancel();

    QWidget& m_anchor;
    QPushButton* m_button = nullptr;
    std::function<void()> m_cancel;
    QElapsedTimer m_running;
    QElapsedTimer m_sinceInput;
};

} // namespace zpx
