#include "game/match/wardrobe/WardrobeDriverVerbs.h"

#include <charconv>
#include <memory>
#include <string>

#include "engine/automation/Driver.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Time.h"
#include "game/boot/Transistion.h"
#include "game/data/catalog/TypeID.h"
#include "game/data/loading/ContentPath.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/GameManager.h"
#include "game/data/settings/FirebaseController.h"
#include "game/judging/competitor/RandomModel.h"
#include "game/judging/scoring/ScoreController.h"
#include "game/judging/scoring/WinRateController.h"
#include "game/match/flow/GameController.h"
#include "game/match/wardrobe/ItemController.h"
#include "game/menu/NewMatchPopup.h"

namespace stylora {

namespace {

bool parseInt(const std::string& s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// The match flow's start steps that the wardrobe and the defaults need, while no match flow is
// on the scene to run them: scoring for the wardrobe, prices, the model's defaults.
void startWithoutMatchFlow() {
  ItemController* ic = ItemController::instance();
  if (!ic || GameController::instance()) return;  // the match flow starts the match itself
  if (!ScoreController::instance()) {
    eng::Node& host = ic->node().parent() ? *ic->node().parent() : ic->node();
    host.createChild("ScoreController").addComponent<ScoreController>(wardrobeScoringContext());
  }
  ic->SetPrice(true);
  ic->SetPrice(false);
  if (RandomModel* rm = RandomModel::instance()) rm->LoadDefaultItem();
  if (ScoreController* sc = ScoreController::instance()) {
    sc->SetDefaultScore();
    sc->SetDefaultItemScores();
  }
}

bool parseStartMatch(const eng::automation::Command& c, std::string& error) {
  int id = 0;
  if (c.args.empty() || c.args.size() > 2) error = "start-match takes TASK [event]";
  else if (!parseInt(c.args[0], id)) error = "start-match: TASK is not a whole number";
  else if (c.args.size() == 2 && c.args[1] != "event") error = "start-match: the second word can only be \"event\"";
  return error.empty();
}

// Match setup for one task: the band of the win count, the task, its topic and item file, the
// competitor outfits; then the GamePlay scene.
std::string setUpMatch(int taskId, bool event) {
  LoadData* ld = LoadData::instance();
  if (!ld) return "no content loader (the services are not up)";
  if (!ld->taskDataReady()) return "the task file is not settled yet";
  const Task* task = nullptr;
  for (const Task& t : ld->taskData.tasks)
    if (t.id == taskId) task = &t;
  if (!task) return "no task " + std::to_string(taskId);
  if (GameManager* gm = GameManager::instance()) {
    gm->GetValue();
    LoadDataSettings settings = ld->settingsSource ? ld->settingsSource() : currentLoadDataSettings();
    if (settings.groupTaskLevelData) {
      int wins = GameManager::winCount();
      for (const auto& [id, band] : *settings.groupTaskLevelData) {
        if (isCatchAllBand(band) || wins < band.from || wins > band.to) continue;
        gm->groupTaskLevel = band;
        break;
      }
    }
    // The opponent the new-match pop-up would have drawn, in its order: the avatar, then the name.
    gm->competitorAvatar = eng::random().range(0, sampleAvatarCount());
    const auto& names = competitorNames();
    gm->competitorName = names[size_t(eng::random().range(0, int(names.size())))];
  }
  ld->isEventMode = event;
  ld->task = *task;
  ld->GetTopic();
  bool loaded = false;
  ld->GetTopicData(topicFileName(task->require_topic), [&](const std::string& r) { loaded = !r.empty(); });
  if (!loaded && !event) return "the topic's item file did not load";
  ld->LoadOutfitData();
  // Once, when the match scene becomes active.
  static int listener = 0;
  if (listener) eng::scenes().activeSceneChanged.remove(listener);
  listener = eng::scenes().activeSceneChanged.add([](const std::string&, const std::string& to) {
    if (to != GameManager::kGamePlayScene) return;
    eng::scenes().activeSceneChanged.remove(listener);
    listener = 0;
    startWithoutMatchFlow();
  });
  // Behind the transition cover, as match setup does; a scene without the cover (a bare test
  // scene) enters the match directly.
  if (Transistion* cover = Transistion::instance()) {
    if (cover->covering()) return "a transition is already running";
    cover->taskName = task->name.en;
    cover->StartLoad();
    return {};
  }
  if (!eng::scenes().loadScene(GameManager::kGamePlayScene)) return "no GamePlay scene";
  return {};
}

eng::automation::VerbResult runStartMatch(eng::automation::VerbCall& call) {
  using eng::automation::VerbResult;
  const auto& a = call.command.args;
  if (call.calls == 0) {
    int id = 0;
    parseInt(a[0], id);
    LoadData* ld = LoadData::instance();
    if (ld && !ld->taskDataReady()) {  // the task file may still come from the server
      if (eng::gameTime().realtimeSinceStartup() - call.startedAt <= 15) return VerbResult::Again;
      call.failure = "the task file never settled";
      return VerbResult::Done;
    }
    call.failure = setUpMatch(id, a.size() > 1);
    if (!call.failure.empty()) return VerbResult::Done;
  }
  if (eng::scenes().activeSceneName() != GameManager::kGamePlayScene || !ItemController::instance()) {
    if (eng::gameTime().realtimeSinceStartup() - call.startedAt > 10) {
      call.failure = "the match never started";
      return VerbResult::Done;
    }
    return VerbResult::Again;
  }
  // The match flow lifts the cover 1 s into the match; a scene without it has the verb do that.
  if (Transistion* cover = Transistion::instance(); cover && cover->covering()) {
    if (!GameController::instance() && cover->state() == Transistion::State::Covered) cover->LoadDone();
    if (eng::gameTime().realtimeSinceStartup() - call.startedAt > 15) {
      call.failure = "the transition cover never lifted";
      return VerbResult::Done;
    }
    return VerbResult::Again;
  }
  call.waitFrames = 2;
  return VerbResult::Done;
}

bool parseWear(const eng::automation::Command& c, std::string& error) {
  int id = 0;
  if (c.args.size() != 1 || !parseInt(c.args[0], id)) error = "wear takes ITEM_ID (a whole number)";
  return error.empty();
}

eng::automation::VerbResult runWear(eng::automation::VerbCall& call) {
  int id = 0;
  parseInt(call.command.args[0], id);
  ItemController* ic = ItemController::instance();
  call.waitFrames = 2;
  if (!ic) {
    call.failure = "no wardrobe on this scene";
    return eng::automation::VerbResult::Done;
  }
  for (const auto& [type, items] : ic->itemData) {
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].id != id) continue;
      const Types* t = ic->typeOf(type);
      ic->mode = t && t->category == "make_up" ? Mode::MakeUp : Mode::DressUp;
      if (ic->typeID != type) ic->ChangeType(type);
      ic->SelectOnClick(int(i));
      return eng::automation::VerbResult::Done;
    }
  }
  call.failure = "item " + call.command.args[0] + " is not offered in this match";
  return eng::automation::VerbResult::Done;
}

}  // namespace

void registerWardrobeDriverVerbs() {
  eng::automation::registerVerb("start-match", parseStartMatch, runStartMatch);
  eng::automation::registerVerb("wear", parseWear, runWear);
}

}  // namespace stylora
