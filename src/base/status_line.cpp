/*
 * DispElaMsg shows a message at full flood, lets events run, beeps twice, pauses, then clears the
 * fill; Wait sleeps the calling thread.
 */
#include "status_line.h"

#include "logs.h"
#include "ui_hooks.h"

#include <QThread>

namespace zpx {

void DispElaMsg(StatusLine& line, const QString& text) {
    try {
        line.setText(text);
        line.setFloodPercent(100);
        ui().processEvents();
        ui().beep();
        ui().beep();
        ui().pause(200);
        line.setFloodPercent(0);
    } catch (...) {
        ShowErrMsg(QStringLiteral("DispElaMsg"));
    }
}

void Wait(double seconds) {
    // Fractions of a millisecond are dropped; zero or negative waits return at once.
    const auto ms = static_cast<long>(seconds * 1000);
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

} // namespace zpx
