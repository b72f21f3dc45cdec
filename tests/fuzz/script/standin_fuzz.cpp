// A stand-in fuzz target for the fuzz script's own test: it crashes, leaks or
// hangs on the inputs named below and is quiet on everything else. Built with
// -DQUIET it does none of it, whatever the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#ifndef QUIET
  auto is = [&](const char* word) { return size >= 4 && std::memcmp(data, word, 4) == 0; };
  if (is("BOOM")) {
    volatile char* p = static_cast<char*>(std::malloc(4));
    p[4] = 1;  // a heap overflow, found by AddressSanitizer
    std::free(const_cast<char*>(p));
  }
  if (is("LEAK")) {
    void* volatile kept = std::malloc(64);  // never freed: LeakSanitizer
    (void)kept;
  }
  if (is("HANG")) {
    for (volatile unsigned i = 0;; i = i + 1) {
    }
  }
#else
  (void)data;
  (void)size;
#endif
  return 0;
}
