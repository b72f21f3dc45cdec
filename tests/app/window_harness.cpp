#include "window_harness.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "accepted_ids.h"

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
      timeoutMs);
}

bool WindowHarness::WaitDetached(int timeoutMs) {
  return QTest::qWaitFor(
      [&] { return window->m_stateLamp.m_on == 0 && !window->m_colorPicker.isEnabled(); },
      timeoutMs);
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
      timeoutMs);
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
  return QTest::qWaitForWindowActive(window.get(), timeoutMs);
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

std::vector<Bytes> WindowHarness::Outputs(std::size_t firstBytes) const {
  std::vector<Bytes> result;
  for (const auto& report : pad->Outputs()) {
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
