#pragma once

#include "run_cancel.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace zpx {

// Who may read a written file: what the umask allows, narrowed to what the replaced
// file allowed when it was the caller's own; or its owner alone (files that hold
// scrambled passwords).
enum class FileAccess { AsBefore, OwnerOnly };

// How replacing a file ended. Nothing of the target changes unless it succeeded.
struct FileWriteResult {
    enum class Failure {
        None,
        ProtectedLink, // a symbolic link the kernel's protected_symlinks rule would not follow
        CannotOpen,    // the target (or a file beside it) cannot be created or written
        CannotWrite,   // a write, the sync or the rename failed: the old file stays
        Stopped,       // the run was stopped before the files were renamed
    };
    Failure failure = Failure::None;
    QString reason; // readable, the system's own words where it gave any

    bool ok() const { return failure == Failure::None; }
};

// Writes `bytes` to a temporary file in the target's folder and renames it over
// `path`, so a failure never leaves the old file deleted and the new one missing.
// A symbolic link that may be followed (see resolveOutputTarget) stays a link: the
// file it names is replaced.
FileWriteResult replaceFile(const QString& path, const QByteArray& bytes,
                            FileAccess access = FileAccess::AsBefore);

class FileBeside;

// Several files replaced together: each is written completely to a temporary file
// beside its target (stage), and only when all are, every one is renamed over its
// target at once (commit). Staged files not committed are removed when this goes, so
// a run that fails or is stopped before the commit leaves every target as it was.
class StagedFiles {
public:
    StagedFiles();
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Writes one file beside its target as replaceFile() does, without the rename.
    FileWriteResult stage(const QString& path, const QByteArray& bytes,
                          FileAccess access = FileAccess::AsBefore);
    // Renames every staged file over its target, unless `stop` was requested by then
    // (Failure::Stopped: nothing renamed). The renames cannot interleave with
    // exitRemovingTemporaries(). A rename that fails (the folders were checked when
    // staging, so hardly ever) leaves the files renamed before it in place.
    FileWriteResult commit(const CancelToken* stop = nullptr);

private:
    std::vector<std::unique_ptr<FileBeside>> m_files;
};

// Ends the process with `status` at once, from any thread, after removing every
// temporary file the program has open beside a target. Waits for a rename of files
// in progress to finish, so targets are never left half replaced.
[[noreturn]] void exitRemovingTemporaries(int status);

// replaceFile() as a yes or no, with the reason in `error` on failure.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                         FileAccess access = FileAccess::AsBefore);

// Appends bytes to a file (created when missing); false when it cannot.
bool appendToFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The call that makes a written file durable before it is renamed over the target
// (fsync). Tests put one in its place that fails as a dying disk does; returns the
// one it replaces.
using FileSync = int (*)(int fd);
FileSync setFileSync(FileSync sync);

} // namespace zpx
