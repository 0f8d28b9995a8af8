#pragma once

#include <QByteArray>
#include <QString>
#include <map>

// Builds and reads OLE2 compound documents for the workbook tests, straight through
// libgsf: streams by path ("Workbook", "Macros/Module1"), storages made as needed.
namespace zpx::test {

using OleStreams = std::map<QString, QByteArray>;

bool writeOleFile(const QString& path, const OleStreams& streams);
// Every stream of the document by path; empty when it cannot be read.
OleStreams readOleFile(const QString& path);

} // namespace zpx::test
