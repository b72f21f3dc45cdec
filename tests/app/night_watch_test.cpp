// The night watch's preferences on the real window (simulated pad, no bus):
// a preference that cannot be saved is not kept, and the autostart entry is
// read when it changes, never for each message the window handles.
#include "desktop/night_watch.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QTest>
#include <filesystem>
#include <fstream>

#include "desktop/bus_interface.h"
#include "desktop/session_bus.h"
#include "temp_dir.h"
#include "time_scale.h"
#include "window_harness.h"

namespace {

// The program's pieces as CLumora20App makes them, on a window of the
// simulated pad and the preferences in `config`.
struct Program {
  explicit Program(const std::string& config)
      : night(window.window->Control(), bus.Connection(), config) {
    busInterface.SetNightWatch(&night);
    night.onChanged = [this] { ++changes; };  // instead of the bus's Publish
  }
  WindowHarness window;
  SessionBus bus;  // not connected in tests: nothing goes out
  BusInterface busInterface{bus, window.window->Control()};
  NightWatch night;
  int changes = 0;
};

TEST(NightWatch, APreferenceThatCannotBeSavedIsNotKept) {
  TempDir dir("lumora-night");
  const std::string config = dir.Path();
  // Where each file must go, something that cannot be replaced or entered.
  std::filesystem::create_directory(config + "/" + kPreferencesFileName);
  std::ofstream(config + "/autostart") << "a file where the folder should be\n";
  Program run(config);
  ASSERT_TRUE(run.window.WaitReady());
  const struct {
    const char* name;
    std::function<QString()> set;
    std::function<bool()> now;
    const char* why;  // part of the reason
  } cases[] = {
      {"lights off when locked", [&] { return run.night.SetLightsOffWhenLocked(true); },
       [&] { return run.night.LightsOffWhenLocked(); }, "the preferences could not be saved"},
      {"lights off while asleep", [&] { return run.night.SetLightsOffWhileAsleep(true); },
       [&] { return run.night.LightsOffWhileAsleep(); }, "the preferences could not be saved"},
      {"start at login", [&] { return run.night.SetStartAtLogin(true); },
       [&] { return run.night.StartAtLogin(); }, "autostart entry"},
      {"OpenRGB server", [&] { return run.night.SetOpenRgbServer(true); },
       [&] { return run.night.OpenRgbServer(); }, "the preferences could not be saved"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString why = c.set();
    EXPECT_TRUE(why.contains(QLatin1String(c.why))) << why.toStdString();
    EXPECT_TRUE(why.contains(QString::fromStdString(config))) << why.toStdString();
    EXPECT_FALSE(c.now());
    EXPECT_FALSE(
        run.busInterface.property(c.name[0] == 's' ? "StartAtLogin" : "LightsOffWhenLocked")
            .toBool());
  }
  EXPECT_EQ(run.changes, 0);
  EXPECT_FALSE(run.busInterface.property("OpenRgbServer").toBool());
  // Once the way is free the same calls keep the values, and a new run
  // reads them back.
  std::filesystem::remove(config + "/" + kPreferencesFileName);
  std::filesystem::remove(config + "/autostart");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.set(), QString());
    EXPECT_TRUE(c.now());
  }
  EXPECT_EQ(run.changes, 4);
  NightWatch again(run.window.window->Control(), run.bus.Connection(), config);
  EXPECT_TRUE(again.LightsOffWhenLocked());
  EXPECT_TRUE(again.LightsOffWhileAsleep());
  EXPECT_TRUE(again.StartAtLogin());
  EXPECT_TRUE(again.OpenRgbServer());
  EXPECT_EQ(again.OpenRgbPort(), kDefaultOpenRgbPort);
}

// How many times a file in `folder` was opened since the last call.
class OpenCounter {
 public:
  explicit OpenCounter(const std::string& folder)
      : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        m_watch(inotify_add_watch(m_fd, folder.c_str(), IN_OPEN)) {}
  ~OpenCounter() { close(m_fd); }
  bool Ok() const { return m_fd >= 0 && m_watch >= 0; }
  int Opens() {
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    ssize_t n;
    while ((n = read(m_fd, buffer, sizeof buffer)) > 0) {
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        if (event->mask & IN_OPEN) ++opens;
        p += sizeof(inotify_event) + event->len;
      }
    }
    return opens;
  }

 private:
  int m_fd, m_watch;
};

TEST(NightWatch, TheAutostartEntryIsReadWhenItChangesNotForEachMessage) {
  TempDir dir("lumora-night");
  const std::string entry = AutostartPath(dir.Path());
  ASSERT_EQ(SetAutostart(entry, true), 0);
  Program run(dir.Path());
  ASSERT_TRUE(run.window.WaitReady());
  EXPECT_TRUE(run.night.StartAtLogin());
  // A slider dragged over 40 steps: 40 messages, each published.
  OpenCounter counter(dir.Path() + "/autostart");
  ASSERT_TRUE(counter.Ok());
  for (uint step = 10; step < 50; ++step) run.busInterface.SetBrightness(step);
  run.window.Pump(50);
  EXPECT_EQ(run.window.window->m_brightnessSlider.m_value, 49);
  EXPECT_EQ(counter.Opens(), 0);
  // Another program turns it off (GNOME's way), removes it, writes it again:
  // each is seen without a message of the window, and told.
  const int wait = static_cast<int>(lumora::test::ScaledMs(5000));
  std::ofstream(entry, std::ios::app) << "X-GNOME-Autostart-enabled=false\n";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !run.night.StartAtLogin(); }, wait));
  EXPECT_EQ(run.changes, 1);
  std::filesystem::remove_all(dir.Path() + "/autostart");
  ASSERT_EQ(SetAutostart(entry, true), 0);  // a new folder: the watch follows it
  EXPECT_TRUE(QTest::qWaitFor([&] { return run.night.StartAtLogin(); }, wait));
  std::filesystem::remove(entry);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !run.night.StartAtLogin(); }, wait));
  EXPECT_EQ(run.changes, 3);
}

}  // namespace
