/*
 * Hides the switch into a match behind a card and moves it through Idle, Covering, Covered,
 * Uncovering and back to Idle. StartLoad fills and shows the card, the "Load" event of the "In"
 * animation starts the match scene, and LoadDone or a failed load begins the way out, which
 * finishOut ends. state_ decides which calls are accepted at each stage. onStart also plugs
 * callbacks into LoadData, so the content loader can start the cover.
 */
#include "game/boot/Transistion.h"

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/motion/Particles.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/GameManager.h"
#include "game/services/sound/SoundController.h"

namespace stylora {

void Transistion::onInstanceAwake() {
  if (node().parent()) eng::scenes().dontDestroyOnLoad(node());
  showCover(false);
}

void Transistion::onStart() {
  // The content loader names the task and starts the cover once a topic's items are in; the cover
  // in turn asks it for the competitor outfits while it covers.
  if (LoadData* data = LoadData::instance()) {
    // The callbacks look the cover up when they run instead of capturing this, so they do nothing
    // if it is gone.
    data->transitionTaskName = [](const std::string& name) {
      if (Transistion* t = Transistion::instance()) t->taskName = name;
    };
    data->transitionStartLoad = [] {
      if (Transistion* t = Transistion::instance()) t->StartLoad();
    };
    if (!loadOutfits) loadOutfits = [] {
      if (LoadData* d = LoadData::instance()) d->LoadOutfitData();
    };
  } else {
    eng::logWarning("Transistion: no LoadData; the content loader cannot start the cover");
  }
  // Layout of the card: the banner waits above the screen and the task panel below it until "In"
  // brings them in.
  if (eng::Node* b = node().find(bannerPath))
    if (auto* rt = eng::RectTransform::of(*b)) rt->setAnchoredPosition({rt->anchoredPosition().x, 100.f});
  if (eng::Node* t = node().find(taskPanelPath))
    if (auto* rt = eng::RectTransform::of(*t)) rt->setAnchoredPosition({rt->anchoredPosition().x, -100.f});
  if (eng::Node* t = node().find(taskNameAnchorPath))
    if (auto* rt = eng::RectTransform::of(*t)) rt->setAnchoredPosition({rt->anchoredPosition().x, -75.f});
}

void Transistion::showCover(bool on) {
  if (eng::Node* c = node().find(coverPath)) c->setActive(on);
}

void Transistion::fill() {
  GameManager* gm = GameManager::instance();
  if (auto* l = bind<eng::Label>(taskNamePath)) l->setText(taskName);
  if (auto* l = bind<eng::Label>(opponentTextPath)) l->setText(gm ? gm->competitorName : std::string());
  if (auto* l = bind<eng::Label>(playerTextPath)) l->setText(gm ? gm->playerName : std::string());
  auto avatar = [this](const std::string& path, int index) {
    if (auto* img = bind<eng::UiImage>(path)) {
      // Index 3 gives "avatars/avatar_3.png" with the default prefix. If the picture does not
      // load, the sprite from before stays.
      if (auto s = eng::loadUiSprite(avatarPrefix + std::to_string(index) + ".png")) img->setSprite(s);
      else eng::logWarning("Transistion: avatar ", index, " has no picture");
    }
  };
  // Without a GameManager the card shows avatar 0 and empty names.
  avatar(opponentImagePath, gm ? gm->competitorAvatar : 0);
  avatar(playerAvatarPath, gm ? gm->playerAvatarChange() : 0);
}

void Transistion::StartLoad() {
  if (state_ != State::Idle) {
    eng::logWarning("Transistion: StartLoad while a transition runs; ignored");
    return;
  }
  // Must come before Load can run, since Load returns in any state but Covering.
  state_ = State::Covering;
  fill();
  showCover(true);
  // Through the sound service, so the player's sound switch holds for the cover too.
  if (SoundController* sound = SoundController::instance()) sound->PlaySFX("close_loading");
  if (auto* anim = node().getComponent<eng::Animator>()) anim->setTrigger("In");
  else Load();  // no animation: covered at once
  if (loadOutfits) loadOutfits();
}

void Transistion::Load() {
  if (state_ != State::Covering) return;
  bool started = false;
  // A plugged-in loader has no watchLoad, so the state stays Covering until LoadDone, which
  // accepts that state too.
  if (sceneLoader) {
    started = sceneLoader(matchScene);
  } else if (auto load = eng::scenes().loadSceneAsync(matchScene)) {
    load->allowSceneActivation = true;
    eng::startRoutine(watchLoad(load), &node());
    started = true;
  }
  if (!started) uncoverAfterFailure("the scene \"" + matchScene + "\" could not be loaded");
}

eng::Routine Transistion::watchLoad(std::shared_ptr<eng::AsyncSceneLoad> load) {
  while (!load->isDone() && !load->failed()) co_await eng::nextFrame();
  // LoadDone may already have started the way out by the time the loop sees the load end; the
  // check for Covering below keeps the state from going back to Covered.
  if (load->failed()) uncoverAfterFailure("the scene \"" + matchScene + "\" failed to load");
  else if (state_ == State::Covering) state_ = State::Covered;
}

void Transistion::uncoverAfterFailure(const std::string& why) {
  // A cover that never lifts would leave the player on a frozen card: give the screen back.
  eng::logError("Transistion: ", why, "; uncovering");
  // With this state set, a late LoadDone returns early and does not start a second finishOut.
  state_ = State::Uncovering;
  if (auto* anim = node().getComponent<eng::Animator>()) anim->setTrigger("Out");
  eng::startRoutine(finishOut(), &node());
}

void Transistion::LoadDone() {
  // Covering is accepted as well as Covered, because the match can report ready before watchLoad
  // has seen the load finish.
  if (state_ == State::Idle || state_ == State::Uncovering) return;
  state_ = State::Uncovering;
  if (SoundController* sound = SoundController::instance()) sound->PlaySFX("open_loading");
  if (auto* anim = node().getComponent<eng::Animator>()) anim->setTrigger("Out");
  eng::startRoutine(finishOut(), &node());
}

eng::Routine Transistion::finishOut() {
  // The end of "Out" is taken from outSeconds, not from an event, so the value has to cover the
  // animation's length. The wait also applies when there is no animator.
  co_await eng::waitSecondsRealtime(outSeconds);
  showCover(false);
  // Idle comes last: until then StartLoad refuses a new transition.
  state_ = State::Idle;
}

void Transistion::PlayParticle() {
  if (eng::Node* n = node().find(particlePath))
    if (auto* ps = n->getComponent<eng::ParticleSystem>()) ps->play();
  GameManager* gm = GameManager::instance();
  // Only the haptic tap depends on the setting; the particles play either way.
  if (gm && gm->isVibrationOn) eng::device().haptic(eng::HapticPreset::Selection);
}

bool Transistion::onAnimationEvent(std::string_view function, std::optional<int>) {
  if (function == "Load") Load();
  else if (function == "PlayParticle") PlayParticle();
  else return false;
  return true;
}

void Transistion::fields(eng::FieldList& f) {
  // The nodes it fills.
  f("cover", coverPath), f("taskNameText", taskNamePath), f("bannerBackground", bannerPath);
  f("opponentText", opponentTextPath), f("opponentImage", opponentImagePath);
  f("playerText", playerTextPath), f("playerAvatar", playerAvatarPath);
  f("particle", particlePath), f("taskPanel", taskPanelPath);
  // How it fills them and where it goes.
  f("avatarPrefix", avatarPrefix), f("matchScene", matchScene), f("outSeconds", outSeconds);
}

}  // namespace stylora
