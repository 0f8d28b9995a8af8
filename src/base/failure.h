#pragma once

#include <QString>
#include <stdexcept>

namespace zpx {

// A failure carries a number and a description, like the run-time errors the
// error records report ("執行錯誤, 代碼: <number>" / "訊息: <description>").
class Failure : public std::runtime_error {
public:
    Failure(long number, const QString& description)
        : std::runtime_error(description.toStdString())
        , m_number(number)
        , m_description(description) {}

    long number() const noexcept { return m_number; }
    const QString& description() const noexcept { return m_description; }

private:
    long m_number;
    QString m_description;
};

// Run-time error numbers used for failures that do not come from a database.
namespace ErrNo {
inline constexpr long InvalidCall = 5;
inline constexpr long OutOfMemory = 7;
inline constexpr long UserInterrupt = 18;
inline constexpr long TypeMismatch = 13;
inline constexpr long Internal = 51;
inline constexpr long FileNotFound = 53;
inline constexpr long PathNotFound = 76;
inline constexpr long PermissionDenied = 70;
} // namespace ErrNo

// Number and description of the failure now being handled: call inside a catch
// block (std::current_exception). Outside one it gives {0, ""}.
struct FailureInfo {
    long number = 0;
    QString description;
};
FailureInfo currentFailure();

} // namespace zpx
