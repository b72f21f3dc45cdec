#include "controls/LED.h"

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "controls/skin_draw.h"
#include "controls/stroke_painter.h"

namespace {

constexpr uint32_t OPAQUE_BLACK = 0xFF000000u;  // the surface's starting content

std::array<uint32_t, LED_ARC_COUNT> ArcColors(Rgb first, Rgb second) {
  const auto walk = LedRingColors(first, second);
  std::array<uint32_t, LED_ARC_COUNT> argb{};
  for (int k = 0; k < LED_ARC_COUNT; ++k) {
    // Pen colour ARGB(255, a, b, c), each channel's low eight bits.
    argb[k] = OPAQUE_BLACK | ((static_cast<uint32_t>(walk[k].r) & 0xFFu) << 16) |
              ((static_cast<uint32_t>(walk[k].g) & 0xFFu) << 8) |
              (static_cast<uint32_t>(walk[k].b) & 0xFFu);
  }
  return argb;
}

// x * a / 255 per 8-bit channel of a 32-bit pixel, rounded the way the
// raster painter rounds its coverage blends: t = x * a, (t + (t >> 8) + 128) >> 8.
inline uint32_t ByteMul(uint32_t x, uint32_t a) {
  uint32_t rb = (x & 0x00FF00FFu) * a;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu) + 0x00800080u) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((x >> 8) & 0x00FF00FFu) * a;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu) + 0x00800080u) & 0xFF00FF00u;
  return ag | rb;
}

void DrawArcs(QImage& target, const QSize& size, const std::array<uint32_t, LED_ARC_COUNT>& argb,
              int onlyArc) {
  const LedRingBox box = ComputeLedRingBox(size.width(), size.height());
  StrokePainter strokes(target);
  for (int k = 0; k < LED_ARC_COUNT; ++k) {
    if (onlyArc >= 0 && k != onlyArc) continue;
    strokes.DrawArc(argb[k], LED_PEN_WIDTH, box.left, box.top, box.side, box.side,
                    static_cast<float>(LedArcStartAngle(k)), LED_ARC_SWEEP);
  }
}

Rgb RgbOf(const int c[3]) { return Rgb{c[0], c[1], c[2]}; }

}  // namespace

// ---------------------------------------------------------------------------
// LedRingTable
// ---------------------------------------------------------------------------
LedRingTable::LedRingTable(int w, int h, int scale) : m_w(w * scale), m_h(h * scale) {
  const int pixels = m_w * m_h;
  // Per pixel, every arc that touches it, in drawing order.
  std::vector<std::vector<std::pair<uint16_t, uint8_t>>> touching(static_cast<size_t>(pixels));
  std::array<uint32_t, LED_ARC_COUNT> white{};
  white.fill(0xFFFFFFFFu);
  QImage alpha = MakeSkinSurface(QSize(w, h), scale);
  for (int k = 0; k < LED_ARC_COUNT; ++k) {
    // Opaque white over transparent: the result's alpha is the arc's coverage.
    alpha.fill(Qt::transparent);
    DrawArcs(alpha, QSize(w, h), white, k);
    for (int y = 0; y < m_h; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(alpha.constScanLine(y));
      for (int x = 0; x < m_w; ++x) {
        const int coverage = qAlpha(line[x]);
        if (coverage > 0) {
          touching[static_cast<size_t>(y * m_w + x)].emplace_back(static_cast<uint16_t>(k),
                                                                  static_cast<uint8_t>(coverage));
        }
      }
    }
  }
  // An arc of full coverage replaces the pixel: everything drawn before the
  // last such arc no longer shows, so only it and the arcs after it are kept.
  m_first.reserve(static_cast<size_t>(pixels) + 1);
  for (const auto& list : touching) {
    m_first.push_back(static_cast<uint32_t>(m_arc.size()));
    size_t from = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].second == 255) from = i;
    }
    for (size_t i = from; i < list.size(); ++i) {
      m_arc.push_back(list[i].first);
      m_coverage.push_back(list[i].second);
    }
  }
  m_first.push_back(static_cast<uint32_t>(m_arc.size()));
}

const LedRingTable& LedRingTable::For(int w, int h, int scale) {
  static std::map<std::tuple<int, int, int>, std::unique_ptr<LedRingTable>> tables;
  auto& slot = tables[{w, h, scale}];
  if (!slot) slot.reset(new LedRingTable(w, h, scale));
  return *slot;
}

// One pixel of the ring: the arcs' colours blended over what it holds.
inline uint32_t ComposePixel(uint32_t pixel, const uint32_t* first, const uint16_t* arcs,
                             const uint8_t* coverage,
                             const std::array<uint32_t, LED_ARC_COUNT>& argb) {
  for (uint32_t e = first[0], end = first[1]; e < end; ++e) {
    const uint32_t c = coverage[e];
    const uint32_t colour = argb[arcs[e]];
    // The painter's blend of an opaque colour at partial coverage.
    pixel = (c == 255) ? colour : ByteMul(colour, c) + ByteMul(pixel, 255 - c);
  }
  return pixel;
}

void LedRingTable::Compose(QImage& target, const std::array<uint32_t, LED_ARC_COUNT>& argb) const {
  if (target.width() < m_w || target.height() < m_h) return;
  for (int y = 0; y < m_h; ++y) {
    auto* line = reinterpret_cast<uint32_t*>(target.scanLine(y));
    const uint32_t* first = m_first.data() + static_cast<size_t>(y) * m_w;
    for (int x = 0; x < m_w; ++x) {
      line[x] = ComposePixel(line[x], first + x, m_arc.data(), m_coverage.data(), argb);
    }
  }
}

LedRingTable::Subset LedRingTable::Select(const std::vector<QPoint>& pixels,
                                          int wordsPerLine) const {
  // The pixels by their number of entries, each list in the order given.
  std::map<uint32_t, std::vector<std::pair<uint32_t, std::size_t>>> byCount;
  for (const QPoint& p : pixels) {
    if (p.x() < 0 || p.y() < 0 || p.x() >= m_w || p.y() >= m_h) continue;
    const std::size_t index = static_cast<std::size_t>(p.y()) * static_cast<std::size_t>(m_w) +
                              static_cast<std::size_t>(p.x());
    const uint32_t count = m_first[index + 1] - m_first[index];
    if (count == 0) continue;  // no arc touches it: composing leaves it as it is
    byCount[count].emplace_back(static_cast<uint32_t>(p.y() * wordsPerLine + p.x()), index);
  }
  Subset subset;
  for (const auto& [count, list] : byCount) {
    for (std::size_t start = 0; start < list.size(); start += kBlockPixels) {
      std::size_t lane[kBlockPixels];
      for (int i = 0; i < kBlockPixels; ++i) {
        lane[i] = std::min(start + static_cast<std::size_t>(i), list.size() - 1);
        subset.targetOffset.push_back(list[lane[i]].first);
      }
      subset.blockEntries.push_back(static_cast<uint8_t>(count));
      for (uint32_t k = 0; k < count; ++k) {
        for (const std::size_t i : lane) {
          const uint32_t e = m_first[list[i].second] + k;
          subset.arc.push_back(m_arc[e]);
          subset.coverage.push_back(m_coverage[e]);
        }
      }
    }
  }
  return subset;
}

namespace {

// Two pixels' four 8-bit channels, each in a 16-bit lane. Only the lanes'
// order matters, and it is the same both ways, so the channel order in a
// pixel does not.
using Lanes = uint16_t __attribute__((vector_size(16)));
using Bytes = uint8_t __attribute__((vector_size(8)));

inline Lanes Widen(uint32_t first, uint32_t second) {
  Bytes bytes;
  std::memcpy(&bytes, &first, 4);
  std::memcpy(reinterpret_cast<char*>(&bytes) + 4, &second, 4);
  return __builtin_convertvector(bytes, Lanes);
}

inline void Narrow(Lanes lanes, uint32_t& first, uint32_t& second) {
  const Bytes bytes = __builtin_convertvector(lanes, Bytes);  // every lane is 0..255
  std::memcpy(&first, &bytes, 4);
  std::memcpy(&second, reinterpret_cast<const char*>(&bytes) + 4, 4);
}

// Two pixels' coverages, each in its pixel's four lanes. Built in general
// registers (a multiply repeats a byte into four 16-bit fields): a vector
// assembled lane by lane in memory would be read back before its parts
// have reached it, which stalls every entry.
inline Lanes Coverage(uint8_t first, uint8_t second) {
  using Words = uint64_t __attribute__((vector_size(16)));
  constexpr uint64_t kFourLanes = 0x0001000100010001u;
  return reinterpret_cast<Lanes>(Words{first * kFourLanes, second * kFourLanes});
}

// x * a / 255 per lane (x and a 0..255), rounded as ByteMul rounds:
// t = x * a <= 65025, and t + (t >> 8) + 128 <= 65407 stays in 16 bits.
inline Lanes MulDiv255(Lanes x, Lanes a) {
  const Lanes t = x * a;
  return (t + (t >> 8) + 128) >> 8;
}

// The painter's blend of an opaque colour at coverage c over a pixel, per
// lane: colour * c / 255 + pixel * (255 - c) / 255, each rounded, as
// ComposePixel. At c = 255 that is the colour itself (x * 255 / 255 rounds
// to x, and the pixel's share to 0), so no lane needs a branch. The two
// shares of a channel add up to at most 255.
inline Lanes Blend(Lanes pixel, Lanes colour, Lanes c) {
  return MulDiv255(colour, c) + MulDiv255(pixel, 255 - c);
}

}  // namespace

void LedRingTable::ComposeSubset(QImage& target, const std::array<uint32_t, LED_ARC_COUNT>& argb,
                                 const Subset& subset) const {
  static_assert(kBlockPixels == 4, "a block is two vectors of two pixels");
  auto* bits = reinterpret_cast<uint32_t*>(target.bits());
  const uint16_t* arcs = subset.arc.data();
  const uint8_t* coverage = subset.coverage.data();
  const uint32_t* offset = subset.targetOffset.data();
  for (const uint8_t entries : subset.blockEntries) {
    Lanes low = Widen(bits[offset[0]], bits[offset[1]]);
    Lanes high = Widen(bits[offset[2]], bits[offset[3]]);
    for (uint8_t k = 0; k < entries; ++k, arcs += kBlockPixels, coverage += kBlockPixels) {
      low = Blend(low, Widen(argb[arcs[0]], argb[arcs[1]]), Coverage(coverage[0], coverage[1]));
      high = Blend(high, Widen(argb[arcs[2]], argb[arcs[3]]), Coverage(coverage[2], coverage[3]));
    }
    // A block filled up with copies writes the same value twice.
    Narrow(low, bits[offset[0]], bits[offset[1]]);
    Narrow(high, bits[offset[2]], bits[offset[3]]);
    offset += kBlockPixels;
  }
}

// ---------------------------------------------------------------------------
// LED
// ---------------------------------------------------------------------------
bool LED::Create(const QRect& rect, QWidget* parent, int id) {
  SetColor(m_leftShown, 255, 0, 0);
  SetColor(m_rightShown, 255, 0, 0);
  m_createRect = rect;
  // Every paint covers the whole control with opaque pixels: Qt need not
  // paint the window's background under it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  return SkinControl::Create(rect, parent, id);
}

void LED::SetColor(int (&shown)[3], int r, int g, int b) {
  shown[0] = r;
  shown[1] = g;
  shown[2] = b;
}

void LED::SetLeftColor(int r, int g, int b) {
  SetColor(m_leftShown, r, g, b);
  Refresh();
}

void LED::SetRightColor(int r, int g, int b) {
  SetColor(m_rightShown, r, g, b);
  Refresh();
}

void LED::SetShown(int (&shown)[3], Rgb color) {
  shown[0] = color.r;
  shown[1] = color.g;
  shown[2] = color.b;
}

void LED::ShowColors(Rgb left, Rgb right) {
  SetShown(m_leftShown, left);
  SetShown(m_rightShown, right);
  Refresh();
}

std::vector<int> LED::Look() const {
  return {m_leftShown[0],  m_leftShown[1],  m_leftShown[2],
          m_rightShown[0], m_rightShown[1], m_rightShown[2]};
}

void LED::DrawRingDirect(QImage& target, const QSize& controlSize, Rgb first, Rgb second) {
  DrawArcs(target, controlSize, ArcColors(first, second), -1);
}

void LED::DrawRingFast(QImage& target, const QSize& controlSize, Rgb first, Rgb second) {
  LedRingTable::For(controlSize.width(), controlSize.height(),
                    SkinScaleFor(target.devicePixelRatio()))
      .Compose(target, ArcColors(first, second));
}

void LED::OnPaint() {
  const int scale = ArtScale();
  if (m_firstPaint == 1 || SkinScaleFor(m_dcCompose.devicePixelRatio()) != scale) {
    m_firstPaint = 0;
    // Kept for the control's life (built again only at another scale); no
    // background copy: the ring and the outline cover the control, and what
    // they leave starts black.
    m_dcCompose = MakeSkinSurface(size(), scale);
    m_dcCompose.fill(OPAQUE_BLACK);
    // Every pixel stays opaque (the ring's pens, the outline and the black
    // start all are), so the same bits are an RGB32 image, which the painter
    // copies to the window's backing store instead of blending it pixel by
    // pixel at every frame of the animation.
    m_dcCompose.reinterpretAsFormat(QImage::Format_RGB32);
    m_rimScale = 0;
  }
  const QSize ringSize = m_createRect.isValid() ? m_createRect.size() : size();
  const QImage& outline = LoadSkinImage(skin::kLedFrame, scale);
  const LedRingTable& table = LedRingTable::For(ringSize.width(), ringSize.height(), scale);
  const auto argb = ArcColors(RgbOf(m_leftShown), RgbOf(m_rightShown));
  if (m_rimScale == scale && m_rimOutlineKey == outline.cacheKey()) {
    // Every paint draws the ring and then the outline over it, which covers
    // all but the rim with the same pixels each time: only the rim changes.
    table.ComposeSubset(m_dcCompose, argb, m_rim);
  } else {
    table.Compose(m_dcCompose, argb);
    DrawKeyedBitmap(m_dcCompose, 0, 0, width(), height(), outline, skin::kKeyBlack);
    // The rim: the pixels the outline left alone, found by drawing it over
    // two different fills (a pixel it draws ends up the same in both).
    QImage a = MakeSkinSurface(size(), scale), b = MakeSkinSurface(size(), scale);
    a.fill(0xFF000001u);
    b.fill(0xFF000002u);
    DrawKeyedBitmap(a, 0, 0, width(), height(), outline, skin::kKeyBlack);
    DrawKeyedBitmap(b, 0, 0, width(), height(), outline, skin::kKeyBlack);
    std::vector<QPoint> rim;
    for (int y = 0; y < a.height(); ++y) {
      const auto* la = reinterpret_cast<const uint32_t*>(a.constScanLine(y));
      const auto* lb = reinterpret_cast<const uint32_t*>(b.constScanLine(y));
      for (int x = 0; x < a.width(); ++x) {
        if (la[x] != lb[x]) rim.emplace_back(x, y);
      }
    }
    // As Compose: nothing when the table does not fit the surface.
    const bool fits = a.width() >= table.Width() && a.height() >= table.Height();
    if (!fits) rim.clear();
    m_rim = table.Select(rim, static_cast<int>(m_dcCompose.bytesPerLine() / 4));
    m_rimScale = scale;
    m_rimOutlineKey = outline.cacheKey();
  }
  PresentSkinSurface(this, m_dcCompose);
}
