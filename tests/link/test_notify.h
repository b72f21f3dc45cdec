// A stand-in for the main window as the link's notify target: records every
// message with its time, runs an optional handler while the sender waits, and
// serialises handlers and RunOnUi() calls like the one user-interface thread.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/link_notify.h"

namespace lumora::test {

class TestNotifyTarget : public LinkNotifyTarget {
 public:
  struct Record {
    uint32_t message;
    std::chrono::steady_clock::time_point time;
  };

  // Runs "on the user-interface thread" for each message; set before the
  // link starts.
  std::function<void(uint32_t)> onMessage;

  void SendBlocking(uint32_t message, WPARAM_T, LPARAM_T) override {
    std::lock_guard ui(m_ui);
    if (m_closed) return;  // the window is gone: the send returns at once
    if (onMessage) onMessage(message);
    std::lock_guard lock(m_mutex);
    m_records.push_back({message, std::chrono::steady_clock::now()});
    m_changed.notify_all();
  }

  // Runs f as the user-interface thread would: never during a handler.
  template <class F>
  void RunOnUi(F f) {
    std::lock_guard ui(m_ui);
    f();
  }

  void Close() {
    std::lock_guard ui(m_ui);
    m_closed = true;
  }

  std::vector<Record> Records() const {
    std::lock_guard lock(m_mutex);
    return m_records;
  }

  std::size_t Count(uint32_t message) const {
    std::lock_guard lock(m_mutex);
    std::size_t n = 0;
    for (const Record& r : m_records) n += r.message == message;
    return n;
  }

  // Waits until `message` has been handled `count` times; stores the time
  // of that handling in *when.
  bool WaitFor(uint32_t message, std::size_t count, int timeoutMs,
               std::chrono::steady_clock::time_point* when = nullptr) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      std::size_t n = 0;
      for (const Record& r : m_records) {
        if (r.message == message && ++n == count) {
          if (when) *when = r.time;
          return true;
        }
      }
      return false;
    });
  }

 private:
  std::mutex m_ui;
  bool m_closed = false;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::vector<Record> m_records;
};

}  // namespace lumora::test
