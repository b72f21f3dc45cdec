// A private folder under /tmp for one test, removed with everything in it when
// the object goes (also when the test fails).
#pragma once
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class TempDir {
 public:
  // `prefix` names the folder: /tmp/<prefix>-XXXXXX.
  explicit TempDir(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    m_path = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};
