#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>

// Checks on the files the program writes and reads that others may have placed.
namespace zpx {

// Owns a file descriptor and closes it when it goes out of scope.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1)
        : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Closes now; the system's error number of the close, 0 when it went well.
    int reset();

private:
    int m_fd;
};

// The file a write to `path` lands in. Every symbolic link on the way, the final
// component and the folders before it, is followed as the kernel's protected_symlinks
// rule follows a final one: a link in a folder that is both sticky and writable by
// everyone (such as /tmp) is followed only when the caller (effective uid) or the
// folder's owner owns it, whatever the kernel's own setting. Elsewhere links are
// followed as usual.
struct OutputTarget {
    QString path;    // the file to replace: `path` itself when it is no link
    QString refusal; // why a link may not be followed; "" when the write may go ahead
};

OutputTarget resolveOutputTarget(const QString& path);

// The bytes of a regular file of at most `maxBytes`; nullopt with the reason in
// `error` for anything else. A device or FIFO is refused without being read: it is
// opened without blocking and checked on the open descriptor.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes,
                                          QString* error = nullptr);

} // namespace zpx
