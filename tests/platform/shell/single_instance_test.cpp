// The single-instance rule across processes, where its lock lives, and the
// version index table.
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/version_index.h"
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

// ---- Where the lock lives -----------------------------------------------------

constexpr uid_t kOtherUid = 65534;  // another local user (nobody)

// A private tree standing in for /run/user, the user's home and /tmp.
class LockFolder : public ::testing::Test {
 public:
  LockFolder() {
    std::filesystem::create_directories(m_tree.Path() + "/run/user");
    std::filesystem::create_directories(m_tree.Path() + "/tmp");
    chmod((m_tree.Path() + "/tmp").c_str(), 01777);
    roots.runUser = m_tree.Path() + "/run/user";
    roots.home = m_tree.Path() + "/home";
    roots.shared = m_tree.Path() + "/tmp";
  }
  std::string Run() const { return roots.runUser + "/" + std::to_string(uid); }
  std::string Cache() const { return roots.home + "/.cache/lumora"; }
  std::string Shared() const { return roots.shared + "/lumora-" + std::to_string(uid); }
  static void Dir(const std::string& path, mode_t mode, uid_t owner = geteuid()) {
    std::filesystem::create_directories(path);
    chmod(path.c_str(), mode);
    if (chown(path.c_str(), owner, static_cast<gid_t>(-1)) != 0) std::abort();
  }

  TempDir m_tree{"lumora-roots"};
  plat::LockRoots roots;
  const uid_t uid = geteuid();
};

struct FolderCase {
  const char* name;
  std::function<void(LockFolder&)> arrange;
  std::function<std::string(const LockFolder&)> expected;
};

class LockFolderChoice : public LockFolder, public ::testing::WithParamInterface<FolderCase> {};

// Whether this run may give a folder to another user (root may; a plain user
// may not, and a user namespace maps no second user).
bool CanChownToAnotherUser() {
  TempDir dir("lumora-chown");
  return chown(dir.Path().c_str(), kOtherUid, static_cast<gid_t>(-1)) == 0;
}

TEST_P(LockFolderChoice, TakesTheFirstFolderNoOneElseControls) {
  if (std::string(GetParam().name).find("OfAnotherUser") != std::string::npos ||
      std::string(GetParam().name) == "sharedIsASymlink") {
    if (!CanChownToAnotherUser())
      GTEST_SKIP() << "needs root: a folder of another user is made with chown";
  }
  GetParam().arrange(*this);
  const std::string chosen = plat::ChooseLockFolder(uid, roots);
  EXPECT_EQ(chosen, GetParam().expected(*this));
  if (!chosen.empty()) {
    struct stat st {};
    ASSERT_EQ(lstat(chosen.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, uid);
    EXPECT_EQ(st.st_mode & 077, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lock, LockFolderChoice,
    ::testing::Values(
        FolderCase{"runtimeFolder", [](LockFolder& f) { f.Dir(f.Run(), 0700); },
                   [](const LockFolder& f) { return f.Run(); }},
        // No runtime folder (a root shell, a service): the user's cache.
        FolderCase{"noRuntimeFolder", [](LockFolder& f) { f.Dir(f.roots.home, 0755); },
                   [](const LockFolder& f) { return f.Cache(); }},
        // Runtime folders that are not ours alone are passed over.
        FolderCase{"runtimeFolderOpenToOthers",
                   [](LockFolder& f) {
                     f.Dir(f.Run(), 0755);
                     f.Dir(f.roots.home, 0700);
                   },
                   [](const LockFolder& f) { return f.Cache(); }},
        FolderCase{"runtimeFolderOfAnotherUser",
                   [](LockFolder& f) {
                     f.Dir(f.Run(), 0700, kOtherUid);
                     f.Dir(f.roots.home, 0700);
                   },
                   [](const LockFolder& f) { return f.Cache(); }},
        FolderCase{"runtimeFolderIsASymlink",
                   [](LockFolder& f) {
                     f.Dir(f.roots.shared + "/elsewhere", 0700);
                     std::filesystem::create_directory_symlink(f.roots.shared + "/elsewhere",
                                                               f.Run());
                     f.Dir(f.roots.home, 0700);
                   },
                   [](const LockFolder& f) { return f.Cache(); }},
        // A home that another user could write into is not trusted.
        FolderCase{"homeWritableByOthers", [](LockFolder& f) { f.Dir(f.roots.home, 0777); },
                   [](const LockFolder& f) { return f.Shared(); }},
        FolderCase{"cacheFolderOfAnotherUser",
                   [](LockFolder& f) {
                     f.Dir(f.roots.home, 0700);
                     f.Dir(f.Cache(), 0700, kOtherUid);
                   },
                   [](const LockFolder& f) { return f.Shared(); }},
        // No home: the shared folder, made by us and private.
        FolderCase{"noHome", [](LockFolder&) {}, [](const LockFolder& f) { return f.Shared(); }},
        // A shared folder squatted by another user, as a symlink or as a
        // file: refused, never used.
        FolderCase{"sharedOfAnotherUser", [](LockFolder& f) { f.Dir(f.Shared(), 0777, kOtherUid); },
                   [](const LockFolder&) { return std::string(); }},
        FolderCase{"sharedIsASymlink",
                   [](LockFolder& f) {
                     f.Dir(f.roots.shared + "/theirs", 0777, kOtherUid);
                     std::filesystem::create_directory_symlink(f.roots.shared + "/theirs",
                                                               f.Shared());
                   },
                   [](const LockFolder&) { return std::string(); }},
        FolderCase{"sharedIsAFile", [](LockFolder& f) { std::ofstream(f.Shared()) << "x"; },
                   [](const LockFolder&) { return std::string(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Copies of one user started with different XDG_RUNTIME_DIR values, or with
// none, meet at the same lock: exactly one runs.
TEST_F(LockFolder, TheEnvironmentDoesNotChooseTheLock) {
  Dir(roots.home, 0700);
  Dir(roots.shared + "/xdg-a", 0700);
  Dir(roots.shared + "/xdg-b", 0700);
  const char* const xdg[] = {"/xdg-a", "/xdg-b", nullptr};
  int fds[3][2];
  pid_t pids[3];
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(pipe(fds[i]), 0);
    pids[i] = fork();
    if (pids[i] == 0) {
      if (xdg[i]) {
        setenv("XDG_RUNTIME_DIR", (roots.shared + xdg[i]).c_str(), 1);
      } else {
        unsetenv("XDG_RUNTIME_DIR");
      }
      plat::SingleInstanceLock lock("Lumora 2.0", plat::ChooseLockFolder(geteuid(), roots));
      const char result = lock.TryAcquire() ? '1' : '0';
      if (write(fds[i][1], &result, 1) != 1) _exit(3);
      usleep(300 * 1000);
      _exit(0);
    }
    close(fds[i][1]);
  }
  int running = 0;
  for (int i = 0; i < 3; ++i) {
    char c = '?';
    if (read(fds[i][0], &c, 1) != 1) c = '?';
    close(fds[i][0]);
    running += c == '1';
    waitpid(pids[i], nullptr, 0);
  }
  EXPECT_EQ(running, 1);
  // The lock lives in the user's cache, not in any of the runtime folders.
  EXPECT_TRUE(std::filesystem::exists(Cache() + "/Lumora 2.0.lock"));
  EXPECT_FALSE(std::filesystem::exists(roots.shared + "/xdg-a/Lumora 2.0.lock"));
}

TEST(VersionIndex, Table) {
  struct Case {
    int major, minor, index;
  };
  const Case cases[] = {
      {5, 0, 1}, {5, 1, 2}, {5, 2, 3},  {6, 0, 4},      {6, 1, 5},
      {6, 2, 6}, {6, 3, 7}, {10, 0, 8}, {10, 1, 0},     {4, 0, 0},
      {6, 4, 0}, {0, 0, 0}, {-6, 0, 0}, {100000, 0, 0}, {2147483647, -2147483647 - 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SystemVersionIndexFor(c.major, c.minor), c.index) << c.major << "." << c.minor;
  }
  // Linux has everything the index gates: the newest version of the table.
  EXPECT_EQ(GetSystemVersionIndex(), 8);
}

}  // namespace
