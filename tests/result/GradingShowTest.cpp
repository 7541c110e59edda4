// The grading show on the shipped score group, counting panel and winner banner, with stand-in
// models: which items each half grades, the two-stage counts, the zoom and scan of one item, the
// winner and the hand-over to the result panel.
#include <cmath>

#include "tests/result/ResultFixture.h"

using stylora::Counting;
using stylora::CurrencyFly;
using stylora::GradingScoreAnim;

namespace {

class GradingShowTest : public result_test::ResultTest {
protected:
  void SetUp() override {
    ResultTest::SetUp();
    // Some tests call TearDown and SetUp again for each case, so the recorders must be emptied
    // here and not only by their initialisers.
    winners.clear();
    results = movedBehind = 0;
    prefab("CountingPanel");
    group = prefab("ScoreGroup");
    banner = prefab("WinnersObject");
    show = GradingScoreAnim::instance();
    ASSERT_NE(show, nullptr);
    stage = &eng::scenes().activeScene()->root().createChild("Stage");
    // The scores are read when the show asks for them, so a test may still change the members
    // after SetUp.
    show->hooks.score = [this](bool isPlayer) { return isPlayer ? playerScore : competitorScore; };
    // The split is the player's share in the first count; the competitor gets the remainder. At
    // 0.5 the player's 86 counts to 43 first.
    show->hooks.split = [] { return 0.5f; };
    show->hooks.winner = [this](bool isPlayer) { winners.push_back(isPlayer); };
    show->hooks.showResult = [this] { ++results; };
    show->hooks.movePlayerBehind = [this] { ++movedBehind; };
  }
  // A model: a head and `worn` item renderers, each with a back and a scan layer.
  std::vector<eng::Node*> model(const char* name, int worn) {
    eng::Node& m = stage->createChild(name);
    m.createChild("Head").setPosition({0, 4.8f});
    std::vector<eng::Node*> items;
    // One name per item, so worn can be at most 8.
    const char* types[] = {"DressSet", "Shoes", "Hat", "Bag", "Hair", "Lens", "Glass", "Socks"};
    for (int i = 0; i < worn; ++i) {
      eng::Node& r = m.createChild(types[i]);
      r.setPosition({0.2f * i, 1.f - 0.5f * i});
      r.createChild("Back");
      // Scan must stay the second child, after Back, because the zoom test fetches it with
      // child(1). It starts hidden and off centre at (5, 2), so a sweep along y = 0 to x = -5 is a
      // visible change.
      eng::Node& scan = r.createChild("Scan");
      scan.setLocalPosition({5, 2});
      scan.setActive(false);
      items.push_back(&r);
    }
    return items;
  }
  // The head paths are looked up from the scene root, so they must match the names given to the
  // models. The hook captures copies of both item lists, which keeps them valid after this
  // function returns.
  void models(int playerWorn, int competitorWorn) {
    auto p = model("Player", playerWorn), c = model("Competitor", competitorWorn);
    show->playerHead = "Stage/Player/Head";
    show->competitorHead = "Stage/Competitor/Head";
    show->hooks.wornRenderers = [p, c](bool isPlayer) { return isPlayer ? p : c; };
  }

  eng::Node* group = nullptr;
  eng::Node* banner = nullptr;
  eng::Node* stage = nullptr;
  GradingScoreAnim* show = nullptr;
  float playerScore = 86, competitorScore = 73;
  std::vector<bool> winners;
  int results = 0, movedBehind = 0;
};

// When each label takes its partial and its full destination, in seconds from the start.
struct Timeline {
  // -1 means not reached yet; the polling loop relies on it to record each moment only once.
  double partial = -1, full = -1;
  size_t sparksAtPartial = 0, sparksAtFull = 0;
};

// The graded list is the head plus the worn items, and the first half is rounded down: 4 worn
// items make 5 entries, split 2 and 3, while 7 make 8, split 4 and 4.
TEST_F(GradingShowTest, EachHalfGradesItsShareOfTheListAndTheLabelsCountInTwoStages) {
  struct Case { int worn; int firstHalf, secondHalf; };
  // With the head first: 1 renderer grades nothing, then the head; 5 grade items 0-1, then 2-4.
  const Case cases[] = {{0, 0, 1}, {4, 2, 3}, {1, 1, 1}, {7, 4, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE("worn items: " + std::to_string(c.worn));
    // A show runs only once, so each case needs a new scene. The framework has already called
    // SetUp before the body, hence TearDown comes first.
    TearDown();
    SetUp();
    models(c.worn, c.worn);
    show->StartGrading();
    ASSERT_EQ(show->playerNumberItem, c.worn + 1);
    Counting* label = show->label(true);
    ASSERT_NE(label, nullptr);
    Timeline tl;
    double t = 0;
    while (t < 20 && (tl.full < 0)) {
      // Counted before the frame runs, because the sparks are already gone by the end of the frame
      // in which the label gets its destination.
      size_t sparks = show->bulletFly.size();
      frame(0.02);
      t += 0.02;
      if (tl.partial < 0 && label->destination > 0) tl.partial = t, tl.sparksAtPartial = sparks;
      if (tl.full < 0 && label->destination == playerScore) tl.full = t, tl.sparksAtFull = sparks;
    }
    // 0.7 s of fades, 0.6 s per item and 0.6 s for the flight before each count.
    EXPECT_NEAR(tl.partial, 0.7 + 0.6 * c.firstHalf + 0.6, 0.05);
    // With 4 worn items the first count starts after 0.7 + 1.2 + 0.6 = 2.5 s and the second 1.8 +
    // 0.6 = 2.4 s later. The tolerance leaves room for the 0.02 s frames.
    EXPECT_NEAR(tl.full - tl.partial, 0.6 * c.secondHalf + 0.6, 0.05);
    EXPECT_EQ(tl.sparksAtPartial, size_t(c.firstHalf)) << "one spark per graded item, destroyed before the count";
    EXPECT_EQ(tl.sparksAtFull, size_t(c.secondHalf));
    EXPECT_FLOAT_EQ(label->destination, playerScore);
  }
}

TEST_F(GradingShowTest, TheCompetitorCountsTheOtherShareThenTheWinnerAndTheResultFollow) {
  models(2, 3);
  // An uneven split tells the two shares apart; at 0.5 a mix-up would go unnoticed. The
  // competitor's first count is 73 * 0.7 = 51.1.
  show->hooks.split = [] { return 0.3f; };
  show->StartGrading();
  Counting* rival = show->label(false);
  ASSERT_NE(rival, nullptr);
  until([&] { return rival->destination > 0; }, 20);
  EXPECT_EQ(movedBehind, 1) << "the player stands behind while the competitor is graded";
  EXPECT_NEAR(rival->destination, competitorScore * 0.7f, 1e-3);
  until([&] { return !winners.empty(); }, 20);
  EXPECT_EQ(winners, std::vector<bool>{true});
  // The winner is reported while the label is still counting, so its text is only final after this
  // wait. The 3 s to the banner are measured from here.
  until([&] { return !rival->counting(); }, 2);
  EXPECT_EQ(group->find("CompetitorScore")->getComponent<eng::Label>()->text(), "73");
  EXPECT_FALSE(banner->activeSelf());
  double toBanner = until([&] { return banner->activeSelf(); }, 10);
  EXPECT_NEAR(toBanner, 1.0 + 0.5 + 0.5 + 1.0, 0.05);
  EXPECT_FALSE(group->child(0)->activeSelf()) << "the score labels are put away before the banner";
  EXPECT_EQ(results, 0);
  // Measured from the moment the banner appears, not from the winner hook.
  double toResult = until([&] { return results > 0; }, 10);
  EXPECT_NEAR(toResult, 3.0, 0.05);
  EXPECT_TRUE(show->bulletFly.empty());
}

// Equal scores go to the player: 50 against 50 reports true, and 49 against 50 reports false.
TEST_F(GradingShowTest, ATieIsTheCompetitorsOnlyWhenThePlayerIsBehind) {
  for (auto [player, competitor, playerWins] : {std::tuple{50.f, 50.f, true}, std::tuple{49.f, 50.f, false}}) {
    TearDown();
    SetUp();
    playerScore = player, competitorScore = competitor;
    models(1, 1);
    show->StartGrading();
    until([&] { return !winners.empty(); }, 20);
    EXPECT_EQ(winners, std::vector<bool>{playerWins}) << player << " against " << competitor;
  }
}

// The zoom is relative to the item's own scale: the shoes start at 0.5, peak at 0.6 and must come
// back to 0.5, not to 1.
TEST_F(GradingShowTest, AnItemZoomsSweepsItsScanAndReturnsToItsScale) {
  auto items = model("Player", 2);
  eng::Node* dress = items[0];  // a big garment zooms gently
  eng::Node* shoes = items[1];
  shoes->setLocalScale({0.5f, 0.5f});
  for (auto [item, by] : {std::pair{dress, 1.05f}, std::pair{shoes, 1.2f}}) {
    float before = item->localScale().x;
    eng::startSceneRoutine(show->PlayAnim(1, item, group->find("PlayerScore"), true));
    // The spark exists before any frame has run, so the routine's first step is executed by the
    // start call itself.
    ASSERT_EQ(show->bulletFly.size(), 1u);
    eng::Node* spark = show->bulletFly.back();
    EXPECT_FALSE(spark->activeSelf()) << "the spark waits for the scan";
    EXPECT_NEAR(spark->position().x, item->position().x, 1e-4);
    // A condition that is never true makes until run for the full time. The three waits look at
    // the zoomed item after 0.24 s, the finished sweep after 0.64 s and the restored scale after
    // 0.88 s.
    until([] { return false; }, 0.24);
    EXPECT_NEAR(item->localScale().x, before * by, 1e-3) << item->name();
    eng::Node* scan = item->child(1);
    EXPECT_TRUE(scan->activeSelf());
    EXPECT_FLOAT_EQ(scan->localPosition().y, 0.f) << "the stripe sweeps through the item's middle";
    until([] { return false; }, 0.4);
    EXPECT_NEAR(scan->localPosition().x, -5.f, 1e-3);
    EXPECT_TRUE(spark->activeSelf());
    until([] { return false; }, 0.24);
    EXPECT_NEAR(item->localScale().x, before, 1e-3) << item->name();
    // Empties the list so that the next item again finds exactly one spark.
    show->ClearBulletFly();
  }
}

TEST_F(GradingShowTest, TheHeadShowsItsSparkAtOnceWithoutAZoom) {
  models(0, 0);
  eng::Node* head = stage->find("Player/Head");
  eng::startSceneRoutine(show->PlayAnim(0, head, group->find("PlayerScore"), true));
  ASSERT_EQ(show->bulletFly.size(), 1u);
  EXPECT_TRUE(show->bulletFly[0]->activeSelf());
  EXPECT_TRUE(show->bulletFly[0]->getComponent<eng::ParticleSystem>()->isPlaying());
  // By 0.3 s a garment would already be zoomed, so a scale of 1 here shows that the head is left
  // alone.
  frame(0.3);
  EXPECT_FLOAT_EQ(head->localScale().x, 1.f);
}

TEST_F(GradingShowTest, SparksFlyTheArcToTheLabelAndTheLabelPulses) {
  models(1, 0);
  eng::Node* label = group->find("PlayerScore");
  eng::startSceneRoutine(show->PlayAnim(0, stage->find("Player/Head"), label, true));
  // Sends off the sparks already in bulletFly, so PlayAnim has to come first.
  show->BulletParticleFly(label, true);
  // Slightly more than the 0.6 s flight, so the spark has arrived at the label.
  until([] { return false; }, 0.62);
  EXPECT_NEAR(show->bulletFly[0]->position().x, label->position().x, 1e-3);
  EXPECT_NEAR(show->bulletFly[0]->position().y, label->position().y, 1e-3);
  until([] { return false; }, 0.5);  // 0.4 s in, then 0.7 s up to 1.5
  EXPECT_GT(label->localScale().x, 1.05f);
  until([] { return false; }, 1.0);
  EXPECT_NEAR(label->localScale().x, 1.f, 1e-3);
}

// Point j lies j tenths along the straight line, lifted by h * sin(pi * j / 10) along the upward
// normal. From (0, 0) to (3, 4) with h = 2, the middle is (1.5, 2) plus 2 * (-0.8, 0.6), which
// gives (-0.1, 3.2). Nearly level lines are lifted straight up, and vertical ones not at all.
TEST(FlightCurve, PointsAgainstHandWorkedValues) {
  struct Case { const char* what; eng::Vec2 s, e; float h; int j; eng::Vec2 want; };
  // The lift factors for points 3 and 2; at point 5 the factor is 1, and at the ends it is 0.
  const float s3 = std::sin(0.3f * 3.14159265f), s2 = std::sin(0.2f * 3.14159265f);
  const Case cases[] = {
      {"level: lifted straight up", {0, 0}, {4, 0}, 1, 3, {1.2f, s3}},
      {"level within 0.1 counts as level", {0, 0}, {4, 0.08f}, 1, 3, {1.2f, 0.024f + s3}},
      {"rising: along the upward normal (-0.8, 0.6)", {0, 0}, {3, 4}, 2, 2, {0.6f - 1.6f * s2, 0.8f + 1.2f * s2}},
      {"rising, its middle", {0, 0}, {3, 4}, 2, 5, {1.5f - 1.6f, 2 + 1.2f}},
      {"falling: the normal still points up", {0, 4}, {3, 0}, 2, 5, {1.5f + 1.6f, 2 + 1.2f}},
      {"one above the other: no lift", {1, 0}, {1, 3}, 2, 7, {1, 2.1f}},
      {"the ends are the ends", {-2, 1}, {2.5f, 3}, 1.5f, 10, {2.5f, 3}},
  };
  for (const auto& c : cases) {
    auto points = CurrencyFly::ListPoint(c.s, c.e, c.h);
    // Ten steps have eleven points, both ends included; the assertion also protects the indexing
    // by j below.
    ASSERT_EQ(points.size(), 11u);
    EXPECT_NEAR(points[size_t(c.j)].x, c.want.x, 1e-4) << c.what;
    EXPECT_NEAR(points[size_t(c.j)].y, c.want.y, 1e-4) << c.what;
  }
}

TEST_F(GradingShowTest, TheShowFillsItsSeamWhileItLivesAndRunsOnce) {
  models(1, 1);
  ASSERT_TRUE(stylora::matchSeams().startGrading);
  // The capture has to exist before the second start, whose refusal is visible only in the log.
  eng::LogCapture log;
  stylora::matchSeams().startGrading();
  stylora::matchSeams().startGrading();
  EXPECT_TRUE(log.contains("already run")) << "a second start is refused, not a second show";
  until([&] { return results > 0; }, 30);
  // Two starts but one winner: the refused call left the running show undisturbed.
  EXPECT_EQ(winners.size(), 1u);
  group->destroy();
  // A frame of zero length lets the destruction take effect without advancing time; only then is
  // the seam expected to be empty.
  frame(0);
  EXPECT_FALSE(stylora::matchSeams().startGrading);
}

}  // namespace
