#pragma once
// The payout effect: coins (or cash) burst from where they were won, fly along an arc to the
// balance counter, and the counter counts up when they land. Every screen that pays currency uses
// this one effect (result rewards, chests, the road map, the gift box, missions, event results,
// free offers).
//
// The balance is credited when the reward is claimed, not when the coins land: closing the screen
// or quitting during the ~1.5 s flight must never lose what the player earned. Fly() credits and
// then plays the flight; Show() plays the flight of an amount already credited (Credit()). The
// flight and the counter label are display only: the label shows the balance before the credit
// until the coins arrive, then counts up to it.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Fields.h"

namespace eng {
class ParticleSystem;
}

namespace stylora {

class Counting;

class CurrencyFly : public eng::Cloneable<CurrencyFly> {
public:
  static constexpr int kHard = 1;

  // 1: cash (hard currency); anything else: coins.
  int type = 0;
  // Where the flight starts, the amount label there, the balance icon (its position is the
  // flight's end; it plays when the flight starts), the balance label and the flying particles
  // (on this node). Set in the scene by node path, or directly.
  eng::Node* startIcon = nullptr;
  Counting* startText = nullptr;
  eng::ParticleSystem* destination = nullptr;
  Counting* destinationText = nullptr;
  eng::ParticleSystem* particle = nullptr;
  float height = 1.5f;
  int temp = 0;

  // Adds `amount` to the player's balance of `type` now (through the profile's setter).
  static void Credit(int type, int amount);
  // Credits `rewardValue` now, then flies it; `callback` runs when the coins have landed.
  void Fly(int rewardValue, bool scaleOnFly, std::function<void()> callback);
  // Flies an amount that was already credited.
  void Show(int rewardValue, bool scaleOnFly, std::function<void()> callback);
  // Flies already-credited coins from `from` (its amount label `fromText`) to the balance label
  // `toText`, the landing burst placed on `toIcon`: how a pop-up's free coins reach a screen's
  // counter.
  void ShowCoinsFrom(int coins, eng::Node& from, Counting* fromText, Counting* toText, eng::Node* toIcon,
                     std::function<void()> landed);
  bool flying() const { return flying_; }

  // The 11 points of the flight's arc from `start` to `end`, `height` high at its middle.
  static std::vector<eng::Vec2> ListPoint(eng::Vec2 start, eng::Vec2 end, float height);
  // The point at t (0..1): the straight line lifted by sin(pi t) * height, straight up when the
  // ends are level (within 0.1), along the line's upward normal otherwise, not at all when one
  // end is exactly above the other.
  static eng::Vec2 SampleParabola(eng::Vec2 start, eng::Vec2 end, float height, float t);

  void onStart() override;
  // Interrupted mid-flight (its screen closed): the labels show what is stored, at once.
  void onDisable() override;
  void onDestroy() override { unwatch(); }
  // "currencyType" (the field `type`), "height", and node paths "startIcon", "startText", "destination", "destinationText".
  void fields(eng::FieldList& f) override;

private:
  eng::Routine Flight(int amount, bool scaleOnFly, std::function<void()> callback);
  void settle();
  // The labels and icons belong to other screens, which may go first (a scene change tears
  // nodes down in tree order): a gone one is forgotten instead of touched.
  void watchTargets();
  void forget(const eng::Node& gone);
  void unwatch();
  void resolve();
  int balance() const;

  std::string startIconPath_, startTextPath_, destinationPath_, destinationTextPath_;
  bool flying_ = false;
  int flyingAmount_ = 0;
  struct Watch {
    eng::Node* node;
    int id;
  };
  std::vector<Watch> watches_;
};

void registerGameUiComponents();

}  // namespace stylora
