// The single-instance rule across processes, and the version index table.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "app/version_index.h"
#include "platform/single_instance.h"
#include "temp_dir.h"

namespace {

class LockDir : public ::testing::Test {
 protected:
  // Forks a copy that tries the lock, reports the result on a pipe, holds it
  // for holdMs and exits. Returns the child's pid; *readFd gets the pipe.
  pid_t StartCopy(int holdMs, int* readFd) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      plat::SingleInstanceLock lock("Lumora 2.0", m_dir);
      const char result = lock.TryAcquire() ? '1' : '0';
      if (write(fds[1], &result, 1) != 1) _exit(3);
      usleep(holdMs * 1000);
      _exit(0);
    }
    close(fds[1]);
    *readFd = fds[0];
    return pid;
  }
  static char ReadResult(int fd) {
    char c = '?';
    if (read(fd, &c, 1) != 1) c = '?';
    close(fd);
    return c;
  }
  TempDir m_folder{"lumora-lock"};
  const std::string m_dir = m_folder.Path();
};

TEST_F(LockDir, OfTwoCopiesStartedTogetherExactlyOneRuns) {
  for (int round = 0; round < 20; ++round) {
    int fdA = -1, fdB = -1;
    const pid_t a = StartCopy(200, &fdA);
    const pid_t b = StartCopy(200, &fdB);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    const char ra = ReadResult(fdA), rb = ReadResult(fdB);
    waitpid(a, nullptr, 0);
    waitpid(b, nullptr, 0);
    EXPECT_EQ((ra == '1') + (rb == '1'), 1) << "round " << round << ": " << ra << rb;
  }
}

TEST_F(LockDir, AKilledCopyLeavesNoStaleLock) {
  int fd = -1;
  const pid_t pid = StartCopy(60000, &fd);
  ASSERT_EQ(ReadResult(fd), '1');
  plat::SingleInstanceLock second("Lumora 2.0", m_dir);
  EXPECT_FALSE(second.TryAcquire());  // held by the live copy
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_TRUE(second.TryAcquire());  // the kernel released it with the process
}

TEST_F(LockDir, ACopyStartedAfterTheFirstEndedRuns) {
  {
    plat::SingleInstanceLock first("Lumora 2.0", m_dir);
    ASSERT_TRUE(first.TryAcquire());
    plat::SingleInstanceLock second("Lumora 2.0", m_dir);
    EXPECT_FALSE(second.TryAcquire());
  }
  plat::SingleInstanceLock later("Lumora 2.0", m_dir);
  EXPECT_TRUE(later.TryAcquire());
}

TEST_F(LockDir, ALockThatCannotBeMadeLetsTheProgramRun) {
  // A folder that does not exist: start-up goes on as the first copy.
  plat::SingleInstanceLock lock("Lumora 2.0", m_dir + "/missing");
  EXPECT_TRUE(lock.TryAcquire());
}

TEST(VersionIndex, Table) {
  struct Case {
    int major, minor, index;
  };
  const Case cases[] = {
      {5, 0, 1}, {5, 1, 2}, {5, 2, 3},  {6, 0, 4},  {6, 1, 5},         {6, 2, 6},
      {6, 3, 7}, {10, 0, 8}, {10, 1, 0}, {4, 0, 0}, {6, 4, 0},         {0, 0, 0},
      {-6, 0, 0}, {100000, 0, 0}, {2147483647, -2147483647 - 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SystemVersionIndexFor(c.major, c.minor), c.index) << c.major << "." << c.minor;
  }
  // Linux has everything the index gates: the newest version of the table.
  EXPECT_EQ(GetSystemVersionIndex(), 8);
}

}  // namespace
