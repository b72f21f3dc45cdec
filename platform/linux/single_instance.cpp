// Linux: an advisory flock() on a lock file in a folder that only this user
// can write. The kernel drops the lock with the last descriptor of the
// process, so a crashed or killed copy never leaves a stale lock, and two
// copies started together race inside flock(): exactly one wins.
//
// The folder comes from the user id alone: a copy started with another
// XDG_RUNTIME_DIR, or none, meets the same lock. A lock file in a folder only
// this user can write replaces the original's session-wide named object,
// which any other local process could have taken first to keep the program
// from starting.
#include "platform/single_instance.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace plat {
namespace {

// A real folder (not a symlink) of `uid` that group and others may not
// write, and, when `privateOnly`, may not enter at all.
bool IsOwnDir(const std::string& dir, uid_t uid, bool privateOnly) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return false;
  const mode_t forbidden = privateOnly ? 077 : 022;
  return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & forbidden) == 0;
}

// Makes `dir` (mode 0700) when it is missing, then checks it.
bool MakeOwnDir(const std::string& dir, uid_t uid, bool privateOnly) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return IsOwnDir(dir, uid, privateOnly);
}

std::string HomeOf(uid_t uid) {
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_dir)
    return {};
  return found->pw_dir;
}

}  // namespace

std::string ChooseLockFolder(uid_t uid, const LockRoots& roots) {
  const std::string run = roots.runUser + "/" + std::to_string(uid);
  if (IsOwnDir(run, uid, /*privateOnly=*/true)) return run;

  // The home itself may be reached through a symlink (a moved /home), but it
  // and everything below it must be the user's and closed to other writers.
  const std::string home = roots.home.empty() ? HomeOf(uid) : roots.home;
  struct stat st {};
  if (!home.empty() && stat(home.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
      (st.st_mode & 022) == 0) {
    const std::string cache = home + "/.cache";
    const std::string dir = cache + "/lumora";
    if (MakeOwnDir(cache, uid, /*privateOnly=*/false) && MakeOwnDir(dir, uid, /*privateOnly=*/true))
      return dir;
  }

  // A shared folder: anyone may make the name first, so it is used only
  // when it is really ours.
  const std::string shared = roots.shared + "/lumora-" + std::to_string(uid);
  if (MakeOwnDir(shared, uid, /*privateOnly=*/true)) return shared;
  return {};
}

SingleInstanceLock::SingleInstanceLock(std::string name, std::string folder) {
  std::string dir = folder.empty() ? ChooseLockFolder(geteuid(), LockRoots{}) : std::move(folder);
  if (!dir.empty()) m_path = dir + "/" + name + ".lock";
}

SingleInstanceLock::~SingleInstanceLock() {
  // The running copy keeps its lock for the whole process; the destructor
  // only matters for objects that tests create and drop.
  if (m_fd >= 0) close(m_fd);
}

bool SingleInstanceLock::TryAcquire() {
  if (m_fd >= 0) return true;
  int fd =
      m_path.empty() ? -1 : open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    // No place for a lock: run as the first copy rather than let anyone
    // keep the program from starting.
    std::fprintf(stderr,
                 "Lumora: no private folder for the single-instance lock (%s); running anyway\n",
                 m_path.empty() ? "none usable" : m_path.c_str());
    return true;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = (errno == EWOULDBLOCK);
    close(fd);
    return !held;
  }
  m_fd = fd;
  return true;
}

}  // namespace plat
