// The fixed tables of the built-in catalog: the item types and the level groups.
#pragma once
#include <string>
#include <vector>

#include "assets/generator/ContentRules.h"

namespace content {

struct TypeDef {
  int id;
  const char* name;
  const char* category;
  int orderLayer;  // front layer; dress-up types and Hair draw their back part at the negative
  int parentId;
  int lvUnlockId;  // key into the type-level groups
};

// Layering, back to front, with the body at order 0: skin and tattoo on the skin, socks, shoes under long
// trousers, bottoms, tops, the dress over both, the necklace, the jacket over everything worn, the bag held
// in front, the face make-up, earrings, then hair over all of it, glasses and flowers over the hair and the
// hat on top. Back parts mirror this behind the body, so the jacket's back lies behind the dress's and the
// hair's behind all of them. The shoes mask spans Bottom-1 .. DressSet+1 and the hat mask Hair-1 .. Hair+1.
inline const std::vector<TypeDef>& typeTable() {
  static const std::vector<TypeDef> t = {
      {kDressSet, "DressSet", "dress_up", 14, 0, 1},
      {kTop, "Top", "dress_up", 12, 0, 1},
      {kBottom, "Bottom", "dress_up", 10, 0, 1},
      {kShoes, "Shoes", "dress_up", 6, 0, 1},
      {kEarrings, "Earrings", "accessory", 37, kAccessory, 3},
      {kAccessory, "Accessory", "accessory", 19, 0, 1},
      {kBag, "Bag", "dress_up", 20, kAccessory, 2},
      {kNecklace, "Necklace", "accessory", 16, kAccessory, 3},
      {kBlush, "Blush", "make_up", 30, 0, 2},
      {kEyebrows, "Eyebrows", "make_up", 34, 0, 1},
      {kEyeshadow, "Eyeshadow", "make_up", 31, 0, 2},
      {kHair, "Hair", "make_up", 40, 0, 1},
      {kLens, "Lens", "make_up", 32, 0, 1},
      {kLips, "Lips", "make_up", 35, 0, 1},
      {kMascara, "Mascara", "make_up", 33, 0, 3},
      {kFlowers, "Flowers", "accessory", 42, kAccessory, 5},
      {kFacemask, "Facemask", "accessory", 36, 0, 6},
      {kGlass, "Glass", "accessory", 41, kAccessory, 4},
      {kSocks, "Socks", "dress_up", 4, 0, 6},
      {kTattoo, "Tattoo", "body", 2, 0, 7},
      {kJacket, "Jacket", "dress_up", 18, 0, 5},
      {kHat, "Hat", "dress_up", 44, kAccessory, 4},
      {kSkin, "Skin", "body", 1, 0, 7},
  };
  return t;
}

inline const TypeDef* findType(int id) {
  for (const auto& t : typeTable())
    if (t.id == id) return &t;
  return nullptr;
}

struct LevelGroup {
  int id;
  const char* name;
  int level;
};

// Wins needed before a type's tab opens.
inline const std::vector<LevelGroup>& typeLevelGroups() {
  static const std::vector<LevelGroup> g = {
      {1, "Basics", 0}, {2, "Beauty", 1}, {3, "Jewellery", 2}, {4, "Headwear", 4},
      {5, "Layers", 6}, {6, "Extras", 8}, {7, "Body art", 12},
  };
  return g;
}

// Wins needed before a topic is offered.
inline const std::vector<LevelGroup>& topicLevelGroups() {
  static const std::vector<LevelGroup> g = {
      {1, "Starter", 0}, {2, "Rising", 2}, {3, "Trendy", 5}, {4, "Chic", 9}, {5, "Star", 14},
  };
  return g;
}

struct TaskBand {
  int id, from, to, winProbility, winWeight, loseWeight;
  double randomFactor;
  int reward;
};

// Band 1 is the catch-all that is never chosen as the current band; the others follow the win count.
inline const std::vector<TaskBand>& taskBands() {
  static const std::vector<TaskBand> b = {
      {1, 0, 99999, 50, 10, 10, 0.3, 100},
      {2, 0, 2, 90, 30, 5, 0.6, 100},
      {3, 3, 9, 70, 20, 10, 0.45, 150},
      {4, 10, 24, 60, 15, 10, 0.35, 200},
      {5, 25, 49, 50, 12, 12, 0.25, 250},
      {6, 50, 99999, 45, 10, 12, 0.2, 300},
  };
  return b;
}

}  // namespace content
