// Test helpers for the skinned controls: a recording main window, a host
// window that paints a known background, synthetic skin images and pixel
// reads from grab().
#pragma once
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <vector>

#include "controls/skin.h"
#include "platform/window_messages.h"

#include "recording_main_window.h"

// The background every test window shows: each pixel a different colour,
// none of them a key colour (blue channel fixed at 200).
inline QRgb BackgroundPixel(int x, int y) { return qRgb(x % 256, y % 256, 200); }
inline QImage MakeBackground(int w = 360, int h = 695, int shift = 0) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, BackgroundPixel(x + shift, y));
  return img;
}

// An image of one colour whose four corner pixels are the key colour.
inline QImage MakeCorneredImage(int w, int h, QRgb fill, QRgb key = SKIN_KEY_COLOR) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(fill);
  for (QPoint p : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
    img.setPixel(p, key);
  return img;
}

// The main window stand-in: paints image 199 over its client area, records
// the presses and releases that reach it and, as the real main window does
// for a release while nothing holds the capture, hands a release over a
// control on to that control.
class HostWindow : public QWidget {
 public:
  HostWindow() { resize(360, 695); }
  std::vector<QPoint> presses, releases;
  bool forwardReleases = true;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, LoadSkinImage(IMG_WINDOW_BACKGROUND));
  }
  void mousePressEvent(QMouseEvent* e) override { presses.push_back(e->position().toPoint()); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    releases.push_back(e->position().toPoint());
    if (forwardReleases && QWidget::mouseGrabber() == nullptr) DeliverToWidgetUnderPointer(this, e);
  }
};

// Common set-up: synthetic images, a shown host and a recording handler.
class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearSkinImageCache();
    InstallSkinImage(IMG_WINDOW_BACKGROUND, MakeBackground());
    InstallSkinImage(IMG_BUTTON1_PRESSED, MakeCorneredImage(49, 26, qRgb(35, 35, 35)));
    InstallSkinImage(IMG_BUTTON1_RELEASED, MakeCorneredImage(49, 26, qRgb(81, 81, 81)));
    InstallSkinImage(IMG_BUTTON2_ON, MakeCorneredImage(35, 35, qRgb(220, 0, 0)));
    InstallSkinImage(IMG_BUTTON2_OFF, MakeCorneredImage(35, 35, qRgb(120, 120, 120)));
    InstallSkinImage(IMG_BUTTON3_PRESSED, MakeCorneredImage(23, 23, qRgb(230, 10, 10)));
    InstallSkinImage(IMG_BUTTON3_RELEASED, MakeCorneredImage(23, 23, qRgb(250, 250, 250)));
    InstallSkinImage(IMG_SWITCH1_BODY, MakeCorneredImage(55, 28, qRgb(30, 30, 30)));
    InstallSkinImage(IMG_SWITCH1_KNOB_ON, MakeCorneredImage(20, 20, qRgb(240, 0, 0)));
    InstallSkinImage(IMG_SWITCH1_KNOB_OFF, MakeCorneredImage(20, 20, qRgb(80, 72, 71)));
    InstallSkinImage(IMG_SWITCH2_BODY, MakeCorneredImage(49, 27, qRgb(31, 31, 31)));
    InstallSkinImage(IMG_SWITCH2_KNOB_ON, MakeCorneredImage(16, 16, qRgb(241, 0, 0)));
    InstallSkinImage(IMG_SWITCH2_KNOB_OFF, MakeCorneredImage(16, 16, qRgb(95, 78, 78)));
    SetMainWindowHandler(&main);
  }
  void TearDown() override {
    SetMainWindowHandler(nullptr);
    if (QWidget* g = QWidget::mouseGrabber()) g->releaseMouse();
    ClearSkinImageCache();
  }
  void ShowHost() {
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  }
  // The window's composed pixel at a point of the window.
  QRgb WindowPixel(QPoint p) { return host.grab(QRect(p, QSize(1, 1))).toImage().pixel(0, 0) | 0xFF000000u; }
  // A control's composed pixel at one of its client points.
  QRgb PixelOf(QWidget& w, QPoint p) { return WindowPixel(w.mapTo(&host, p)); }

  // Real events through the window (routing, implicit grab, double clicks).
  QWindow* Win() { return host.windowHandle(); }
  QPoint At(QWidget& w, QPoint p) { return w.mapTo(&host, p); }
  void Press(QPoint inWindow) { QTest::mousePress(Win(), Qt::LeftButton, {}, inWindow); }
  void Release(QPoint inWindow) { QTest::mouseRelease(Win(), Qt::LeftButton, {}, inWindow); }
  void Move(QPoint inWindow) { QTest::mouseMove(Win(), inWindow); }
  void Click(QPoint inWindow) { QTest::mouseClick(Win(), Qt::LeftButton, {}, inWindow); }
  void DoubleClick(QPoint inWindow) { QTest::mouseDClick(Win(), Qt::LeftButton, {}, inWindow); }

  RecordingMainWindow main;
  HostWindow host;
};
