#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "assets/art/Art.h"
#include "tests/art/Decode.h"

namespace {
using art::ThumbTop;

art::Palette palette() {
  return {{236, 120, 160, 255}, {120, 170, 230, 255}, {255, 236, 140, 255}, {90, 60, 120, 255}};
}

const int kTypes[] = {1, 2, 3, 4, 5, 7, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 32, 41};
bool painted(int t) { return t == 16 || t == 17 || t == 18 || t == 21 || t == 22; }

// Where a picture lands on the design canvas, as the game places it.
struct Placed { double x0, y0, x1, y1; };
Placed place(int type, const art::ItemArt& a) {
  double k = art::onFourTimesCanvas(type) ? 0.25 : 1, s = 1.0 / art::pictureScale(type);
  double cx = a.pos_x * k, cy = a.pos_y * k;
  return {cx - a.front.width * s / 2, cy - a.front.height * s / 2, cx + a.front.width * s / 2,
          cy + a.front.height * s / 2};
}
}  // namespace

TEST(ItemArt, SameSpecGivesIdenticalBytes) {
  for (int type : kTypes) {
    art::ItemArtSpec request{type, 1, palette(), 4, 99u};
    art::ItemArt a = art::drawItem(request), b = art::drawItem(request);
    EXPECT_EQ(a.front.png, b.front.png) << "type " << type;
    EXPECT_EQ(a.thumb.png, b.thumb.png) << "type " << type;
    ASSERT_EQ(a.back.has_value(), b.back.has_value());
    if (a.back) {
      EXPECT_EQ(a.back->png, b.back->png) << "type " << type;
    }
    EXPECT_EQ(a.pos_x, b.pos_x);
    EXPECT_EQ(a.pos_y, b.pos_y);
  }
  // and the seed and motif really reach the picture
  art::ItemArt plain = art::drawItem({1, 0, palette(), 0, 1u}), floral = art::drawItem({1, 0, palette(), 1, 1u});
  EXPECT_NE(plain.front.png, floral.front.png);
}

TEST(ItemArt, EveryVariantIsAVisiblePictureOnHerBody) {
  for (int type : kTypes) {
    int n = art::variantCount(type);
    ASSERT_GE(n, painted(type) ? 3 : 4) << "type " << type;
    std::set<std::string> names;
    for (int v = 0; v < n; ++v) {
      SCOPED_TRACE(testing::Message() << "type " << type << " variant " << v);
      art::ItemArt a = art::drawItem({type, v, palette(), v % 10, uint32_t(v)});
      Decoded f = decodePng(a.front.png);
      ASSERT_TRUE(f.ok);
      EXPECT_EQ(f.w, a.front.width);
      EXPECT_EQ(f.h, a.front.height);
      EXPECT_GT(f.countAlphaAtLeast(128), 20);
      Placed p = place(type, a);
      EXPECT_GE(p.x0, 0);
      EXPECT_GE(p.y0, 0);
      EXPECT_LE(p.x1, art::kCanvasWidth);
      EXPECT_LE(p.y1, art::kCanvasHeight);
      // On her: the picture's middle lies within the figure's outline box (head to feet, hand to hand).
      double cx = (p.x0 + p.x1) / 2, cy = (p.y0 + p.y1) / 2;
      EXPECT_GT(cx, 230);
      EXPECT_LT(cx, 520);
      EXPECT_GT(cy, 50);
      EXPECT_LT(cy, 1320);
      Decoded t = decodePng(a.thumb.png);
      ASSERT_TRUE(t.ok);
      EXPECT_EQ(t.w, t.h);
      EXPECT_GE(t.w, 128);
      EXPECT_LE(t.w, 160);
      EXPECT_GT(t.countAlphaAtLeast(128), 150);
      if (a.back && a.thumbTop == ThumbTop::BackPicture) {
        // the back picture shares the front's rectangle, so both pivot on the same centre
        EXPECT_EQ(a.back->width, a.front.width);
        EXPECT_EQ(a.back->height, a.front.height);
      }
      EXPECT_FALSE(a.variantName.empty());
      names.insert(a.variantName);
    }
    EXPECT_EQ(int(names.size()), n) << "variants of type " << type << " need distinct shapes";
  }
}

TEST(ItemArt, VariantIsTakenModuloTheCount) {
  int n = art::variantCount(3);
  EXPECT_EQ(art::drawItem({3, 1 + n, palette(), 2, 5u}).front.png, art::drawItem({3, 1, palette(), 2, 5u}).front.png);
  EXPECT_EQ(art::drawItem({3, -1, palette(), 2, 5u}).front.png, art::drawItem({3, n - 1, palette(), 2, 5u}).front.png);
}

TEST(ItemArt, ThumbTopFollowsTheWardrobeRules) {
  for (int type : kTypes) {
    for (int v = 0; v < art::variantCount(type); ++v) {
      SCOPED_TRACE(testing::Message() << "type " << type << " variant " << v);
      art::ItemArt a = art::drawItem({type, v, palette(), 0, 3u});
      // a picture travels exactly when thumb_top names one
      bool needsPicture = a.thumbTop == ThumbTop::BackPicture || a.thumbTop == ThumbTop::ToolPicture;
      EXPECT_EQ(a.back.has_value(), needsPicture);
      // long dresses, long bottoms and boots carry the black marker; nothing else does
      EXPECT_EQ(a.longLength, a.thumbTop == ThumbTop::BlackMarker);
      if (a.longLength) {
        EXPECT_TRUE(type == 1 || type == 3 || type == 4);
      }
      if (type == 1 || type == 2 || type == 19) {
        EXPECT_TRUE(a.thumbTop == ThumbTop::BackPicture || a.thumbTop == ThumbTop::BlackMarker);
      }
      if (painted(type)) {
        EXPECT_EQ(a.thumbTop, ThumbTop::ToolPicture);
      }
      if (type == 32) {
        EXPECT_TRUE(a.thumbTop == ThumbTop::None || a.thumbTop == ThumbTop::HeadMarker);
      }
      if (a.thumbTop == ThumbTop::HeadMarker) {
        EXPECT_EQ(type, 32);
      }
    }
  }
  // each family offers both lengths, and the hats both kinds
  auto has = [](int type, ThumbTop want) {
    for (int v = 0; v < art::variantCount(type); ++v)
      if (art::drawItem({type, v, palette(), 0, 0}).thumbTop == want) return true;
    return false;
  };
  for (int type : {1, 3, 4}) EXPECT_TRUE(has(type, ThumbTop::BlackMarker)) << type;
  for (int type : {1, 3, 4}) EXPECT_TRUE(has(type, ThumbTop::None) || has(type, ThumbTop::BackPicture)) << type;
  EXPECT_TRUE(has(32, ThumbTop::HeadMarker));
  EXPECT_TRUE(has(32, ThumbTop::None));
}

TEST(ItemArt, AMaskingHatLetsTheHairBelowItsBrimShow) {
  // The wardrobe shows hair only inside the hat's silhouette (alpha above 0.002). Whatever the hair
  // style, the hair below the brim must stay visible, so the silhouette has to reach over all of it.
  for (int hv = 0; hv < art::variantCount(19); ++hv) {
    art::ItemArt hair = art::drawItem({19, hv, palette(), 0, 1u});
    Decoded hf = decodePng(hair.front.png), hb = decodePng(hair.back->png);
    double hx0 = hair.pos_x * 0.25 - hair.front.width / 2.0, hy0 = hair.pos_y * 0.25 - hair.front.height / 2.0;
    for (int v = 0; v < art::variantCount(32); ++v) {
      art::ItemArt hat = art::drawItem({32, v, palette(), 0, 1u});
      if (hat.thumbTop == ThumbTop::HeadMarker) continue;
      SCOPED_TRACE(testing::Message() << hair.variantName << " under " << hat.variantName);
      Decoded m = decodePng(hat.front.png);
      double mx0 = hat.pos_x - hat.front.width / 2.0, my0 = hat.pos_y - hat.front.height / 2.0;
      int hidden = 0, shown = 0;
      for (const Decoded* h : {&hf, &hb})
        for (int y = 0; y < h->h; ++y)
          for (int x = 0; x < h->w; ++x) {
            if (h->alpha(x, y) < 128) continue;
            double dy = hy0 + y;
            if (dy < 160) continue;  // at and above the brim the hat covers it anyway
            int mxp = int(hx0 + x - mx0), myp = int(dy - my0);
            bool inside = mxp >= 0 && myp >= 0 && mxp < m.w && myp < m.h && m.alpha(mxp, myp) > 0;
            (inside ? shown : hidden)++;
          }
      EXPECT_GT(shown, 100);
      EXPECT_EQ(hidden, 0);
    }
  }
}

TEST(ItemArt, PaintedColoursOfATypeShareOnePlaceAndSize) {
  for (int type : {16, 17, 18, 21, 22}) {
    std::set<std::pair<float, float>> pos;
    std::set<std::pair<int, int>> size;
    for (int v = 0; v < art::variantCount(type); ++v)
      for (uint8_t r : {30, 200}) {
        art::ItemArt a = art::drawItem({type, v, {{r, 40, 90, 255}, {}, {}, {}}, 0, uint32_t(v)});
        pos.insert({a.pos_x, a.pos_y});
        size.insert({a.front.width, a.front.height});
        ASSERT_TRUE(a.back.has_value());
        Decoded tool = decodePng(a.back->png);
        ASSERT_TRUE(tool.ok);
        EXPECT_GT(tool.h, tool.w) << "tools stand upright, tip at the top";
        EXPECT_GT(tool.countAlphaAtLeast(128), 500);
      }
    EXPECT_EQ(pos.size(), 1u) << "type " << type;
    EXPECT_EQ(size.size(), 1u) << "type " << type;
  }
}

// The shoes mask sits at one fixed point of the model: every boot (the shoes whose picture becomes
// the mask) is centred there, every other shoe at the feet's centre.
TEST(ItemArt, AllShoesShareTheShoesMaskCentre) {
  std::set<std::pair<float, float>> boots, others;
  for (int v = 0; v < art::variantCount(4); ++v) {
    art::ItemArt a = art::drawItem({4, v, palette(), 3, 0});
    (a.thumbTop == art::ThumbTop::BlackMarker ? boots : others).insert({a.pos_x, a.pos_y});
  }
  EXPECT_EQ(boots, (std::set<std::pair<float, float>>{{375.f, 780.f}}));
  EXPECT_EQ(others, (std::set<std::pair<float, float>>{{375.f, 1080.f}}));
}
