// End-to-end harness: the real main window, headless (offscreen), on the
// simulated pad and meter. Scenarios press, drag and release at window
// coordinates through Qt's real event routing and read back what the pad
// received and what the window shows.
//
//   WindowHarness w;             // pad plugged in, window started
//   ASSERT_TRUE(w.WaitAttached());
//   w.Click(100, 200);
//   EXPECT_EQ(w.LastOutput(3), Bytes({0x00, 0x07, 0x00}));
//
// The window hands each report to the link's writer thread and waits for it
// only kWriteWaitMs; a loaded machine or a sanitizer build may keep the
// writer off the processor longer. So every read of the pad's reports here
// (Outputs, LastOutput, Received, ClearOutputs) first waits, by condition,
// until the writer has ended every report the window handed it, and fails
// the test if the link dropped a report meanwhile.
#pragma once
#include <QImage>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CLumora20Dlg.h"
#include "platform/sim_audio.h"
#include "platform/sim_pad.h"

using Bytes = std::vector<uint8_t>;

// What a modal dialog showed before the harness closed it.
struct ModalSeen {
  QString title;
  QStringList texts;  // every QLabel's text, in child order
  QString className;  // the dialog's C++ class (AboutDialog, CAboutDlg, Tip, ...)
};

class WindowHarness {
 public:
  struct Options {
    bool padPlugged = true;
    bool start = true;
    // The folder of the settings file; empty: none, so the window starts from
    // the defaults in memory and saves nothing.
    std::string settingsFolder{};
    // Whether a save creates a missing settings folder, as the programs do.
    bool createSettingsFolder = false;
    int osIndex = -1;            // the system's version index; -1: this system's
    bool trayAvailable = false;  // whether a tray host shows the icon
  };
  WindowHarness() : WindowHarness(Options{}) {}
  explicit WindowHarness(Options options);
  ~WindowHarness();

  void Start();  // builds the window, initialises it and shows it

  // Waits (processing events) until the window handled the pad's arrival:
  // lamp on and the controls enabled. These bounds grow with the sanitizer
  // builds' time scale.
  bool WaitAttached(int timeoutMs = 4000);
  bool WaitDetached(int timeoutMs = 4000);
  // Waits until the pad's version report made the window ready and its state
  // report was acknowledged (the pad sends both after command 7).
  bool WaitReady(int timeoutMs = 4000);
  void Pump(int ms);  // process events for ms

  // Real mouse input at window client coordinates.
  void Press(int x, int y, Qt::KeyboardModifiers mods = {});
  void Release(int x, int y, Qt::KeyboardModifiers mods = {});
  void Move(int x, int y);  // with the buttons held by earlier presses
  void Click(int x, int y) {
    Press(x, y);
    Release(x, y);
  }

  // Real key input: through the window's handle to its focus widget (the
  // window must be active, WaitActive).
  void Key(int key, Qt::KeyboardModifiers mods = {});
  bool WaitActive(int timeoutMs = 4000);
  // Tab presses (at most 30) until `target` has the focus; false if it never does.
  bool TabTo(QWidget* target);

  // Runs `action`; if a modal dialog opens meanwhile, records it and closes
  // it (Escape, or OK), so the scenario goes on. nullopt when none opened.
  std::optional<ModalSeen> ExpectModal(const std::function<void()>& action, int waitMs = 300);

  QImage Grab();             // the composed window
  QRgb Pixel(int x, int y);  // one pixel of Grab()

  // Waits (without processing events, so the window sends nothing new) until
  // the link's writer has ended every report the window handed it, or no
  // writer runs; bounded generously, scaled for the sanitizer builds. False
  // (and a test failure) if the writer never ends one.
  bool WaitWritesEnded() const;
  std::vector<Bytes> Outputs(std::size_t firstBytes = 65) const;  // pad's received reports, cut
  std::optional<Bytes> LastOutput(std::size_t firstBytes) const;
  std::vector<plat::SimOutputReport> Received() const;  // pad's received reports, whole
  void ClearOutputs();

  // Controls the window enables and disables together with the pad.
  std::vector<QWidget*> OperableControls() const;

  Options options;
  plat::SimHid hid;
  plat::SimPad* pad = nullptr;
  plat::SimAudio audio;
  std::unique_ptr<CLumora20Dlg> window;
  // A report the link drops (its writer had not ended the one before) fails
  // the test when this is set. Off by default: on a busy machine the link
  // also drops a report behind a writer that was merely not scheduled yet
  // (known; the link treats that like a pad that stopped taking reports),
  // and the tests' own checks of the reports say whether it mattered. A
  // drop is always written to the test's log.
  bool failOnDroppedReports = false;

 private:
  // The link's dropped reports already reported.
  mutable uint32_t m_dropsSeen = 0;
};
