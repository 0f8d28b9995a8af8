#pragma once

#include "user_directory.h"

#include <QString>
#include <QTextStream>
#include <chrono>

namespace zpx::serve {

struct ServerSettings {
    QString address = QStringLiteral("127.0.0.1");
    int port = 8417;
    QString tlsCertificate; // both or neither
    QString tlsKey;
    Directory directory;
    QString program; // the ZPX0417 that runs each report
    int workers = 2;
    int queueLength = 8;
    std::chrono::seconds timeout{120};
    std::chrono::seconds idle{15 * 60};
    std::chrono::seconds readTimeout{10};
    QString requestLog;
};

// Serves the sign-in page, the report form and the reports until SIGINT or SIGTERM;
// the exit status. Messages for the operator go to `err`.
int runReportServer(const ServerSettings& settings, QTextStream& err);

} // namespace zpx::serve
