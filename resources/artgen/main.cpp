// lumora_artgen: draws every skin image of the main window and writes them as
// PNG files, and the application icon at the sizes of the desktop's hicolor
// icon theme (<theme dir>/<S>x<S>/apps/lumora.png).
//
//   QT_QPA_PLATFORM=offscreen lumora_artgen <skin dir> [<icon theme dir>]
//
// The output is deterministic: fixed geometry, fonts loaded from fixed files,
// no random numbers, no time stamps. Rerunning gives the same PNG bytes.
//
// All images but the icon are 24-bit RGB without alpha. Controls leave out the
// pixels of an image that equal the key colour, so the window background shows
// through there:
//   - key RGB(54, 54, 54) for the slider track, knobs, switches, mode pills
//     and the lights toggle;
//   - key black RGB(0, 0, 0) for the preview's pad frame (200), whose black
//     rim strip lets the ring of zone colours show.
// Every image is drawn over the piece of background that lies under it in the
// window, so anti-aliased edges blend into the real background; a pixel whose
// shape coverage is under half becomes key instead.
//
// The ids, sizes and keys are those of resources/skin_ids.h, the places those
// of resources/window_layout.h. Where each image is drawn:
//   background.cpp      the window's background (199) and the wheel's patches
//                       cut from it (192, 193)
//   control_images.cpp  slider track and knobs, switches, mode, lights and
//                       menu buttons
//   led_frame.cpp       the preview's pad frame (200)
//   icon.cpp            the application icon (128 and the theme sizes)
//   motifs.cpp          the shapes several images share (the chevron mark of
//                       the hub and the icon, pills, frames, stripes)
//   canvas.cpp, style.cpp  scale, keys, files; palette and type

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <cstdio>
#include <map>

#include "resources/artgen/background.h"
#include "resources/artgen/canvas.h"
#include "resources/artgen/control_images.h"
#include "resources/artgen/icon.h"
#include "resources/artgen/led_frame.h"
#include "resources/artgen/style.h"
#include "resources/skin_ids.h"
#include "resources/window_layout.h"

namespace artgen {
namespace {

// Every skin image but the icon, by id, at the current scale.
std::map<int, QImage> DrawSkin() {
  const QImage bg = DrawBackground();
  std::map<int, QImage> img;
  img[skin::kBackground] = bg;
  img[skin::kSliderTrack] = SliderTrack(bg);
  img[skin::kSliderKnobEnabled] = Knob(true);
  img[skin::kSliderKnobDisabled] = Knob(false);
  img[skin::kSwitch1Body] = SwitchBody(bg, layout::kLeftSwitch);
  img[skin::kSwitch2Body] = SwitchBody(bg, layout::kCaptureSwitch);
  // Knobs blend against the switch body they sit on; off, each switch's knob
  // takes its own grey.
  const QColor off1(80, 72, 71), off2(95, 78, 78);
  const QImage& body1 = img[skin::kSwitch1Body];
  const QImage& body2 = img[skin::kSwitch2Body];
  img[skin::kSwitch1KnobOn] = SwitchKnob(body1, layout::kSwitch1KnobOn, true, off1);
  img[skin::kSwitch1KnobOff] = SwitchKnob(body1, layout::kSwitch1KnobOff, false, off1);
  img[skin::kSwitch2KnobOn] = SwitchKnob(body2, layout::kSwitch2KnobOn, true, off2);
  img[skin::kSwitch2KnobOff] = SwitchKnob(body2, layout::kSwitch2KnobOff, false, off2);
  img[skin::kModePressed] = ModePill(bg, true);
  img[skin::kModeReleased] = ModePill(bg, false);
  img[skin::kMenuReleased] = MenuButton(bg, false);
  img[skin::kMenuPressed] = MenuButton(bg, true);
  img[skin::kPowerOn] = PowerButton(bg, true);
  img[skin::kPowerOff] = PowerButton(bg, false);
  img[skin::kWheelPatchBelow] = Crop(bg, Rect(layout::kWheelPatchBelow, layout::kColorPicker));
  img[skin::kWheelPatchAbove] = Crop(bg, Rect(layout::kWheelPatchAbove, layout::kColorPicker));
  img[skin::kLedFrame] = LedFrame(bg);
  return img;
}

}  // namespace
}  // namespace artgen

int main(int argc, char** argv) {
  using namespace artgen;
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: lumora_artgen <skin dir> [<icon theme dir>]\n");
    return 2;
  }
  if (!LoadFonts()) return 1;

  const QString dir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(dir);

  bool ok = true;
  // Every image at 1x ("<id>.png") and at 2x ("<id>@2x.png", twice the
  // pixels in each direction, drawn anew rather than enlarged).
  for (const int scale : {1, 2}) {
    SetScale(scale);
    const QString suffix =
        scale == 1 ? QStringLiteral(".png") : QStringLiteral("@%1x.png").arg(scale);
    for (const auto& [id, image] : DrawSkin())
      ok = Save(image, QDir(dir).filePath(QString::number(id) + suffix)) && ok;
  }
  SetScale(1);
  // The icon: 64 x 64, and its @2x variant of 128 x 128 from the same drawing.
  const QString icon = QString::number(skin::kIcon);
  ok = Save(Icon(64), QDir(dir).filePath(icon + ".png"), true) && ok;
  ok = Save(Icon(128), QDir(dir).filePath(icon + "@2x.png"), true) && ok;
  if (argc >= 3) {
    // <theme dir>/<S>x<S>/apps/lumora.png for every theme size.
    const QDir theme(QString::fromLocal8Bit(argv[2]));
    for (int size : kIconThemeSizes) {
      const QString sub = QStringLiteral("%1x%1/apps").arg(size);
      theme.mkpath(sub);
      ok = Save(Icon(size), theme.filePath(sub + "/lumora.png"), true) && ok;
    }
  }
  return ok ? 0 : 1;
}
