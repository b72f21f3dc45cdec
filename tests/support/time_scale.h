// One factor for every time bound that is the point of a test (a prompt
// quit, a bounded wait): the sanitizer builds run the code several times
// slower, so their ctest runs set LUMORA_TEST_TIME_SCALE and every such bound
// grows by it. Lower bounds (nothing happens before its delay) never scale.
#pragma once
#include <cstdlib>

namespace lumora::test {

inline long TimeScale() {
  const char* text = std::getenv("LUMORA_TEST_TIME_SCALE");
  const long scale = text ? std::atol(text) : 1;
  return scale >= 1 ? scale : 1;
}

// A bound in milliseconds, scaled.
inline long ScaledMs(long ms) { return ms * TimeScale(); }

}  // namespace lumora::test
