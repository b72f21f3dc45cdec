// The interface's signal lives here (its meta-object is made for this
// library); the window gives the implementation.
#include "desktop/window_control.h"
