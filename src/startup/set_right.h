#pragma once

#include <QString>

namespace zpx {

// The controls of a form that the rights check may hide, addressed by object name.
// A form without a control of that name ignores the request.
class RightsTarget {
public:
    virtual ~RightsTarget() = default;
    virtual void hideControl(const QString& objectName) = 0;
};

// Takes over the main menu's hand-over (menu connection, group, user), clears it,
// and checks in the menu database that the user exists and that the group may run
// program `progID`. True when the program may run; then the buttons of `form` that
// the group may not use are hidden. False with the reason in `pvMsg` (it may stay
// empty when a message box has already been shown).
bool SetRight(const QString& progID, QString& pvMsg, RightsTarget* form);

} // namespace zpx
