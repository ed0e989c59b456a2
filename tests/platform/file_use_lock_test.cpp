// The use lock of a shared file: who holds it, and its lock file, which goes
// with its last holder and never while anyone holds it.  Open-file-description
// locks make two holders in one process exclude each other as two
// workstations do, so threads stand in for workstations here.

#include "platform/current_error.h"
#include "platform/file_use_lock.h"
#include "platform/sql/db_error.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <vector>

namespace qb {
namespace {

using Mode = FileUseLock::Mode;

class UseLock : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath("set.AIS");
        QFile f(m_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    bool lockFileExists() const { return QFileInfo::exists(FileUseLock::lockPath(m_file)); }

    QTemporaryDir m_dir;
    QString m_file;
};

TEST_F(UseLock, TheLockFileGoesWithItsLastHolderOnly) {
    auto first = FileUseLock::acquire(m_file, Mode::Shared);
    auto second = FileUseLock::acquire(m_file, Mode::Shared);
    ASSERT_TRUE(first.ok() && second.ok());
    auto refused = FileUseLock::acquire(m_file, Mode::Exclusive);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, DbErrc::InUse);
    EXPECT_EQ(refused.error().text, "文件'" + m_file + "'正在被使用。");
    ClearCurrentError();

    first->reset();
    EXPECT_TRUE(lockFileExists());  // the second holder still has it
    EXPECT_FALSE(FileUseLock::acquire(m_file, Mode::Exclusive).ok());
    ClearCurrentError();
    FileUseLock::removeIfUnused(m_file);
    EXPECT_TRUE(lockFileExists());

    second->reset();
    EXPECT_FALSE(lockFileExists());

    auto exclusive = FileUseLock::acquire(m_file, Mode::Exclusive);
    ASSERT_TRUE(exclusive.ok());
    EXPECT_FALSE(FileUseLock::acquire(m_file, Mode::Shared).ok());
    ClearCurrentError();
    exclusive->reset();
    EXPECT_FALSE(lockFileExists());
    EXPECT_TRUE(FileUseLock::acquire(m_file, Mode::Shared).ok());
}

// What a killed holder leaves: a lock file nobody holds.
TEST_F(UseLock, ALeftLockFileIsRemovedWhenNobodyHoldsIt) {
    {
        QFile stale(FileUseLock::lockPath(m_file));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    FileUseLock::removeIfUnused(m_file);
    EXPECT_FALSE(lockFileExists());
    FileUseLock::removeIfUnused(m_file);  // nothing there: nothing made
    EXPECT_FALSE(lockFileExists());
}

// An opening opened the lock file just before its last holder removed it,
// and another holder took the new file exclusively: the lock the opening
// then gets on the removed file guards nothing and must not be granted.
TEST_F(UseLock, ALockOnARemovedLockFileIsNoLock) {
    std::unique_ptr<FileUseLock> compact;
    FileUseLock::SetBeforeLockHook([&] {
        FileUseLock::tryAcquire(m_file, Mode::Shared).reset();  // the last holder leaves
        EXPECT_FALSE(lockFileExists());
        compact = FileUseLock::tryAcquire(m_file, Mode::Exclusive);
    });
    auto opening = FileUseLock::acquire(m_file, Mode::Shared);
    ASSERT_TRUE(compact);
    EXPECT_FALSE(opening.ok());
    ClearCurrentError();
    compact.reset();
    EXPECT_TRUE(FileUseLock::acquire(m_file, Mode::Shared).ok());
}

// Holders come and go while each last one removes the file (tryAcquire:
// the current error is the one thread's own).  An opening that
// opened the old file just before its removal and locked it just after must
// not count as a holder: the exclusive lock and a shared one are never held
// at the same time.
TEST_F(UseLock, HoldersNeverOverlapWhileTheFileComesAndGoes) {
    std::atomic<int> shared{0}, exclusive{0}, overlaps{0}, grantedShared{0}, grantedExclusive{0};
    auto sharedHolder = [&] {
        for (int i = 0; i < 500; ++i) {
            auto lock = FileUseLock::tryAcquire(m_file, Mode::Shared);
            if (!lock)
                continue;
            ++grantedShared;
            ++shared;
            if (exclusive.load() != 0)
                ++overlaps;
            std::this_thread::yield();
            --shared;
        }
    };
    auto exclusiveHolder = [&] {
        for (int i = 0; i < 500; ++i) {
            auto lock = FileUseLock::tryAcquire(m_file, Mode::Exclusive);
            if (!lock)
                continue;
            ++grantedExclusive;
            if (++exclusive != 1 || shared.load() != 0)
                ++overlaps;
            std::this_thread::yield();
            --exclusive;
        }
    };
    std::vector<std::thread> threads;
    threads.emplace_back(sharedHolder);
    threads.emplace_back(sharedHolder);
    threads.emplace_back(exclusiveHolder);
    threads.emplace_back(exclusiveHolder);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_GT(grantedShared.load(), 0);
    EXPECT_GT(grantedExclusive.load(), 0);
    EXPECT_FALSE(lockFileExists());
}

}  // namespace
}  // namespace qb
