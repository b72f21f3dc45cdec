// For tests that start the programs themselves: this test process (and so
// every program it starts) gets a /run of its own, an empty tmpfs holding
// only /run/user/<uid> (0700). The programs' one-copy lock then lives there,
// never in the user's real runtime folder or home, and goes with the test.
// It must happen before the process has a second thread, so it runs while
// the program is loaded (a static object in the test's source), before main.
// As root it takes a mount namespace; as a plain user a user namespace with
// it. Where neither can be had, the tests that start programs skip.
#pragma once
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace lumora::test {

class PrivateRun {
 public:
  PrivateRun() {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid == 0) {
      if (unshare(CLONE_NEWNS) != 0) {
        Fail("unshare(CLONE_NEWNS)");
        return;
      }
    } else {
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        Fail("unshare(CLONE_NEWUSER)");
        return;
      }
      // Map ourselves to root inside, as `unshare --map-root-user` does.
      if (!WriteFile("/proc/self/setgroups", "deny") ||
          !WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
          !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        Fail("the user namespace's id maps");
        return;
      }
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      Fail("making / private");
      return;
    }
    if (mount("tmpfs", "/run", "tmpfs", 0, "mode=755") != 0) {
      Fail("a tmpfs on /run");
      return;
    }
    const std::string user = "/run/user/" + std::to_string(geteuid());
    if (mkdir("/run/user", 0755) != 0 || mkdir(user.c_str(), 0700) != 0) {
      Fail("making " + user);
      return;
    }
    m_ready = true;
  }
  bool Ready() const { return m_ready; }
  const std::string& Why() const { return m_why; }

 private:
  void Fail(const std::string& step) { m_why = step + ": " + std::strerror(errno); }
  static bool WriteFile(const char* path, const std::string& text) {
    FILE* f = std::fopen(path, "w");
    if (!f) return false;
    const bool ok = std::fputs(text.c_str(), f) >= 0;
    return std::fclose(f) == 0 && ok;
  }
  bool m_ready = false;
  std::string m_why;
};

// The one of this test program, made before main.
inline const PrivateRun& ThisTestsPrivateRun() {
  static const PrivateRun run;
  return run;
}

}  // namespace lumora::test

// Skips the calling test when this process could not get its private /run.
#define LUMORA_NEED_PRIVATE_RUN()                                                       \
  do {                                                                                  \
    if (!lumora::test::ThisTestsPrivateRun().Ready())                                   \
      GTEST_SKIP() << "no private /run: " << lumora::test::ThisTestsPrivateRun().Why(); \
  } while (0)
