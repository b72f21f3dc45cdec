// The application icon, image 128 (64 x 64, with alpha) and the desktop
// theme's sizes.
#pragma once

#include <QImage>

namespace artgen {

// The application icon at `size` x `size` pixels with alpha: a rounded dark
// tile with a red rim and the chevron mark. One drawing for every size: it is
// laid out on a 64-unit grid and scaled, so icon 128 (64 x 64) is the grid
// itself; at the small theme sizes (16..24 pixels) the rim keeps at least one
// pixel and the tile fills the whole square, so the mark stays as large as
// the square allows.
QImage Icon(int size);

// Sizes of the icon in the freedesktop hicolor theme, in pixels.
inline constexpr int kIconThemeSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace artgen
