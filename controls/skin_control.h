// The base of every skinned control of the main window: id, creation,
// reporting to the main window, mouse input and capture, and the two ways a
// control composes a paint off screen.
//
// User-interface thread only.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "controls/control_messages.h"
#include "platform/window_messages.h"

class QMouseEvent;
class QKeyEvent;
class QFocusEvent;
class QPainter;
class QPainterPath;

// A rectangle given as (left, top, right, bottom) with right and bottom
// exclusive, as the layout tables write them, e.g. (0, 331, 360, 380) is
// 360 x 49 at (0, 331).
inline QRect RectLTRB(int left, int top, int right, int bottom) {
  return QRect(left, top, right - left, bottom - top);
}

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
//
// Keyboard: an operable control takes the focus by Tab only (Qt::TabFocus, so
// a click never moves the focus), and its keys reach the OnKeyDown hook. The
// focus mark (a yellow outline, the skin's highlight colour) shows only while
// the keyboard is in use in the window: from a key a control acts on (or Tab)
// until the next mouse press there. The window at rest and every mouse road therefore paint
// exactly what they painted before. The first Tab in a window whose mark is
// hidden only shows the mark where the focus already is (the first control
// in reading order, given the focus when the window was activated).
class SkinControl : public QWidget {
  Q_OBJECT

 public:
  explicit SkinControl(QWidget* parent = nullptr);
  ~SkinControl() override;

  // Stores the id, makes the control a child of `parent` at `rect` (the
  // parent's client coordinates) and shows it. Always succeeds.
  virtual bool Create(const QRect& rect, QWidget* parent, int id);

  // Synchronous send of `message` to the main window with wParam = m_id:
  // emits Notified, which the window connects directly (ReportTo) when it
  // creates the control, so the window's handler has run when this returns.
  // A control nobody listens to reports to nobody.
  void NotifyMainWindow(uint32_t message, LPARAM_T lParam);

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

  // Whether the keyboard is in use in `widget`'s top-level window (focus marks
  // show), and setting it: on at Tab and at a key a control acts on, off at
  // any mouse press in the window (the window calls this for presses on its
  // own background). Repaints the focused control when it changes.
  static bool KeyboardInUse(const QWidget* widget);
  static void SetKeyboardInUse(QWidget* widget, bool inUse);
  // This control has the focus and the keyboard is in use: its mark shows.
  bool FocusMarkShown() const;

  // The click that Space or Enter stands for: a left-button press and release
  // at the control's centre, through the same hooks as the mouse's (buttons
  // and switches; the accessible press action takes the same road).
  void ClickByKeyboard();

  int m_id = 0;

 signals:
  // Every message the control sends to its window (see NotifyMainWindow).
  void Notified(uint32_t message, WPARAM_T wParam, LPARAM_T lParam);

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
  // A key pressed while the control has the focus (`autoRepeat` for the
  // repeats of a held key). True when the control acted on it; otherwise the
  // key goes on to the window.
  virtual bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat);
  // The outline of the focus mark, in client pixels: a rectangle with round
  // corners two pixels inside the control's edge unless a control says
  // otherwise. Stroked 2 pixels wide (at 1x; 4 device pixels at 2x).
  virtual QPainterPath FocusMarkPath() const;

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
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // Look() with the focus mark's state: what one paint shows.
  std::vector<int> PaintedState() const;
  void DrawFocusMark(QPainter& painter) const;

  // Tells assistive technology when Look() differs from the last one told.
  void AnnounceIfChanged();

  std::vector<int> m_announcedLook;  // Look() when last announced
  std::vector<int> m_paintedLook;    // PaintedState() at the last paint
  bool m_painted = false;            // a paint has happened
  int m_paintCount = 0;

  // Passes an uncaptured release or move that lies outside the control on to
  // what is under the pointer; true if it did.
  bool ForwardOutside(QMouseEvent* event);
};

// Space, Enter and Return: the keys that press a button or flip a switch.
bool IsActivationKey(int key);

// Hands every message `control` sends to `handler`, synchronously on the
// sending thread (a direct connection), in the order sent; ends with the
// control. The window calls this for each control it creates.
void ReportTo(SkinControl& control, MessageHandler& handler);
