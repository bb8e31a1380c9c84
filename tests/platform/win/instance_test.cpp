// The running instance's lock: one holder at a time, kept by this process
// across calls until it lets go, naming its holder, and a lock file of each
// game directory, whatever temporary directory the copies share.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"
#include "support/tempdir.h"

using namespace win;

namespace {

TEST(InstanceLock, OneHolderAtATimeUntilReleased) {
    // A process keeps the locks it took: a fresh name for each run.
    static int run = 0;
    const std::string name = "KvInstanceTest" + std::to_string(getpid()) + "_" + std::to_string(++run);
    const std::string path = layer::InstanceLockPath(name.c_str());
    ASSERT_FALSE(path.empty());
    // Another holder (a separate open file stands for another process).
    const int other = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(layer::AcquireInstanceLock(name.c_str())) << "another holder has it";
    EXPECT_FALSE(layer::ReleaseInstanceLock(name.c_str())) << "this process never took it";
    flock(other, LOCK_UN);

    EXPECT_TRUE(layer::AcquireInstanceLock(name.c_str()));
    EXPECT_TRUE(layer::AcquireInstanceLock(name.c_str())) << "held already";
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "this process holds it";
    EXPECT_TRUE(layer::ReleaseInstanceLock(name.c_str()));
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "let go";
    EXPECT_FALSE(layer::ReleaseInstanceLock(name.c_str())) << "released once only";
    flock(other, LOCK_UN);
    close(other);
    unlink(path.c_str());
}

// Two game directories: a lock held on one (by another process) leaves the
// same name free on the other; the lock files lie in the temporary directory
// the copies share, whatever the name holds, and name the process that took
// them; the game directories get none.
TEST(InstanceLock, EachGameDirectoryHasItsOwn) {
    const std::string saved = layer::GameDirectory();
    TempDir first, second;
    static int run = 0;
    const std::string name = "KvDirTest" + std::to_string(getpid()) + "_" + std::to_string(++run);
    char temp[MAX_PATH] = {};
    ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
    std::string tempDir = layer::HostPath(temp);
    while (tempDir.size() > 1 && tempDir.back() == '/') tempDir.pop_back();

    layer::SetGameDirectory(first.Host());
    const std::string path = layer::InstanceLockPath(name.c_str());
    EXPECT_EQ(path.rfind(tempDir + "/" + name + ".", 0), 0u) << path;
    const std::string odd = layer::InstanceLockPath("..\\up/and");
    EXPECT_EQ(odd.rfind(tempDir + "/.._up_and.", 0), 0u) << odd;
    const int other = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(write(other, "4242\n", 5), 5);
    EXPECT_FALSE(layer::AcquireInstanceLock(name.c_str()));
    EXPECT_EQ(layer::InstanceLockHolder(name.c_str()), 4242);

    layer::SetGameDirectory(second.Host());
    EXPECT_NE(layer::InstanceLockPath(name.c_str()), path);
    EXPECT_EQ(layer::InstanceLockHolder(name.c_str()), 0) << "no lock file yet";
    EXPECT_TRUE(layer::AcquireInstanceLock(name.c_str()));
    EXPECT_EQ(layer::InstanceLockHolder(name.c_str()), static_cast<long>(getpid()));
    EXPECT_TRUE(layer::ReleaseInstanceLock(name.c_str()));
    unlink(layer::InstanceLockPath(name.c_str()).c_str());

    EXPECT_TRUE(std::filesystem::is_empty(first.Host()) && std::filesystem::is_empty(second.Host()));

    // The same directory by another path (a link to it) is the same lock.
    std::filesystem::create_directory_symlink(first.Host(), second.Host("link"));
    layer::SetGameDirectory(second.Host("link"));
    EXPECT_EQ(layer::InstanceLockPath(name.c_str()), path);
    EXPECT_FALSE(layer::AcquireInstanceLock(name.c_str()));

    flock(other, LOCK_UN);
    close(other);
    unlink(path.c_str());
    layer::SetGameDirectory(saved);
}

}  // namespace
