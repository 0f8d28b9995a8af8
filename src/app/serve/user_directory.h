#pragma once

#include "sessions.h"

#include <QString>
#include <variant>

namespace zpx::serve {

// Where the server looks users up: the menu database (ID_User, ID_Right), the head
// office (stores, store rights, categories) and the server's setting file, which
// gives each user the group the main menu would hand to the desktop.
struct Directory {
    QString menuConnection;
    QString headOfficeConnection;
    QString settingsFile; // [GROUPS] UserID=GrpID
    QString apid;         // the application the rights rows belong to
    QString progID;       // this program's id in ID_Right
};

enum class SignInRefusal {
    BadCredentials, // no such user or a wrong password: the same answer for both
    NoGroup,        // the setting file gives the user no group
    NoRightRecord,  // ID_Right has no row for the group and this program
    NoRunRight,     // the row's RFlag is 'N'
    Unavailable,    // a database could not be read
};

using SignInResult = std::variant<UserChoices, SignInRefusal>;

// Checks a user id and password as the main menu stores them (the password kept
// scrambled with the installation's key, compared in constant time), then the
// group's right to run this program exactly as the desktop's start-up does, and reads
// what the user may choose. Opens its own connections, so any thread may call it.
SignInResult signIn(const Directory& directory, const QString& userID, const QString& password);

} // namespace zpx::serve
