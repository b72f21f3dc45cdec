// The fixture of the skinned-control tests: a main window stand-in that
// paints a known background and records the messages it receives, synthetic
// skin images with known pixels, pixel reads from grab() and real input
// routed through the window.
#pragma once
#include <gtest/gtest.h>

#include <QChildEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <vector>

#include "controls/mouse_delivery.h"
#include "controls/skin_control.h"
#include "controls/skin_images.h"
#include "platform/window_messages.h"
#include "recording_main_window.h"

// The background every test window shows (image 199): each pixel a different
// colour, none of them a key colour (blue channel fixed at 200).
inline QRgb BackgroundPixel(int x, int y) { return qRgb(x % 256, y % 256, 200); }
// The background shifted `shift` pixels to the left (a changed window).
QImage MakeBackground(int w = 360, int h = 695, int shift = 0);

// An image of one colour whose four corner pixels are the key colour.
QImage MakeCorneredImage(int w, int h, QRgb fill, QRgb key = skin::kKeyGrey);

// Colours of the synthetic slider and wheel images.
constexpr QRgb kKnobOnRgb = 0xFFC80000;     // disc of image 150
constexpr QRgb kKnobOffRgb = 0xFF403838;    // disc of image 174, RGB(64, 56, 56)
constexpr QRgb kGrooveRgb = 0xFF141414;     // groove of image 149
constexpr QRgb kPatchHighRgb = 0xFF1EC80A;  // image 193
constexpr QRgb kPatchLowRgb = 0xFF0A1EC8;   // image 192

// The main window stand-in: every skinned control made its child reports to
// `handler` (as the real window connects each control it creates); paints
// image 199 over its client area, records the presses and releases that
// reach it and, as the real main window does for a release while nothing
// holds the capture, hands a release over a control on to that control.
class HostWindow : public QWidget {
 public:
  explicit HostWindow(MessageHandler& handler) : m_handler(handler) { resize(360, 695); }
  std::vector<QPoint> presses, releases;
  bool forwardReleases = true;

 protected:
  void childEvent(QChildEvent* e) override {
    if (e->added())
      if (auto* control = qobject_cast<SkinControl*>(e->child())) ReportTo(*control, m_handler);
    QWidget::childEvent(e);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, LoadSkinImage(skin::kBackground));
  }
  void mousePressEvent(QMouseEvent* e) override { presses.push_back(e->position().toPoint()); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    releases.push_back(e->position().toPoint());
    if (forwardReleases && QWidget::mouseGrabber() == nullptr) DeliverToWidgetUnderPointer(this, e);
  }

 private:
  MessageHandler& m_handler;
};

// Common set-up: synthetic images, a host window (shown by ShowHost) that
// reports to a recording handler.
class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void ShowHost() {
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  }
  // The window's composed pixel at a point of the window.
  QRgb WindowPixel(QPoint p) {
    return host.grab(QRect(p, QSize(1, 1))).toImage().pixel(0, 0) | 0xFF000000u;
  }
  // A control's composed pixel at one of its client points.
  QRgb PixelOf(QWidget& w, QPoint p) { return WindowPixel(w.mapTo(&host, p)); }

  // Real events through the window (routing, implicit grab, double clicks),
  // at a point of the window.
  QWindow* Win() { return host.windowHandle(); }
  QPoint At(QWidget& w, QPoint p) { return w.mapTo(&host, p); }
  void Press(QPoint inWindow) { QTest::mousePress(Win(), Qt::LeftButton, {}, inWindow); }
  void Release(QPoint inWindow) { QTest::mouseRelease(Win(), Qt::LeftButton, {}, inWindow); }
  void Move(QPoint inWindow) { QTest::mouseMove(Win(), inWindow); }
  void Click(QPoint inWindow) { QTest::mouseClick(Win(), Qt::LeftButton, {}, inWindow); }
  void DoubleClick(QPoint inWindow) { QTest::mouseDClick(Win(), Qt::LeftButton, {}, inWindow); }

  // The same at a point in `control`'s client coordinates, with modifiers
  // and another button.
  void Press(QWidget* control, QPoint p, Qt::KeyboardModifiers mods = {},
             Qt::MouseButton button = Qt::LeftButton);
  void Release(QWidget* control, QPoint p, Qt::KeyboardModifiers mods = {},
               Qt::MouseButton button = Qt::LeftButton);
  // Carries the buttons held at the moment, with the given modifiers.
  void Move(QWidget* control, QPoint p, Qt::KeyboardModifiers mods = {});
  void DoubleClick(QWidget* control, QPoint p);

  // Messages received since the last call.
  std::vector<SentMessage> Take();

  RecordingMainWindow main;
  HostWindow host{main};
};
