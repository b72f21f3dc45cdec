// A manual-reset event that one thread waits on and another signals: the
// link's reader waits on it together with the pad's handle, so a teardown or
// a removal ends a pending read at once. On Linux it is an eventfd, so a read
// can poll the device and the event in one call.
#pragma once
#include <cstdint>

namespace plat {

class WakeEvent {
 public:
  WakeEvent();  // not signalled
  ~WakeEvent();
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  // Stays signalled until Reset(); signalling twice is the same as once.
  void Signal();
  void Reset();
  // Waits up to timeoutMs milliseconds (negative: without limit) for the
  // event; true when it is signalled. Does not reset it.
  bool Wait(int timeoutMs) const;
  bool IsSignalled() const { return Wait(0); }

  // The pollable descriptor (Linux); backends poll it beside a device.
  int NativeFd() const { return m_fd; }

 private:
  int m_fd;
};

}  // namespace plat
