#pragma once

#include "set_right.h"

#include <functional>

namespace zpx {

// What the start-up sequence needs of the main window: the rights check hides its
// buttons, then it is placed at the bottom-right corner and shown.
class StartupForm : public RightsTarget {
public:
    virtual void placeBottomRight() = 0;
    virtual void showForm() = 0;
};

// The start-up chain after the single-instance test: settings, message catalogue,
// head-office connection, database parameters, the main form (created by
// `createMainForm`, which must keep it alive), the rights check, placement and show.
// True when the main form is shown and the program now runs on its events; false
// when the program is to end (the reason has been shown).
bool sub_Main(const std::function<StartupForm&()>& createMainForm);

// The desktop's menu entry starts the program with kDesktopMenuArgument. Only the
// main menu signs a user in and hands over the database; without that hand-over the
// box says how the program is started, and false tells the caller to end.
inline constexpr const char* kDesktopMenuArgument = "--from-desktop-menu";
bool desktopMenuStartHasHandOver();

} // namespace zpx
