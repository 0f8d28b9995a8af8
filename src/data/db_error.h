#pragma once

#include "base/failure.h"

class QSqlError;

namespace zpx {

// A failure reported by a database client: the number follows the provider error
// codes of the original system (a failed open, a failed statement); the description
// carries the server's own code and text.
class DbError : public Failure {
public:
    static constexpr long kOpenFailed = -2147467259;      // 0x80004005
    static constexpr long kStatementFailed = -2147217900; // 0x80040E14
    static constexpr long kNoSuchColumn = 3265;

    DbError(long number, const QString& description, const QString& nativeCode = QString())
        : Failure(number, description)
        , m_nativeCode(nativeCode) {}

    static DbError fromSqlError(long number, const QSqlError& error);

    const QString& nativeCode() const noexcept { return m_nativeCode; }

private:
    QString m_nativeCode;
};

} // namespace zpx
