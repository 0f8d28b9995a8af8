#include "file_checks.h"

#include <QFile>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zpx {

namespace {

// The kernel gives up after this many links in one lookup (ELOOP).
constexpr int kMaxLinks = 40;

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The folder part of `path` as written, without resolving "..": the folder the
// kernel looks the last component up in.
QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// The kernel's may_follow_link(): allowed unless the folder is sticky and writable
// by everyone and the link belongs to neither the follower nor the folder's owner.
bool mayFollow(const struct stat& link, const struct stat& folder) {
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    return (folder.st_mode & kShared) != kShared || link.st_uid == ::geteuid() ||
           link.st_uid == folder.st_uid;
}

std::optional<QString> linkTarget(const QString& link) {
    std::array<char, PATH_MAX> buffer{};
    const ssize_t length =
        ::readlink(QFile::encodeName(link).constData(), buffer.data(), buffer.size());
    if (length < 0 || static_cast<size_t>(length) >= buffer.size())
        return std::nullopt;
    return QFile::decodeName(QByteArray(buffer.data(), length));
}

} // namespace

OutputTarget resolveOutputTarget(const QString& path) {
    QString current = path;
    for (int links = 0; links < kMaxLinks; ++links) {
        struct stat link {};
        if (::lstat(QFile::encodeName(current).constData(), &link) != 0 || !S_ISLNK(link.st_mode))
            return {current, {}};
        const QString folderPath = folderOf(current);
        struct stat folder {};
        if (::stat(QFile::encodeName(folderPath).constData(), &folder) != 0)
            return {current, systemReason(errno)};
        if (!mayFollow(link, folder))
            return {current,
                    QStringLiteral("the symbolic link %1 belongs to another user in a sticky "
                                   "folder everyone may write; it is not followed")
                        .arg(current)};
        const std::optional<QString> target = linkTarget(current);
        if (!target)
            return {current, systemReason(errno == 0 ? ENAMETOOLONG : errno)};
        current = target->startsWith(u'/') ? *target : folderPath + u'/' + *target;
    }
    return {current, systemReason(ELOOP)};
}

int UniqueFd::reset() {
    if (m_fd < 0)
        return 0;
    const int result = ::close(m_fd);
    m_fd = -1;
    return result == 0 ? 0 : errno;
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, QString* error) {
    const auto fail = [error](const QString& reason) -> std::optional<QByteArray> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    const QString tooLarge = QStringLiteral("larger than %1 bytes").arg(maxBytes);
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for ever.
    const UniqueFd fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.isOpen())
        return fail(systemReason(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return fail(systemReason(errno));
    if (!S_ISREG(info.st_mode))
        return fail(QStringLiteral("not a regular file"));
    if (info.st_size > maxBytes)
        return fail(tooLarge);
    // Read to the end, but never past the cap: the file may grow while it is read.
    QByteArray bytes;
    std::array<char, 65536> block{};
    while (true) {
        const ssize_t got = ::read(fd.get(), block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(systemReason(errno));
        if (got == 0)
            return bytes;
        if (bytes.size() + got > maxBytes)
            return fail(tooLarge);
        bytes.append(block.data(), got);
    }
}

} // namespace zpx
