#pragma once

#include <QString>

namespace zpx {

// Thrown by hooks that end the program without ending the process (tests, the
// batch command's error path). Routines that may end the program let it pass
// through their catch-all blocks.
struct ProgramExit {
    int code = 0;
};

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, YesNo, OkCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No };

// What the base routines ask of the user interface: the beep, message boxes, the
// mouse pointer, painting the screen and ending the program. The desktop program
// installs a Qt implementation; the batch command writes to standard error; tests
// record every call.
class UiHooks {
public:
    virtual ~UiHooks() = default;
    virtual void beep() = 0;
    virtual MsgAnswer messageBox(MsgIcon icon, const QString& text, const QString& title,
                                 MsgButtons buttons) = 0;
    // The program's own message window: text, title, OK caption; cancel hidden.
    virtual void messageWindow(const QString& text, const QString& title,
                               const QString& okCaption) = 0;
    virtual void resetMousePointer() = 0;
    virtual void processEvents() = 0;
    // The status line's fixed pause: the desktop waits so the message is seen
    // before a long query starts; batch runs and tests have nobody to show it to.
    virtual void pause(int milliseconds) = 0;
    // Ends the program (never returns in a real program; test hooks throw).
    [[noreturn]] virtual void exitProgram(int code) = 0;
};

// Writes messages to standard error and ends with std::exit; used until the
// program installs its own hooks.
class ConsoleUiHooks : public UiHooks {
public:
    void beep() override {}
    MsgAnswer messageBox(MsgIcon icon, const QString& text, const QString& title,
                         MsgButtons buttons) override;
    void messageWindow(const QString& text, const QString& title,
                       const QString& okCaption) override;
    void resetMousePointer() override {}
    void processEvents() override;
    void pause(int) override {}
    [[noreturn]] void exitProgram(int code) override;
};

UiHooks& ui();
// Installs hooks (not owned; they must outlive their use). nullptr restores the console hooks.
void setUiHooks(UiHooks* hooks);

} // namespace zpx
