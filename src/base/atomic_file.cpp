#include "atomic_file.h"

#include "file_checks.h"

#include <QFile>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zpx {

namespace {

using Failure = FileWriteResult::Failure;

std::atomic<FileSync> gFileSync{&::fsync};

QString systemReason(int error) {
    return QString::fromLocal8Bit(strerror(error));
}

FileWriteResult failed(Failure failure, const QString& reason) {
    return {failure, reason};
}

QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// Makes the rename itself durable. Best effort: the new file is already in place.
void syncFolder(const QString& folder) {
    const UniqueFd fd(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.isOpen())
        ::fsync(fd.get());
}

// Writes every byte through the descriptor, so that a write cut short (full disk,
// size limit) carries the system's own reason; "" when all was written.
QString writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return systemReason(written < 0 ? errno : ENOSPC);
        data += written;
        left -= written;
    }
    return {};
}

// Every temporary file the program has open beside a target, so that a process ended
// without unwinding (the time limit, a signal the run could not stop for) can remove
// them. A name is added and removed under the lock together with the file itself, and
// renames over targets happen under it too: whoever holds it sees every temporary
// file and no rename half done.
struct Temporaries {
    std::mutex mutex;
    std::vector<QByteArray> names;

    void forget(const QByteArray& name) { std::erase(names, name); }
};

Temporaries& temporaries() {
    static Temporaries registry;
    return registry;
}

} // namespace

// A new file beside the target, created exclusively (never through a link someone
// placed under its name) and removed again unless it was renamed over the target.
class FileBeside {
public:
    FileBeside(const QString& target, mode_t mode)
        : m_target(target) {
        const QString stem = folderOf(target) + QStringLiteral("/.") +
                             target.mid(target.lastIndexOf(u'/') + 1) + u'.';
        const std::lock_guard lock(temporaries().mutex);
        for (int attempt = 0; attempt < 100 && !m_fd.isOpen(); ++attempt) {
            const QByteArray name = QFile::encodeName(
                stem + QString::number(QRandomGenerator::system()->generate(), 36));
            m_fd =
                UniqueFd(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
            if (m_fd.isOpen())
                m_name = name;
            else if (errno != EEXIST)
                break;
        }
        m_openError = m_fd.isOpen() ? 0 : errno;
        if (m_fd.isOpen())
            temporaries().names.push_back(m_name);
    }
    ~FileBeside() {
        m_fd.reset();
        if (m_name.isEmpty())
            return;
        const std::lock_guard lock(temporaries().mutex);
        ::unlink(m_name.constData());
        temporaries().forget(m_name);
    }
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    bool isOpen() const { return m_fd.isOpen(); }
    int openError() const { return m_openError; }
    int fd() const { return m_fd.get(); }
    const QString& target() const { return m_target; }
    // Closes the file; a failed close may be a failed write: "" when it went well.
    QString close() {
        const int error = m_fd.reset();
        return error == 0 ? QString() : systemReason(error);
    }
    // Renames the closed file over its target; the caller holds the lock of
    // temporaries(), and makes the rename durable (syncFolder) once it let go of it.
    // "" when it went well.
    QString renameOverTarget() {
        if (::rename(m_name.constData(), QFile::encodeName(m_target).constData()) != 0)
            return systemReason(errno);
        temporaries().forget(m_name);
        m_name.clear();
        return {};
    }

private:
    QString m_target;
    UniqueFd m_fd;
    QByteArray m_name;
    int m_openError = 0;
};

namespace {

// The new file keeps no more of the replaced file's permission bits than the umask
// gave it (0 or the system's error number). Only the caller's own file counts: bits
// that another user set (0666 on a file planted in a shared folder) are not taken over.
int narrowToReplaced(int fd, mode_t replacedMode) {
    struct stat created {};
    if (::fstat(fd, &created) != 0)
        return errno;
    const mode_t mode = created.st_mode & replacedMode & 0777;
    return mode == (created.st_mode & 0777) || ::fchmod(fd, mode) == 0 ? 0 : errno;
}

} // namespace

FileSync setFileSync(FileSync sync) {
    return gFileSync.exchange(sync ? sync : &::fsync);
}

namespace {

// The bytes complete in a closed temporary file beside the target of `path` (a link
// that may be followed leads to its file), every write, the sync and the close
// checked; `file` holds it, not yet renamed.
FileWriteResult writeBeside(const QString& path, const QByteArray& bytes, FileAccess access,
                            std::unique_ptr<FileBeside>& file) {
    const OutputTarget target = resolveOutputTarget(path);
    if (!target.refusal.isEmpty())
        return failed(Failure::ProtectedLink, target.refusal);
    const QByteArray targetName = QFile::encodeName(target.path);
    struct stat before {};
    const bool exists = ::stat(targetName.constData(), &before) == 0;
    if (exists && S_ISDIR(before.st_mode))
        return failed(Failure::CannotOpen, systemReason(EISDIR));
    // A device, FIFO or socket is never replaced by a file (root asked for /dev/null
    // would otherwise replace the system's own).
    if (exists && !S_ISREG(before.st_mode))
        return failed(Failure::CannotOpen, QStringLiteral("not a regular file"));
    // A file its owner made read-only is not replaced behind their back.
    if (exists && ::faccessat(AT_FDCWD, targetName.constData(), W_OK, AT_EACCESS) != 0)
        return failed(Failure::CannotOpen, systemReason(errno));

    // Set before a byte is written, so the content is never readable by others.
    const bool ownerOnly = access == FileAccess::OwnerOnly;
    file = std::make_unique<FileBeside>(target.path, ownerOnly ? S_IRUSR | S_IWUSR : 0666);
    if (!file->isOpen())
        return failed(Failure::CannotOpen, systemReason(file->openError()));
    if (!ownerOnly && exists && before.st_uid == ::geteuid())
        if (const int error = narrowToReplaced(file->fd(), before.st_mode); error != 0)
            return failed(Failure::CannotOpen, systemReason(error));

    // Every step is checked before the rename: a short write (full disk, file-size
    // limit), the sync to the disk and the close.
    if (const QString reason = writeAll(file->fd(), bytes); !reason.isEmpty())
        return failed(Failure::CannotWrite, reason);
    if (gFileSync.load()(file->fd()) != 0)
        return failed(Failure::CannotWrite, systemReason(errno));
    if (const QString reason = file->close(); !reason.isEmpty())
        return failed(Failure::CannotWrite, reason);
    return {};
}

} // namespace

FileWriteResult replaceFile(const QString& path, const QByteArray& bytes, FileAccess access) {
    std::unique_ptr<FileBeside> file;
    if (FileWriteResult written = writeBeside(path, bytes, access, file); !written.ok())
        return written;
    {
        const std::lock_guard lock(temporaries().mutex);
        if (const QString reason = file->renameOverTarget(); !reason.isEmpty())
            return failed(Failure::CannotWrite, reason);
    }
    syncFolder(folderOf(file->target()));
    return {};
}

StagedFiles::StagedFiles() = default;
StagedFiles::~StagedFiles() = default;

FileWriteResult StagedFiles::stage(const QString& path, const QByteArray& bytes,
                                   FileAccess access) {
    std::unique_ptr<FileBeside> file;
    FileWriteResult written = writeBeside(path, bytes, access, file);
    if (written.ok())
        m_files.push_back(std::move(file));
    return written;
}

FileWriteResult StagedFiles::commit(const CancelToken* stop) {
    {
        const std::lock_guard lock(temporaries().mutex);
        if (stop && stop->requested())
            return failed(Failure::Stopped,
                          QStringLiteral("stopped before the files were renamed"));
        for (const std::unique_ptr<FileBeside>& file : m_files)
            if (const QString reason = file->renameOverTarget(); !reason.isEmpty())
                return failed(Failure::CannotWrite, file->target() + QStringLiteral(": ") + reason);
    }
    for (const std::unique_ptr<FileBeside>& file : m_files)
        syncFolder(folderOf(file->target()));
    return {};
}

void exitRemovingTemporaries(int status) {
    // Held until the end: no file is created, renamed or removed meanwhile.
    temporaries().mutex.lock();
    for (const QByteArray& name : temporaries().names)
        ::unlink(name.constData());
    std::_Exit(status);
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                         FileAccess access) {
    const FileWriteResult result = replaceFile(path, bytes, access);
    if (!result.ok() && error)
        *error = result.reason;
    return result.ok();
}

bool appendToFile(const QString& path, const QByteArray& bytes, QString* error) {
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("No file name");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QString reason = writeAll(file.handle(), bytes);
    if (!reason.isEmpty() && error)
        *error = reason;
    return reason.isEmpty();
}

} // namespace zpx
