#include <gtest/gtest.h>

#include <optional>

#include <map>

#include "engine/app/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/routine/Routine.h"
#include "engine/core/Random.h"
#include "engine/store/PrefStore.h"
#include "game/data/catalog/CatalogIndex.h"
#include "game/data/profile/PrefCodec.h"
#include "game/data/catalog/TypeID.h"
#include "game/judging/scoring/ScoreController.h"
#include "game/judging/scoring/WinRateController.h"
#include "tests/Hosted.h"

using namespace stylora;
namespace T = stylora::TypeID;

namespace {

Item scored(int id, float score) { return Item{.id = id, .styles = {{1, score}}}; }

// A small catalog: a dress task with the face types, accessories (hat under 6) and a type 50
// that the task names but the catalog's type list does not hold.
struct MatchFixture : ::testing::Test {
  std::vector<Types> types{{.id = T::DressSet}, {.id = T::Top},      {.id = T::Bottom},  {.id = T::Shoes},
                           {.id = T::Blush},    {.id = T::Lips},     {.id = T::Facemask}, {.id = T::Accessory},
                           {.id = T::Hat, .parent_id = T::Accessory}};
  Task task{.id = 1,
            .filter_types = {T::DressSet, T::Top, T::Bottom, T::Shoes, T::Blush, T::Lips, T::Facemask,
                             T::Accessory, 50}};
  FactorIndex factors = indexFactors({{T::DressSet, 1.f}, {T::Top, 0.5f}, {T::Bottom, 0.5f}, {T::Shoes, 0.25f},
                                      {T::Blush, 0.1f}, {T::Lips, 0.2f}, {T::Facemask, 0.3f},
                                      {T::Accessory, 0.05f}, {50, 1.f}});
  TypeIndex typeData = indexTypes(types);
  std::map<int, int> worn;  // the wardrobe: type -> item id
  bool dress = false;
  std::optional<Hosted<ScoreController>> host;
  ScoreController* score = nullptr;

  void SetUp() override {
    eng::installPrefs(std::make_unique<eng::MemoryPrefStore>());
    eng::random().seed(11);
    host.emplace(ScoringContext{
        &types, &task, &factors, &typeData,
        [this](int type) {
          auto it = worn.find(type);
          return it == worn.end() ? 0 : it->second;
        },
        [this] { return dress; }});
    score = host->get();
  }
  void wear(int model, int type, int id, float s) {
    if (model == 0) worn[type] = id;
    score->SetScore(model, type, scored(id, s));
  }
  int stored(const char* key) { return eng::prefs().getInt(key, 0); }
};

}  // namespace

TEST_F(MatchFixture, ScoresAreWeightedByTheTopicFactor) {
  wear(0, T::Top, 21, 4.f);
  wear(1, T::Top, 22, 6.f);
  EXPECT_FLOAT_EQ(score->playerItemScore[T::Top], 4.f * 0.5f * 20.f);
  EXPECT_FLOAT_EQ(score->competitorItemScore[T::Top], 6.f * 0.5f * 20.f);

  // A type the topic has no factor for is a data error: the score does not change.
  eng::LogCapture log;
  score->playerItemScore[T::Hat] = 3.f;
  score->SetScore(0, T::Hat, scored(7, 9.f));
  EXPECT_FLOAT_EQ(score->playerItemScore[T::Hat], 3.f);
  EXPECT_TRUE(log.contains("type 32"));

  // An item without a style entry scores nothing instead of keeping the last item's score.
  score->SetScore(0, T::Top, Item{.id = 9});
  EXPECT_FLOAT_EQ(score->playerItemScore[T::Top], 0.f);
}

TEST_F(MatchFixture, BaseLookScoresAndTakingItemsOff) {
  score->SetDefaultScore();
  EXPECT_FLOAT_EQ(score->defaultScore[T::Shoes], 2.f);
  EXPECT_FLOAT_EQ(score->defaultScore[T::Blush], 3.f);
  EXPECT_FLOAT_EQ(score->defaultScore[T::Eyebrows], 2.5f);
  EXPECT_FLOAT_EQ(score->defaultScore[T::Top], 0.f);
  score->SetDefaultItemScores();
  EXPECT_FLOAT_EQ(score->playerItemScore[T::Shoes], 2.f * 0.25f * 20.f);
  EXPECT_FLOAT_EQ(score->competitorItemScore[T::Lips], 2.f * 0.2f * 20.f);
  EXPECT_FLOAT_EQ(score->playerItemScore[T::Top], 0.f);

  wear(0, T::Shoes, 40, 8.f);
  score->RemoveScore(T::Shoes);
  EXPECT_FLOAT_EQ(score->playerItemScore[T::Shoes], 10.f);
  // A sub type falls back with its parent's factor (the hat has none of its own).
  score->defaultScore[T::Hat] = 4.f;
  score->RemoveScore(T::Hat);
  EXPECT_FLOAT_EQ(score->playerItemScore[T::Hat], 4.f * 0.05f * 20.f);
}

TEST_F(MatchFixture, RawTotalsFollowTheClashRules) {
  wear(0, T::DressSet, 1, 5.f);  // 100
  wear(0, T::Top, 2, 5.f);       // 50, hidden by the dress
  wear(0, T::Bottom, 3, 5.f);    // 50, hidden by the dress
  wear(0, T::Lips, 4, 5.f);      // 20, under the face mask
  wear(0, T::Blush, 5, 5.f);     // 10, under the face mask
  wear(0, T::Facemask, 6, 5.f);  // 30
  score->playerItemScore[50] = 1000.f;  // not in the catalog's type list: never summed
  wear(1, T::Top, 7, 3.f);        // 30
  wear(1, T::Lips, 8, 3.f);       // 12, zeroed by its mask score
  wear(1, T::Facemask, 9, 1.f);   // 6

  dress = true;
  score->CaculateScore();
  EXPECT_FLOAT_EQ(score->playerScore, 130.f);
  EXPECT_FLOAT_EQ(score->competitorScore, 36.f);
  EXPECT_FLOAT_EQ(score->playerItemScore[T::Top], 0.f);
  EXPECT_FLOAT_EQ(score->competitorItemScore[T::Lips], 0.f);

  // Without the dress shown, separates count and the dress does not (the zeroed top stays zero
  // until it is scored again).
  dress = false;
  wear(0, T::Top, 2, 5.f);
  score->CaculateScore();
  EXPECT_FLOAT_EQ(score->playerScore, 50.f + 30.f);
  EXPECT_FLOAT_EQ(score->playerItemScore[T::DressSet], 0.f);
}

TEST_F(MatchFixture, EqualTotalsAreBrokenForThePlayer) {
  std::map<int, int> seen;
  for (int run = 0; run < 200; ++run) {
    score->playerItemScore = {{T::Top, 10.7f}};
    score->competitorItemScore = {{T::Top, 10.2f}};
    score->GradingModel();
    EXPECT_EQ(score->competitorScore, 10.f);
    int player = int(score->playerScore);
    EXPECT_TRUE(player >= 12 && player <= 15) << player;
    seen[player]++;
  }
  EXPECT_EQ(seen.size(), 4u);  // 12, 13, 14 and 15 all occur
}

TEST_F(MatchFixture, ForcedWinSetsTheCompetitorJustBelow) {
  Hosted<WinRateController> winRateHost;
  WinRateController& winRate = *winRateHost;
  winRate.isPlayerDefinitelyWin = true;
  std::map<int, int> seen;
  for (int run = 0; run < 200; ++run) {
    score->playerItemScore = {{T::Top, 3.9f}};
    score->competitorItemScore = {{T::Top, 80.f}};
    score->GradingModel();
    EXPECT_EQ(score->playerScore, 3.f);
    int competitor = int(score->competitorScore);
    EXPECT_TRUE(competitor >= -2 && competitor <= 1) << competitor;
    seen[competitor]++;
  }
  EXPECT_EQ(seen.size(), 4u);
}

// Grading runs twice per submit; the lifetime counters count the submit once, with the second
// (final) totals, even when the first grading scored higher.
TEST_F(MatchFixture, LifetimeCountersCountEachSubmitOnceWithTheFinalTotals) {
  Hosted<WinRateController> winRateHost;
  WinRateController& winRate = *winRateHost;
  eng::prefs().setInt("COLLECT_XXX_POINTS", 100);
  eng::prefs().setInt("HIGHEST_SCORE", 60);
  wear(0, T::Lips, 4, 10.f);  // 40
  wear(0, T::Top, 2, 4.f);    // 40

  winRate.CalculatorWinProbability();
  wear(1, T::Top, 7, 1.f);
  score->GradingModel();  // inside the competitor's choice: 80 for the player
  EXPECT_EQ(stored("HIGHEST_SCORE"), 80);
  wear(0, T::Top, 2, 0.5f);  // what the final grading sees differs: 40 + 5
  score->GradingModel();
  EXPECT_EQ(score->playerScore, 45.f);
  EXPECT_EQ(stored("USE_LIPSTICK_IN_XXX_MATCH"), 1);
  EXPECT_EQ(stored("COLLECT_XXX_POINTS"), 145);
  EXPECT_EQ(stored("HIGHEST_SCORE"), 60);

  // The next submit counts again from there.
  winRate.CalculatorWinProbability();
  score->GradingModel();
  score->GradingModel();
  EXPECT_EQ(stored("USE_LIPSTICK_IN_XXX_MATCH"), 2);
  EXPECT_EQ(stored("COLLECT_XXX_POINTS"), 190);
}

TEST_F(MatchFixture, NoLipsNoLipstickCount) {
  wear(0, T::Top, 2, 4.f);
  score->GradingModel();
  score->GradingModel();
  EXPECT_FALSE(eng::prefs().hasKey("USE_LIPSTICK_IN_XXX_MATCH"));
  EXPECT_EQ(stored("COLLECT_XXX_POINTS"), 40);
}

TEST_F(MatchFixture, StartCountingCountsUpWithoutCap) {
  struct Label : ScoreCounter {
    float destination = 0;
    std::string call;
    void setDestination(float v) override { destination = v; }
    void startCounting(bool up, std::string_view pre, std::string_view suf, int cap) override {
      call = std::string(up ? "up" : "down") + "|" + std::string(pre) + "|" + std::string(suf) + "|" + std::to_string(cap);
    }
  } label;
  score->StartCounting(&label, 87.f);
  EXPECT_FLOAT_EQ(label.destination, 87.f);
  EXPECT_EQ(label.call, "up|||-1");
  score->StartCounting(nullptr, 1.f);
}

TEST_F(MatchFixture, BaseLookScoresArriveOnTheMatchScreensSchedule) {
  eng::resetEngineForTests();
  eng::startGlobalRoutine(score->DefaultScoreRoutine());
  auto frames = [](int n) {
    for (int i = 0; i < n; ++i) eng::frameLoop().frame(0.02);
  };
  frames(74);
  EXPECT_TRUE(score->defaultScore.empty());
  frames(1);  // 1.5 s
  EXPECT_FLOAT_EQ(score->defaultScore[T::Shoes], 2.f);
  EXPECT_FALSE(score->playerItemScore.count(T::Lips) && score->playerItemScore[T::Lips] != 0.f);
  frames(5);  // 0.1 s later
  EXPECT_FLOAT_EQ(score->playerItemScore[T::Lips], 2.f * 0.2f * 20.f);
  EXPECT_FLOAT_EQ(score->competitorItemScore[T::Shoes], 2.f * 0.25f * 20.f);
  eng::resetEngineForTests();
}
