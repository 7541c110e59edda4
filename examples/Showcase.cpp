/*
 * Wires the widgets of a demo scene to small behaviours. onStart looks nodes up by path, attaches
 * callbacks to those it finds and skips the rest, so a layout without some of them still runs. The
 * tap and event callbacks count in members of the controller and write the totals to labels.
 * onStart also finds the spinner node, which onUpdate then turns frame by frame.
 */
#include "examples/Showcase.h"

#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/locale/Localization.h"
#include "engine/motion/Animator.h"
#include "engine/motion/Particles.h"
#include "engine/motion/Tween.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/store/PrefStore.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Widgets.h"

namespace examples {

using namespace eng;

void ShowcaseController::onStart() {
  if (!music_.empty()) audio().playMusic(music_);
  Label* count = bind<Label>("Buttons/Count");
  UiImage* bar = bind<UiImage>("Footer/Progress/Fill");
  if (auto* b = bind<Button>("Buttons/Tap")) b->setOnClick([this, count, bar] {
    ++taps_;
    if (!tapSound_.empty()) audio().playSound(tapSound_);
    if (count) count->setText("Taps: " + std::to_string(taps_));
    // Each tap adds a tenth. The divisor sits just above 1 so that tap 10 shows a full bar instead
    // of an empty one; tap 11 drops back to about 0.1.
    if (bar) bar->fillAmount = std::fmod(taps_ * 0.1f, 1.0001f);
  });
  if (auto* list = bind<RecyclingList>("ListPanel/List")) {
    list->onDrawCell = [](Node& cell, int index, bool) {
      if (auto* l = cell.find("Label") ? cell.find("Label")->getComponent<Label>() : nullptr)
        l->setText("Row " + std::to_string(index + 1) + " of 1,000");
      // Both colours are set on each draw, so a cell reused for another row does not keep its old
      // tint.
      if (auto* img = cell.getComponent<UiImage>())
        img->setColor(index % 2 ? Color::rgba8(255, 255, 255) : Color::rgba8(252, 228, 236));
    };
    // The row text above spells out the same 1,000, so change both together.
    list->setCount(1000);
  }
  if (auto* car = bind<Carousel>("Carousel")) {
    Label* page = bind<Label>("CarouselNav/Page");
    car->onPageChanged = [page](int p) {
      if (page) page->setText("Page " + std::to_string(p + 1) + " / 4");
    };
    if (auto* next = bind<Button>("CarouselNav/Next")) next->setOnClick([car] { car->next(); });
    if (auto* prev = bind<Button>("CarouselNav/Prev")) prev->setOnClick([car] { car->previous(); });
  }
  if (auto* field = bind<TextField>("NameField")) {
    Label* echo = bind<Label>("NameEcho");
    field->onEndEdit = [echo](const std::string& name) {
      if (echo) echo->setText(name.empty() ? std::string("Hello!") : "Hello, " + name + "!");
    };
  }
  // One button per locale, in table order; a second tap while a switch runs is ignored.
  static const char* codes[] = {"CN", "EN", "FR", "PT", "ES", "VN"};
  for (int i = 0; i < 6; ++i) {
    if (auto* b = bind<Button>(std::string("Languages/") + codes[i])) b->setOnClick([i] {
      prefs().setString("LANGUAGE", codes[i]);
      // The button's place in the table doubles as the locale index, so the codes must follow the
      // localization's own order.
      localization().selectLocale(i);
    });
  }
  // An unknown stored code gives a negative index and falls back to 1, the place of EN in the
  // table.
  int current = localization().indexOf(prefs().getString("LANGUAGE", "EN"));
  localization().selectLocale(current < 0 ? 1 : current);
  // The animator's clip fires "PlayParticle" at the top of each bounce: sparkles and a count.
  if (auto* anim = bind<Animator>("Motion/Bouncer")) {
    auto* sparkles = bind<ParticleSystem>("Motion/Bouncer/Sparkles");
    Label* events = bind<Label>("Motion/Events");
    anim->on("PlayParticle", [this, sparkles, events](std::optional<int>) {
      ++events_;
      if (sparkles) sparkles->emit(14);
      if (events) events->setText("events: " + std::to_string(events_));
    });
  }
  if (Node* star = bind<Node>("Motion/Star")) {
    tweenScale(*star, 1.25f, 0.8f).ease(Ease::InOutSine).loops(-1, LoopType::Yoyo).target(star);
  }
  spinner_ = bind<Node>("Motion/Spinner");
}

void ShowcaseController::onUpdate(float dt) {
  time_ += dt;
  // The angle comes from the total time, not from steps added per frame: 2 seconds give -360.
  if (spinner_) spinner_->setLocalRotation(-time_ * 180.f);
}

void registerExampleComponents() { registerComponentType<ShowcaseController>("ShowcaseController"); }

}  // namespace examples
