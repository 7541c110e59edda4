/*
 * Pays out a currency reward and plays its flight: this node moves along an arc while the amount
 * at the start counts down and the balance label counts up. Show() needs its order: resolve()
 * fills unset pointers from scene paths, watchTargets() listens for their nodes being destroyed,
 * and Flight() then runs as a routine. flying_ links that routine to onDisable(), which calls
 * settle() when the flight is cut short.
 */
#include "game/ui/CurrencyFly.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/motion/Particles.h"
#include "engine/motion/Tween.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Widgets.h"
#include "game/data/profile/GameManager.h"
#include "game/ui/Counting.h"

namespace stylora {

namespace {
constexpr float kPi = 3.14159265358979f;
}

eng::Vec2 CurrencyFly::SampleParabola(eng::Vec2 start, eng::Vec2 end, float height, float t) {
  eng::Vec2 d{end.x - start.x, end.y - start.y};
  eng::Vec2 p{start.x + d.x * t, start.y + d.y * t};
  float lift = std::sin(kPi * t) * height;
  if (std::fabs(d.y) < 0.1f) {
    p.y += lift;
  } else if (d.x != 0.f) {
    float len = std::sqrt(d.x * d.x + d.y * d.y);
    eng::Vec2 n{-d.y / len, d.x / len};
    // Of the line's two normals, takes the one pointing up, so the arc rises whether the flight
    // goes left or right.
    if (n.y < 0) n = {-n.x, -n.y};
    p.x += n.x * lift;
    p.y += n.y * lift;
  }
  return p;
}

std::vector<eng::Vec2> CurrencyFly::ListPoint(eng::Vec2 start, eng::Vec2 end, float height) {
  std::vector<eng::Vec2> points;
  for (int j = 0; j <= 10; ++j) points.push_back(SampleParabola(start, end, height, float(j) / 10.f));
  return points;
}

void CurrencyFly::Credit(int type, int amount) {
  GameManager* gm = GameManager::instance();
  if (!gm) {
    eng::logError("CurrencyFly: no profile to credit ", amount, type == kHard ? " cash" : " coins", " to");
    return;
  }
  if (type == kHard)
    gm->hardCurrencyChanged(gm->hardCurrency + amount);
  else
    gm->softCurrencyChanged(gm->softCurrency + amount);
}

int CurrencyFly::balance() const {
  GameManager* gm = GameManager::instance();
  if (!gm) return 0;
  return type == kHard ? gm->hardCurrency : gm->softCurrency;
}

// The credit must come first, as Show() works out the old balance as balance() minus the reward.
// With 100 stored and a reward of 50, the balance becomes 150, the label shows 100 and later
// counts to 150.
void CurrencyFly::Fly(int rewardValue, bool scaleOnFly, std::function<void()> callback) {
  Credit(type, rewardValue);
  Show(rewardValue, scaleOnFly, std::move(callback));
}

// Targets set here win over the scene's, as resolve() fills only null ones; a null fromText or
// toText is looked up by its path.
void CurrencyFly::ShowCoinsFrom(int coins, eng::Node& from, Counting* fromText, Counting* toText, eng::Node* toIcon,
                                std::function<void()> landed) {
  type = 0;
  startIcon = &from;
  startText = fromText;
  destinationText = toText;
  if (destination && toIcon) destination->node().setPosition(toIcon->position());
  Show(coins, false, std::move(landed));
}

void CurrencyFly::Show(int rewardValue, bool scaleOnFly, std::function<void()> callback) {
  resolve();
  // No flight is played on a hidden node, but the callback still runs, so the caller's next step
  // is not lost.
  if (!node().activeInHierarchy()) {
    if (callback) callback();
    return;
  }
  watchTargets();
  // The counter holds the balance before this amount until the coins land.
  if (destinationText) destinationText->SetValue(balance() - rewardValue);
  eng::startRoutine(Flight(rewardValue, scaleOnFly, std::move(callback)), &node());
}

// Timeline: at 0.1 s the fades, the particles and the 1 s path begin; at 0.5 s the balance label
// starts counting; at 1.5 s the callback runs; at 1.6 s the particles stop.
eng::Routine CurrencyFly::Flight(int amount, bool scaleOnFly, std::function<void()> callback) {
  flying_ = true;
  flyingAmount_ = amount;
  if (particle) particle->stop(true);
  eng::Vec2 start = startIcon ? startIcon->position() : node().position();
  eng::Vec2 end = destination ? destination->node().position() : start;
  node().setPosition(start);
  if (startText) startText->SetValue(amount);
  if (destination) destination->play();
  co_await eng::waitSeconds(0.1);

  auto* icon = startIcon ? startIcon->getComponent<eng::UiImage>() : nullptr;
  auto* iconImage = icon;
  if (iconImage)
    eng::tweenColor([iconImage] { return iconImage->color(); }, [iconImage](eng::Color c) { iconImage->setColor(c); },
                    {1, 1, 1, 0}, 0.5f)
        .target(startIcon);
  eng::Label* startLabel = startText ? startText->node().getComponent<eng::Label>() : nullptr;
  if (startLabel)
    eng::tweenColor([startLabel] { return startLabel->color(); }, [startLabel](eng::Color c) { startLabel->setColor(c); },
                    {startLabel->color().r, startLabel->color().g, startLabel->color().b, 0}, 0.5f)
        .target(&startText->node());
  if (startText) startText->CountTo(0, 0.5f);
  if (particle) {
    particle->play();
    if (scaleOnFly) {
      temp = 0;
      auto* ps = particle;
      // The pointers are parameters because those are copied into the coroutine, while captures
      // would die with this temporary lambda before the first wait ends. The size range shrinks
      // from 0.64-0.795 at i = 1 to 0.1-0.3 at i = 10.
      eng::startRoutine(
          [](CurrencyFly* self, eng::ParticleSystem* ps) -> eng::Routine {
            for (int i = 1; i <= 10; ++i) {
              co_await eng::waitSeconds(0.1);
              self->temp = i;
              ps->startSize = eng::MinMax(0.7f - 0.06f * i, 0.85f - 0.055f * i);
            }
          }(this, ps),
          &node());
    }
  }
  eng::tweenPath(node(), ListPoint(start, end, height), 1.f, eng::PathMode::CatmullRom);
  eng::audio().playSound("claim_soft_currency");
  co_await eng::waitSeconds(0.4);

  // Reads the balance again, so a credit made during the waits is included and the label ends on
  // the stored amount.
  int now = balance();
  if (destinationText) destinationText->CountFrom(now - amount, now, 1.f);
  co_await eng::waitSeconds(1.0);

  if (callback) callback();
  if (iconImage) iconImage->setColor(eng::Color::white());
  if (startLabel) {
    auto c = startLabel->color();
    startLabel->setColor({c.r, c.g, c.b, 1});
  }
  if (startText) startText->SetValue(amount);
  flying_ = false;
  co_await eng::waitSeconds(0.1);
  if (particle) particle->stop();
}

void CurrencyFly::onDisable() {
  if (flying_ && !node().destroyed()) settle();
}

// Drops the old listeners first, so a repeated flight does not register twice. One listener per
// node is enough, since forget() clears every pointer to that node.
void CurrencyFly::watchTargets() {
  unwatch();
  for (eng::Node* n : {startIcon, startText ? &startText->node() : nullptr,
                       destinationText ? &destinationText->node() : nullptr,
                       destination ? &destination->node() : nullptr}) {
    if (!n) continue;
    bool seen = false;
    for (const Watch& w : watches_) seen = seen || w.node == n;
    if (!seen) watches_.push_back({n, n->destroyListeners.add([this](eng::Node& gone) { forget(gone); })});
  }
}

void CurrencyFly::forget(const eng::Node& gone) {
  if (startIcon == &gone) startIcon = nullptr;
  if (startText && &startText->node() == &gone) startText = nullptr;
  if (destinationText && &destinationText->node() == &gone) destinationText = nullptr;
  if (destination && &destination->node() == &gone) destination = nullptr;
  // Its listener list is being told right now and goes with it.
  std::erase_if(watches_, [&gone](const Watch& w) { return w.node == &gone; });
}

// The nodes in watches_ still exist, because forget() removes the entry of a destroyed one. The
// listeners capture this, so they must be removed before the component goes.
void CurrencyFly::unwatch() {
  for (const Watch& w : watches_) w.node->destroyListeners.remove(w.id);
  watches_.clear();
}

// Jumps to the labels and colours Flight() would end with; the callback is not run from here.
void CurrencyFly::settle() {
  flying_ = false;
  if (destinationText) destinationText->SetValue(balance());
  // The fades would otherwise carry on and leave the icon and the amount invisible.
  if (startIcon) eng::killTweensOf(startIcon);
  if (startText) eng::killTweensOf(&startText->node());
  if (startIcon)
    if (auto* icon = startIcon->getComponent<eng::UiImage>()) icon->setColor(eng::Color::white());
  if (startText) {
    if (auto* l = startText->node().getComponent<eng::Label>()) {
      auto c = l->color();
      l->setColor({c.r, c.g, c.b, 1});
    }
    startText->SetValue(flyingAmount_);
  }
  if (particle) particle->stop(true);
}

// Fills only null pointers: those set in code stay, and one cleared by forget() is looked up again
// at the next Show().
void CurrencyFly::resolve() {
  auto find = [](const std::string& path) { return path.empty() ? nullptr : eng::scenes().findNode(path); };
  if (!startIcon) startIcon = find(startIconPath_);
  if (!startText)
    if (auto* n = find(startTextPath_)) startText = n->getComponent<Counting>();
  if (!destination)
    if (auto* n = find(destinationPath_)) destination = n->getComponent<eng::ParticleSystem>();
  if (!destinationText)
    if (auto* n = find(destinationTextPath_)) destinationText = n->getComponent<Counting>();
  if (!particle) particle = node().getComponent<eng::ParticleSystem>();
}

void CurrencyFly::onStart() {
  resolve();
  if (particle && !particle->sprite) particle->sprite = eng::loadUiSprite(type == kHard ? "ui:icon_hard" : "ui:icon_soft");
}

// The node names fill path strings, not the pointers of the same names; resolve() does the lookup.
void CurrencyFly::fields(eng::FieldList& f) {
  f("currencyType", type);
  f("height", height);
  f("startIcon", startIconPath_);
  f("startText", startTextPath_);
  f("destination", destinationPath_);
  f("destinationText", destinationTextPath_);
}

}  // namespace stylora
