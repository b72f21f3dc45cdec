// The pad preview's frame, image 200 (208 x 121, key black).
#pragma once

#include <QImage>

namespace artgen {

// The pad seen from above over the background of the preview's place. Exact
// black only on the pad's rim strip, where the ring of zone colours shows;
// every other pixel is at least (1, 1, 1).
//
// The ring the preview draws is a circle round the control's centre
// (104, 60.5) with radius 120 and pen width 150, so it covers the radii 45 to
// 195: the rim must stay outside radius 45 from that centre.
QImage LedFrame(const QImage& bg);

}  // namespace artgen
