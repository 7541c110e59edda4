// What the player sees on the real generated art: hats and hair, boots and long garments, the face
// mask over the lips, the drawing order of both models.
#include "tests/wardrobe/MatchFixture.h"

namespace match_test {
namespace {

class MaskingPixels : public MatchTest {
protected:
  // Changes the wardrobe's own lists, so it must come after startMatch, which sets `wardrobe`, and
  // be repeated after each new startMatch.
  void ownEverything() {
    for (auto& [type, items] : wardrobe->itemData)
      for (Item& i : items) i.price = 0;
  }
  // Runs `check` on design points every `step` pixels inside a renderer's picture.
  void overPicture(const eng::SpriteRenderer* r, int step, const std::function<void(eng::Vec2)>& check) {
    // A failed assertion leaves only this helper: `check` is never called and the caller carries
    // on, so callers also count the pixels they saw.
    ASSERT_TRUE(r && r->sprite());
    eng::Bounds b = r->worldBounds();
    // World units become design pixels at 100 to the unit, with the origin at (375, 667) and y
    // turned downwards. World (1, 2) lands on (475, 467), which is why the top row comes from
    // max.y.
    int x0 = int((b.min.x * 100) + 375), x1 = int((b.max.x * 100) + 375);
    int y0 = int(667 - b.max.y * 100), y1 = int(667 - b.min.y * 100);
    // Clamped to the 750 x 1334 canvas so that pixel() never indexes outside the shot. The half
    // added to each coordinate samples the pixel's centre, and int() brings back its index.
    for (int y = std::max(0, y0); y < std::min(1334, y1); y += step)
      for (int x = std::max(0, x0); x < std::min(750, x1); x += step) check({x + 0.5f, y + 0.5f});
  }
  // A shot with some nodes switched off for it.
  std::vector<uint32_t> shotWithout(std::vector<eng::Node*> off) {
    // Remembers each node's own flag, so a node that was already off stays off afterwards. List a
    // node once: a repeat would be saved as off and left off.
    std::vector<bool> was;
    for (auto* n : off) {
      was.push_back(n->activeSelf());
      n->setActive(false);
    }
    auto s = shot();
    for (size_t i = 0; i < off.size(); ++i) off[i]->setActive(was[i]);
    return s;
  }
};

TEST_F(MaskingPixels, HatHidesHairOutsideItsSilhouetteUnlessItIsAHeadMarkerHat) {
  startMatch(101);
  ownEverything();
  auto hasBack = [](const Item& i) { return stylora::LoadData::isBackPicture(i.thumb_top); };
  eng::SpriteRenderer* hairR = sr("Stage/Player/Types/Hair");
  eng::SpriteRenderer* hatR = sr("Stage/Player/Types/Accessory/Hat");
  ASSERT_TRUE(hairR && hatR);
  // Every hair with every hat of the topic: a masking hat keeps the hair inside its silhouette
  // (the window below the brim included) and hides the rest; a head-marker hat hides nothing.
  int hidden = 0, kept = 0, wrong = 0, hats[2] = {0, 0};
  for (const Item& hair : wardrobe->itemData[T::Hair]) {
    // Only hairs whose thumb_top names a back picture take part.
    if (!hasBack(hair)) continue;
    for (const Item& hat : wardrobe->itemData[T::Hat]) {
      // An empty thumb_top means the hat masks the hair. As an index into `hats`, false counts
      // head-marker hats and true counts masking ones.
      bool masks = hat.thumb_top.empty();
      wear(hair.id);
      // Both reference shots are taken before the hat goes on: one with the hair, one without it.
      auto bare = shot();
      auto noHair = shotWithout({&hairR->node()});
      wear(hat.id);
      ASSERT_EQ(wardrobe->idItemSelected[T::Hat], hat.id);
      EXPECT_EQ(hairR->maskInteraction(), masks ? eng::MaskInteraction::VisibleInsideMask : eng::MaskInteraction::None);
      ++hats[masks];
      auto got = shot();
      overPicture(hairR, 3, [&](eng::Vec2 p) {
        // Keeps only opaque hair that the hat does not visibly cover. Such a pixel must match one
        // of the two references: `noHair` where the mask has alpha 0, `bare` everywhere else.
        if (alphaAt(hairR, p) < 255 || alphaAt(hatR, p) > 1) return;
        bool cut = masks && alphaAt(wardrobe->hatMask, p) == 0;
        int x = int(p.x), y = int(p.y);
        if (!near(pixel(got, x, y), pixel(cut ? noHair : bare, x, y), cut ? 3 : 6)) ++wrong;
        (cut ? hidden : kept)++;
      });
      // The hat comes off before the next pair, whose reference shots must be bareheaded.
      wardrobe->ChangeType(T::Hat);
      wardrobe->RemoveItem(true, 0);
    }
  }
  EXPECT_GT(hats[0], 0);
  EXPECT_GT(hats[1], 0);
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(kept, 0);
  EXPECT_GT(hidden, 0) << "no masking hat hides any hair";
}

TEST_F(MaskingPixels, LongGarmentWithBootsShowsDownToTheShaftsWithTheBootsOverTheHem) {
  struct Case {
    const char* name;
    int type;
    bool bootsFirst;
  } cases[] = {{"long dress, then boots", T::DressSet, false},
               {"boots, then long dress", T::DressSet, true},
               {"long trousers, then boots", T::Bottom, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startMatch(c.type == T::DressSet ? 101 : 102);
    ownEverything();
    auto black = [](const Item& i) { return i.thumb_top == stylora::LoadData::kMarkerBlack; };
    // firstItem returns 0 when nothing matches, so the assertion below stops the test if the topic
    // lacks either item.
    int garment = firstItem(c.type, black), boots = firstItem(T::Shoes, black);
    ASSERT_TRUE(garment && boots);
    if (c.bootsFirst) wear(boots);
    wear(garment);
    if (!c.bootsFirst) wear(boots);
    eng::SpriteRenderer* g = wardrobe->renderer(c.type);
    eng::SpriteRenderer* shoes = wardrobe->renderer(T::Shoes);
    ASSERT_TRUE(g && shoes && g->node().activeInHierarchy());
    EXPECT_EQ(g->maskInteraction(), eng::MaskInteraction::VisibleInsideMask);
    // The boots sit just above the dress layer even when the garment is trousers.
    EXPECT_EQ(shoes->sortingOrder(), wardrobe->orderLayer(T::DressSet) + 1);
    auto got = shot();
    // Two references: the boots without the garment, then the garment at full length with its
    // masking lifted and the boots off. The masking is put back because the next shots and cases
    // expect the scene as the wardrobe left it.
    auto noGarment = shotWithout({&g->node()});
    g->setMaskInteraction(eng::MaskInteraction::None);
    auto freeGarment = shotWithout({&shoes->node()});
    g->setMaskInteraction(eng::MaskInteraction::VisibleInsideMask);
    // Starts at the canvas height and moves up to the highest opaque boot pixel; if it is still
    // 1334 at the end, no such pixel was found.
    int bootTop = 1334;
    overPicture(shoes, 2, [&](eng::Vec2 p) {
      if (alphaAt(shoes, p) == 255) bootTop = std::min(bootTop, int(p.y));
    });
    int wrong = 0, lowestShown = 0;
    overPicture(g, 2, [&](eng::Vec2 p) {
      if (alphaAt(g, p) < 255) return;
      int boot = alphaAt(shoes, p), x = int(p.x), y = int(p.y);
      // The boots' alpha decides what is expected: 0 or 255 means no garment, 1 or 2 means the
      // garment shows. Values from 3 to 254 are blended edges that match neither reference, so
      // they are skipped.
      if (boot == 255 || boot == 0) {
        // under the boots, and below the shafts outside them: the boots and her legs, no garment
        if (!near(pixel(got, x, y), pixel(noGarment, x, y))) {
          if (wrong < 5) ADD_FAILURE() << "at " << x << "," << y << " boot alpha " << boot;
          ++wrong;
        }
      } else if (boot <= 2) {
        // the window above the shafts: the garment as it is (the window's invisible pixels, drawn
        // over it, shift a colour by a few levels at most)
        if (!near(pixel(got, x, y), pixel(freeGarment, x, y), 6)) {
          if (wrong < 5) {
            auto a = pixel(got, x, y), b = pixel(freeGarment, x, y), n = pixel(noGarment, x, y);
            ADD_FAILURE() << "window at " << x << "," << y << " boot alpha " << boot << " got " << int(a.r) << ","
                          << int(a.g) << "," << int(a.b) << " free " << int(b.r) << "," << int(b.g) << "," << int(b.b)
                          << " none " << int(n.r) << "," << int(n.g) << "," << int(n.b);
          }
          ++wrong;
        }
        lowestShown = std::max(lowestShown, y);
      }
    });
    EXPECT_EQ(wrong, 0);
    EXPECT_LT(bootTop, 1334);
    // y grows downwards, so with the boots starting at 900 the garment must be seen at 888 or
    // lower.
    EXPECT_GE(lowestShown, bootTop - 12) << "the garment stops short of the boot shafts";
  }
}

TEST_F(MaskingPixels, FaceMaskCoversTheLips) {
  startMatch(202);
  ownEverything();
  eng::SpriteRenderer* lips = sr("Stage/Player/Types/Lips/Default");
  ASSERT_TRUE(lips && lips->sprite());
  // Uses find because operator[] would add an empty list for a missing type.
  auto it = wardrobe->itemData.find(T::Facemask);
  ASSERT_NE(it, wardrobe->itemData.end());
  int tried = 0, overLips = 0, wrong = 0;
  for (const Item& mask : it->second) {
    wear(mask.id);
    eng::SpriteRenderer* m = wardrobe->renderer(T::Facemask);
    ASSERT_TRUE(m && m->sprite());
    ++tried;
    auto got = shot();
    // Blush goes off along with the lips, so a match shows that neither comes through where the
    // mask is opaque.
    auto noLips = shotWithout({&sr("Stage/Player/Types/Lips")->node(), &sr("Stage/Player/Types/Blush")->node()});
    overPicture(lips, 1, [&](eng::Vec2 p) {
      if (alphaAt(lips, p) < 255 || alphaAt(m, p) < 255) return;
      ++overLips;
      if (!near(pixel(got, int(p.x), int(p.y)), pixel(noLips, int(p.x), int(p.y)))) ++wrong;
    });
  }
  EXPECT_GT(tried, 0);
  EXPECT_GT(overLips, 0) << "no face mask of the topic reaches the lips";
  EXPECT_EQ(wrong, 0);
}

TEST_F(MaskingPixels, EveryTypeDrawsInItsLayerOrderFrontOverBackOnBothModels) {
  startMatch(101);
  ownEverything();
  for (auto* model : {"Player", "Competitor"}) {
    SCOPED_TRACE(model);
    bool player = std::string(model) == "Player";
    const char* layer = player ? "DressUp" : "Bot Competitor";
    for (const auto& t : loader->taskData.types) {
      std::string base = std::string("Stage/") + model + "/Types/";
      std::string path = t.parent_id == T::Accessory ? base + "Accessory/" + t.name : base + t.name;
      eng::SpriteRenderer* r = sr(path);
      ASSERT_TRUE(r) << path;
      EXPECT_EQ(r->sortingOrder(), t.order_layer) << path;
      EXPECT_EQ(r->sortingLayerName(), layer) << path;
      eng::Node* back = r->node().find("Back");
      // A back part takes the negated order, which reverses the stacking behind the body: a type
      // at 7 has its Back at -7 and its Scan at 9.
      if (back && (t.category == "dress_up" || t.id == T::Hair || t.parent_id == T::Accessory))
        EXPECT_EQ(back->getComponent<eng::SpriteRenderer>()->sortingOrder(), -t.order_layer) << path;
      if (eng::Node* scan = r->node().find("Scan"))
        EXPECT_EQ(scan->getComponent<eng::SpriteRenderer>()->sortingOrder(), t.order_layer + 2) << path;
    }
    auto* hat = node(std::string("Stage/") + model + "/HatMask")->getComponent<eng::SpriteMask>();
    auto* hatBack = node(std::string("Stage/") + model + "/HatMask/Back")->getComponent<eng::SpriteMask>();
    auto* shoes = node(std::string("Stage/") + model + "/ShoesMask")->getComponent<eng::SpriteMask>();
    int hair = wardrobe->orderLayer(T::Hair);
    // Each mask's range closes tightly around the hair it cuts. With hair at 10 the front mask
    // spans 9 to 11, and the back mask spans -11 to -9 around the hair's back part at -10.
    EXPECT_EQ(hat->front().order, hair + 1);
    EXPECT_EQ(hat->back().order, hair - 1);
    EXPECT_EQ(hatBack->front().order, 1 - hair);
    EXPECT_EQ(hatBack->back().order, -hair - 1);
    // This range runs from below the trousers to above the dress, so one mask serves both
    // garments.
    EXPECT_EQ(shoes->front().order, wardrobe->orderLayer(T::DressSet) + 1);
    EXPECT_EQ(shoes->back().order, wardrobe->orderLayer(T::Bottom) - 1);
  }
  // And on screen: back parts behind her, then shoes, dress, hair and hat, in that order.
  int dress = firstItem(T::DressSet, [](const Item& i) { return stylora::LoadData::isBackPicture(i.thumb_top); });
  int hairItem = firstItem(T::Hair, [](const Item& i) { return stylora::LoadData::isBackPicture(i.thumb_top); });
  for (int id : {dress, hairItem, firstItem(T::Shoes, [](const Item&) { return true; }),
                 firstItem(T::Hat, [](const Item& i) { return i.thumb_top.empty(); })})
    wear(id);
  render();
  const auto& order = system.lastDrawOrder();
  auto at = [&](const std::string& path) {
    eng::SpriteRenderer* r = sr(path);
    // The draw order is searched by base-class pointer. A picture that was not drawn gets the end
    // position, and the expectation below reports it by path.
    auto it = std::find(order.begin(), order.end(), static_cast<eng::Renderable*>(r));
    EXPECT_NE(it, order.end()) << path << " is not drawn";
    return it - order.begin();
  };
  auto body = at("Stage/Player");
  EXPECT_LT(at("Stage/Player/Types/Hair/Back"), at("Stage/Player/Types/DressSet/Back"));
  EXPECT_LT(at("Stage/Player/Types/DressSet/Back"), body);
  EXPECT_LT(body, at("Stage/Player/Types/Shoes"));
  EXPECT_LT(at("Stage/Player/Types/Shoes"), at("Stage/Player/Types/DressSet"));
  EXPECT_LT(at("Stage/Player/Types/DressSet"), at("Stage/Player/Types/Hair"));
  EXPECT_LT(at("Stage/Player/Types/Hair"), at("Stage/Player/Types/Accessory/Hat"));
}

}  // namespace
}  // namespace match_test
