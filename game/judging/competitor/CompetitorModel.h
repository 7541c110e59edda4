#pragma once
// The bot competitor (`CompetitorModel`): chooses its outfit at submit (CompetitorRules.h), reports
// each choice to scoring, resolves the clashes between types that exclude each other and draws the
// chosen items on the second model with the wardrobe's layering and masking rules.
//
// Main thread, one per match screen. A picture that does not arrive leaves its type "still to be
// drawn" (the match flow's wait then reports a lost connection and retries LoadRendererItem).
// Arrivals after the screen closed reach nothing. The outfit mode of ready-made outfits is off.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SingleInstance.h"
#include "game/data/catalog/Records.h"
#include "game/judging/competitor/CompetitorRules.h"

namespace stylora {

class SubTypeController;

struct CompetitorHooks {
  std::function<void()> playCompetitorAppear;  // the appearance particles
  std::function<void()> moveBackdropsBehind;   // background and counting panel to "PlayerLose"
};

class CompetitorModel : public eng::SceneInstance<CompetitorModel> {
public:
  using ItemLoader = std::function<void(const Item&, std::function<void(std::shared_ptr<eng::Sprite>,
                                                                        std::shared_ptr<eng::Sprite>)>)>;
  CompetitorModel();
  ~CompetitorModel() override;
  void onInstanceAwake() override;
  // "spriteRenderers" (paths in the task file's type order, "" for none), "hatMask", "shoesMask".
  void fields(eng::FieldList& f) override;

  void RandomItem();
  void LoadItem();
  void LoadRendererItem();
  void LoadOneItem(int typeID, const Item& item, eng::SpriteRenderer* renderer);
  void SetShoesMask();
  bool CheckExitsType(int typeID) const;
  static eng::Vec2 RenderPosition(int typeID, float Px, float Py);
  void ChangePosition(eng::SpriteRenderer* renderer, float x, float y, float z);
  void ShowSubTypeItem();
  void ChangeBGOrder();

  // Fills the renderer slots whose node exists now (sub-items appear with the layering).
  void resolveRenderers(bool logMissing);
  // Every type drawn (the match flow waits for this).
  bool allDrawn() const;
  eng::SpriteRenderer* renderer(int typeID) const;
  SubTypeController* accessory() const;
  // The renderer that shows a type: its own, or its Accessory sub-item.
  eng::SpriteRenderer* shownOn(int typeID) const;

  std::vector<eng::SpriteRenderer*> spriteRenderers;
  std::map<int, eng::SpriteRenderer*> typeSprite;
  std::map<int, int> items;
  std::map<int, bool> checkListLoadItem;
  eng::SpriteMask* hatMask = nullptr;
  eng::SpriteMask* shoesMask = nullptr;
  bool isBottomOrDressHasMask = false;
  // Seconds after drawing before the first eight types' masks copy their pictures (the scan).
  float maskCopyDelay = 1.5f;

  CompetitorHooks hooks;
  ItemLoader loadItem;

private:
  void apply(const competitor::Choice& choice);
  const std::vector<Item>* listOf(int typeID) const;
  void arrived(int typeID, const Item& item, eng::SpriteRenderer* r, std::shared_ptr<eng::Sprite> front,
               std::shared_ptr<eng::Sprite> back);
  void hatMaskRule(const Item& hat, const eng::Sprite& picture, eng::SpriteRenderer* hatRenderer);
  int orderLayer(int typeID) const;
  eng::SpriteRenderer* back(eng::SpriteRenderer* r) const;

  std::vector<std::string> rendererPaths_;
  std::string hatMaskPath_, shoesMaskPath_;
  std::vector<Types> taskTypes_;
  uint64_t drawRound_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

void registerCompetitorComponents();

}  // namespace stylora
