#pragma once

#include "base/ui_hooks.h"

namespace zpx {

// The desktop program's answers to what the base routines ask of the user interface:
// message boxes with the program title, the program's own message window, the
// system beep, painting, ending the program. Callable from any thread: windows and
// sounds are the window thread's, and a worker waits for its answer.
class GuiUiHooks : public UiHooks {
public:
    void beep() override;
    MsgAnswer messageBox(MsgIcon icon, const QString& text, const QString& title,
                         MsgButtons buttons) override;
    void messageWindow(const QString& text, const QString& title,
                       const QString& okCaption) override;
    void resetMousePointer() override;
    void processEvents() override;
    void pause(int milliseconds) override;
    [[noreturn]] void exitProgram(int code) override;

private:
    static MsgAnswer showMessageBox(MsgIcon icon, const QString& text, const QString& title,
                                    MsgButtons buttons);
};

} // namespace zpx
