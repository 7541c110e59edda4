#pragma once
// The grid of items a road-map prize has just unlocked (the new-items pop-up): one cell per item,
// in order, each with its thumbnail fading in as it arrives. Cells are made from the template (a
// child of the grid's content, set in the scene): child 1 is the item picture, child 2 the loading
// mark. A new fill replaces the old one; pictures still on their way for the old one are dropped.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/routine/Routine.h"
#include "engine/scene/Fields.h"
#include "game/data/catalog/Records.h"

namespace eng {
struct Sprite;
}

namespace stylora {

class ItemUnlockedList : public eng::Cloneable<ItemUnlockedList> {
public:
  using ThumbLoader =
      std::function<void(const std::string& path, int inLocal, std::function<void(std::shared_ptr<eng::Sprite>)>)>;
  float fadeSeconds = 0.6f;

  // 0.5 s from now, one cell per item of itemUnlock.
  void RetrieveDataAndUpdate(std::vector<Item> itemUnlock);
  int cellCount() const;
  ThumbLoader loadThumb;  // the content loader unless a test sets it

  void onAwake() override;
  void onDestroy() override { *alive_ = false; }
  // "content" (child path holding the cells) and "template" (path of the cell template below it).
  void fields(eng::FieldList& f) override;

private:
  eng::Routine Fill(uint64_t serial, std::vector<Item> items);
  std::string contentPath_ = "Content", templatePath_ = "Content/Cell";
  uint64_t serial_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace stylora
