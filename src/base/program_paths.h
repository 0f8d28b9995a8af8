#pragma once

#include <QString>

// Where the program lives: the program folder (the executable's folder), its name
// (the executable's file name without extension) and the DAT and LOG folders beside it.
namespace zpx {

QString programFolder();
QString programName();
QString dataFolder(); // program folder + "/../DAT/"
QString logFolder();  // program folder + "/../LOG/"

// Where the logs are written: LOG beside the program when that folder can be written
// (it is made when missing), else the user's own $XDG_STATE_HOME/zpx/LOG/ (default
// ~/.local/state/zpx/LOG/), as for an installed program run by an ordinary user.
struct LogLocation {
    QString folder;     // ends in '/'
    bool besideProgram; // false: the fall-back in the user's state folder
};
LogLocation writableLogLocation();

// Tests and tools that act for another program folder set it here.
void setProgramLocation(const QString& folder, const QString& name);

} // namespace zpx
