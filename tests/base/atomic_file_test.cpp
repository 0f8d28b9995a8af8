#include "base/atomic_file.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace zpx {
namespace {

using Failure = FileWriteResult::Failure;

using test::readFile;

void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions) {
    ASSERT_NO_FATAL_FAILURE(test::writeFile(path, bytes));
    QFile::setPermissions(path, permissions);
}

// A disk that reports the sync as failed (EIO) has not kept the bytes: the rename
// must not happen, the old file stays and the reason is the system's own.
TEST(ReplaceFile, FailedSyncKeepsTheOldFileAndSaysWhy) {
    const QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("ranking.csv"));
    writeFile(target, "old report", QFile::ReadOwner | QFile::WriteOwner);
    const FileSync before = setFileSync([](int) {
        errno = EIO;
        return -1;
    });
    const auto restore = qScopeGuard([before] { setFileSync(before); });

    const FileWriteResult result = replaceFile(target, "new report");
    EXPECT_EQ(result.failure, Failure::CannotWrite);
    EXPECT_TRUE(result.reason.contains(QString::fromLocal8Bit(std::strerror(EIO))))
        << result.reason.toStdString();
    EXPECT_EQ(readFile(target), QByteArray("old report"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("ranking.csv")});
}

// Another user may plant a link in /tmp pointing at a file only root may write; the
// kernel's protected_symlinks rule decides which links at the final component are
// followed. Folders reached through links on the way are not its concern.
TEST(ReplaceFile, LinksAtTheTargetAreFollowedAsTheProtectedSymlinksRuleAllows) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting another user's link needs root";
    constexpr unsigned kSharedFolder = 01777;
    const unsigned me = ::geteuid();
    const QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim"));
    const QString realFolder = dir.filePath(QStringLiteral("real"));
    QDir().mkpath(realFolder);

    const struct {
        const char* name;
        unsigned folderMode;
        unsigned linkOwner;
        unsigned folderOwner;
        bool followed;
    } cases[] = {
        {"another user's link in a sticky folder everyone may write", kSharedFolder,
         test::kOtherUid, me, false},
        {"the caller's own link there", kSharedFolder, me, me, true},
        {"another user's link in a folder that is not sticky", 0777, test::kOtherUid, me, true},
        {"another user's link in a sticky folder only its owner may write", 01755, test::kOtherUid,
         me, true},
        {"another user's link in a sticky folder its group may write", 01775, test::kOtherUid, me,
         true},
        {"a link of the shared folder's owner", kSharedFolder, test::kOtherUid, test::kOtherUid,
         true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(victim, "secret", QFile::ReadOwner | QFile::WriteOwner);
        const QString folder = dir.filePath(QStringLiteral("shared%1").arg(n++));
        const QString link =
            test::plantLink(folder, c.folderMode, QStringLiteral("out.csv"), victim, c.linkOwner);
        ASSERT_FALSE(link.isEmpty()) << std::strerror(errno);
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), c.folderOwner, c.folderOwner), 0);

        const FileWriteResult result = replaceFile(link, "report");
        EXPECT_EQ(result.failure, c.followed ? Failure::None : Failure::ProtectedLink)
            << result.reason.toStdString();
        EXPECT_EQ(readFile(victim), c.followed ? QByteArray("report") : QByteArray("secret"));
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link itself stays";
        EXPECT_EQ(QFileInfo(victim).permissions(),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }

    // A link to a link: each one at the end of the path is judged.
    writeFile(victim, "secret", QFile::ReadOwner | QFile::WriteOwner);
    const QString planted = test::plantLink(dir.filePath(QStringLiteral("chain")), kSharedFolder,
                                            QStringLiteral("x"), victim, test::kOtherUid);
    const QString own = test::plantLink(realFolder, 0755, QStringLiteral("own.csv"), planted, me);
    ASSERT_FALSE(own.isEmpty());
    EXPECT_EQ(replaceFile(own, "report").failure, Failure::ProtectedLink);
    EXPECT_EQ(readFile(victim), QByteArray("secret"));
}

// A link to a folder on the way is judged by the same rule as one at the end, whatever
// the kernel's own protected_symlinks setting: another user's link in a shared sticky
// folder could otherwise steer a report into one of the caller's folders.
TEST(ReplaceFile, LinksToFoldersOnTheWayAreJudgedByTheSameRule) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting another user's link needs root";
    const unsigned me = ::geteuid();
    const QTemporaryDir dir;
    const QString realFolder = dir.filePath(QStringLiteral("real"));
    QDir().mkpath(realFolder + QStringLiteral("/sub"));
    const struct {
        const char* name;
        unsigned folderMode;
        unsigned linkOwner;
        bool followed;
    } cases[] = {
        {"another user's link in a sticky folder everyone may write", 01777, test::kOtherUid,
         false},
        {"the caller's own link there", 01777, me, true},
        {"another user's link in a folder that is not sticky", 0777, test::kOtherUid, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = realFolder + QStringLiteral("/plain%1.csv").arg(n);
        const QString link =
            test::plantLink(dir.filePath(QStringLiteral("tmp%1").arg(n++)), c.folderMode,
                            QStringLiteral("dir"), realFolder, c.linkOwner);
        ASSERT_FALSE(link.isEmpty());
        const QString path = link + QStringLiteral("/sub/../") + QFileInfo(target).fileName();
        const FileWriteResult result = replaceFile(path, "report");
        EXPECT_EQ(result.failure, c.followed ? Failure::None : Failure::ProtectedLink)
            << result.reason.toStdString();
        EXPECT_EQ(QFile::exists(target), c.followed);
        if (!c.followed) {
            EXPECT_TRUE(result.reason.contains(link)) << result.reason.toStdString();
        }
    }
}

// A written file never keeps more permission bits than the umask gives a new one, nor
// bits another user set on the file it replaces (0666 on a planted file would let
// that user change the report).
TEST(ReplaceFile, PermissionsStayWithinTheUmaskAndTheCallersOwn) {
    const QTemporaryDir dir;
    const mode_t saved = ::umask(022);
    const auto restore = qScopeGuard([saved] { ::umask(saved); });
    constexpr int kNone = -1;
    const unsigned me = ::geteuid();
    const struct {
        const char* name;
        mode_t umask;
        int existing; // kNone: no file yet
        unsigned owner;
        FileAccess access;
        mode_t expected;
    } cases[] = {
        {"a new file", 022, kNone, me, FileAccess::AsBefore, 0644},
        {"the caller's 0600 stays", 022, 0600, me, FileAccess::AsBefore, 0600},
        {"the caller's 0640 stays", 022, 0640, me, FileAccess::AsBefore, 0640},
        {"the caller's 0666 within umask 022", 022, 0666, me, FileAccess::AsBefore, 0644},
        {"umask 077 narrows the caller's 0644", 077, 0644, me, FileAccess::AsBefore, 0600},
        {"another user's 0666", 022, 0666, test::kOtherUid, FileAccess::AsBefore, 0644},
        {"another user's 0600", 022, 0600, test::kOtherUid, FileAccess::AsBefore, 0644},
        {"owner only", 0, 0666, me, FileAccess::OwnerOnly, 0600},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.owner != me && me != 0)
            continue; // another user's file needs root to plant
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("f%1").arg(n++)));
        if (c.existing != kNone) {
            ASSERT_NO_FATAL_FAILURE(test::writeFile(QFile::decodeName(path), "old"));
            ASSERT_EQ(::chown(path.constData(), c.owner, c.owner), 0);
            ASSERT_EQ(::chmod(path.constData(), static_cast<mode_t>(c.existing)), 0);
        }
        ::umask(c.umask);
        ASSERT_TRUE(replaceFile(QFile::decodeName(path), "new", c.access).ok());
        ::umask(022);
        struct stat written {};
        ASSERT_EQ(::stat(path.constData(), &written), 0);
        EXPECT_EQ(written.st_mode & 07777, c.expected);
        EXPECT_EQ(written.st_uid, me);
        EXPECT_EQ(readFile(QFile::decodeName(path)), QByteArray("new"));
    }
}

// A device, FIFO or socket named as the target is never replaced by a regular file:
// root writing a report to /dev/null must not replace the system's /dev/null.
TEST(ReplaceFile, DevicesAndFifosAreRefusedAndStayAsTheyWere) {
    const QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0644), 0);
    std::vector<QByteArray> targets{fifo};
    const QByteArray device = QFile::encodeName(dir.filePath(QStringLiteral("nulldev")));
    if (::mknod(device.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) // root only
        targets.push_back(device);
    const QByteArray link = QFile::encodeName(dir.filePath(QStringLiteral("link")));
    ASSERT_EQ(::symlink(targets.back().constData(), link.constData()), 0);
    const mode_t kind = targets.back() == fifo ? S_IFIFO : S_IFCHR;
    targets.push_back(link);
    for (const QByteArray& target : targets) {
        SCOPED_TRACE(target.constData());
        const FileWriteResult result = replaceFile(QFile::decodeName(target), "report");
        EXPECT_EQ(result.failure, Failure::CannotOpen);
        struct stat after {};
        ASSERT_EQ(::stat(target.constData(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, target == fifo     ? S_IFIFO
                                          : target == device ? S_IFCHR
                                                             : kind);
    }
    EXPECT_TRUE(QFileInfo(QFile::decodeName(link)).isSymLink());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
              static_cast<qsizetype>(targets.size()));
}

} // namespace
} // namespace zpx
