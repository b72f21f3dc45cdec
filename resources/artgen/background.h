// The window's background, image 199 (360 x 695, opaque): the title strip,
// the wheel's surroundings and hub, the panels of the sliders, switches and
// mode buttons with their labels, and the stage of the pad preview. Every
// other image is drawn over the piece of it that lies under it.
#pragma once

#include <QImage>

namespace artgen {

// The background at the current scale, free of key colours.
QImage DrawBackground();

}  // namespace artgen
