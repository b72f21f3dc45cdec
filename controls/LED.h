// The preview of the pad (208 x 121 at the window's lower right): a ring
// whose colour walks from the left zone's colour to the right zone's, seen
// through the black pixels of the pad's outline (image 200). Takes no input.
#pragma once
#include <QPoint>
#include <array>
#include <cstdint>
#include <vector>

#include "controls/led_ring.h"
#include "controls/skin_control.h"
#include "controls/skin_images.h"
#include "lighting/color.h"

// The ring of a control of a given size, reduced once to a per-pixel list of
// the arcs that still show in the finished picture, each with the coverage
// (0..255) the anti-aliased drawing gives it there. Recomposing a ring is
// then a replay of a few blends per pixel instead of rasterising 360 wide
// arcs: the geometry never changes, only the 360 colours do.
class LedRingTable {
 public:
  // The table for a control of w x h window pixels drawn at `scale` (1 or 2,
  // see SkinScaleFor), built at first use and kept for the program's life
  // (user-interface thread only).
  static const LedRingTable& For(int w, int h, int scale = 1);

  // Blends the 360 arcs with `argb` colours (drawing order) onto `target`
  // (w x h window pixels at the table's scale, Format_ARGB32_Premultiplied,
  // opaque), exactly as the direct drawing would blend them over the same
  // pixels.
  void Compose(QImage& target, const std::array<uint32_t, LED_ARC_COUNT>& argb) const;
  // Some pixels of a target, in blocks of kBlockPixels whose pixels have
  // the same number of table entries, so that a block is composed as one
  // small vector, its entries one after the other. A block that ends short
  // is filled up with copies of its last pixel (they compose to the same
  // value). Offsets count 32-bit words from the target's bits().
  static constexpr int kBlockPixels = 4;
  struct Subset {
    std::vector<uint32_t> targetOffset;  // kBlockPixels per block
    std::vector<uint8_t> blockEntries;   // per block: entries per pixel, at least 1
    // Per block, its entries in order, kBlockPixels to an entry (the block's
    // pixels side by side): arc 0..359 and coverage 1..255.
    std::vector<uint16_t> arc;
    std::vector<uint8_t> coverage;
  };
  // The subset of the pixels at (x, y) of a target of `wordsPerLine` 32-bit
  // words a line; pixels outside the table, or that no arc touches, are
  // left out.
  Subset Select(const std::vector<QPoint>& pixels, int wordsPerLine) const;
  // Compose for only the subset's pixels (the target must be the one it was
  // selected for, or of the same layout): the same blends as Compose, with
  // the same rounding, four pixels at a time.
  void ComposeSubset(QImage& target, const std::array<uint32_t, LED_ARC_COUNT>& argb,
                     const Subset& subset) const;

  int Width() const { return m_w; }  // in target pixels (window pixels x scale)
  int Height() const { return m_h; }

 private:
  LedRingTable(int w, int h, int scale);

  int m_w = 0, m_h = 0;
  std::vector<uint32_t> m_first;    // per pixel: index of its first entry; size w*h+1
  std::vector<uint16_t> m_arc;      // per entry: arc index 0..359, drawing order
  std::vector<uint8_t> m_coverage;  // per entry: coverage 1..255
};

class LED : public SkinControl {
 public:
  using SkinControl::SkinControl;

  // Both shown colours become red, then id, rectangle and window as every control.
  bool Create(const QRect& rect, QWidget* parent, int id) override;

  // Store a zone's shown colour (channels 0..255) and request a redraw when
  // the shown colours differ from the last paint's.
  void SetLeftColor(int r, int g, int b);
  void SetRightColor(int r, int g, int b);
  // Both zones' shown colours at once, then one redraw request.
  void ShowColors(Rgb left, Rgb right);
  // Writes a zone's shown colour (m_leftShown or m_rightShown) without a
  // redraw: the caller redraws once, for both zones.
  static void SetShown(int (&shown)[3], Rgb color);

  // The colour shown for the left / right zone now: red, green, blue 0..255.
  // The main window also writes these directly and then calls Refresh().
  int m_leftShown[3] = {255, 0, 0};
  int m_rightShown[3] = {255, 0, 0};
  QRect m_createRect;  // the rectangle given to Create, in the main window's coordinates

  // Draws the ring straight with 360 anti-aliased arcs of width 150 for a
  // control of m_createRect's size: the reference for the fast drawing. Both
  // draw at the target's scale (its devicePixelRatio, 1 or 2).
  static void DrawRingDirect(QImage& target, const QSize& controlSize, Rgb first, Rgb second);
  // Draws the same ring from tables built once per control size and scale.
  static void DrawRingFast(QImage& target, const QSize& controlSize, Rgb first, Rgb second);

 protected:
  std::vector<int> Look() const override;
  void OnPaint() override;

 private:
  static void SetColor(int (&shown)[3], int r, int g, int b);

  // The surface's pixels that the outline leaves to the ring (its key-colour
  // pixels, within the ring's table), for the outline image and scale they
  // were found for. The outline's other pixels never change, so after the
  // first paint at a scale only these are composed again.
  LedRingTable::Subset m_rim;
  qint64 m_rimOutlineKey = 0;
  int m_rimScale = 0;
};
