// The running instance's lock: one holder at a time, kept by this process
// across calls until it lets go, and a lock file that stays in the temporary
// directory whatever the name holds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"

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

TEST(InstanceLock, SeparatorsInTheNameStayInTheTemporaryDirectory) {
    char dir[MAX_PATH] = {};
    ASSERT_NE(GetTempPathA(MAX_PATH, dir), 0u);
    EXPECT_EQ(layer::InstanceLockPath("..\\up/and"), layer::HostPath((std::string(dir) + ".._up_and.lock").c_str()));
}

}  // namespace
