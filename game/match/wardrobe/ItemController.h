#pragma once
// The wardrobe of one match (`ItemController`): the player model's renderers by item type, the
// item lists offered in the match (its own copy of the catalog, prices converted), which item the
// model wears per type, and the rules that put items on and take them off: a dress replaces a top
// and bottom, black-marker shoes mask a long dress or bottom, a hat masks the hair, a removed
// garment falls back to the model's default picture. Every change is reported to scoring.
//
// Main thread. Lives on the match scene; other screens reach it through instance(). The screens
// around it (item browser, gameplay screen, makeup painting, tutorial) are reached through
// `hooks`, which they fill in when they exist; an unset hook does nothing.
//
// Pictures are shared by reference: replacing one drops this screen's reference only, so a
// long-lived default shown here is never freed by the wardrobe. Picture arrivals after the scene
// closed reach nothing.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SingleInstance.h"
#include "game/data/catalog/CatalogIndex.h"
#include "game/data/catalog/Records.h"
#include "game/match/wardrobe/WardrobeParts.h"
#include "game/match/wardrobe/WardrobeRules.h"
#include "game/judging/scoring/ScoreController.h"

namespace stylora {

enum class Mode { MakeUp = 0, DressUp = 1 };

// A cell of the item browser, as the wardrobe sees it.
class ItemCellView {
public:
  virtual ~ItemCellView() = default;
  virtual void setLoading(bool shown) = 0;
};

// What a submit tap does after CheckRequireItem.
enum class SubmitReadiness { Submit, NotHaveMakeup, NotFullDressed };

struct WardrobeHooks {
  std::function<void(const char* clip)> playSound;          // default: the audio service
  std::function<void(bool selection)> haptic;               // selection or light impact
  std::function<void()> stopMakeupTutorial;                 // end the hint, hide its hand and target
  std::function<void()> makeupToolMoveOn, makeupToolMoveOff;
  std::function<void(int typeID)> drawChangeType;           // the painting of a make-up type
  std::function<void(int typeID)> removeDrawItem;           // wipe a painted type
  std::function<void(int typeID, std::shared_ptr<eng::Sprite> tool)> armTool;
  std::function<void(float seconds)> refreshItemScrollView;
  std::function<void()> closeBuyPopup, reloadBrowser;
  std::function<void(bool)> setTypeButtonsInteractable;
  std::function<void()> enablePreviewButton;                // and hide its lock mark
  std::function<void(int itemId)> refreshCell;              // the browser cell of a worn item
  std::function<void(eng::Vec2 position, eng::Vec2 size)> playDressUpSparkle;  // default: the scene's sparkle
  std::function<void(int index, int price, int priceUnit, ItemCellView* cell)> openBuyPopup;
  std::function<void()> submit, notFullDressedNotice, showNotHaveMakeupPopup;
  // The dress-up and make-up tab images (filled by the match flow): tint per SetCurrentType.
  std::function<void(Mode mode, int typeID)> markCurrentTab;
};

class ItemController : public eng::SceneInstance<ItemController> {
public:
  using ItemLoader = std::function<void(const Item&, std::function<void(std::shared_ptr<eng::Sprite>,
                                                                        std::shared_ptr<eng::Sprite>)>)>;
  using SpriteLoader =
      std::function<void(const std::string& path, int inLocal, std::function<void(std::shared_ptr<eng::Sprite>)>)>;

  ItemController();
  ~ItemController() override;

  void onInstanceAwake() override;
  void onStart() override;
  void fields(eng::FieldList& f) override;

  // ---- operations (names as the other screens call them)
  void ChangeType(int _typeID);
  void SelectOnClick(int itemIndex, std::function<void()> action = {}, ItemCellView* thumbButton = nullptr);
  void RemoveItem(bool isRemoveALL, int _typeID);
  void BuyItemOnClick(int id, int coinRequire, int priceUnit, ItemCellView* itemViewsHolder);
  void SetPrice(bool isBuy);
  void SetPriceItem(int id, int price);
  int GetAccessoryChildType(int itemID) const;
  SubmitReadiness CheckRequireItem();
  bool CheckHaveMakeup() const;
  void HideShowDressSet();
  void SetShoesMask();
  void SetOrderLayerItem();
  void SetOrderLayerResultScene(std::string_view orderLayerName);
  void SetCurrentType();
  void RemoveUnpairSubTypeItem();
  eng::Vec2 RenderPosition(float Px, float Py) const;
  void ChangePosition(eng::SpriteRenderer* obj, eng::Vec2 pos);

  // The guided first match runs (IS_TUT_DONE not true): every item free, no try-on rule.
  static bool isTutorialMatch();
  const Types* typeOf(int typeID) const { return typeIndex_.find(typeID); }
  int orderLayer(int typeID) const;
  SubTypeController* accessory() const;
  eng::SpriteRenderer* renderer(int typeID) const;

  // ---- state other screens read
  std::vector<eng::SpriteRenderer*> spriteRenderers;
  std::map<int, eng::SpriteRenderer*> typeSprite;
  wardrobe::ItemLists itemData;
  int currentItemIndex = 0;
  std::map<int, int> idItemSelected;
  eng::SpriteRenderer* spriteRenderer = nullptr;
  int typeID = 0;
  Mode mode = Mode::DressUp;
  bool isFirst = true;
  eng::SpriteMask* hatMask = nullptr;
  eng::SpriteMask* shoesMask = nullptr;
  bool isBottomOrDressHasMask = false;
  bool itemElementInteractable = true;
  bool isLoadDone = true;
  std::shared_ptr<eng::Sprite> tool;  // the armed make-up tool picture
  std::function<void()> submitAction;  // what the submit button runs (CheckRequireItem)

  WardrobeHooks hooks;
  // Where pictures come from; the content loader unless a test or a tool sets them.
  ItemLoader loadItem;
  SpriteLoader loadSprite;

private:
  eng::SpriteRenderer* back(eng::SpriteRenderer* r) const;
  eng::SpriteMask* hatChildMask() const;
  void play(const char* clip);
  void setScore(int type, const Item& item);
  void removeScore(int type);
  void restoreDefault(int type, bool worldPosition);
  void dressUpArrived(const Item& item, int key, std::shared_ptr<eng::Sprite> front, std::shared_ptr<eng::Sprite> back,
                      std::function<void()> action);
  void hairLensArrived(const Item& item, std::shared_ptr<eng::Sprite> front, std::shared_ptr<eng::Sprite> back,
                       std::function<void()> action);
  void hatMaskStep(const Item& hat, const eng::Sprite& picture, eng::Vec2 localPosition);
  void hatUnmaskStep();
  void shoesOverStep(int key);
  void RemoveSubItem(SubTypeItem& sub);
  void RemoveAllSubItem();
  void buildLists();
public:
  // Fills the renderer slots whose node exists now (the accessory sub-items appear with the
  // layering on the first frame).
  void resolveRenderers(bool logMissing);

private:

  std::vector<std::string> rendererPaths_;
  std::string hatMaskPath_, shoesMaskPath_, sparklePath_;
  std::vector<Types> taskTypes_;
  TypeIndex typeIndex_;
  std::vector<int> catalogOrder_;
  // Latest tap per worn key and per type change: an arrival that is not the latest is dropped.
  std::map<int, uint64_t> lastTap_;
  uint64_t tapSerial_ = 0;
  uint64_t typeEpoch_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool layered_ = false;
};

// What scoring needs of the current match: the loader's indexes and this scene's wardrobe.
ScoringContext wardrobeScoringContext();

void registerItemControllerComponent();

}  // namespace stylora
