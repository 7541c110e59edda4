#include "game/match/wardrobe/WardrobeDriverVerbs.h"

#include <charconv>
#include <memory>
#include <string>

#include "engine/automation/Driver.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"
#include "game/data/catalog/TypeID.h"
#include "game/data/loading/ContentPath.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/GameManager.h"
#include "game/data/settings/FirebaseController.h"
#include "game/judging/competitor/RandomModel.h"
#include "game/judging/scoring/ScoreController.h"
#include "game/judging/scoring/WinRateController.h"
#include "game/match/wardrobe/ItemController.h"

namespace stylora {

namespace {

bool parseInt(const std::string& s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// The services a match needs, made here while nothing else hosts them in a scripted run.
struct MatchServices {
  std::unique_ptr<GameManager> profile;
  std::unique_ptr<ScoreController> scoring;
  std::unique_ptr<WinRateController> winRate;
};
MatchServices& services() {
  static MatchServices s;
  return s;
}

LoadData* ensureLoader() {
  if (LoadData* ld = LoadData::instance()) return ld;
  eng::Node& n = eng::scenes().persistentRoot().createChild("LoadData");
  n.addComponent<LoadData>();
  return LoadData::instance();
}

void ensureScoring(LoadData& ld) {
  if (!GameManager::instance) services().profile = std::make_unique<GameManager>();
  if (!WinRateController::instance) services().winRate = std::make_unique<WinRateController>();
  if (!ScoreController::instance) {
    ScoringContext ctx;
    ctx.types = &ld.taskData.types;
    ctx.task = &ld.task;
    ctx.factors = &ld.topicsFactorTypes;
    ctx.typeData = &ld.typeData;
    ctx.selectedItem = [](int type) {
      ItemController* ic = ItemController::instance();
      if (!ic) return 0;
      auto it = ic->idItemSelected.find(type);
      return it == ic->idItemSelected.end() ? 0 : it->second;
    };
    ctx.dressShown = [] {
      ItemController* ic = ItemController::instance();
      eng::SpriteRenderer* r = ic ? ic->renderer(TypeID::DressSet) : nullptr;
      return r && r->node().activeSelf();
    };
    services().scoring = std::make_unique<ScoreController>(std::move(ctx));
  }
}

// The match flow's start steps that the wardrobe and the defaults need, while no match flow is
// on the scene to run them.
void startWithoutMatchFlow() {
  ItemController* ic = ItemController::instance();
  if (!ic) return;
  ic->SetPrice(true);
  ic->SetPrice(false);
  if (RandomModel* rm = RandomModel::instance()) rm->LoadDefaultItem();
  if (ScoreController::instance) {
    ScoreController::instance->SetDefaultScore();
    ScoreController::instance->SetDefaultItemScores();
  }
}

std::string startMatch(const std::vector<std::string>& args) {
  int taskId = 0;
  if (!parseInt(args[0], taskId)) return "TASK is not a whole number";
  bool event = args.size() > 1;
  if (event && args[1] != "event") return "the second argument can only be \"event\"";
  LoadData* ld = ensureLoader();
  if (!ld) return "no content loader";
  if (!ld->taskDataReady()) ld->LoadTaskData();
  if (!ld->taskDataReady()) return "the task file is not settled yet";
  const Task* task = nullptr;
  for (const Task& t : ld->taskData.tasks)
    if (t.id == taskId) task = &t;
  if (!task) return "no task " + args[0];
  ensureScoring(*ld);
  GameManager::instance->GetValue();

  // Match setup: the band of the win count, the task, its topic and item file, the outfits.
  auto settings = ld->settingsSource();
  if (settings.groupTaskLevelData) {
    int wins = GameManager::winCount();
    for (const auto& [id, band] : *settings.groupTaskLevelData) {
      if (isCatchAllBand(band) || wins < band.from || wins > band.to) continue;
      GameManager::instance->groupTaskLevel = band;
      break;
    }
  }
  ld->isEventMode = event;
  ld->task = *task;
  ld->GetTopic();
  bool loaded = false;
  ld->GetTopicData(topicFileName(task->require_topic), [&](const std::string& r) { loaded = !r.empty(); });
  if (!loaded && !event) return "the topic's item file did not load";
  ld->LoadOutfitData();

  static int listener = 0;
  if (!listener)
    listener = eng::scenes().addActiveSceneChangedListener([](const std::string&, const std::string& to) {
      if (to == "GamePlay") startWithoutMatchFlow();
    });
  if (!eng::scenes().loadScene("GamePlay")) return "no GamePlay scene";
  return {};
}

std::string wear(const std::vector<std::string>& args) {
  int id = 0;
  if (!parseInt(args[0], id)) return "ITEM_ID is not a whole number";
  ItemController* ic = ItemController::instance();
  if (!ic) return "no wardrobe on this scene";
  for (const auto& [type, items] : ic->itemData) {
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].id != id) continue;
      const Types* t = ic->typeOf(type);
      ic->mode = t && t->category == "make_up" ? Mode::MakeUp : Mode::DressUp;
      if (ic->typeID != type) ic->ChangeType(type);
      ic->SelectOnClick(int(i));
      return {};
    }
  }
  return "item " + args[0] + " is not offered in this match";
}

}  // namespace

void registerWardrobeDriverVerbs() {
  eng::automation::addVerb("start-match", 1, 2, startMatch);
  eng::automation::addVerb("wear", 1, 1, wear);
}

}  // namespace stylora
