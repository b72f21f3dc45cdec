// Shared fixture of the colour wheel and slider tests: a parent window larger
// than the main window, synthetic skin images with known pixels, and a main
// window stand-in that records the messages it receives.
#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/window_messages.h"

#include "recording_main_window.h"

// Colours of the synthetic images.
QRgb BackgroundPixel(int x, int y);  // image 199 at window pixel (x, y)
constexpr QRgb kKnobOnRgb = 0xFFC80000;     // disc of image 150
constexpr QRgb kKnobOffRgb = 0xFF403838;    // disc of image 174, RGB(64, 56, 56)
constexpr QRgb kGrooveRgb = 0xFF141414;     // groove of image 149
constexpr QRgb kPatchHighRgb = 0xFF1EC80A;  // image 193
constexpr QRgb kPatchLowRgb = 0xFF0A1EC8;   // image 192

class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Real routed input to the top-level window, at a point in `control`'s
  // client coordinates.
  void Press(QWidget* control, QPoint p, Qt::KeyboardModifiers mods = {},
             Qt::MouseButton button = Qt::LeftButton);
  void Release(QWidget* control, QPoint p, Qt::KeyboardModifiers mods = {},
               Qt::MouseButton button = Qt::LeftButton);
  // Carries the buttons held at the moment, with the given modifiers.
  void Move(QWidget* control, QPoint p, Qt::KeyboardModifiers mods = {});
  void DoubleClick(QWidget* control, QPoint p);

  // Messages received since the last call.
  std::vector<SentMessage> Take();

  std::unique_ptr<QWidget> m_window;
  RecordingMainWindow m_main;
};
