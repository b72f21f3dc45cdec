// The single-instance rule: one named lock per user that the kernel releases
// when the owning process ends, however it ends (no stale lock after kill -9).
#pragma once
#include <string>

namespace plat {

class SingleInstanceLock {
 public:
  // `name` is the lock's name ("Lumora 2.0"). `runtimeDir` overrides the
  // folder that holds the lock file (tests); empty means the user's private
  // runtime folder.
  explicit SingleInstanceLock(std::string name, std::string runtimeDir = {});
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // Tries to take the lock. Returns false only when another live process (or
  // another lock object of this process) holds it; if the lock cannot be made
  // at all for another reason, it returns true and the caller goes on as the
  // first copy, as the original did when its mutex could not be created.
  bool TryAcquire();
  // The file the lock lives in (for tests and diagnostics).
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  int m_fd = -1;
};

}  // namespace plat
