#include "window_harness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <string>

#include "accepted_ids.h"
#include "tests/link/link_wait.h"

namespace {

// The harness's waits for the window are bounds, not delays: they grow with
// the sanitizer builds' time scale.
int Scaled(int timeoutMs) { return static_cast<int>(lumora::test::ScaledMs(timeoutMs)); }

}  // namespace

WindowHarness::WindowHarness(Options opts) : options(std::move(opts)) {
  pad = &hid.AddPad(static_cast<uint16_t>(lumora::config::kVendorA),
                    static_cast<uint16_t>(lumora::config::kProductA1), options.padPlugged);
  if (options.start) Start();
}

WindowHarness::~WindowHarness() {
  window.reset();  // closes the link's message path, then joins its threads
}

void WindowHarness::Start() {
  LumoraBackends backends;
  backends.hid = &hid;
  backends.createMeter = audio.Factory();
  backends.publicFolder = [folder = options.settingsFolder] { return folder; };
  backends.createSettingsFolder = options.createSettingsFolder;
  if (options.osIndex >= 0) backends.versionIndex = [index = options.osIndex] { return index; };
  backends.trayAvailable = [available = options.trayAvailable] { return available; };
  window = std::make_unique<CLumora20Dlg>(backends);
  window->Initialise();
  window->move(100, 100);
  window->show();
  (void)QTest::qWaitForWindowExposed(window.get());
}

bool WindowHarness::WaitAttached(int timeoutMs) {
  return QTest::qWaitFor(
      [&] { return window->m_stateLamp.m_on == 1 && window->m_colorPicker.isEnabled(); },
      Scaled(timeoutMs));
}

bool WindowHarness::WaitDetached(int timeoutMs) {
  return QTest::qWaitFor(
      [&] { return window->m_stateLamp.m_on == 0 && !window->m_colorPicker.isEnabled(); },
      Scaled(timeoutMs));
}

bool WindowHarness::WaitReady(int timeoutMs) {
  return QTest::qWaitFor(
      [&] {
        if (window->m_deviceReady != 1) return false;
        for (const auto& report : pad->Outputs()) {
          if (report.bytes.size() > 1 && report.bytes[1] == 0x08) return true;  // acknowledged
        }
        return false;
      },
      Scaled(timeoutMs));
}

void WindowHarness::Pump(int ms) { QTest::qWait(ms); }

void WindowHarness::Press(int x, int y, Qt::KeyboardModifiers mods) {
  QTest::mousePress(window->windowHandle(), Qt::LeftButton, mods, QPoint(x, y));
}

void WindowHarness::Release(int x, int y, Qt::KeyboardModifiers mods) {
  QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, mods, QPoint(x, y));
}

void WindowHarness::Move(int x, int y) {
  // QTest carries the buttons held since the last press.
  QTest::mouseMove(window->windowHandle(), QPoint(x, y));
}

void WindowHarness::Key(int key, Qt::KeyboardModifiers mods) {
  QTest::keyClick(window->windowHandle(), static_cast<Qt::Key>(key), mods);
}

bool WindowHarness::WaitActive(int timeoutMs) {
  window->activateWindow();
  return QTest::qWaitForWindowActive(window.get(), Scaled(timeoutMs));
}

bool WindowHarness::TabTo(QWidget* target) {
  for (int i = 0; i < 30; ++i) {
    if (QApplication::focusWidget() == target && SkinControl::KeyboardInUse(window.get()))
      return true;
    Key(Qt::Key_Tab);
  }
  return false;
}

std::optional<ModalSeen> WindowHarness::ExpectModal(const std::function<void()>& action,
                                                    int waitMs) {
  std::optional<ModalSeen> seen;
  // Polls for a modal dialog while `action` may be blocked inside its loop.
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (!dialog || dialog == window.get()) return;
    ModalSeen s;
    s.title = dialog->windowTitle();
    for (QLabel* label : dialog->findChildren<QLabel*>()) s.texts << label->text();
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) s.texts << box->text();
    s.className = QString::fromLatin1(typeid(*dialog).name());
    seen = s;
    dialog->reject();
  });
  poll.start();
  action();
  (void)QTest::qWaitFor([&] { return seen.has_value(); }, waitMs);
  poll.stop();
  return seen;
}

QImage WindowHarness::Grab() {
  return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRgb WindowHarness::Pixel(int x, int y) { return Grab().pixel(x, y) & 0xFFFFFF; }

bool WindowHarness::WaitWritesEnded() const {
  const MyHidClass& link = window->m_hid;
  // Without a writer (no pad, or the monitor is ending it) nothing more
  // reaches the pad: a report handed over as it ended is never written.
  const bool ended =
      lumora::test::WaitUntil([&] { return !link.m_connected.load() || !link.WriteUnderWay(); });
  EXPECT_TRUE(ended) << "the link's writer has not ended a report within "
                     << lumora::test::ScaledMs(lumora::test::kGenerousMs) << " ms";
  // A report the window made is lost if the link drops it: its writer had
  // not ended the report before (the simulated pad takes each at once unless
  // a test makes its writes hang). Said once per drop.
  const uint32_t drops = link.m_droppedWrites.load();
  if (drops != m_dropsSeen) {
    if (failOnDroppedReports)
      ADD_FAILURE() << "the link dropped " << (drops - m_dropsSeen)
                    << " report(s): its writer had not ended the one before";
    else
      std::fprintf(stderr, "note: the link dropped %u report(s) (its writer was late)\n",
                   static_cast<unsigned>(drops - m_dropsSeen));
  }
  m_dropsSeen = drops;
  return ended;
}

std::vector<plat::SimOutputReport> WindowHarness::Received() const {
  if (window) WaitWritesEnded();
  return pad->Outputs();
}

void WindowHarness::ClearOutputs() {
  // A report still on its way would otherwise arrive after the clear.
  if (window) WaitWritesEnded();
  pad->ClearOutputs();
}

std::vector<Bytes> WindowHarness::Outputs(std::size_t firstBytes) const {
  std::vector<Bytes> result;
  for (const auto& report : Received()) {
    Bytes b = report.bytes;
    if (b.size() > firstBytes) b.resize(firstBytes);
    result.push_back(std::move(b));
  }
  return result;
}

std::optional<Bytes> WindowHarness::LastOutput(std::size_t firstBytes) const {
  auto all = Outputs(firstBytes);
  if (all.empty()) return std::nullopt;
  return all.back();
}

std::vector<QWidget*> WindowHarness::OperableControls() const {
  CLumora20Dlg& w = *window;
  std::vector<QWidget*> controls = {&w.m_colorPicker, &w.m_brightnessSlider, &w.m_intervalSlider,
                                    &w.m_leftSwitch,  &w.m_rightSwitch,      &w.m_captureSwitch,
                                    &w.m_powerButton};
  for (auto& button : w.m_modeButtons) controls.push_back(&button);
  return controls;
}
