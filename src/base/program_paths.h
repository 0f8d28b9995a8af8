#pragma once

#include <QString>

// Where the program lives: the program folder (the executable's folder), its name
// (the executable's file name without extension) and the DAT and LOG folders beside it.
namespace zpx {

QString programFolder();
QString programName();
QString dataFolder(); // program folder + "/../DAT/"
QString logFolder();  // program folder + "/../LOG/"

// Tests and tools that act for another program folder set it here.
void setProgramLocation(const QString& folder, const QString& name);

} // namespace zpx
