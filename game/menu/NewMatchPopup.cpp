/*
 * Runs the match set-up: it finds an opponent, settles a task or topic, and starts the match when
 * the player presses start. The first onEnable picks one of two routines. The old one draws a task
 * up front and rolls covers towards it; the new one deals topic cards while a second routine runs
 * the opponent search and the highlight. Both share phase_, beginOpponent, RandomCompetitor and,
 * as the last step, showStart, which wires the button to ReadyBtn. Waits and sprite loads may end
 * after the pop-up is gone, which is why the code tests destroyed() and the shared alive_ flag.
 */
#include "game/menu/NewMatchPopup.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/motion/Particles.h"
#include "engine/motion/Tween.h"
#include "engine/scene/SceneLoader.h"
#include "engine/store/PrefStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/boot/Transistion.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/GameManager.h"
#include "game/data/settings/FirebaseController.h"
#include "game/data/texts/LanguageData.h"
#include "game/menu/MainMenuController.h"
#include "game/menu/MenuRules.h"
#include "game/services/sound/SoundController.h"
#include "game/services/tracking/AdjustManager.h"
#include "game/services/tracking/LogTrackingEvent.h"
#include "game/ui/RewardedHooks.h"

namespace stylora {

namespace {

// Changes only the opacity and keeps the image's colour; a null node or one without an image is
// ignored.
void setAlpha(eng::Node* n, float a) {
  if (!n) return;
  if (auto* img = n->getComponent<eng::UiImage>()) {
    auto c = img->color();
    c.a = a;
    img->setColor(c);
  }
}

std::string localizedTitle(const Topic& t) {
  std::string s = LanguageData::GetLocaleString(t.locale);
  // A topic whose text comes back empty in the current language still gets its English title.
  return s.empty() ? t.locale.en : s;
}

}  // namespace

// The list is read on the first call and kept from then on. It is never empty, which
// RandomCompetitor relies on when it draws an index.
const std::vector<std::string>& competitorNames() {
  static std::vector<std::string> names = [] {
    std::vector<std::string> out;
    if (auto text = eng::readResourceText("names/competitor_names")) {
      // With exceptions turned off, broken JSON gives a discarded value that is not an array, so
      // the built-in name below takes over.
      auto doc = nlohmann::json::parse(*text, nullptr, false);
      if (doc.is_array())
        for (auto& n : doc)
          if (n.is_string()) out.push_back(n.get<std::string>());
    }
    if (out.empty()) {
      eng::logWarning("Match setup: no competitor names; using one built-in name");
      out.push_back("Mia");
    }
    return out;
  }();
  return names;
}

int sampleAvatarCount() {
  GameManager* gm = GameManager::instance();
  // The result is above 0 in either case, so a draw from 0 up to it has at least one avatar to
  // choose from.
  return gm && gm->sampleAvatarCount > 0 ? gm->sampleAvatarCount : 31;
}

// Fades the flash in over 0.1 seconds, switches reveal on while the flash covers it, then fades
// the flash out over 0.5 seconds and hides it. The swap is therefore not seen. Without a flash
// node, reveal simply appears at once.
void flashReveal(eng::Node* flash, eng::Node* reveal) {
  if (!flash) {
    if (reveal) reveal->setActive(true);
    return;
  }
  flash->setActive(true);
  setAlpha(flash, 0.f);
  auto* img = flash->getComponent<eng::UiImage>();
  if (!img) return;
  eng::tweenFloat([img] { return img->color().a; }, [img](float a) { img->setColor({1, 1, 1, a}); }, 1.f, 0.1f)
      .target(flash)
      .onComplete([flash, reveal, img] {
        if (reveal) reveal->setActive(true);
        eng::tweenFloat([img] { return img->color().a; }, [img](float a) { img->setColor({1, 1, 1, a}); }, 0.f, 0.5f)
            .target(flash)
            .onComplete([flash] { flash->setActive(false); });
      });
}

// ---- RandomAvatarAnim ---------------------------------------------------------------------------

void RandomAvatarAnim::onAwake() {
  animator_ = bind<eng::Animator>("");
  first_ = bind<eng::UiImage>("Strip/First");
  second_ = bind<eng::UiImage>("Strip/Second");
  third_ = bind<eng::UiImage>("Strip/Third");
  main_ = bind<eng::UiImage>("Main");
  flash_ = bind<eng::Node>("Flash");
}

void RandomAvatarAnim::put(eng::UiImage* img, int avatar) {
  if (!img) return;
  // A sprite that cannot be loaded leaves the slot's present picture in place.
  if (auto s = eng::loadUiSprite(avatarPrefix + std::to_string(avatar) + ".png")) img->setSprite(s);
}

void RandomAvatarAnim::StartAnim(int avatar) {
  finalAvatar = avatar;
  // The final picture is loaded at the start but stays hidden until Flash reveals it.
  put(main_, avatar);
  tempCount = 0;
  // Without this reset Flash would return at its first line on a second run, and the avatar would
  // stay hidden.
  done = false;
  if (main_) main_->node().setActive(false);
  if (flash_) flash_->setActive(false);
  if (animator_) {
    animator_->setSpeed(2.f);
    animator_->play("Roll");
  } else {
    // With no animator there are no animation events to end the roll, so the result is revealed
    // directly.
    Flash();
  }
}

void RandomAvatarAnim::ChangeFirstAvatar() {
  // Once the passes are used up this slot takes the chosen avatar, so the strip comes to rest on
  // it. The next ChangeThirdAvatar event then ends the roll.
  put(first_, tempCount >= repeatCount ? finalAvatar : eng::random().range(0, sampleCount));
}

void RandomAvatarAnim::ChangeSecondAvatar() { put(second_, eng::random().range(0, sampleCount)); }

void RandomAvatarAnim::ChangeThirdAvatar() {
  // This event is the one that counts the passes. With repeatCount 10, ten events count up and the
  // eleventh reveals the result.
  if (tempCount >= repeatCount) {
    Flash();
    return;
  }
  ++tempCount;
  // The roll starts at speed 2 and loses 0.1 per pass: about 1.5 after 5 passes, and about 0.2
  // after 18, where it stays.
  if (animator_) animator_->setSpeed(std::max(0.2f, animator_->speed() - 0.1f));
  put(second_, eng::random().range(0, sampleCount));
}

void RandomAvatarAnim::Flash() {
  if (done) return;
  done = true;
  if (animator_) animator_->stop();
  flashReveal(flash_, main_ ? &main_->node() : nullptr);
}

// The strings have to match the event names in the animation, or the roll never counts its passes.
// An unknown name is answered with false.
bool RandomAvatarAnim::onAnimationEvent(std::string_view f, std::optional<int>) {
  if (f == "ChangeFirstAvatar") ChangeFirstAvatar();
  else if (f == "ChangeSecondAvatar") ChangeSecondAvatar();
  else if (f == "ChangeThirdAvatar") ChangeThirdAvatar();
  else return false;
  return true;
}

void RandomAvatarAnim::fields(eng::FieldList& f) {
  f("repeatCount", repeatCount), f("sampleCount", sampleCount), f("avatarPrefix", avatarPrefix);
}

// ---- RandomTaskAnim -----------------------------------------------------------------------------

void RandomTaskAnim::onAwake() {
  animator_ = bind<eng::Animator>("");
  covers_ = {bind<eng::UiImage>("Strip/Cover0"), bind<eng::UiImage>("Strip/Cover1"), bind<eng::UiImage>("Strip/Cover2")};
  main_ = bind<eng::UiImage>("MainCover");
  flash_ = bind<eng::Node>("Flash");
}

void RandomTaskAnim::loadCover(eng::UiImage* img, const Task& task) {
  if (!img) return;
  // Clears the old sprite first, so a reused slot shows its loading mark and not an earlier cover
  // while the new one loads.
  img->setSprite(nullptr);
  eng::Node* mark = img->node().child(0);
  if (mark) mark->setActive(true);
  LoadData* data = LoadData::instance();
  if (!data) return;
  // The callback holds its own copy of alive_, so it can tell that the component is gone before it
  // touches the plain pointers img and mark.
  data->LoadSprite(task.cover, task.in_local, [img, mark, alive = alive_](std::shared_ptr<eng::Sprite> s) {
    if (!*alive || !s) return;  // a cover that never arrives keeps its loading mark
    img->setSprite(std::move(s));
    if (mark) mark->setActive(false);
  }, 100);
}

void RandomTaskAnim::StartAnim(const Task& task, const std::vector<Task>& decoys) {
  loadCover(main_, task);
  // Fewer decoys than slots: the ones there are repeat.
  for (size_t i = 0; i < covers_.size(); ++i) {
    // Slots are filled from the last to the first. With three slots and two decoys, slot 2 gets
    // decoy 0, slot 1 gets decoy 1 and slot 0 gets decoy 0 again.
    size_t slot = covers_.size() - 1 - i;
    // With no decoys the remainder below would divide by zero, so the real task fills the slots.
    if (decoys.empty()) loadCover(covers_[slot], task);
    else loadCover(covers_[slot], decoys[i % decoys.size()]);
  }
  tempCount = 0;
  done = false;
  if (flash_) flash_->setActive(false);
  if (main_) main_->node().setActive(false);
  if (animator_) {
    animator_->setSpeed(2.f);
    animator_->play("Roll");
  } else {
    Flash();
  }
}

void RandomTaskAnim::Counting() {
  // Counts one pass per event and slows down as the avatar roll does; the event after repeatCount
  // passes ends the roll.
  if (tempCount >= repeatCount) {
    Flash();
    return;
  }
  ++tempCount;
  if (animator_) animator_->setSpeed(std::max(0.2f, animator_->speed() - 0.1f));
}

void RandomTaskAnim::Flash() {
  // Both the pass count and the timer in OldMechanism end the roll here. Whichever comes first
  // reveals the cover, and the later call does nothing.
  if (done) return;
  done = true;
  if (animator_) animator_->stop();
  flashReveal(flash_, main_ ? &main_->node() : nullptr);
}

bool RandomTaskAnim::onAnimationEvent(std::string_view f, std::optional<int>) {
  if (f != "Counting") return false;
  Counting();
  return true;
}

void RandomTaskAnim::fields(eng::FieldList& f) {
  f("repeatCount", repeatCount);
}

// ---- TopicElement -------------------------------------------------------------------------------

void TopicElement::onAwake() {
  image_ = bind<eng::UiImage>("Image");
  name_ = bind<eng::Label>("Name");
  selected_ = bind<eng::Node>("Selected");
  lock_ = bind<eng::Node>("Lock");
  change_ = bind<eng::Node>("ChangeButton");
  change1_ = bind<eng::Node>("ChangeButton1");
  comingSoon_ = bind<eng::Node>("ComingSoon");
  tooltip_ = bind<eng::Node>("Tooltip");
  tooltipText_ = bind<eng::Label>("Tooltip/Text");
  for (eng::Node* b : {change_, change1_})
    if (b)
      if (auto* btn = b->getComponent<eng::Button>()) btn->setOnClick([this] { OnChangeClick(); });
  if (auto* btn = node().getComponent<eng::Button>())
    btn->setOnClick([this] {
      // The card as a whole reacts to a tap only while locked; changing the topic goes through the
      // change buttons.
      if (locked_) OpenToolTipUnlockTopic();
    });
}

void TopicElement::onEnable() {
  SetChangeButtonActive();
  // An ad may finish loading while the card is on screen, so the buttons are refreshed then as
  // well.
  whenRewardLoaded(node(), [this] { SetChangeButtonActive(); });
}

// Brings the card to its unselected state for a topic. An empty optional turns it into a
// coming-soon card without name or picture.
void TopicElement::Init(const std::optional<Topic>& topic) {
  topicData = topic;
  if (tooltip_) tooltip_->setActive(false);
  if (change_) change_->setActive(false);
  if (change1_) change1_->setActive(false);
  if (selected_) selected_->setActive(false);
  if (!topic) {
    // Cleared so that a tap on a coming-soon card does not open the tooltip with a number of wins.
    locked_ = false;
    if (lock_) lock_->setActive(false);
    if (name_) name_->node().setActive(false);
    if (comingSoon_) comingSoon_->setActive(true);
    if (image_) image_->node().setActive(false);
    SetChangeButtonActive();
    return;
  }
  if (comingSoon_) comingSoon_->setActive(false);
  if (image_) {
    image_->node().setActive(true);
    if (LoadData* data = LoadData::instance()) {
      eng::UiImage* img = image_;
      data->LoadSprite(topic->image, 1, [alive = alive_, img](std::shared_ptr<eng::Sprite> s) {
        if (*alive && s) img->setSprite(std::move(s));
      }, 100);
    }
  }
  if (name_) {
    name_->node().setActive(true);
    name_->setText(localizedTitle(*topic));
  }
  FirebaseController* fc = FirebaseController::instance();
  auto need = winsNeededFor(fc ? fc->groupTopicLevelData.get() : nullptr, topic->group_level_id);
  neededWins_ = need.value_or(0);
  // A group the settings do not have keeps the topic locked. With 5 wins needed, a player with 4
  // finds it locked and one with 5 finds it open.
  locked_ = !need || GameManager::winCount() < *need;
  if (lock_) lock_->setActive(locked_);
  SetChangeButtonActive();
}

void TopicElement::SetChangeButtonActive() {
  // A card that was opened before needs no new ad, so its button looks active even when none is
  // ready. This changes only the look; clicks reach OnChangeClick either way.
  bool active = isOpened || rewardedAvailable(placement::ChangeTopic);
  for (eng::Node* b : {change_, change1_}) {
    if (!b) continue;
    if (auto* img = b->getComponent<eng::UiImage>())
      if (auto s = eng::loadUiSprite(active ? buttonActive : buttonInactive)) img->setSprite(s);
  }
  if (change1_)
    if (eng::Node* mark = change1_->child(0)) mark->setActive(!active);
}

// An opened card shows change1_ together with its name. An unopened one shows change_ in place of
// the name, but while the tutorial is pending it keeps the name and offers no change.
void TopicElement::SetNotSelect() {
  if (selected_) selected_->setActive(false);
  bool tutorialDone = eng::prefs().getInt(GameManager::FIRST_TIME_PLAYGAME, 0) != 0;
  if (isOpened) {
    if (change_) change_->setActive(false);
    if (change1_) change1_->setActive(true);
    if (name_) name_->node().setActive(true);
  } else {
    if (change_) change_->setActive(tutorialDone);
    if (change1_) change1_->setActive(false);
    if (name_) name_->node().setActive(!tutorialDone);
  }
}

void TopicElement::SetSelect() {
  SetChangeButtonActive();
  if (name_) name_->node().setActive(true);
  if (selected_) {
    selected_->setActive(true);
    if (auto* ps = selected_->getComponentInChildren<eng::ParticleSystem>()) ps->play();
  }
  // The chosen card offers no change to itself, so both buttons go.
  if (change_) change_->setActive(false);
  if (change1_) change1_->setActive(false);
}

// The marker node itself holds the selection; there is no separate flag to keep in step.
bool TopicElement::selected() const { return selected_ && selected_->activeSelf(); }

void TopicElement::OpenToolTipUnlockTopic() {
  if (!tooltip_) return;
  tooltip_->setActive(true);
  if (tooltipText_)
    if (auto* lt = tooltipText_->node().getComponent<eng::LocalizedText>()) lt->setArgument(std::to_string(neededWins_));
}

void TopicElement::OnChangeClick() {
  if (onChange) onChange(*this);
}

void TopicElement::fields(eng::FieldList& f) {
  f("buttonActive", buttonActive), f("buttonInactive", buttonInactive);
}

// ---- NewMatchPopup ------------------------------------------------------------------------------

SetupContext NewMatchPopup::currentContext() {
  SetupContext ctx;
  LoadData* data = LoadData::instance();
  if (data) {
    ctx.tasks = &data->taskData.tasks;
    ctx.topicOf = [data](int id) { return data->topicData.find(id); };
  }
  if (FirebaseController* fc = FirebaseController::instance()) {
    ctx.country = fc->country;
    ctx.tutorialTopic = fc->topicIDTutorial;
    if (!data && fc->topicData) {
      auto topics = fc->topicData;
      // Without the content loader, topics are searched one by one in the settings' list; an
      // unknown id gives null.
      ctx.topicOf = [topics](int id) -> const Topic* {
        for (const Topic& t : topics->topics)
          if (t.id == id) return &t;
        return nullptr;
      };
    }
  }
  ctx.lastTopic = eng::prefs().getInt(LoadData::LAST_TOPIC, 0);
  ctx.tutorialPending = eng::prefs().getInt(GameManager::FIRST_TIME_PLAYGAME, 0) == 0;
  ctx.eventMode = data && data->isEventMode;
  if (MainMenuController* menu = MainMenuController::instance()) ctx.eventTopic = menu->currentEventTopic;
  return ctx;
}

void NewMatchPopup::onInstanceAwake() {
  avatarGroup_ = bind<eng::Node>("Window/AvatarGroup");
  playerName_ = bind<eng::Label>("Window/AvatarGroup/PlayerName");
  playerAvatar_ = bind<eng::UiImage>("Window/AvatarGroup/PlayerAvatar/Picture");
  competitorName_ = bind<eng::Label>("Window/AvatarGroup/CompetitorName");
  competitorRandom_ = bind<RandomAvatarAnim>("Window/AvatarGroup/CompetitorAvatar");
  taskName_ = bind<eng::Label>("Window/TaskName");
  bannerSlider_ = bind<eng::Node>("Window/BannerSlider");
  taskRandom_ = bind<RandomTaskAnim>("Window/BannerSlider");
  startBtn_ = bind<eng::Button>("Window/StartBtn");
  topicHolder_ = bind<eng::Node>("Window/TopicHolder");
  changePopup_ = bind<eng::Node>("Window/PopupChangeTopic");
  changeDescription_ = bind<eng::Label>("Window/PopupChangeTopic/Window/Description");
  changeTopicImage_ = bind<eng::UiImage>("Window/PopupChangeTopic/Window/TopicImage");
  changeTopicButton_ = bind<eng::Button>("Window/PopupChangeTopic/Window/ChangeTopicButton");
  // Keeps the scene's text with its XXX mark. Each showing starts from it, because after one
  // replacement the label no longer contains the mark.
  if (changeDescription_) changeTemplate_ = changeDescription_->text();
  if (changeTopicButton_)
    changeTopicButton_->setOnClick([this] {
      // The action is copied first because closeChangeTopic clears it. The window is then already
      // closed when the action asks for an ad.
      auto action = changeAction_;
      closeChangeTopic();
      if (action) action();
    });
  if (auto* close = bind<eng::Button>("Window/PopupChangeTopic/Window/CloseButton"))
    close->setOnClick([this] { closeChangeTopic(); });
  if (changePopup_) changePopup_->setActive(false);
}

void NewMatchPopup::onEnable() {
  // The draw runs once per menu scene, the first time the pop-up is shown.
  if (ran_) return;
  ran_ = true;
  FirebaseController* fc = FirebaseController::instance();
  // Without settings the old mechanism runs. ReadyBtn branches on the same flag, so it must not
  // change once the routine has started.
  useOldFindCompetitor = !fc || fc->useOldFindCompetitor;
  if (useOldFindCompetitor) eng::startSceneRoutine(OldMechanism());
  else eng::startSceneRoutine(NewMechanism());
}

// First step of both mechanisms: puts the avatar group back to its starting height, hides the
// start button and begins the avatar roll.
void NewMatchPopup::beginOpponent() {
  phase_ = Phase::FindingOpponent;
  if (avatarGroup_)
    if (auto* rt = eng::RectTransform::of(*avatarGroup_)) rt->setAnchoredY(0);
  if (startBtn_) {
    startBtn_->node().setActive(false);
    startBtn_->setInteractable(true);
  }
  if (GameManager* gm = GameManager::instance()) {
    if (playerName_) playerName_->setText(gm->playerName);
    if (playerAvatar_)
      if (auto s = eng::loadUiSprite("avatars/avatar_" + std::to_string(gm->playerAvatarChange()) + ".png"))
        playerAvatar_->setSprite(s);
  }
  if (competitorName_) competitorName_->node().setActive(false);
  playSfx("find_opponent_start");
  int avatar = eng::random().range(0, sampleAvatarCount());
  // The opponent's avatar is stored before the roll starts, so the roll lands on the same one that
  // GameManager holds.
  if (GameManager* gm = GameManager::instance()) gm->competitorAvatar = avatar;
  if (competitorRandom_) competitorRandom_->StartAnim(avatar);
}

eng::Routine NewMatchPopup::RandomCompetitor() {
  // The name appears after a fixed time, whether or not the avatar roll has finished by then.
  co_await eng::waitSeconds(opponentSeconds);
  const auto& names = competitorNames();
  // Relies on range leaving out its upper bound, as the size itself would lie past the last name.
  std::string name = names[size_t(eng::random().range(0, int(names.size())))];
  if (competitorName_) {
    competitorName_->setText(name);
    competitorName_->node().setActive(true);
  }
  if (GameManager* gm = GameManager::instance()) gm->competitorName = name;
  playSfx("find_opponent_done");
}

void NewMatchPopup::moveGroup(float y, float seconds, std::function<void()> done) {
  auto* rt = avatarGroup_ ? eng::RectTransform::of(*avatarGroup_) : nullptr;
  if (!rt) {
    // With nothing to move, done still runs, so whatever the caller reveals there is not lost.
    if (done) done();
    return;
  }
  auto t = eng::tweenFloat([rt] { return rt->anchoredPosition().y; }, [rt](float v) { rt->setAnchoredY(v); }, y, seconds)
               .target(avatarGroup_);
  if (done) t.onComplete(std::move(done));
}

void NewMatchPopup::showStart() {
  phase_ = Phase::Ready;
  if (!startBtn_) return;
  startBtn_->setInteractable(true);
  // The handler is attached only here, after the set-up, so an earlier press cannot start a
  // half-prepared match.
  startBtn_->setOnClick([this] {
    ReadyBtn();
  });
  startBtn_->node().setActive(true);
}

eng::Routine NewMatchPopup::OldMechanism() {
  // Taken before the first wait, so that afterwards the routine can ask the node whether the
  // pop-up still exists before using its members.
  eng::Node* self = &node();
  SetupContext ctx = currentContext();
  FirebaseController* fc = FirebaseController::instance();
  // With topicDuplicate set, the last topic is forgotten in both places: the stored value and ctx,
  // which was filled before the change.
  if (!ctx.eventMode && fc && fc->topicDuplicate) {
    eng::prefs().setInt(LoadData::LAST_TOPIC, 0);
    ctx.lastTopic = 0;
  }
  drawnTask = drawOldTask(ctx, eng::random());
  LoadData* data = LoadData::instance();
  if (drawnTask && data) {
    data->task = *drawnTask;
    data->GetTopic();
    // An event match leaves LAST_TOPIC as it is, so it does not influence the next normal draw.
    if (!ctx.eventMode) eng::prefs().setInt(LoadData::LAST_TOPIC, drawnTask->require_topic);
  }
  // Scaled to nothing rather than switched off, so the scale tween below can make the name pop in.
  if (taskName_) taskName_->node().setLocalScale({0, 0});
  if (bannerSlider_) bannerSlider_->setActive(false);
  if (topicHolder_) topicHolder_->setActive(false);
  beginOpponent();
  co_await RandomCompetitor();
  if (self->destroyed()) co_return;
  // An event match skips the cover roll and goes straight on to the start button.
  if (!ctx.eventMode && drawnTask) {
    co_await eng::waitSeconds(beforeTopicSeconds);
    phase_ = Phase::Choosing;
    if (taskRandom_) taskRandom_->StartAnim(*drawnTask, drawDecoys(ctx, *drawnTask, eng::random()));
    playSfx("random_topic_start");
    // The banner is switched on only when the avatar group has reached its place and cleared the
    // space.
    moveGroup(oldGroupY, 0.5f, [this] {
      if (bannerSlider_) bannerSlider_->setActive(true);
    });
    co_await eng::waitSeconds(coverRollSeconds);
    if (self->destroyed()) co_return;
    if (taskRandom_) taskRandom_->Flash();
    if (taskName_) {
      taskName_->setText(drawnTask->name.en);
      eng::tweenScale(taskName_->node(), 1.f, 0.2f).ease(eng::Ease::OutBack);
    }
    if (Transistion* t = Transistion::instance()) t->taskName = drawnTask->name.en;
    playSfx("random_topic_done");
  } else if (drawnTask) {
    // An event match names its task on the cover too, or the cover shows the last match's.
    if (Transistion* t = Transistion::instance()) t->taskName = drawnTask->name.en;
  }
  showStart();
}

eng::Routine NewMatchPopup::NewMechanism() {
  eng::Node* self = &node();
  SetupContext ctx = currentContext();
  FirebaseController* fc = FirebaseController::instance();
  std::vector<Topic> topics = fc && fc->topicData ? fc->topicData->topics : std::vector<Topic>{};
  const GroupTopicLevelIndex* groups = fc ? fc->groupTopicLevelData.get() : nullptr;
  // A group missing from the settings asks for 1 << 30 wins, that is 1073741824. No real win count
  // gets there, so its topics stay out of reach, in line with TopicElement::Init.
  cards_ = buildTopicCards(topics, [groups](int g) { return winsNeededFor(groups, g).value_or(1 << 30); },
                           GameManager::winCount(), ctx, eng::random());
  availableTopicCount = cards_.available;
  // The search runs alongside the dealing of the cards. The count is set beforehand because
  // RandomTopic and highlight read it.
  eng::startSceneRoutine(FindCompetitorAndTopic());
  // The cards appear one after another.
  topicElements.clear();
  for (int i = 0; i < 12; ++i) {
    // Tested on every round, since the pop-up may have gone during the wait that ended the
    // previous one.
    if (self->destroyed() || !topicHolder_) co_return;
    eng::Node* cardNode = eng::instantiatePrefab(topicElementPrefab, *topicHolder_);
    if (!cardNode) co_return;
    cardNode->setName("Card" + std::to_string(i));
    TopicElement* card = cardNode->getComponent<TopicElement>();
    if (card) {
      card->onChange = [this](TopicElement& c) {
        // A card chosen earlier is switched to at once; any other first asks the player to watch
        // an ad.
        if (c.isOpened) {
          SelectTopic(c);
          return;
        }
        if (!c.topicData) return;
        LogTrackingEvent::LogEvent("ad_reward_prompt", {{"placement", rewardedPlacementName(placement::ChangeTopic)},
                                                        {"topic_value", c.topicData->name}});
        TopicElement* target = &c;
        eng::Node* owner = &node();
        // Copied now, so the reward callback can report the topic without reading the card, which
        // may be gone by then.
        int topicId = c.topicData->id;
        ShowPopupChangeTopic(*c.topicData, [this, target, owner, topicId] {
          showRewarded(placement::ChangeTopic, [this, target, topicId, alive = alive_] {
            // Reported before the alive test because the ad was watched even if the menu has
            // closed; only the selection needs the card.
            if (AdjustManager* adj = AdjustManager::instance()) adj->PushEvent_Change_topic(std::to_string(topicId));
            if (*alive && target->topicData) SelectTopic(*target);
          }, owner);
        });
      };
      // Slots past the end of the list become coming-soon cards: with 9 topics these are cards 9
      // to 11.
      card->Init(i < int(cards_.topics.size()) ? std::optional<Topic>(cards_.topics[size_t(i)]) : std::nullopt);
      topicElements.push_back(card);
    }
    co_await eng::waitSeconds(cardInterval);
  }
}

eng::Routine NewMatchPopup::FindCompetitorAndTopic() {
  eng::Node* self = &node();
  SetupContext ctx = currentContext();
  if (topicHolder_) topicHolder_->setActive(false);
  if (bannerSlider_) bannerSlider_->setActive(false);
  if (taskName_) taskName_->node().setActive(false);
  beginOpponent();
  co_await RandomCompetitor();
  co_await eng::waitSeconds(beforeTopicSeconds);
  if (self->destroyed()) co_return;
  // An event match has its topic already, so no cards are shown and no highlight runs.
  if (!ctx.eventMode) {
    phase_ = Phase::Choosing;
    playSfx("random_topic_start");
    moveGroup(newGroupY, 0.5f, nullptr);
    // Waits as long as the group takes to move, so the cards appear once it has arrived.
    co_await eng::waitSeconds(0.5);
    if (self->destroyed()) co_return;
    if (topicHolder_) topicHolder_->setActive(true);
    // Waiting for the choice keeps the start button hidden until a topic has been selected.
    co_await RandomTopic();
    if (self->destroyed()) co_return;
    playSfx("random_topic_done");
  }
  showStart();
}

void NewMatchPopup::highlight(int index) {
  for (int i = 0; i < int(topicElements.size()); ++i) {
    TopicElement* c = topicElements[size_t(i)];
    if (i == index) c->SetSelect();
    else if (i < availableTopicCount) c->SetNotSelect();
  }
}

eng::Routine NewMatchPopup::RandomTopic() {
  eng::Node* self = &node();
  FirebaseController* fc = FirebaseController::instance();
  if (fc && fc->topicDuplicate) eng::prefs().setInt(LoadData::LAST_TOPIC, 0);
  // The cards may still be arriving.
  while (int(topicElements.size()) < std::min(12, std::max(availableTopicCount, 1)) && !self->destroyed())
    co_await eng::nextFrame();
  if (self->destroyed()) co_return;
  // Limited by both numbers: with 15 open topics and 12 cards the highlight runs over 12.
  int n = std::min(availableTopicCount, int(topicElements.size()));
  // Also guards the remainder in the loop below, which would otherwise divide by zero.
  if (n <= 0) {
    eng::logWarning("Match setup: no topic card is open; no highlight run");
    co_return;
  }
  int at = 0;
  highlight(at);
  // A budget of 3 seconds with steps of 0.1 gives 30 moves. The small threshold keeps a rounding
  // remainder from adding one more.
  for (float budget = highlightBudget; budget > 1e-4f; budget -= highlightStep) {
    co_await eng::waitSeconds(highlightStep);
    if (self->destroyed()) co_return;
    // Wraps round, so with 4 cards the highlight goes 0, 1, 2, 3 and back to 0.
    at = (at + 1) % n;
    highlight(at);
  }
  // A new snapshot is taken because LAST_TOPIC may have been reset above. The choice does not
  // depend on where the highlight stopped.
  SetupContext ctx = currentContext();
  if (auto pick = finalTopicChoice(cards_, ctx, eng::random()))
    if (*pick < int(topicElements.size())) SelectTopic(*topicElements[size_t(*pick)]);
}

void NewMatchPopup::SelectTopic(TopicElement& card) {
  if (!card.topicData) return;
  selectedTopicData = card.topicData;
  // This is not undone when another card is chosen, so the player can come back to this one
  // without a further ad.
  card.isOpened = true;
  eng::prefs().setInt(LoadData::LAST_TOPIC, card.topicData->id);
  // Only the open cards are reset, as in highlight. The chosen card is skipped here and marked
  // afterwards.
  for (int i = 0; i < availableTopicCount && i < int(topicElements.size()); ++i)
    if (topicElements[size_t(i)] != &card) topicElements[size_t(i)]->SetNotSelect();
  card.SetSelect();
}

void NewMatchPopup::ShowPopupChangeTopic(const Topic& topic, std::function<void()> action) {
  // Held until the player confirms; closing the window by its close button drops it unused.
  changeAction_ = std::move(action);
  if (changeTopicImage_)
    if (LoadData* data = LoadData::instance()) {
      eng::UiImage* img = changeTopicImage_;
      data->LoadSprite(topic.image, 1, [img, alive = alive_](std::shared_ptr<eng::Sprite> s) {
        if (*alive && s) img->setSprite(std::move(s));
      }, 100);
    }
  if (changeDescription_) {
    std::string text = changeDescription_->text();
    // A localized label takes the title as its argument. A plain one gets it in place of the XXX
    // mark of the saved text.
    if (auto* lt = changeDescription_->node().getComponent<eng::LocalizedText>()) {
      lt->setArgument(localizedTitle(topic));
    } else {
      std::string t = changeTemplate_;
      if (auto p = t.find("XXX"); p != std::string::npos) t.replace(p, 3, localizedTitle(topic));
      changeDescription_->setText(t);
    }
  }
  if (changePopup_) changePopup_->setActive(true);
}

void NewMatchPopup::closeChangeTopic() {
  changeAction_ = nullptr;
  if (changePopup_) changePopup_->setActive(false);
}

// Takes back what ReadyBtn did: as long as the phase is Starting, every further press would be
// ignored. The flag decides only whether the connection notice is shown.
void NewMatchPopup::StartFailed(bool offline) {
  phase_ = Phase::Ready;
  if (startBtn_) startBtn_->setInteractable(true);
  if (MainMenuController* menu = MainMenuController::instance()) {
    menu->EnableStartButton();
    if (offline) menu->ShowOfflinePopup();
  }
}

void NewMatchPopup::ReadyBtn() {
  // A second press while the match is loading does nothing.
  if (phase_ == Phase::Starting) return;
  phase_ = Phase::Starting;
  if (startBtn_) startBtn_->setInteractable(false);
  LoadData* data = LoadData::instance();
  if (!data) {
    eng::logError("NewMatchPopup: no content loader; the match cannot start");
    StartFailed(false);
    return;
  }
  // The loader keeps this callback, so it captures nothing and looks the pop-up up when it is
  // called.
  data->topicFileFailed = [] {
    if (NewMatchPopup* p = NewMatchPopup::instance()) p->StartFailed(true);
  };
  bool eventMode = data->isEventMode;
  if (useOldFindCompetitor) {
    if (!drawnTask) {
      eng::logWarning("NewMatchPopup: no task fits this match; it does not start");
      StartFailed(true);
      return;
    }
    if (!eventMode) LogTrackingEvent::LogEvent("normal_start_match", {{"topic_value", data->topic.name}});
    playSfx("sfx_tap");
    // The old mechanism names no band of its own: the same rule by win count as the new one, or
    // after the first win the win chance would stay at the scene's band for good.
    FirebaseController* fc = FirebaseController::instance();
    if (fc && fc->groupTaskLevelData)
      if (auto band = bandForWins(*fc->groupTaskLevelData, GameManager::winCount()))
        if (GameManager* gm = GameManager::instance()) gm->groupTaskLevel = *band;
    // The file name comes from the drawn task: a require_topic of 7 loads topic_7.json. The
    // transition starts only when that file has arrived.
    data->GetTopicData("topic_" + std::to_string(drawnTask->require_topic) + ".json", [alive = alive_](const std::string& done) {
      if (!*alive) return;
      NewMatchPopup* p = NewMatchPopup::instance();
      // An empty name is how the loader reports failure here; the player stays in the menu and can
      // try again.
      if (done.empty()) {
        eng::logError("NewMatchPopup: the topic's item file could not be loaded; staying in the menu");
        if (p) p->StartFailed(true);
        return;
      }
      if (Transistion* t = Transistion::instance()) t->StartLoad();
      else eng::logWarning("NewMatchPopup: no transition cover; the match cannot be loaded");
    });
    return;
  }
  int topicId = 0;
  if (eventMode) {
    MainMenuController* menu = MainMenuController::instance();
    // The event's topic comes from the menu controller and is 0 when there is none.
    topicId = menu ? menu->currentEventTopic : 0;
  } else {
    if (!selectedTopicData) {
      eng::logWarning("NewMatchPopup: no topic is chosen; the match does not start");
      StartFailed(false);
      return;
    }
    topicId = selectedTopicData->id;
    LogTrackingEvent::LogEvent("normal_start_match", {{"topic_value", selectedTopicData->name}});
    playSfx("sfx_tap");
  }
  // A refusal brings the button back through StartFailed, with the connection notice only for an
  // event match.
  if (!data->StartGame(topicId)) StartFailed(eventMode);
}

void NewMatchPopup::fields(eng::FieldList& f) {
  f("topicElementPrefab", topicElementPrefab);
  // Timing of the opponent search, the topic cards and their highlight.
  f("opponentSeconds", opponentSeconds), f("beforeTopicSeconds", beforeTopicSeconds), f("coverRollSeconds", coverRollSeconds);
  // highlightStep has to be above 0, or the highlight loop would never use up its budget.
  f("cardInterval", cardInterval), f("highlightStep", highlightStep), f("highlightBudget", highlightBudget);
  // Where the card groups sit.
  f("oldGroupY", oldGroupY), f("newGroupY", newGroupY);
}

}  // namespace stylora
