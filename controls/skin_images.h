// The table of skin images: their ids and transparent key colours, and the
// loading of each picture once, at the scale a screen needs.
//
// User-interface thread only.
#pragma once

#include <QImage>
#include <QtGlobal>

// ---------------------------------------------------------------------------
// Image table: ids of the program's skin images (24-bit RGB pictures).
// ---------------------------------------------------------------------------
enum SkinImageId : int {
  IMG_SLIDER_TRACK = 149,       // 360 x 49, slider track and arrows
  IMG_SLIDER_KNOB_ON = 150,     // 32 x 32, slider knob while its enabled flag is set
  IMG_SLIDER_KNOB_OFF = 174,    // 32 x 32, slider knob while its enabled flag is clear
  IMG_SWITCH1_BODY = 152,       // 55 x 28, zone switch track
  IMG_SWITCH1_KNOB_ON = 154,    // 20 x 20, drawn at (30, 4)
  IMG_SWITCH1_KNOB_OFF = 155,   // 20 x 20, drawn at (5, 4)
  IMG_SWITCH2_BODY = 156,       // 49 x 27, capture switch track
  IMG_SWITCH2_KNOB_ON = 157,    // 16 x 16, drawn at (28, 6)
  IMG_SWITCH2_KNOB_OFF = 159,   // 16 x 16, drawn at (7, 6)
  IMG_BUTTON1_PRESSED = 162,    // 49 x 26, mode button pressed
  IMG_BUTTON1_RELEASED = 163,   // 49 x 26, mode button not pressed
  IMG_BUTTON3_RELEASED = 170,   // 23 x 23, menu button not pressed
  IMG_BUTTON3_PRESSED = 171,    // 23 x 23, menu button pressed
  IMG_BUTTON2_ON = 186,         // 35 x 35, lights toggle on
  IMG_BUTTON2_OFF = 187,        // 35 x 35, lights toggle off
  IMG_WHEEL_PATCH_LOW = 192,    // 43 x 33, colour wheel patch at (162, 241), opaque
  IMG_WHEEL_PATCH_HIGH = 193,   // 43 x 36, colour wheel patch at (161, 12), opaque
  IMG_WINDOW_BACKGROUND = 199,  // 360 x 695, the whole main window
  IMG_LED_FRAME = 200,          // 208 x 121, preview frame, black is transparent
};

// Transparent key colours (0xAARRGGBB; only the RGB part is compared).
constexpr QRgb SKIN_KEY_COLOR = 0xFF363636;  // RGB(54, 54, 54): buttons, switches, slider
constexpr QRgb LED_KEY_COLOR = 0xFF000000;   // RGB(0, 0, 0): the preview's frame

// Every image exists at two scales: 1 (the sizes of the table, for ordinary
// screens) and 2 (twice the pixels in each direction, drawn anew for screens
// of a device pixel ratio above 1). Geometry is always given in window
// pixels; an image's devicePixelRatio() tells its scale.

// The scale of the images to draw for a surface shown at the given device
// pixel ratio: 1 up to a ratio of 1, otherwise 2. Ratios between 1 and 2
// (1.25, 1.5) compose at 2 and let Qt scale the finished picture down
// smoothly, which keeps the key-colour cut exact and looks better than
// enlarging the 1x picture; above 2 the 2x set is the sharpest there is.
int SkinScaleFor(qreal devicePixelRatio);

// The decoded image with the given id at `scale` (1 or 2), converted to
// QImage::Format_RGB32, with devicePixelRatio() == scale: from the Qt resource
// ":/skin/<id>.png" at 1, ":/skin/<id>@2x.png" at 2. When there is no 2x
// picture the 1x one is enlarged pixel by pixel (no smoothing, so key pixels
// stay exact). A missing image gives a null QImage, and drawing a null image
// draws nothing.
// Decoding a PNG at every paint (the controls repaint up to 100 times a
// second) is wasted work, so each image is decoded once and kept by id and
// scale for the program's life; the pictures never change while it runs.
const QImage& LoadSkinImage(int id, int scale = 1);

// Puts an image into the table under `id`, replacing what was loaded or
// installed before (converted to Format_RGB32; a null image makes the id
// missing). The image's devicePixelRatio() gives its scale: an image of
// ratio 2 replaces only the 2x picture; one of ratio 1 replaces both, the 2x
// picture becoming its pixel-by-pixel enlargement. For tests and for
// pictures made at run time.
void InstallSkinImage(int id, const QImage& image);

// Forgets every decoded or installed image (tests).
void ClearSkinImageCache();

// The scale an image's device pixel ratio stands for: a whole number >= 1.
int SkinScaleOf(const QImage& image);

// `image` as QImage::Format_RGB32 with the same device pixel ratio (shares
// the data when it already is; a null image stays null).
QImage ToSkinRgb32(const QImage& image);
