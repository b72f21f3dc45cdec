// Waits for what the link's threads do by its condition, never by a guess at
// how soon a thread runs: a loaded machine or a sanitizer build may keep a
// thread off the processor far longer than the link's own short waits. The
// bound is generous (and grows with the sanitizer builds' time scale); it
// only ends a run whose condition never comes.
#pragma once
#include <chrono>
#include <cstdint>
#include <thread>

#include "link/MyHidClass.h"
#include "tests/support/time_scale.h"

namespace lumora::test {

inline constexpr long kGenerousMs = 10000;

// Checks `done` every millisecond until it holds or the bound has passed.
template <class Done>
bool WaitUntil(Done done, long timeoutMs = kGenerousMs) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledMs(timeoutMs));
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Hands the writer one report as the window does (on `ui`'s thread), again
// while the link drops it: the link waits only kWriteWaitMs for a write, and
// a report that comes while the writer has not yet ended the one before is
// dropped, which a writer kept off the processor makes happen with a pad
// that is fine. The caller reads the tries' drops from m_droppedWrites.
// False: the writer took none within the bound.
template <class Ui>
bool SendUntilTaken(MyHidClass& link, Ui& ui) {
  return WaitUntil([&] {
    const uint32_t dropped = link.m_droppedWrites.load();
    ui.RunOnUi([&] { link.SendOutputReport(); });
    return link.m_droppedWrites.load() == dropped;
  });
}

}  // namespace lumora::test
