/*
 * Runs the home screen from the moment its scene wakes until a match replaces it. onInstanceAwake
 * finds the nodes and sets the click handlers, onStart hands hooks to other controllers and runs
 * the start-up checks, and onDestroy takes most of those hooks back. Optional features are reached
 * through the functions in menuSeams(), and an empty one means the feature is absent. The checks
 * keep their memory in the preference store, so what was already shown carries over between
 * visits. A match start only sets the mode and model and opens the new-match pop-up; the
 * transition later calls LoadScene.
 */
#include "game/menu/MainMenuController.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/motion/Particles.h"
#include "engine/motion/Tween.h"
#include "engine/net/Http.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/boot/Transistion.h"
#include "game/data/loading/LoadData.h"
#include "game/data/settings/FirebaseController.h"
#include "game/data/texts/LanguageData.h"
#include "game/data/time/WorldTime.h"
#include "game/menu/MenuPopups.h"
#include "game/menu/MenuRules.h"
#include "game/menu/MenuSeams.h"
#include "game/menu/NewMatchPopup.h"
#include "game/menu/UIMenuController.h"
#include "game/services/sound/SoundController.h"
#include "game/ui/Counting.h"
#include "game/ui/CurrencyFly.h"
#include "game/ui/NotEnoughCoinPopup.h"
#include "game/ui/PanelTransition.h"
#include "game/ui/RewardedHooks.h"

namespace stylora {

// One shared set of hooks, created on first use. The feature hooks have to be filled before the
// menu's onStart, because wireFeatureButtons reads them once and hides the buttons of empty ones.
MenuSeams& menuSeams() {
  static MenuSeams seams;
  return seams;
}

// Returns a copy of the hook. An unknown key gives an empty function, just like a known feature
// whose hook is unset, so the caller treats both alike.
std::function<void()> featureSeam(const std::string& key) {
  MenuSeams& s = menuSeams();
  if (key == "events") return s.openEvents;
  if (key == "missions") return s.openDailyMissions;
  if (key == "spin") return s.openSpin;
  if (key == "roadmap") return s.openRoadMap;
  if (key == "chests") return s.openChests;
  if (key == "gift") return s.openGiftBox;
  if (key == "settings") return s.openSettings;
  if (key == "profile") return s.openProfile;
  if (key == "rate") return s.openRateUs;
  if (key == "other_games") return s.openOtherGames;
  return {};
}

void MainMenuController::onInstanceAwake() {
  homeUI_ = bind<eng::Node>("HomeUI");
  startBtn_ = bind<eng::Button>("HomeUI/StartBtn");
  buttonFreeGem_ = bind<eng::Node>("HomeUI/ButtonFreeGem");
  missionDots_ = bind<eng::Node>("HomeUI/MissionDots");
  softMain_ = bind<eng::Label>("HomeUI/TopBar/SoftCurrencyBar/Text");
  hardMain_ = bind<eng::Label>("HomeUI/TopBar/HardCurrencyBar/Text");
  keyText_ = bind<eng::Label>("HomeUI/TopBar/KeyBar/Text");
  trophyText_ = bind<eng::Label>("HomeUI/TopBar/TrophyBar/Text");
  avatar_ = bind<eng::UiImage>("HomeUI/TopBar/Avatar/Picture");
  portrait_ = bind<eng::UiImage>("HomeUI/Spotlight/Portrait/Picture");
  particles_ = bind<eng::Node>("HomeUI/Particles");
  tutorialPanel_ = bind<eng::Node>("TutorialPanel");
  popupUnlockNewTopic_ = bind<eng::Node>("PopupUnlockNewTopic");
  offlinePopup_ = bind<eng::Node>("OfflinePopup");
  softShop_ = bind<eng::Label>("ShopPanel/Window/SoftText");
  hardShop_ = bind<eng::Label>("ShopPanel/Window/HardText");
  notEnoughCoinPopup_ = bind<NotEnoughCoinPopup>("NotEnoughCoinPopup");

  if (startBtn_) startBtn_->setOnClick([this] { StartNormalGame(); });
  if (auto* b = buttonFreeGem_ ? buttonFreeGem_->getComponent<eng::Button>() : nullptr)
    b->setOnClick([this] { FreeCoinHomeOnClick(); });
  // Stays hidden until CheckFreeButton finds a free claim due.
  if (buttonFreeGem_) buttonFreeGem_->setActive(false);
  if (auto* b = bind<eng::Button>("HomeUI/TopBar/SoftCurrencyBar/AddButton"))
    b->setOnClick([] { if (auto* ui = UIMenuController::instance()) ui->ShowShopPanel(ShopPlacement::ClickAddCoin); });
  if (auto* b = bind<eng::Button>("HomeUI/TopBar/HardCurrencyBar/AddButton"))
    b->setOnClick([] { if (auto* ui = UIMenuController::instance()) ui->ShowShopPanel(ShopPlacement::ClickAddCash); });
  if (auto* b = bind<eng::Button>("HomeUI/BottomBar/ShopButton"))
    b->setOnClick([] { if (auto* ui = UIMenuController::instance()) ui->ShowShopPanel(ShopPlacement::ClickHome); });
  if (tutorialPanel_) tutorialPanel_->setActive(false);
  if (missionDots_) missionDots_->setActive(false);

  if (notEnoughCoinPopup_) {
    notEnoughCoinPopup_->openShop = [] {
      if (auto* ui = UIMenuController::instance()) ui->ShowShopPanel(ShopPlacement::ClickBuyMoreBuyItemCoin);
    };
    notEnoughCoinPopup_->closePanel = [](eng::Node& panel) {
      // Without a UIMenuController the panel is closed by the free function instead, so the pop-up
      // can still be dismissed.
      if (auto* ui = UIMenuController::instance()) ui->ClosePanel(panel);
      else stylora::ClosePanel(panel);
    };
    notEnoughCoinPopup_->onClaimed = [this] {
      // The button has to be hidden first: InvokeCheckFreeGem starts no timer while it is active,
      // and the next claim would then go unnoticed.
      if (buttonFreeGem_) buttonFreeGem_->setActive(false);
      InvokeCheckFreeGem();
    };
    // The free coins fly from the pop-up's reward to the menu's coin counter, wherever the bar
    // sits now (a panel may have taken it).
    softCurrencyFly_ = bind<CurrencyFly>("/Effects/SoftCurrencyFly");
    // Looked up now, while the bar still sits under TopBar. Once ChangeParentCurrencyBar has moved
    // it into a panel, these paths would no longer lead to it.
    Counting* amount = bind<Counting>("NotEnoughCoinPopup/Box/Value");
    Counting* balance = bind<Counting>("HomeUI/TopBar/SoftCurrencyBar/Text");
    eng::Node* icon = bind<eng::Node>("HomeUI/TopBar/SoftCurrencyBar/Icon");
    notEnoughCoinPopup_->flyCoins = [this, amount, balance, icon](int coins, eng::Node& from, std::function<void()> landed) {
      CurrencyFly* fly = softCurrencyFly_;
      // With no fly effect in the scene, the landing callback runs at once, so whatever the pop-up
      // does after the coins arrive still happens.
      if (!fly) {
        landed();
        return;
      }
      fly->ShowCoinsFrom(coins, from, amount, balance, icon, std::move(landed));
    };
  }
}

void MainMenuController::step(const char* name) {
  // Recorded before the step's work begins, so if start-up stops half-way the last entry names the
  // step that was running.
  startupTrace.push_back(name);
  eng::logDebug("MainMenu start-up: ", name);
}

// Hooks and the observer go in before the numbered steps, so notices sent during the GetValue step
// already reach the labels. The step names are also what tests read from startupTrace, so moving
// or renaming one changes that record.
void MainMenuController::onStart() {
  FirebaseController* fc = FirebaseController::instance();
  if (fc && fc->sleepMode) eng::device().setSleepTimeout(eng::SleepTimeout::SystemSetting);
  // The cover loads the match through this menu.
  if (Transistion* t = Transistion::instance()) t->sceneLoader = [](const std::string& scene) {
    // The menu is looked up at call time instead of being captured, so a call made after it is
    // gone returns false and does not touch a dead object.
    MainMenuController* menu = MainMenuController::instance();
    return menu ? menu->LoadScene(scene) : false;
  };
  if (LoadData* data = LoadData::instance())
    data->currentEventTopic = [] {
      // onDestroy does not clear this hook, so the lookup is what keeps it valid later: without a
      // menu the event topic reads as 0.
      MainMenuController* menu = MainMenuController::instance();
      return menu ? menu->currentEventTopic : 0;
    };
  if (GameManager* gm = GameManager::instance()) {
    gm->addObserver(this);
    // Remembers that the observer was really added; onDestroy removes it only then.
    observing_ = true;
  }
  wireFeatureButtons();
  // The update notice: checked now (after the guided first match) and whenever settings arrive.
  if (auto* update = bind<PopupUpdateRequire>("PopupUpdateRequire")) {
    update->watchSettings();
    if (eng::prefs().getInt(GameManager::FIRST_TIME_PLAYGAME, 0) != 0) update->Check();
  }

  step("CheckNewTopicUnlocked");
  CheckNewTopicUnlocked();
  step("Avatar");
  onAvatarChanged(eng::prefs().getInt(GameManager::AVATAR_ID_KEY, 0));
  step("GetValue");
  if (GameManager* gm = GameManager::instance()) gm->GetValue();
  step("CheckMissionDone");
  // 0 is also what an unset key returns, so the badge is left alone until a mission start time has
  // been stored.
  if (eng::prefs().getInt(START_MISSION_TIME, 0) != 0) CheckMissionDone();
  step("MultiTouchOff");  // the input layer tracks one pointer only
  step("Music");
  if (SoundController* s = SoundController::instance()) s->PlayMusic(fc && fc->playBGMNoel ? "bgm_home_christmas" : "bgm_home");
  step("CheckDailyShowPopup later");
  // Only starts the wait. The check itself runs after dailyShowDelay seconds, so its trace entry
  // "CheckDailyShowPopup" comes after the steps below.
  eng::startRoutine(dailyShowLater(), &node());
  step("AutoOpenEventActivePanel");
  AutoOpenEventActivePanel();
  step("CheckDailyReward");
  CheckDailyReward();
  InvokeCheckFreeGem();
  // Called last, when every start-up step except the delayed daily check has run.
  if (menuSeams().menuStarted) menuSeams().menuStarted();
}

// Clears the shared alive_ flag first. A topic picture still loading holds a copy of that flag and
// then leaves its image widget alone. The scene loader hook and both timers are dropped too, since
// they lead back to this menu.
void MainMenuController::onDestroy() {
  *alive_ = false;
  if (observing_)
    if (GameManager* gm = GameManager::instance()) gm->removeObserver(this);
  observing_ = false;
  if (Transistion* t = Transistion::instance()) t->sceneLoader = nullptr;
  freeGemTimer_.stop();
  dailyRewardTimer_.stop();
}

void MainMenuController::wireFeatureButtons() {
  for (const auto& [key, path] : featureButtons) {
    eng::Node* n = bind<eng::Node>(path);
    if (!n) continue;
    auto seam = featureSeam(key);
    // The choice is made once, at start-up: a hook filled in later does not bring its button back.
    // The click handler keeps its own copy of the hook.
    if (!seam) {
      n->setActive(false);
      eng::logDebug("MainMenu: the \"", key, "\" feature is not there; its button is hidden");
      continue;
    }
    if (auto* b = n->getComponent<eng::Button>()) b->setOnClick([seam] { seam(); });
  }
}

eng::Routine MainMenuController::dailyShowLater() {
  co_await eng::waitSeconds(dailyShowDelay);
  step("CheckDailyShowPopup");
  CheckDailyShowPopup();
}

void MainMenuController::CheckNewTopicUnlocked() {
  int w = GameManager::winCount();
  // One flag per win count: at 5 wins the key is "SHOW_UNLOCK_TOPIC_LEVEL_5", so coming back to
  // the menu with the same count does not announce the topic again.
  std::string key = SHOW_UNLOCK_TOPIC_LEVEL_ + std::to_string(w);
  if (eng::prefs().getInt(key, 0) != 0) return;
  FirebaseController* fc = FirebaseController::instance();
  if (!fc || !fc->topicData) return;
  const Topic* topic = topicUnlockedAt(fc->topicData->topics, fc->groupTopicLevelData.get(), w);
  if (!topic || !popupUnlockNewTopic_) return;
  if (auto* ui = UIMenuController::instance()) ui->ShowPanel(*popupUnlockNewTopic_);
  else popupUnlockNewTopic_->setActive(true);
  // Written only once the pop-up has been opened. If the topic data or the pop-up was not there,
  // the flag stays unset and a later visit tries again.
  eng::prefs().setInt(key, 1);
  if (auto* name = bind<eng::Label>("PopupUnlockNewTopic/Window/TopicName")) {
    std::string s = LanguageData::GetLocaleString(topic->locale);
    // Falls back to the English name when the current language has no text.
    name->setText(s.empty() ? topic->locale.en : s);
  }
  // The picture is found by position, not by name: the second child of the pop-up's first child.
  // Reordering those nodes in the scene would put the picture on another node or on none.
  eng::Node* window = popupUnlockNewTopic_->child(0);
  eng::Node* pictureNode = window ? window->child(1) : nullptr;
  auto* picture = pictureNode ? pictureNode->getComponent<eng::UiImage>() : nullptr;
  if (picture)
    if (LoadData* data = LoadData::instance()) {
      // The sprite may arrive after the menu is destroyed, so the callback carries the shared flag
      // by value and tests it before using the raw picture pointer.
      data->LoadSprite(topic->image, topic->in_local, [alive = alive_, picture](std::shared_ptr<eng::Sprite> s) {
        if (*alive && s) picture->setSprite(std::move(s));
      }, 100);
    }
}

void MainMenuController::CheckMissionDone() {
  FirebaseController* fc = FirebaseController::instance();
  if (!fc || !missionDots_) return;
  // Without a missions screen to open, a badge would lead nowhere, so it is hidden whatever the
  // progress.
  if (!menuSeams().openDailyMissions) {
    missionDots_->setActive(false);
    return;
  }
  int day = eng::prefs().getInt(MISSION_DAY, 1);
  // The badge rule gets its stored values through two readers, one for numbers and one for yes/no
  // flags, where an unset key reads as 0 or false.
  bool show = missionBadgeShown(
      fc->dailyMissionData, day, [](const std::string& k) { return eng::prefs().getInt(k, 0); },
      [](const std::string& k) { return eng::prefs().getInt(k, 0) != 0; });
  missionDots_->setActive(show);
}

void MainMenuController::CheckDailyShowPopup() {
  // Before the guided first match has been played, the tutorial panel takes the place of the daily
  // missions, and nothing further is checked on this visit.
  if (eng::prefs().getInt(GameManager::FIRST_TIME_PLAYGAME, 0) == 0) {
    if (tutorialPanel_) tutorialPanel_->setActive(true);
    return;
  }
  WorldTime* wt = WorldTime::instance();
  // Uses the device clock when there is no WorldTime or its state is Failed, otherwise WorldTime's
  // own clock.
  int64_t now = (!wt || wt->currentState == WorldTime::State::Failed) ? WorldTime::GetLocalUnixTime()
                                                                      : wt->GetCurrentUnixTime();
  int64_t start = eng::prefs().getInt(START_MISSION_TIME, 0);
  if (!dailyMissionDue(start, now, eng::http().hasNetwork())) return;
  auto& seams = menuSeams();
  if (!seams.showDailyMissions) {
    eng::logDebug("MainMenu: no daily missions to open by themselves");
    return;
  }
  eng::Node* panel = seams.showDailyMissions("auto_show");
  dailyMissionPanel_ = panel;
  // Moves the currency bars into the missions panel. The false leaves their add buttons as they
  // are.
  if (panel) ChangeParentCurrencyBar(panel, false);
  TurnOnOffParticle(false);
  // Marks the panel as opened by the menu itself and not by a tap; AutoShowPanel resets it.
  isAutoShow = true;
}

void MainMenuController::AutoOpenEventActivePanel() {
  FirebaseController* fc = FirebaseController::instance();
  if (!fc || !fc->eventModeData) return;
  auto& seams = menuSeams();
  if (!seams.showEventPanel) {
    eng::logDebug("MainMenu: no event panel to reopen");
    return;
  }
  int previous = eng::prefs().getInt(PREVIOUS_MATCH, 0);
  // The stored id is reset only when its event is found among the current ones, so the panel
  // reopens once per event match. An id with no current event stays stored and opens nothing.
  for (const EventModel& e : fc->eventModeData->current)
    if (e.event_id == previous) {
      seams.showEventPanel(e);
      eng::prefs().setInt(PREVIOUS_MATCH, 0);
      return;
    }
}

// Shows the reward if more than a day has passed since the stored time, otherwise sets a timer
// that calls this method again when the day is over. LAST_PREMIUM_REWARD is only read here; an
// unset key counts as 0, which makes the reward due at once.
void MainMenuController::CheckDailyReward() {
  auto& seams = menuSeams();
  if (!seams.showDailyReward) {
    eng::logDebug("MainMenu: no daily reward");
    return;
  }
  int64_t last = eng::prefs().getInt(LAST_PREMIUM_REWARD, 0);
  int64_t now = WorldTime::GetLocalUnixTime();
  if (last + 86400 < now) {
    seams.showDailyReward();
    return;
  }
  dailyRewardTimer_.stop();
  // Waits for the rest of the 86400 seconds: with last = 1000000 and now = 1050000, that is 36400
  // seconds. The old timer is stopped first so that only one is pending.
  dailyRewardTimer_ = eng::after(double(last - now + 86400), [this] { CheckDailyReward(); }, &node());
}

// Checks at once, then every freeGemInterval seconds for as long as the button stays hidden.
// Stopping the old timer first makes repeated calls harmless, as after each claim.
void MainMenuController::InvokeCheckFreeGem() {
  freeGemTimer_.stop();
  CheckFreeButton();
  if (buttonFreeGem_ && buttonFreeGem_->activeSelf()) return;
  freeGemTimer_ = eng::every(freeGemInterval, [this] { CheckFreeButton(); }, &node());
}

void MainMenuController::CheckFreeButton() {
  if (!buttonFreeGem_ || buttonFreeGem_->activeSelf()) return;
  FirebaseController* fc = FirebaseController::instance();
  // Leaves the timer running, so the check is repeated until the settings controller exists.
  if (!fc) return;
  int64_t last = eng::prefs().getInt(GameManager::LAST_TIME_CLAIM_FREE_ADS, 0);
  if (!freeCoinDue(fc->packageDetail, last, WorldTime::GetLocalUnixTime())) {
    // With no free packages configured there is nothing to wait for and polling ends. If the claim
    // is merely too early, the timer keeps going.
    if (fc->packageDetail.free_data.empty()) freeGemTimer_.stop();
    return;
  }
  // Scaled to zero before it is activated, so the button grows from nothing and does not flash at
  // full size first.
  buttonFreeGem_->setLocalScale({0, 0});
  buttonFreeGem_->setActive(true);
  eng::tweenScale(*buttonFreeGem_, 1.f, 0.3f).ease(eng::Ease::OutBack);
  freeGemTimer_.stop();
}

void MainMenuController::FreeCoinHomeOnClick() {
  if (!notEnoughCoinPopup_) return;
  // The mode and the action source are set before the panel is shown, so they are in place when it
  // opens.
  notEnoughCoinPopup_->SetAuto(false);
  notEnoughCoinPopup_->SetActionSource(placement::FreeCoinPopup);
  if (auto* ui = UIMenuController::instance()) ui->ShowPanel(notEnoughCoinPopup_->node());
}

void MainMenuController::TaskButtonOnClick() {
  auto& seams = menuSeams();
  if (seams.openDailyMissions) seams.openDailyMissions();
  else eng::logDebug("MainMenu: no daily missions");
}

// Opens nothing, despite its name: it only resets the flag set by CheckDailyShowPopup.
void MainMenuController::AutoShowPanel() { isAutoShow = false; }

void MainMenuController::clearSpecialReward() {
  // SpecialRewardValue decides for both keys: if it is absent, a stored isSpecialPlay is left in
  // place.
  if (eng::prefs().hasKey(SpecialRewardValue)) {
    eng::prefs().deleteKey(isSpecialPlay);
    eng::prefs().deleteKey(SpecialRewardValue);
  }
}

void MainMenuController::setModel() {
  FirebaseController* fc = FirebaseController::instance();
  // When no current model can be determined, GameManager keeps the model id it already has.
  if (auto id = currentModelId(fc ? fc->modelsDic.get() : nullptr))
    if (GameManager* gm = GameManager::instance()) gm->modelID = *id;
}

// Forgets any pending special reward and then takes the same path as a special game. That clearing
// is what separates the two starts, so it has to come before the call.
void MainMenuController::StartNormalGame() {
  if (menuSeams().stopEventAutoScroll) menuSeams().stopEventAutoScroll();
  clearSpecialReward();
  StartSpecialGame();
}

// Leaves the special reward keys stored, unlike the other two starts.
void MainMenuController::StartSpecialGame() {
  if (LoadData* d = LoadData::instance()) d->isEventMode = false;
  playSfx("sfx_tap");
  // Blocks a second tap while the pop-up is open; EnableStartButton lifts it again.
  if (startBtn_) startBtn_->setInteractable(false);
  if (tutorialPanel_) tutorialPanel_->setActive(false);
  TurnOnOffParticle(false);
  if (auto* ui = UIMenuController::instance())
    if (eng::Node* popup = ui->newMatchPopup()) ui->ShowPanel(*popup);
  setModel();
}

void MainMenuController::StartEventGame(const EventModel& event) {
  clearSpecialReward();
  if (LoadData* d = LoadData::instance()) d->isEventMode = true;
  // Set before the pop-up opens, because LoadData reads the topic through the hook installed in
  // onStart.
  currentEventTopic = event.topic_id;
  TurnOnOffParticle(false);
  // A null target sends the currency bars back to the top bar, out of any panel that had taken
  // them.
  ChangeParentCurrencyBar(nullptr, false);
  setModel();
  if (auto* ui = UIMenuController::instance())
    if (eng::Node* popup = ui->newMatchPopup()) ui->ShowPanel(*popup);
}

namespace {
// The match scene failing half-way leaves the menu alive: give the screen back to the player.
eng::Routine watchMatchLoad(std::shared_ptr<eng::AsyncSceneLoad> load, std::string scene) {
  while (!load->isDone() && !load->failed()) co_await eng::nextFrame();
  // A load that succeeds needs nothing more from this routine.
  if (load->failed()) {
    eng::logError("MainMenu: the scene \"", scene, "\" failed to load; lifting the cover");
    // Both objects are looked up afresh, because this routine is global and can outlive the menu
    // that started it.
    if (Transistion* t = Transistion::instance()) t->LoadDone();
    if (MainMenuController* m = MainMenuController::instance()) m->EnableStartButton();
  }
}
}  // namespace

// True means that loading has begun, not that it will succeed. A failure after that point is
// handled by watchMatchLoad, which lifts the cover and enables the start button.
bool MainMenuController::LoadScene(const std::string& scene) {
  eng::logInfo("MainMenu: loading \"", scene, "\" behind the cover");
  auto load = eng::scenes().loadSceneAsync(scene);
  if (!load) return false;
  load->allowSceneActivation = true;
  eng::startGlobalRoutine(watchMatchLoad(load, scene));
  return true;
}

// Moves both currency bars into `target`, or back to the top bar when it is null. Whoever borrows
// the bars for a panel has to call again with null, or they stay there.
void MainMenuController::ChangeParentCurrencyBar(eng::Node* target, bool isHideAddButton) {
  auto* ui = UIMenuController::instance();
  if (!ui) return;
  for (eng::Node* bar : {ui->softCurrencyBar(), ui->hardCurrencyBar()}) {
    if (!bar) continue;
    eng::Node* parent = target ? target : ui->topBar();
    if (parent) bar->setParent(parent, true);
    // Only the way home sets the height; inside a panel the bar's anchored position is not
    // adjusted here.
    if (!target)
      if (auto* rt = eng::RectTransform::of(*bar)) rt->setAnchoredY(50);
    // The flag means "update the add button", not simply "hide it": with a target the button is
    // hidden and disabled, with null it is shown and enabled. A caller that passed true with a
    // panel must pass true again on the way back, or the button stays hidden.
    if (isHideAddButton)
      if (eng::Node* add = bar->find("AddButton")) {
        add->setActive(!target);
        if (auto* b = add->getComponent<eng::Button>()) b->setInteractable(!target);
      }
  }
}

void MainMenuController::TurnOnOffParticle(bool on) {
  if (!particles_) return;
  for (auto* ps : particles_->getComponentsInChildren<eng::ParticleSystem>(true)) {
    if (on) ps->play();
    else ps->stop();
  }
}

void MainMenuController::SetActiveHomeUI(bool on) {
  if (homeUI_) homeUI_->setActive(on);
}

void MainMenuController::EnableStartButton() {
  if (startBtn_) startBtn_->setInteractable(true);
}

void MainMenuController::ShowOfflinePopup() {
  if (!offlinePopup_) return;
  if (auto* ui = UIMenuController::instance()) ui->ShowPanel(*offlinePopup_);
  else offlinePopup_->setActive(true);
}

// The same balance appears in the top bar and in the shop window, so both labels are updated
// together.
void MainMenuController::onSoftCurrencyChanged(int v) {
  if (softMain_) softMain_->setText(std::to_string(v));
  if (softShop_) softShop_->setText(std::to_string(v));
}
void MainMenuController::onHardCurrencyChanged(int v) {
  if (hardMain_) hardMain_->setText(std::to_string(v));
  if (hardShop_) hardShop_->setText(std::to_string(v));
}
void MainMenuController::onWinCountChanged(int v) {
  if (trophyText_) trophyText_->setText(std::to_string(v));
}
void MainMenuController::onKeyText(const std::string& text) {
  if (keyText_) keyText_->setText(text);
}
void MainMenuController::onAvatarChanged(int index) {
  // With the default prefix, index 3 loads "avatars/avatar_3.png". If no sprite comes back, both
  // pictures keep what they show.
  auto s = eng::loadUiSprite(avatarPrefix + std::to_string(index) + ".png");
  if (!s) return;
  if (avatar_) avatar_->setSprite(s);
  if (portrait_) portrait_->setSprite(s);
}
void MainMenuController::onUpdateCheckRequested() {
  if (auto* p = bind<PopupUpdateRequire>("PopupUpdateRequire")) p->Check();
}

// The quoted names are the keys under which scene files store these values, so renaming one cuts
// off the values already saved.
void MainMenuController::fields(eng::FieldList& f) {
  f("featureButtons", featureButtons), f("avatarPrefix", avatarPrefix);
  f("freeGemInterval", freeGemInterval), f("dailyShowDelay", dailyShowDelay);
}

}  // namespace stylora
