// The colour in words a screen reader says for the wheel: the name's bands,
// the greys, "Dark" and "Pale", and the hex code.
#include "lighting/color_name.h"

#include <gtest/gtest.h>

TEST(ColorName, NamesTheColourAndGivesItsHexCode) {
  struct Case {
    Rgb color;
    const char* spoken;
  };
  const Case cases[] = {
      {{255, 0, 0}, "Red, #FF0000"},
      {{255, 0, 40}, "Red, #FF0028"},  // hue 351: red again past pink
      {{255, 128, 0}, "Orange, #FF8000"},
      {{255, 255, 0}, "Yellow, #FFFF00"},
      {{0, 200, 0}, "Green, #00C800"},
      {{0, 255, 255}, "Cyan, #00FFFF"},
      {{0, 0, 255}, "Blue, #0000FF"},
      {{255, 0, 255}, "Magenta, #FF00FF"},
      {{128, 128, 255}, "Pale blue, #8080FF"},
      {{0, 0, 100}, "Dark blue, #000064"},
      {{255, 255, 255}, "White, #FFFFFF"},
      {{128, 128, 128}, "Grey, #808080"},
      {{20, 20, 20}, "Black, #141414"},
      {{300, -5, 0}, "Red, #FF0000"},  // channels out of range are cut to 0..255
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SpokenColor(c.color), c.spoken) << c.color.r << "," << c.color.g << "," << c.color.b;
  }
}
