// A colour as words, for people who cannot see it: "Pale blue, #8080FF".
#pragma once
#include <string>

#include "lighting/color.h"

// The colour's common name: black, white and three greys for colours with
// little value or saturation, else one of eleven hue names ("Red",
// "Orange", "Yellow", "Yellow green", "Green", "Cyan", "Azure", "Blue",
// "Purple", "Magenta", "Pink"), "Dark" before a dim one and "Pale" before a
// washed-out one. Channels 0..255 (others are cut to that range).
std::string ColorName(Rgb color);
// The name and the hex code: "Red, #FF0000".
std::string SpokenColor(Rgb color);
