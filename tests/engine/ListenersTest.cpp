/*
 * Checks a listener list in both its forms: callbacks identified by a returned id, and observer
 * objects identified by their pointer. The main test changes the list from inside a running
 * notification and compares the calls made in that round and in the next. The others pin down the
 * ids and what happens on repeated, null or unknown entries.
 */
#include "engine/core/Listeners.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using eng::Listeners;

namespace {

// Three listeners that log their calls; `during` runs inside the first one's call.
struct Chain {
  // The listeners capture this Chain by address, so a Chain must stay where it was built; a copy's
  // listeners would still write to the first one.
  Listeners<void(int)> list;
  std::vector<std::string> calls;
  int a = 0, b = 0, c = 0;
  std::function<void(Chain&)> during;
  Chain() {
    a = list.add([this](int v) {
      calls.push_back("a" + std::to_string(v));
      if (during) during(*this);
    });
    b = list.add([this](int v) { calls.push_back("b" + std::to_string(v)); });
    c = list.add([this](int v) { calls.push_back("c" + std::to_string(v)); });
  }
};

}  // namespace

// A listener that goes while others are being told (its screen closed) must not be called any
// more: its owner may be gone. One that joins is first told next time.
TEST(Listeners, ChangesDuringANotifyTakeEffectAtOnceForRemovalAndNextTimeForAdding) {
  // Each case lists the calls expected from notify(1), in which the change happens, and from
  // notify(2). A change that stays set runs again in the second round: removing c twice, for
  // example, has no further effect.
  const struct {
    const char* name;
    std::function<void(Chain&)> during;
    std::vector<std::string> first, second;
  } cases[] = {
      {"nothing", nullptr, {"a1", "b1", "c1"}, {"a2", "b2", "c2"}},
      {"removes a later one", [](Chain& ch) { ch.list.remove(ch.c); }, {"a1", "b1"}, {"a2", "b2"}},
      {"removes itself", [](Chain& ch) { ch.list.remove(ch.a); }, {"a1", "b1", "c1"}, {"b2", "c2"}},
      {"adds one",
       [](Chain& ch) {
         ch.list.add([&ch](int v) { ch.calls.push_back("d" + std::to_string(v)); });
         ch.during = nullptr;
       },
       {"a1", "b1", "c1"},
       {"a2", "b2", "c2", "d2"}},
      {"clears the list", [](Chain& ch) { ch.list.clear(); }, {"a1"}, {}},
      {"tells again from inside",
       [](Chain& ch) {
         // Cleared before the nested notify, or a9 would run this again and recurse without end.
         // The order is a1, then a9 and c9 from inside, then c1 as the outer round goes on; b is
         // already gone from both.
         ch.during = nullptr;
         ch.list.remove(ch.b);
         ch.list.notify(9);
       },
       {"a1", "a9", "c9", "c1"},
       {"a2", "c2"}},
  };
  for (const auto& c : cases) {
    // A fresh Chain for each case, so no removal or addition carries over.
    Chain ch;
    ch.during = c.during;
    ch.list.notify(1);
    EXPECT_EQ(ch.calls, c.first) << c.name;
    ch.calls.clear();
    ch.list.notify(2);
    EXPECT_EQ(ch.calls, c.second) << c.name;
  }
}

TEST(Listeners, IdsAreNeverZeroAndAnUnknownIdChangesNothing) {
  Listeners<void()> list;
  int calls = 0;
  int id = list.add([&] { ++calls; });
  // Zero is never handed out, so a caller can keep it to mean "not registered", and remove(0)
  // below does nothing.
  EXPECT_NE(id, 0);
  list.remove(0);
  list.remove(id + 100);
  list.notify();
  EXPECT_EQ(calls, 1);
  list.remove(id);
  list.remove(id);
  EXPECT_TRUE(list.empty());
}

struct Observer {
  virtual ~Observer() = default;
  virtual void onValue(int v) { values.push_back(v); }
  std::vector<int> values;
};

TEST(Listeners, AnObserverJoinsOnceAndLeavesByPointer) {
  Listeners<Observer> list;
  Observer one, two;
  // Adding the same pointer again returns the id it already has. That no second entry was made
  // shows below, where one receives the 4 only once.
  EXPECT_EQ(list.add(&one), list.add(&one));
  list.add(&two);
  EXPECT_EQ(list.add(nullptr), 0);
  list.notify(&Observer::onValue, 4);
  list.remove(&one);
  list.notify(&Observer::onValue, 5);
  EXPECT_EQ(one.values, (std::vector<int>{4}));
  EXPECT_EQ(two.values, (std::vector<int>{4, 5}));
}
