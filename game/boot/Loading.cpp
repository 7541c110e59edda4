/*
 * Runs the boot screen as a set of steps that finish in their own time. Awake settles the user id
 * and language; onStart asks for consent and then tracking, and fills the screen. The animator's
 * "StartLoad" event starts switchScene, which loads the menu but holds it back. Near the end of
 * the load it triggers "Out", whose "AcceptChangeScreen" event sets isAnimDone. The menu is let in
 * once that flag, isATTDone and isConsentGathered are all set.
 */
#include "game/boot/Loading.h"

#include <algorithm>

#include "engine/app/App.h"
#include "engine/core/AppInfo.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/device/Device.h"
#include "engine/locale/Localization.h"
#include "engine/motion/Particles.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"
#include "engine/ui/Widgets.h"
#include "game/data/settings/FirebaseController.h"
#include "game/data/texts/LanguageData.h"
#include "game/services/tracking/LogTrackingEvent.h"

namespace stylora {

void Loading::onInstanceAwake() {
  LogTrackingEvent::EnsureUserId();
  SelectLanguage();
}

void Loading::SelectLanguage() {
  if (active) return;
  int index = LanguageData::LocaleIndex(LanguageData::CurrentLanguage());
  if (index >= 0) {
    // Set before the call, so that a callback arriving at once still clears it last.
    active = true;
    // The switch may finish after this screen is gone (tables still loading): only a live screen
    // hears it.
    std::weak_ptr<bool> alive = alive_;
    eng::localization().selectLocale(index, [this, alive] {
      if (!alive.expired()) active = false;
    });
  }
  LanguageData::LoadLanguageData();
}

void Loading::onStart() {
  if (auto* v = bind<eng::Label>(versionPath))
    v->setText("Version: " + std::string(eng::appVersion()) + "_" + std::string(std::to_string(eng::appBuildNumber())));

  eng::device().gatherConsent([this](eng::ConsentStatus status) {
    eng::logInfo("Boot: consent ", eng::consentStatusName(status));
    isConsentGathered = true;
    // Asked only after the consent step has answered. The player's answer is ignored here: either
    // one completes the step.
    eng::device().requestTrackingAuthorization([this](bool) { isATTDone = true; });
  });

  if (auto* bg = bind<eng::UiImage>(backgroundPath)) {
    // Without a stored country the fallback "ALL" matches neither case in BackgroundFor and gives
    // the international picture.
    std::string picture = BackgroundFor(eng::prefs().getString(LAST_COUNTRY, "ALL"), *this);
    if (auto sprite = eng::loadUiSprite(picture)) bg->setSprite(sprite);
    else eng::logError("Loading: background picture \"", picture, "\" does not load");
  }

  if (auto* app = eng::App::current()) {
    app->setTargetFrameRate(61);
    app->setVSync(false);
  }

  if (!descriptions.empty()) {
    if (auto* d = bind<eng::Label>(descriptionPath)) {
      const std::string& key = descriptions[eng::random().range(0, int(descriptions.size()))];
      // A tip is a string-table key. LocalizedText takes it as an entry; a bare label shows the
      // key itself.
      if (auto* loc = d->node().getComponent<eng::LocalizedText>()) loc->setEntry(key);
      else d->setText(key);
    }
  }
}

std::string Loading::BackgroundFor(const std::string& country, const Loading& l) {
  if (country == "IN") return l.backgroundIndia;
  if (country == "ID") return l.backgroundIndonesia;
  return l.backgroundInternational;
}

void Loading::StartLoad() {
  // The flag is not reset, so a repeated event cannot start a second load.
  if (loadStarted_) return;
  loadStarted_ = true;
  eng::startRoutine(switchScene(), &node());
  if (auto* fc = FirebaseController::instance()) fc->InitFirebase();
  else eng::logWarning("Loading: no FirebaseController; remote settings not started");
}

eng::Routine Loading::switchScene() {
  asyncLoad_ = eng::scenes().loadSceneAsync(1);
  if (!asyncLoad_) {
    eng::logError("Loading: the main menu (build index 1) cannot be loaded");
    co_return;
  }
  // Set before the first wait, so the menu cannot take over until the loop below allows it.
  asyncLoad_->allowSceneActivation = false;
  while (!asyncLoad_->isDone() && !asyncLoad_->failed()) {
    if (isATTDone && isAnimDone && isConsentGathered) {
      // Clearing the flags keeps this block from running again on the following frames.
      isAnimDone = false;
      isATTDone = false;
      asyncLoad_->allowSceneActivation = true;
    }
    // The load waits at 0.9 while activation is held, so this is the time to play "Out". Without
    // an animator the flag is set directly, and the check above sees it on the next frame.
    if (asyncLoad_->progress() >= 0.9f && !outTriggered_) {
      outTriggered_ = true;
      if (auto* anim = node().getComponent<eng::Animator>()) anim->setTrigger("Out");
      else AcceptChangeScreen();
    }
    co_await eng::nextFrame();
  }
  if (asyncLoad_->failed()) eng::logError("Loading: the main menu failed to load");
}

void Loading::onUpdate(float) {
  // The bar shows the menu's load; the held 0.9 reads as full, since only the animations remain.
  if (progressPath.empty() || !asyncLoad_) return;
  // Scales 0..0.9 to 0..1, so 0.45 shows half a bar. The cap matters once progress passes 0.9, as
  // 1.0 / 0.9 would give 1.11.
  if (eng::Node* n = node().find(progressPath))
    if (auto* bar = n->getComponent<eng::UiImage>()) bar->fillAmount = std::min(1.f, asyncLoad_->progress() / 0.9f);
}

void Loading::AcceptChangeScreen() { isAnimDone = true; }

void Loading::TurnOnParticle() {
  if (eng::Node* n = node().find(particlePath))
    if (auto* ps = n->getComponent<eng::ParticleSystem>()) ps->play();
}

void Loading::TurnOffParticle() {
  if (eng::Node* n = node().find(particlePath))
    if (auto* ps = n->getComponent<eng::ParticleSystem>()) ps->stop();
}

bool Loading::onAnimationEvent(std::string_view function, std::optional<int>) {
  if (function == "StartLoad") StartLoad();
  else if (function == "AcceptChangeScreen") AcceptChangeScreen();
  else if (function == "TurnOnParticle") TurnOnParticle();
  else if (function == "TurnOffParticle") TurnOffParticle();
  else return false;
  return true;
}

void Loading::fields(eng::FieldList& f) {
  // What it shows.
  f("backgroundInternational", backgroundInternational), f("backgroundIndia", backgroundIndia);
  f("backgroundIndonesia", backgroundIndonesia), f("descriptions", descriptions);
  // Where it shows it.
  f("background", backgroundPath), f("description", descriptionPath), f("version", versionPath);
  f("loadingParticle", particlePath), f("progress", progressPath);
}

}  // namespace stylora
