// The single-instance rule: one named lock per user that the kernel releases
// when the owning process ends, however it ends (no stale lock after kill -9).
#pragma once
#include <sys/types.h>

#include <string>

namespace plat {

// Where lock folders may be. The program uses the real places; tests give
// their own so that they neither depend on nor touch the machine's.
struct LockRoots {
  std::string runUser = "/run/user";  // the per-user runtime folders: <runUser>/<uid>
  std::string home;                   // the user's home; empty: from the password database
  std::string shared = "/tmp";        // the last resort: <shared>/lumora-<uid>
};

// The folder for the lock of user `uid`, chosen from the user id alone (never
// from the environment, so that every copy of one user meets in one place):
//   1. <runUser>/<uid> when it is a real folder (not a symlink) of that user
//      that no one else may enter;
//   2. otherwise <home>/.cache/lumora, made 0700 when missing; no other user
//      can make or replace it (home and .cache must be the user's and not
//      writable by others);
//   3. otherwise <shared>/lumora-<uid>, made 0700, refused when it exists and
//      is not the user's, not a folder, a symlink, or open to others.
// Empty when none is usable.
std::string ChooseLockFolder(uid_t uid, const LockRoots& roots);

class SingleInstanceLock {
 public:
  // `name` is the lock's name ("Lumora 2.0"). `folder` is the folder that
  // holds the lock file; empty means ChooseLockFolder for this user with the
  // real places.
  explicit SingleInstanceLock(std::string name, std::string folder = {});
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // Tries to take the lock. Returns false only when another live process (or
  // another lock object of this process) holds it; if the lock cannot be made
  // at all for another reason, it returns true and the caller goes on as the
  // first copy, as the original did when its mutex could not be created (so
  // another user can never keep us from starting); that case is logged.
  bool TryAcquire();
  // The file the lock lives in (for tests and diagnostics).
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  int m_fd = -1;
};

}  // namespace plat
