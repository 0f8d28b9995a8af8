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
#include <unistd.h>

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

    // Another user's link to a folder, on the way to a plain file, is followed.
    const QString viaFolder = test::plantLink(dir.filePath(QStringLiteral("tmp")), kSharedFolder,
                                              QStringLiteral("dir"), realFolder, test::kOtherUid);
    ASSERT_FALSE(viaFolder.isEmpty());
    EXPECT_TRUE(replaceFile(viaFolder + QStringLiteral("/plain.csv"), "report").ok());
    EXPECT_EQ(readFile(realFolder + QStringLiteral("/plain.csv")), QByteArray("report"));
}

} // namespace
} // namespace zpx
