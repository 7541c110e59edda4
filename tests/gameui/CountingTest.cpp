// The counting label's step rule, counted in fixed steps as the frame loop drives it.
#include <gtest/gtest.h>

#include "engine/scene/Node.h"
#include "engine/ui/Widgets.h"
#include "game/ui/Counting.h"

using stylora::Counting;

namespace {

// The node comes first because the initialisers of text and count add their components to it. Both
// pointers refer to components on that node, so they are good only while the Label lives.
struct Label {
  eng::Node node{"Score"};
  eng::Label* text = &node.addComponent<eng::Label>();
  Counting* count = &node.addComponent<Counting>();
  // Steps until the count stops (at most `limit`).
  int runToEnd(int limit = 1000) {
    // The limit turns a count that never stops into a failed comparison instead of a hung test.
    int steps = 0;
    while (count->counting() && steps < limit) {
      count->Step();
      ++steps;
    }
    return steps;
  }
};

TEST(Counting, StepsAndStopsWithinAThirdOfTheDestination) {
  struct Case { const char* what; float from, to, duration; bool up; int steps; const char* shown; };
  // The step totals come from 0.02 s steps: 0.5 s gives 25 and 1 s gives 50, whatever the
  // distance. The final -1 passed to StartCounting means no cap, so 80 and 100 are shown in full.
  const Case cases[] = {
      {"0 to 37 in the default half second", 0, 37, 0.5f, true, 25, "37"},
      {"37 down to 0", 37, 0, 0.5f, false, 25, "0"},
      {"a duration of 0 is one step", 5, 80, 0.f, true, 1, "80"},
      {"a one-second count", 0, 100, 1.f, true, 50, "100"},
  };
  for (const auto& c : cases) {
    Label l;
    l.count->recentNumber = c.from;
    l.count->duration = c.duration;
    l.count->destination = c.to;
    l.count->StartCounting(c.up, "", "", -1);
    EXPECT_EQ(l.runToEnd(), c.steps) << c.what;
    EXPECT_EQ(l.text->text(), c.shown) << c.what;
  }
}

TEST(Counting, DescendingStopsOnceBelowThreeTenths) {
  Label l;
  l.count->recentNumber = 37;
  l.count->destination = 0;
  l.count->StartCounting(false, "", "", -1);
  while (l.count->counting()) {
    float before = l.count->recentNumber;
    l.count->Step();
    // The value that ends the count may lie below 0.3, so only values after which it goes on are
    // checked. From 37 each step takes off 37 / 25 = 1.48, and the 25th lands near 0.
    if (l.count->counting()) EXPECT_GE(l.count->recentNumber, 0.3f) << "kept counting below 0.3 after " << before;
  }
  EXPECT_LT(l.count->recentNumber, 0.3f);
}

TEST(Counting, CapShowsTheCapAtTheFirstStepWhenAlreadyReached) {
  Label l;
  l.count->recentNumber = 12;
  l.count->destination = 40;
  // The start value 12 is already past the cap of 10, so one step ends the count and shows the cap
  // between prefix and suffix, not 12 or 40.
  l.count->StartCounting(true, "x", " pts", 10);
  EXPECT_EQ(l.runToEnd(), 1);
  EXPECT_EQ(l.text->text(), "x10 pts");
}

TEST(Counting, ACapIsNeverShownPassed) {
  Label l;
  l.count->destination = 100;  // steps of 4: the step from 8 lands on 12
  l.count->StartCounting(true, "", "/10", 10);
  std::vector<std::string> shown;
  while (l.count->counting()) {
    l.count->Step();
    shown.push_back(l.text->text());
  }
  // stoi reads up to the slash, so "8/10" gives 8; this needs the empty prefix used above.
  for (const auto& s : shown) EXPECT_LE(std::stoi(s), 10) << "shown " << s;
  EXPECT_EQ(shown.back(), "10/10");
}

TEST(Counting, SecondCountContinuesFromTheShownValue) {
  Label l;
  l.count->destination = 20;
  l.count->StartCounting(true, "", "", -1);
  l.runToEnd();
  EXPECT_EQ(l.text->text(), "20");
  l.count->destination = 50;
  l.count->StartCounting(true, "", "", -1);
  l.count->Step();
  // The remaining 30 is spread over 25 steps, so the first step adds 1.2 and gives 21.2. Starting
  // again from 0 would give 2.
  EXPECT_NEAR(l.count->recentNumber, 20 + 30.f / 25, 1e-4) << "the second count starts at 20, not at 0";
  l.runToEnd();
  EXPECT_EQ(l.text->text(), "50");
}

}  // namespace
