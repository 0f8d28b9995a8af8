#pragma once

#include <QStringList>

// `ZPX0417 serve`: the reports for phones and browsers, over HTTP on this machine's
// loopback or behind TLS elsewhere, with the desktop's users and rights.
namespace zpx {

bool isServeInvocation(const QStringList& args);
QString serveUsage();
// main()'s entry for `ZPX0417 serve …`; the exit status.
int serveMain(int argc, char** argv);

} // namespace zpx
