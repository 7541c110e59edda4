#include "examples/Showcase.h"

#include <cmath>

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

namespace {
template <class T>
T* at(Node& root, const char* path) {
  Node* n = root.find(path);
  return n ? n->getComponent<T>() : nullptr;
}
void setText(Node& root, const char* path, const std::string& text) {
  if (auto* l = at<Label>(root, path)) l->setText(text);
}
}  // namespace

void ShowcaseController::onStart() {
  Node& root = node();
  if (auto* b = at<Button>(root, "Buttons/Tap")) b->setOnClick([this, &root] {
    ++taps_;
    setText(root, "Buttons/Count", "Taps: " + std::to_string(taps_));
    if (auto* bar = at<UiImage>(root, "Footer/Progress/Fill")) bar->fillAmount = std::fmod(taps_ * 0.1f, 1.0001f);
  });
  if (auto* list = at<RecyclingList>(root, "ListPanel/List")) {
    list->onDrawCell = [](Node& cell, int index, bool) {
      if (auto* l = cell.find("Label") ? cell.find("Label")->getComponent<Label>() : nullptr)
        l->setText("Row " + std::to_string(index + 1) + " of 1,000");
      if (auto* img = cell.getComponent<UiImage>())
        img->setColor(index % 2 ? Color::rgba8(255, 255, 255) : Color::rgba8(252, 228, 236));
    };
    list->setCount(1000);
  }
  if (auto* car = at<Carousel>(root, "Carousel")) {
    car->onPageChanged = [&root](int page) { setText(root, "CarouselNav/Page", "Page " + std::to_string(page + 1) + " / 4"); };
    if (auto* next = at<Button>(root, "CarouselNav/Next")) next->setOnClick([car] { car->next(); });
    if (auto* prev = at<Button>(root, "CarouselNav/Prev")) prev->setOnClick([car] { car->previous(); });
  }
  if (auto* field = at<TextField>(root, "NameField")) {
    field->onEndEdit = [&root](const std::string& name) {
      setText(root, "NameEcho", name.empty() ? std::string("Hello!") : "Hello, " + name + "!");
    };
  }
  // One button per locale, in table order; a second tap while a switch runs is ignored.
  static const char* codes[] = {"CN", "EN", "FR", "PT", "ES", "VN"};
  for (int i = 0; i < 6; ++i) {
    std::string path = std::string("Languages/") + codes[i];
    if (auto* b = at<Button>(root, path.c_str())) b->setOnClick([i] {
      prefs().setString("LANGUAGE", codes[i]);
      Localization::get().selectLocale(i);
    });
  }
  int current = Localization::get().indexOf(prefs().getString("LANGUAGE", "EN"));
  Localization::get().selectLocale(current < 0 ? 1 : current);
  // The animator's clip fires "PlayParticle" at the top of each bounce: sparkles and a count.
  if (auto* anim = at<Animator>(root, "Motion/Bouncer")) anim->on("PlayParticle", [this, &root](std::optional<int>) {
    ++events_;
    if (auto* ps = at<ParticleSystem>(root, "Motion/Bouncer/Sparkles")) ps->emit(14);
    setText(root, "Motion/Events", "events: " + std::to_string(events_));
  });
  if (Node* star = root.find("Motion/Star")) {
    tweenScale(*star, 1.25f, 0.8f).ease(Ease::InOutSine).loops(-1, LoopType::Yoyo).target(star);
  }
}

void ShowcaseController::onUpdate(float dt) {
  time_ += dt;
  if (Node* spinner = node().find("Motion/Spinner")) spinner->setLocalRotation(-time_ * 180.f);
}

void registerExampleComponents() { registerComponentType<ShowcaseController>("ShowcaseController"); }

}  // namespace examples
