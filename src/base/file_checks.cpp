#include "file_checks.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <algorithm>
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
    // The path is walked a component at a time, as the kernel walks it, with each
    // link's target spliced in; `walked` holds no link, so ".." simply steps back.
    QStringList rest = path.split(u'/', Qt::SkipEmptyParts);
    QString walked = path.startsWith(u'/') ? QString() : QDir::currentPath();
    int links = 0;
    bool beyondExisting = false; // past a missing component there is no link to judge
    while (!rest.isEmpty()) {
        const QString part = rest.takeFirst();
        if (part == u".")
            continue;
        if (part == u"..") {
            walked.truncate(std::max<qsizetype>(0, walked.lastIndexOf(u'/')));
            continue;
        }
        const QString current = walked + u'/' + part;
        struct stat link {};
        if (!beyondExisting && ::lstat(QFile::encodeName(current).constData(), &link) != 0)
            beyondExisting = true;
        if (beyondExisting || !S_ISLNK(link.st_mode)) {
            walked = current;
            continue;
        }
        if (++links > kMaxLinks)
            return {path, systemReason(ELOOP)};
        const QString folderPath = walked.isEmpty() ? QStringLiteral("/") : walked;
        struct stat folder {};
        if (::stat(QFile::encodeName(folderPath).constData(), &folder) != 0)
            return {path, systemReason(errno)};
        if (!mayFollow(link, folder))
            return {path, QStringLiteral("the symbolic link %1 belongs to another user in a sticky "
                                         "folder everyone may write; it is not followed")
                              .arg(current)};
        const std::optional<QString> target = linkTarget(current);
        if (!target)
            return {path, systemReason(errno == 0 ? ENAMETOOLONG : errno)};
        if (target->startsWith(u'/'))
            walked.clear();
        rest = target->split(u'/', Qt::SkipEmptyParts) + rest;
    }
    // Without links the path stays as it was given.
    if (links == 0)
        return {path, {}};
    return {walked.isEmpty() ? QStringLiteral("/") : walked, {}};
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
