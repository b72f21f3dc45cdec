// Linux: an advisory flock() on a lock file in the user's private runtime
// folder. The kernel drops the lock with the last descriptor of the process,
// so a crashed or killed copy never leaves a stale lock, and two copies
// started together race inside flock(): exactly one wins.
//
// A lock file in a folder only this user can write replaces the original's
// session-wide named object, which any other local process could have taken
// first to keep the program from starting.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/single_instance.h"

namespace plat {
namespace {

// A folder that is ours alone: a real directory (not a symlink), owned by
// this user, with no access for group or others.
bool IsPrivateDir(const std::string& dir) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

std::string PrivateRuntimeDir() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg && IsPrivateDir(xdg)) {
    return xdg;
  }
  // No usable runtime folder (e.g. a root shell without a login session):
  // a per-user folder under /tmp, created private and checked, so another
  // user cannot plant it or its lock file.
  std::string dir = "/tmp/lumora-" + std::to_string(geteuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateDir(dir) ? dir : std::string();
}

}  // namespace

SingleInstanceLock::SingleInstanceLock(std::string name, std::string runtimeDir) {
  std::string dir = runtimeDir.empty() ? PrivateRuntimeDir() : std::move(runtimeDir);
  if (!dir.empty()) m_path = dir + "/" + name + ".lock";
}

SingleInstanceLock::~SingleInstanceLock() {
  // The running copy keeps its lock for the whole process; the destructor
  // only matters for objects that tests create and drop.
  if (m_fd >= 0) close(m_fd);
}

bool SingleInstanceLock::TryAcquire() {
  if (m_fd >= 0) return true;
  if (m_path.empty()) return true;  // no place for a lock: run as the first copy
  int fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = (errno == EWOULDBLOCK);
    close(fd);
    return !held;
  }
  m_fd = fd;
  return true;
}

}  // namespace plat
