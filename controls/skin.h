// What every skinned control of the main window shares: the control base
// class (id, creation, reporting to the main window, mouse input and capture),
// the two ways a control composes a paint off screen, keyed-image drawing,
// the table of skin images, anti-aliased strokes and text.
//
// All of it runs on the user-interface thread only.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "platform/window_messages.h"
#include "resources/skin_ids.h"

class QMouseEvent;

// ---------------------------------------------------------------------------
// Image table: the controls' names for the skin images and key colours of the
// one table, resources/skin_ids.h (ids, sizes, keys are written there only).
// ---------------------------------------------------------------------------
enum SkinImageId : int {
  IMG_SLIDER_TRACK = skin::kSliderTrack,
  IMG_SLIDER_KNOB_ON = skin::kSliderKnobEnabled,  // while the slider's enabled flag is set
  IMG_SLIDER_KNOB_OFF = skin::kSliderKnobDisabled,
  IMG_SWITCH1_BODY = skin::kSwitch1Body,  // zone switch
  IMG_SWITCH1_KNOB_ON = skin::kSwitch1KnobOn,
  IMG_SWITCH1_KNOB_OFF = skin::kSwitch1KnobOff,
  IMG_SWITCH2_BODY = skin::kSwitch2Body,  // capture switch
  IMG_SWITCH2_KNOB_ON = skin::kSwitch2KnobOn,
  IMG_SWITCH2_KNOB_OFF = skin::kSwitch2KnobOff,
  IMG_BUTTON1_PRESSED = skin::kModePressed,  // mode button
  IMG_BUTTON1_RELEASED = skin::kModeReleased,
  IMG_BUTTON3_RELEASED = skin::kMenuReleased,  // menu button
  IMG_BUTTON3_PRESSED = skin::kMenuPressed,
  IMG_BUTTON2_ON = skin::kPowerOn,  // lights toggle
  IMG_BUTTON2_OFF = skin::kPowerOff,
  IMG_WHEEL_PATCH_LOW = skin::kWheelPatchBelow,
  IMG_WHEEL_PATCH_HIGH = skin::kWheelPatchAbove,
  IMG_WINDOW_BACKGROUND = skin::kBackground,
  IMG_LED_FRAME = skin::kLedFrame,
};

constexpr QRgb SKIN_KEY_COLOR = skin::kKeyGrey;  // buttons, switches, slider
constexpr QRgb LED_KEY_COLOR = skin::kKeyBlack;  // the preview's frame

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

// ---------------------------------------------------------------------------
// Drawing primitives
// ---------------------------------------------------------------------------

// A composing surface of `size` window pixels at `scale` (1 or 2):
// Format_ARGB32_Premultiplied, size * scale pixels, devicePixelRatio scale,
// contents undefined.
QImage MakeSkinSurface(const QSize& size, int scale);

// Draws the top-left w x h window pixels of `image` at window point (x, y) on
// `target`, leaving out the pixels whose RGB equals the RGB of `key` exactly
// (no tolerance, no blending at edges); every other pixel is copied unchanged
// and opaque. Image and target scales come from their devicePixelRatio():
// equal scales copy pixel for pixel; otherwise each target pixel takes the
// image pixel under its top-left corner (still no blending). Clipped to both
// the image and the target. `target` must be a 32-bit format (RGB32, ARGB32
// or ARGB32_Premultiplied); other formats are left untouched.
void DrawKeyedBitmap(QImage& target, int x, int y, int w, int h, const QImage& image, QRgb key);
// The same for the skin image with the given id, at the target's scale.
void DrawKeyedBitmap(QImage& target, int x, int y, int w, int h, int imageId, QRgb key);

// Shows a finished surface on `widget` (inside its paint event) over its
// whole area: pixel for pixel when the surface's scale equals the widget's
// device pixel ratio, else smoothly scaled to it.
void PresentSkinSurface(QWidget* widget, const QImage& surface);

// A colour from channels computed in floating point: each channel truncated
// toward zero to an integer and cut to its low 8 bits, alpha 255, packed as
// 0xAARRGGBB. Channels are expected in -2^31..2^31 (colour maths gives 0..255).
uint32_t ColorFromFloatChannels(float r, float g, float b);
// The same for double channels.
uint32_t ColorFromDoubleChannels(double r, double g, double b);

// Anti-aliased strokes on an image, as the skin draws its lines and arcs:
// high-quality smoothing, flat line caps, pen width in pixels, colours as
// 0xAARRGGBB. Coordinates put pixel centres on whole numbers (a one-pixel
// line from (0, 3) to (20, 3) fills row 3 exactly), so the painter is shifted
// by half a pixel against Qt's own convention; Painter() keeps that shift.
// One object per drawing step; it ends painting when destroyed.
class StrokePainter {
 public:
  explicit StrokePainter(QImage& target);
  ~StrokePainter();
  StrokePainter(const StrokePainter&) = delete;
  StrokePainter& operator=(const StrokePainter&) = delete;

  // Straight line between two integer points.
  void DrawLine(uint32_t argb, float width, int x1, int y1, int x2, int y2);
  // Arc of the ellipse inscribed in the box (left, top, boxWidth, boxHeight),
  // from `startDegrees` over `sweepDegrees`, both measured clockwise from the
  // positive x axis (screen y grows downwards).
  void DrawArc(uint32_t argb, float width, int left, int top, int boxWidth, int boxHeight,
               float startDegrees, float sweepDegrees);

  QPainter& Painter() { return m_painter; }

 private:
  QPainter m_painter;
};

// Single-line or wrapped text into `rect` with a transparent background in
// the given colour and font; `alignment` takes Qt::Alignment and
// Qt::TextFlag values (e.g. Qt::AlignCenter | Qt::TextSingleLine).
void DrawSkinText(QImage& target, const QRect& rect, const QString& text, QRgb color,
                  const QFont& font, int alignment);

// A rectangle given as (left, top, right, bottom) with right and bottom
// exclusive, as the layout tables write them, e.g. (0, 331, 360, 380) is
// 360 x 49 at (0, 331).
inline QRect RectLTRB(int left, int top, int right, int bottom) {
  return QRect(left, top, right - left, bottom - top);
}

// ---------------------------------------------------------------------------
// Mouse key state, as the mouse messages carry it.
// ---------------------------------------------------------------------------
enum : uint32_t {
  MK_LBUTTON = 0x0001,
  MK_RBUTTON = 0x0002,
  MK_SHIFT = 0x0004,
  MK_CONTROL = 0x0008,
  MK_MBUTTON = 0x0010,
  MK_XBUTTON1 = 0x0020,
  MK_XBUTTON2 = 0x0040,
};

// The key-state flags of a mouse event: the buttons held after the event and
// Shift / Ctrl (there is no flag for Alt).
uint32_t KeyStateOf(const QMouseEvent* event);
// True when the key state is exactly MK_LBUTTON: left button only held, and
// neither Shift nor Ctrl.
bool IsExactlyLeftButton(uint32_t keyState);
bool IsExactlyLeftButton(const QMouseEvent* event);

// ---------------------------------------------------------------------------
// The control base class.
// ---------------------------------------------------------------------------
// A borderless child of the main window that draws every pixel itself. Qt
// never greys it when disabled (nothing here reads the palette), and a
// disabled control does not accept mouse events, so Qt hands its clicks to
// the parent, as the main window expects.
//
// Mouse input follows the skin's rules: left-button press, release and move
// reach the OnLButtonDown / OnLButtonUp / OnMouseMove hooks with the client
// point and the key state; the second press of a double click is ignored
// (both releases arrive). A control that has not captured the mouse sees a
// release or move only when it happens over it: Qt's implicit grab after a
// press would send the release to the pressed control wherever the pointer
// is, so such an event outside the control is passed on to whatever lies
// under the pointer in the top-level window (another control, or the window).
class SkinControl : public QWidget {
 public:
  explicit SkinControl(QWidget* parent = nullptr);
  ~SkinControl() override;

  // Stores the id, makes the control a child of `parent` at `rect` (the
  // parent's client coordinates) and shows it. Always succeeds.
  virtual bool Create(const QRect& rect, QWidget* parent, int id);

  // Synchronous send of `message` to the main window with wParam = m_id.
  LPARAM_T NotifyMainWindow(uint32_t message, LPARAM_T lParam);

  // Mouse capture: every mouse event goes to this control until released.
  void SetCapture();
  void ReleaseCapture();
  bool HasCapture() const;

  // Requests a repaint only when what the control shows (Look) differs from
  // what its last paint showed: writers of a control's public state call
  // this after the change instead of update(), so that rewriting the same
  // state (the same state report again, a drag held against the end of a
  // slider, the same colour picked) paints nothing.
  void Refresh();
  // The same, painting at once (repaint) rather than at the event loop's next
  // pass: for animation frames, which come from a timer anyway.
  void RefreshNow();
  // Paints so far (tests count them to catch repaints of unchanged controls).
  int PaintCount() const { return m_paintCount; }

  int m_id = 0;

 protected:
  // Everything the control's picture depends on, as numbers: two paints with
  // equal looks give the same pixels. Empty (the default) means unknown, and
  // Refresh then always repaints.
  virtual std::vector<int> Look() const;

  // Input hooks. `point` is in client coordinates (may lie outside the
  // control while it holds the capture); `keyState` is KeyStateOf(event).
  virtual void OnLButtonDown(uint32_t keyState, QPoint point);
  virtual void OnLButtonUp(uint32_t keyState, QPoint point);
  virtual void OnMouseMove(uint32_t keyState, QPoint point);

  // Paint hook, called for every paint of the whole control. Controls call
  // one of the schemes below or draw their own way.
  virtual void OnPaint();
  // Draws the control's layers, in order, onto the composing surface (the
  // control's size, Format_ARGB32_Premultiplied).
  virtual void DrawLayers(QImage& compose);

  // Scheme A: the background under the control is copied once, at the first
  // paint, and every paint starts from that copy (colour wheel, sliders).
  void PaintWithBackgroundCopy();
  // Scheme B: every paint composes the layers over what is on the screen
  // under the control (buttons, switches): the composing surface starts
  // transparent, so the window's own painting shows through key pixels.
  void PaintOverScreen();

  // The scale of the images this control draws now: SkinScaleFor its device
  // pixel ratio (which changes when its window moves to another screen).
  int ArtScale() const;

  // The window background under the control at `scale`: the piece of image
  // 199 at the control's place in its top-level window, or a transparent
  // image when image 199 is missing (the window's own painting then shows
  // through).
  QImage BackgroundUnderControl(int scale = 1) const;

  QImage m_dcCompose;     // composing surface of the current paint (scheme A keeps it)
  QImage m_dcBackground;  // scheme A: background copied at the first paint (at ArtScale)
  int m_firstPaint = 1;   // scheme A: 1 until the first paint built the surfaces

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  std::vector<int> m_paintedLook;  // Look() at the last paint
  bool m_painted = false;          // a paint has happened
  int m_paintCount = 0;

  // Passes an uncaptured release or move that lies outside the control on to
  // what is under the pointer; true if it did.
  bool ForwardOutside(QMouseEvent* event);
};

// Delivers `event` (received by `receiver`) to the widget under its pointer in
// the receiver's top-level window, as the platform does for a mouse event
// while nobody holds the capture: a skinned control gets it through its hooks,
// any other widget (or a disabled control, whose event goes on to its parent)
// as a mouse event. Returns false (and does nothing) when the widget under the
// pointer is `receiver` itself or there is none.
bool DeliverToWidgetUnderPointer(QWidget* receiver, QMouseEvent* event);
