/*
 * Plays whole careers of simulated players through the game's own rule code. builtInCatalog and
 * settingsOf gather the inputs, Simulator hosts the services, and play runs one player from fresh
 * preferences, calling playMatch for each match in turn. What carries over between matches lives
 * in process-wide state: the installed preferences, the shared random generator, GameManager and
 * WinRateController. Players must therefore run one after another, and adding, removing or moving
 * a random draw changes the results for a given seed.
 */
#include "game/judging/balance/BalanceSim.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/scene/Node.h"
#include "engine/store/PrefStore.h"
#include "game/data/catalog/RecordJson.h"
#include "game/data/catalog/TypeID.h"
#include "game/data/loading/ContentPath.h"
#include "game/data/profile/PrefKeys.h"
#include "game/data/settings/FirebaseController.h"
#include "game/judging/competitor/CompetitorRules.h"
#include "game/judging/scoring/ScoreController.h"
#include "game/judging/scoring/WinRateController.h"
#include "game/match/flow/MatchRecords.h"
#include "game/match/result/RewardRules.h"
#include "game/menu/setup/MatchSetup.h"

namespace stylora::balance {

namespace {

// shop sets a bought item's price to 0, so this test also lets purchases into the dressing step.
bool isFree(const Item& item) { return item.price <= 0; }

// A component on a node of its own, as a scene holds one.
template <class T>
struct Host {
  std::unique_ptr<eng::Node> node;
  // Borrowed from the node, so it is valid only while the node lives.
  T* component = nullptr;
  template <class... A>
  explicit Host(const char* name, A&&... args) : node(std::make_unique<eng::Node>(name)) {
    component = &node->addComponent<T>(std::forward<A>(args)...);
  }
};

}  // namespace

std::string_view styleName(SkillStyle style) {
  switch (style) {
    case SkillStyle::Best: return "best";
    case SkillStyle::Random: return "random";
    case SkillStyle::Cheapest: return "cheapest";
    case SkillStyle::Shopper: return "shopper";
  }
  return "?";
}

// Compares with styleName's own spelling, so names are case-sensitive and stand in one place. A
// new style needs an entry in both kAllStyles and that switch.
std::optional<SkillStyle> styleFromName(std::string_view name) {
  for (SkillStyle s : kAllStyles)
    if (styleName(s) == name) return s;
  return std::nullopt;
}

// Fails when the task file is absent or does not parse, or when no task is left. A topic whose
// item file is absent or unreadable only costs its own tasks.
std::optional<Catalog> builtInCatalog(std::string* error) {
  auto fail = [&](std::string why) -> std::optional<Catalog> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  auto text = eng::readResourceText(dataResourceName("tasks.json"));
  if (!text || text->empty())
    return fail(eng::concat("no built-in task file in the resources at ", eng::resourceRoot().string()));
  auto tasks = parseRecord<TaskData>(*text, "built-in tasks.json");
  if (!tasks) return fail("the built-in task file does not parse");
  Catalog c;
  c.taskData = std::move(*tasks);
  std::vector<int> topicIds;
  // Several tasks may share a topic; collecting the ids once means each item file is read once.
  for (const Task& t : c.taskData.tasks)
    if (std::find(topicIds.begin(), topicIds.end(), t.require_topic) == topicIds.end()) topicIds.push_back(t.require_topic);
  for (int id : topicIds) {
    auto items = eng::readResourceText(dataResourceName(topicFileName(id)));
    std::optional<ItemData> parsed;
    if (items && !items->empty()) parsed = parseRecord<ItemData>(*items, "built-in " + topicFileName(id));
    if (parsed) {
      // No picture is ever drawn here: without their paths the wardrobe's copy of the lists, made
      // anew for every match, stays light.
      for (ItemType& type : parsed->types)
        for (Item& item : type.items) {
          item.image.clear();
          item.thumb_top.clear();
          item.thumb_bottom.clear();
        }
      c.topicItems.emplace(id, std::move(*parsed));
      continue;
    }
    // A normal topic without its item file is never offered by the game; an event topic is
    // downloaded in the game and simply not played here.
    std::erase_if(c.taskData.tasks, [id](const Task& t) { return t.require_topic == id; });
  }
  if (c.taskData.tasks.empty()) return fail("no built-in task has its topic's item file");
  return c;
}

// Takes the values as they stand at the call, so the controller must have read its settings first.
SimSettings settingsOf(const FirebaseController& fc) {
  SimSettings s;
  s.lostPercentReward = fc.lost_percent_reward;
  s.bands = fc.groupTaskLevelData;
  s.typeLevels = fc.groupTypeLevelData;
  s.topicLevels = fc.groupTopicLevelData;
  s.topics = fc.topicData;
  s.prices = {fc.itemSoftPriceRatio, fc.changeFreeItemPrice};
  s.removedItems = fc.removedItem;
  s.sort = fc.sortItemData;
  s.topicIdTutorial = fc.topicIDTutorial;
  s.country = fc.country;
  s.useOldFindCompetitor = fc.useOldFindCompetitor;
  s.topicDuplicate = fc.topicDuplicate;
  s.levelUnlockEvent = fc.levelUnlockEvent;
  s.levelUnlockDailySpin = fc.levelUnlockDailySpin;
  s.profile = fc.profileSettings();
  return s;
}

// The long-lived services and the match screen's scoring, hosted once for the whole simulation.
struct Simulator::Hosts {
  std::optional<Host<GameManager>> gameManager;
  std::optional<Host<WinRateController>> winRate;
  std::optional<Host<ScoreController>> score;
  // These point at whichever services are running, hosted here or started elsewhere. In the second
  // case the optional hosts above stay empty.
  GameManager* gm = nullptr;
  WinRateController* wr = nullptr;
  ScoreController* sc = nullptr;
  // The player's look of the current match: type -> item.
  std::map<int, const Item*> worn;
};

// The order matters: the services must exist before their instances are looked up, and the score
// context is filled last, from members that are already set.
Simulator::Simulator(const Catalog& catalog, SimSettings settings, double adShare)
    : catalog_(catalog), settings_(std::move(settings)), adShare_(adShare), hosts_(std::make_unique<Hosts>()) {
  typeData_ = indexTypes(catalog_.taskData.types);
  // Collected for the competitor's normal rule, which is given Accessory's sub-types as a list.
  for (const Types& t : catalog_.taskData.types)
    if (t.parent_id == TypeID::Accessory) accessorySubTypes_.push_back(t.id);
  for (const Task& t : catalog_.taskData.tasks)
    if (catalog_.topicItems.count(t.require_topic)) playableTasks_.push_back(t);

  Hosts& h = *hosts_;
  // A service that already runs (a test's, a tool's) is the one the rules reach; a second copy
  // would only destroy itself.
  if (!GameManager::instance()) h.gameManager.emplace("GameManager", settings_.profile);
  if (!WinRateController::instance()) h.winRate.emplace("WinRateController");
  h.score.emplace("ScoreController");
  h.gm = GameManager::instance();
  h.wr = WinRateController::instance();
  h.sc = h.score->component;
  h.sc->context.types = &catalog_.taskData.types;
  // Points at a member of this object, so the simulator must stay at its address while the score
  // controller uses it.
  h.sc->context.typeData = &typeData_;
  // Both callbacks read `worn` when called, so they follow the look as it changes from match to
  // match. 0 means nothing is worn for that type.
  h.sc->context.selectedItem = [&h](int type) {
    auto it = h.worn.find(type);
    return it == h.worn.end() ? 0 : it->second->id;
  };
  h.sc->context.dressShown = [&h] { return h.worn.count(TypeID::DressSet) > 0; };
}

Simulator::~Simulator() = default;

// The result depends on the three arguments alone, so a player keeps the same seed when more
// players are added or other styles are left out of the run.
uint64_t playerSeed(uint64_t seed, SkillStyle style, int player) {
  // splitmix64 over (seed, style, player): neighbouring players get unrelated streams.
  uint64_t z = seed ^ (uint64_t(int(style)) << 56) ^ (uint64_t(uint32_t(player)) * 0x9E3779B97F4A7C15ULL);
  z += 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Built at the first request and then kept. Null means the topic has no item data or is not in the
// settings; that answer is not stored, so it is worked out again on each call.
const Simulator::TopicContent* Simulator::contentOf(int topicId) {
  if (auto it = topics_.find(topicId); it != topics_.end()) return &it->second;
  auto items = catalog_.topicItems.find(topicId);
  if (items == catalog_.topicItems.end() || !settings_.topics) return nullptr;
  const Topic* topic = nullptr;
  for (const Topic& t : settings_.topics->topics)
    if (t.id == topicId) topic = &t;
  if (!topic) return nullptr;
  TopicContent c{topic, indexFactors(topic->factor_types), &items->second};
  return &topics_.emplace(topicId, std::move(c)).first->second;
}

// Draws the task by the old rule or by topic cards, as the settings choose. Empty when the chosen
// rule yields nothing, or when the card rule applies without any topic settings.
std::optional<Task> Simulator::setUpTask() {
  auto& prefs = eng::prefs();
  SetupContext ctx;
  ctx.tasks = &playableTasks_;
  ctx.topicOf = [this](int id) -> const Topic* {
    const TopicContent* c = contentOf(id);
    return c ? c->topic : nullptr;
  };
  ctx.country = settings_.country;
  // Pending until playMatch stores a non-zero value at the end of the first match played.
  ctx.tutorialPending = prefs.getInt(PrefKeys::FIRST_TIME_PLAYGAME, 0) == 0;
  ctx.tutorialTopic = settings_.topicIdTutorial;
  // Must come before the read below: where repeats are allowed, the remembered topic is cleared so
  // that the draw sees 0.
  if (settings_.topicDuplicate) prefs.setInt(PrefKeys::LAST_TOPIC, 0);
  ctx.lastTopic = prefs.getInt(PrefKeys::LAST_TOPIC, 0);

  std::optional<Task> task;
  if (settings_.useOldFindCompetitor) {
    task = drawOldTask(ctx, eng::random());
  } else if (settings_.topics) {
    auto winsNeeded = [this](int group) {
      // A group without an entry needs 0 wins and is open from the start.
      const GroupTopicLevel* g = settings_.topicLevels ? settings_.topicLevels->find(group) : nullptr;
      return g ? g->level : 0;
    };
    TopicCards cards = buildTopicCards(settings_.topics->topics, winsNeeded, GameManager::winCount(), ctx, eng::random());
    if (auto card = finalTopicChoice(cards, ctx, eng::random())) {
      int topicId = cards.topics[size_t(*card)].id;
      std::vector<const Task*> candidates;
      for (const Task& t : playableTasks_)
        if (t.require_topic == topicId) candidates.push_back(&t);
      // The upper bound is exclusive, so three candidates give index 0, 1 or 2; an empty list must
      // not reach the draw.
      if (!candidates.empty()) task = *candidates[size_t(eng::random().range(0, int(candidates.size())))];
    }
  }
  if (task) prefs.setInt(PrefKeys::LAST_TOPIC, task->require_topic);
  return task;
}

// Fresh preferences go in first, because the manager and the win-rate controller are then made to
// read from them. In another order a player would start with the wins and coins of the one before.
// The preference store stays installed after the return.
PlayerRun Simulator::play(SkillStyle style, int matches, uint64_t seed) {
  eng::installPrefs(std::make_unique<eng::MemoryPrefStore>());
  eng::random().seed(seed);
  Hosts& h = *hosts_;
  if (h.gm) {
    h.gm->ApplySettings(settings_.profile);
    h.gm->GetValue();
  }
  // Called by hand because the controller is hosted once for all players and is not built anew for
  // each.
  if (h.wr) h.wr->onInstanceAwake();

  PlayerRun run;
  run.style = style;
  run.startCoins = h.gm ? h.gm->softCurrency : 0;
  // A negative count would turn into a huge size_t, hence the max; the loop then plays nothing.
  run.matches.reserve(size_t(std::max(0, matches)));
  for (int m = 1; m <= matches; ++m) run.matches.push_back(playMatch(style, m));
  run.endCoins = h.gm ? h.gm->softCurrency : 0;
  return run;
}

// One match from setup to payout, in the game's order. The win count is read once at the start, so
// band, unlocks and competitor all go by the count before this match's result.
MatchResult Simulator::playMatch(SkillStyle style, int match) {
  Hosts& h = *hosts_;
  auto& prefs = eng::prefs();
  MatchResult r;
  r.match = match;

  // Match setup: the band by win count, then the task.
  const int wins = GameManager::winCount();
  r.winsBefore = wins;
  if (settings_.bands)
    if (auto band = bandForWins(*settings_.bands, wins)) {
      // The band is handed to the manager because later steps read it there, such as the
      // competitor's randomFactor below.
      if (h.gm) h.gm->groupTaskLevel = *band;
      r.bandId = band->id;
    }
  std::optional<Task> task = setUpTask();
  const TopicContent* content = task ? contentOf(task->require_topic) : nullptr;
  // The skipped match still returns a result, so the player's run keeps its length and match
  // numbers stay aligned across players.
  if (!task || !content) {
    eng::logError("balance: no playable task for match ", match, "; the match is skipped");
    r.dressed = false;
    return r;
  }
  r.taskId = task->id;
  r.topicId = task->require_topic;

  // Match start: the counter, the reward, the wardrobe's lists.
  CountMatchPlayed();
  std::optional<int> bandReward;
  // The reward goes by the task's own group_level_id, not by the band found from the win count.
  if (settings_.bands)
    if (const GroupTaskLevel* g = settings_.bands->find(task->group_level_id)) bandReward = g->reward;
  const MatchReward reward = TakeMatchReward(bandReward, task->group_level_id);
  r.rewardValue = reward.rewardValue;

  const bool tutorial = prefs.getInt(PrefKeys::IS_TUT_DONE, 0) != 1;
  wardrobe::MatchListInput listInput;
  listInput.prices = settings_.prices;
  listInput.removedItems = settings_.removedItems;
  listInput.modelID = h.gm ? h.gm->modelID : 1;
  listInput.winCount = wins;
  listInput.owned = h.gm ? h.gm->saveID : std::vector<int>{};
  listInput.tutorial = tutorial;
  listInput.playedCount = prefs.getInt(PrefKeys::NUMBER_MATCH_PLAYED_COUNT, 0);
  listInput.sort = settings_.sort;
  // Built anew from the catalog for every match, so prices zeroed by shop do not carry over.
  // Ownership does, through the manager's saveID, which applyOwned puts back on the new lists.
  wardrobe::ItemLists lists = wardrobe::buildMatchLists(*content->items, listInput);
  wardrobe::applyOwned(lists, listInput.owned);
  if (h.gm) wardrobe::applyHired(lists, h.gm->saveHireID, listInput.owned);

  ScoreController& score = *h.sc;
  // The context must point at this match's task and factors before the defaults are set, since the
  // dressing below compares items with defaultScore.
  score.context.task = &*task;
  score.context.factors = &content->factors;
  score.SetDefaultScore();
  score.SetDefaultItemScores();

  // Dressing: the tabs the gameplay screen opens (the task's types; Accessory has none of its
  // own, a type above the win count is locked).
  auto factorOf = [&](int type) {
    const Filter* f = content->factors.find(type);
    return f ? f->factor : 0.f;
  };
  // An unknown type or one without a level entry gives 0, which leaves the tab open.
  auto unlockLevel = [&](int type) {
    const Types* t = typeData_.find(type);
    const GroupTypeLevel* g = t && settings_.typeLevels ? settings_.typeLevels->find(t->lv_unlock_id) : nullptr;
    return g ? g->level : 0;
  };
  // The tabs the player can use, and among them those that offer something free.
  std::vector<int> tabs, open;
  for (int type : task->filter_types) {
    if (type == TypeID::Accessory || wins < unlockLevel(type) || !content->factors.find(type)) continue;
    auto it = lists.find(type);
    if (it == lists.end() || it->second.empty()) continue;
    tabs.push_back(type);
  }
  // Runs between the two lists on purpose: a bought item becomes free, so a tab that had nothing
  // free can still make it into `open`.
  if (style == SkillStyle::Shopper) shop(lists, tabs, *content, r);
  for (int type : tabs)
    if (std::any_of(lists[type].begin(), lists[type].end(), isFree)) open.push_back(type);
  auto isOpen = [&](int type) { return std::find(open.begin(), open.end(), type) != open.end(); };
  auto freeItems = [&](int type) {
    std::vector<const Item*> out;
    for (const Item& i : lists[type])
      if (isFree(i)) out.push_back(&i);
    return out;
  };
  auto bestFree = [&](int type) {
    const Item* best = nullptr;
    // The strict comparison keeps the first item in list order when scores are equal.
    for (const Item* i : freeItems(type))
      if (!best || competitor::itemScore(*i) > competitor::itemScore(*best)) best = i;
    return best;
  };
  auto value = [&](int type, const Item* item) { return item ? competitor::itemScore(*item) * factorOf(type) : 0.f; };

  // The look holds pointers into this match's lists, so the entries of the match before must go
  // before a new look is built.
  h.worn.clear();
  using namespace TypeID;
  switch (style) {
    case SkillStyle::Best:
    case SkillStyle::Shopper: {
      for (int type : open) {
        const Item* item = bestFree(type);
        auto d = score.defaultScore.find(type);
        float base = d == score.defaultScore.end() ? 0.f : d->second;
        // An item below the type's default score is left off: with a default of 3, a best free
        // item of 2 is not worn, one of 3 is.
        if (item && competitor::itemScore(*item) >= base) h.worn[type] = item;
      }
      // A dress hides the top and bottom, a face mask zeroes the lips and blush: keep the better side.
      auto take = [&](int type) { return h.worn.count(type) ? h.worn[type] : nullptr; };
      // Only a full pair competes with the dress. A dress worth 10 beats 4 + 5 and loses to 6 + 5,
      // and a tie goes to the dress. A lone top or bottom gives way to the dress whatever its
      // score.
      bool separates = take(Top) && take(Bottom);
      if (take(DressSet) && separates) {
        if (value(DressSet, take(DressSet)) >= value(Top, take(Top)) + value(Bottom, take(Bottom)))
          separates = false;
      }
      if (take(DressSet) && !separates) {
        h.worn.erase(Top);
        h.worn.erase(Bottom);
      } else if (separates) {
        h.worn.erase(DressSet);
      }
      // The mask goes only when lips and blush together are worth strictly more; a tie keeps it.
      if (take(Facemask) && value(Facemask, take(Facemask)) < value(Lips, take(Lips)) + value(Blush, take(Blush)))
        h.worn.erase(Facemask);
      break;
    }
    case SkillStyle::Random: {
      for (int type : open) {
        auto items = freeItems(type);
        // Types in `open` have at least one free item, so the range is never empty.
        h.worn[type] = items[size_t(eng::random().range(0, int(items.size())))];
      }
      if (h.worn.count(DressSet) && h.worn.count(Top) && h.worn.count(Bottom)) {
        // The coin is tossed only when both outfits are complete; otherwise a dress, if worn,
        // takes the place of a lone top or bottom without using a draw.
        if (eng::random().range(0, 2) == 0) {
          h.worn.erase(Top);
          h.worn.erase(Bottom);
        } else {
          h.worn.erase(DressSet);
        }
      } else if (h.worn.count(DressSet)) {
        h.worn.erase(Top);
        h.worn.erase(Bottom);
      }
      break;
    }
    case SkillStyle::Cheapest: {
      // Takes the first free item in list order, without looking at its score.
      auto first = [&](int type) {
        auto items = freeItems(type);
        if (!items.empty()) h.worn[type] = items.front();
      };
      if (isOpen(DressSet)) {
        first(DressSet);
      } else {
        first(Top);
        first(Bottom);
      }
      for (int type : task->filter_types) {
        // Asks the make-up rule about a look of this one type, so the first open type that
        // satisfies it alone is worn and the loop ends there.
        if (!isOpen(type) || !wardrobe::wearsMakeup([type](int t) { return t == type; })) continue;
        first(type);
        break;
      }
      break;
    }
  }
  auto worn = [&](int type) { return h.worn.count(type) > 0; };
  // Only recorded for the report's warning; an incomplete look is still graded and paid.
  r.dressed = wardrobe::fullyDressed(worn) && wardrobe::wearsMakeup(worn);
  // Scored only once the look is final, so items taken off above are never handed to the score
  // controller.
  for (const auto& [type, item] : h.worn) score.SetScore(ScoreController::PlayerID, type, *item);

  // Submit: the forced-win draw, the competitor's outfit graded once, its clashes, the totals.
  if (h.wr) h.wr->CalculatorWinProbability();
  // The flag is set by the call above and must be read after it. Without a controller no match is
  // forced.
  r.forced = h.wr && h.wr->isPlayerDefinitelyWin;
  const competitor::ItemLists& shown = lists;
  competitor::Choice choice;
  if (r.forced) {
    choice = competitor::forcedWinChoice(catalog_.taskData.types, shown, [&](int type) {
      auto it = h.worn.find(type);
      return it == h.worn.end() ? 0 : it->second->id;
    });
  } else {
    competitor::NormalRuleInput in;
    in.filterTypes = &task->filter_types;
    in.accessorySubTypes = accessorySubTypes_;
    in.typeData = &typeData_;
    in.typeLevels = settings_.typeLevels.get();
    in.winCount = wins;
    in.randomFactor = h.gm ? h.gm->groupTaskLevel.randomFactor : 0.f;
    choice = competitor::normalChoice(in, shown);
  }
  // -1 stands for nothing worn. Types without a pick keep it, so resolveClashes gets an entry for
  // every type.
  std::map<int, int> items;
  for (const Types& t : catalog_.taskData.types) items[t.id] = -1;
  for (const competitor::Pick& p : choice.picks) {
    items[p.type] = p.index;
    auto list = shown.find(p.type);
    // A pick may carry -1 or an index past its list, and such a pick is not scored. The item is
    // looked up by `type` but scored under `scoreType`, which can differ.
    if (list != shown.end() && p.index >= 0 && size_t(p.index) < list->second.size())
      score.SetScore(1, p.scoreType, list->second[size_t(p.index)]);
  }
  score.GradingModel();
  // Clashing types are zeroed after the first grading, so the model is graded again to bring the
  // totals read below in line.
  for (int t : competitor::resolveClashes(items, task->filter_types).zeroScores) score.competitorItemScore[t] = 0.f;
  score.GradingModel();
  r.playerScore = int(score.playerScore);
  r.competitorScore = int(score.competitorScore);
  // A tie goes to the player. The unrounded scores are compared: 80.2 against 80.7 is a loss
  // although both are stored as 80.
  r.won = score.playerScore >= score.competitorScore;

  // The winner's counters and the payout.
  WinnerInput winner;
  winner.isPlayer = r.won;
  winner.levelUnlockEvent = settings_.levelUnlockEvent;
  RecordWinner(winner, h.wr);
  // Paid as the result panel pays: credited at grant, with the profile's counters. (The "source"
  // event stays on the device: the simulator never starts the analytics service.)
  auto credit = [&](int coins) {
    reward::CreditCoins({coins, "normal_result", content->topic->name, GameManager::winCount()});
  };
  r.baseCoins = reward::BaseReward(r.won, r.rewardValue, settings_.lostPercentReward);
  credit(r.baseCoins);
  // A share of 0 skips the draw and leaves the random stream alone. Any other share uses at least
  // one draw per match and so shifts the draws that follow.
  if (adShare_ > 0.0 && eng::random().value01() < adShare_) {
    // The arrow sweeps the bar evenly; the player stops it in any zone.
    int multiplier = reward::ZoneMultiplier(eng::random().range(0, 6));
    r.bonusCoins = reward::BonusReward(r.won, r.rewardValue, multiplier, settings_.lostPercentReward);
    credit(r.bonusCoins);
  }

  // The guided first match ends the tutorial.
  if (tutorial) prefs.setInt(PrefKeys::IS_TUT_DONE, 1);
  // Set on every match that gets this far; from the next one on, setUpTask no longer treats the
  // tutorial as pending.
  prefs.setInt(PrefKeys::FIRST_TIME_PLAYGAME, 1);
  return r;
}

// Changes the caller's lists in place, so purchases are visible to the dressing step of the same
// match. Without a manager there is no balance to spend and nothing is bought.
void Simulator::shop(wardrobe::ItemLists& lists, const std::vector<int>& tabs, const TopicContent& content,
                     MatchResult& r) {
  GameManager* gm = hosts_->gm;
  if (!gm) return;
  // Every locked item that beats the best free one of its tab, the largest weighted gain first;
  // bought while the balance of its currency covers the price shown.
  struct Offer {
    int type;
    Item* item;
    float gain;
  };
  std::vector<Offer> offers;
  for (int type : tabs) {
    // Stays at -1 when nothing in the tab is free, so even an item scoring 0 becomes an offer. The
    // gain is counted from 0 then: a score of 7 with factor 1.5 gains 10.5, or 4.5 when the best
    // free item scores 4.
    float bestFree = -1.f;
    for (const Item& i : lists[type])
      if (isFree(i)) bestFree = std::max(bestFree, competitor::itemScore(i));
    const Filter* f = content.factors.find(type);
    for (Item& i : lists[type])
      if (!isFree(i) && competitor::itemScore(i) > bestFree)
        offers.push_back({type, &i, (competitor::itemScore(i) - std::max(bestFree, 0.f)) * (f ? f->factor : 0.f)});
  }
  // Equal gains keep tab and list order, so the same seed buys the same items.
  std::stable_sort(offers.begin(), offers.end(), [](const Offer& a, const Offer& b) { return a.gain > b.gain; });
  std::vector<int> bought;
  for (const Offer& o : offers) {
    if (std::find(bought.begin(), bought.end(), o.type) != bought.end()) continue;  // one per tab
    const bool coins = o.item->price_unit == 1;
    int& balance = coins ? gm->softCurrency : gm->hardCurrency;
    // An offer too dear is skipped without closing its tab, so a cheaper one further down can
    // still be bought.
    if (o.item->price > balance) continue;
    if (coins) {
      gm->softCurrencyChanged(balance - o.item->price);
      r.coinsSpent += o.item->price;
    } else {
      gm->hardCurrencyChanged(balance - o.item->price);
      r.cashSpent += o.item->price;
    }
    // The id goes on the manager's list and into storage, which is how later matches see the item
    // as owned.
    gm->saveID.push_back(o.item->id);
    GameManager::SetSaveItem(gm->saveID);
    // Zeroed only after the price has been charged and added to the totals.
    o.item->price = 0;
    o.item->level_unlock = 0;
    ++r.itemsBought;
    bought.push_back(o.type);
  }
}

// One simulator serves all players, as play resets the shared state each time. Runs come back
// grouped by style in the options' order, then by player number.
std::vector<PlayerRun> simulate(const Catalog& catalog, const SimSettings& settings, const SimOptions& options) {
  Simulator sim(catalog, settings, options.adShare);
  std::vector<PlayerRun> runs;
  for (SkillStyle style : options.styles)
    for (int p = 0; p < options.players; ++p) {
      runs.push_back(sim.play(style, options.matches, playerSeed(options.seed, style, p)));
      runs.back().player = p;
    }
  return runs;
}

}  // namespace stylora::balance
