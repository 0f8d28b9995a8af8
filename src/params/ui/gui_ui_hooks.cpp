#include "params/ui/gui_ui_hooks.h"

#include "base/main_thread.h"
#include "base/status_line.h"
#include "params/ui/frm_sure.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

namespace zpx {

namespace {

QMessageBox::Icon boxIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

// A report run on a worker thread asks the window's thread for every window and sound;
// it waits for an answer where one is asked.
void GuiUiHooks::beep() {
    postToMainThread([] { QApplication::beep(); });
}

MsgAnswer GuiUiHooks::messageBox(MsgIcon icon, const QString& text, const QString& title,
                                 MsgButtons buttons) {
    return onMainThread([&] { return showMessageBox(icon, text, title, buttons); });
}

MsgAnswer GuiUiHooks::showMessageBox(MsgIcon icon, const QString& text, const QString& title,
                                     MsgButtons buttons) {
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    switch (buttons) {
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Cancel:
        return MsgAnswer::Cancel;
    default:
        return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
    }
}

void GuiUiHooks::messageWindow(const QString& text, const QString& title,
                               const QString& okCaption) {
    onMainThread([&] { frmSure_SHOWMSG(text, title, QStringLiteral("N"), okCaption); });
}

void GuiUiHooks::resetMousePointer() {
    postToMainThread([] {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    });
}

// The window's thread paints by itself while a worker runs a report.
void GuiUiHooks::processEvents() {
    if (onMainThreadNow())
        QApplication::processEvents();
}

void GuiUiHooks::pause(int milliseconds) {
    Wait(milliseconds / 1000.0);
}

// Ends the process at once: every window, previews included, ends with it. The
// exit handlers are skipped on purpose: they would tear down windows and database
// connections that are still open after Qt's own globals are gone, and crash.
// Nothing is lost: logs, settings and exported files are complete when written.
void GuiUiHooks::exitProgram(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace zpx
