#include <gtest/gtest.h>

#include "assets/art/Art.h"

namespace {
art::Palette palette() {
  return {{236, 120, 160, 255}, {120, 170, 230, 255}, {255, 236, 140, 255}, {90, 60, 120, 255}};
}
}  // namespace

TEST(ItemArt, SameSpecGivesIdenticalBytes) {
  for (int type : {1, 19, 21, 32}) {
    art::ItemArtSpec spec{type, 1, palette(), 4, 99u};
    art::ItemArt a = art::drawItem(spec), b = art::drawItem(spec);
    EXPECT_EQ(a.front.png, b.front.png) << "type " << type;
    EXPECT_EQ(a.thumb.png, b.thumb.png) << "type " << type;
    EXPECT_EQ(a.back.has_value(), b.back.has_value());
    if (a.back && b.back) EXPECT_EQ(a.back->png, b.back->png);
    EXPECT_EQ(a.pos_x, b.pos_x);
    EXPECT_EQ(a.pos_y, b.pos_y);
  }
}
