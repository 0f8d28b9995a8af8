#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace zpx {

// Holds a lock named after the program for as long as it lives; a second holder of
// the same name in another process is refused.
class SingleInstance {
public:
    explicit SingleInstance(const QString& programName);
    bool isFirst() const { return m_first; }
    static QString lockPath(const QString& programName);

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_first = false;
};

} // namespace zpx
