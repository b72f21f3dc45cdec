// The requests to end the process (SIGTERM, SIGINT, SIGHUP): each becomes a
// byte on the quit pipe, except a signal that was ignored when the program
// started (nohup's SIGHUP), which stays ignored, also after the program is
// done with the handlers.
#include "platform/quit_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

namespace {

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

void (*Disposition(int signal))(int) {
  struct sigaction now {};
  sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

TEST(QuitSignals, HandledUnlessIgnoredAtTheStart) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    for (const bool ignoredAtStart : {false, true}) {
      SCOPED_TRACE(testing::Message() << "signal " << signal << (ignoredAtStart ? " ignored" : ""));
      struct sigaction start {
      }, previous{};
      start.sa_handler = ignoredAtStart ? SIG_IGN : SIG_DFL;
      sigaction(signal, &start, &previous);
      {
        plat::QuitSignals quit;
        ASSERT_GE(quit.ReadFd(), 0);
        EXPECT_EQ(Disposition(signal) == SIG_IGN, ignoredAtStart);
        raise(signal);  // with the default action and no handler, this would end the test
        EXPECT_EQ(Readable(quit.ReadFd()), !ignoredAtStart);
        EXPECT_EQ(quit.TakeSignal(), ignoredAtStart ? 0 : signal);
      }
      // The disposition of the start is back.
      EXPECT_EQ(Disposition(signal), ignoredAtStart ? SIG_IGN : SIG_DFL);
      sigaction(signal, &previous, nullptr);
    }
  }
}

}  // namespace
