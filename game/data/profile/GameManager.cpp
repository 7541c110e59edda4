#include "game/data/profile/GameManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/PrefCodec.h"
#include "game/data/settings/FirebaseController.h"
#include "game/data/catalog/RecordJson.h"

namespace stylora {

GameManager::GameManager(ProfileSettings s) : settings(std::move(s)) {}

void GameManager::onInstanceAwake() {
  isVibrationOn = getBool(VIBRATION, true);
  isMusicOn = getBool(MUSIC, true);
  isSoundOn = getBool(SOUND, true);
  // The settings holder's values as they stand (the built-in ones until the first read), then
  // every later read.
  if (const auto* fc = FirebaseController::instance()) settings = fc->profileSettings();
  parseRoadMap();
  settingsListener_ = FirebaseController::settingsRead().add(
      [this](const FirebaseController& fc) { ApplySettings(fc.profileSettings()); });
}

void GameManager::ApplySettings(ProfileSettings s) {
  settings = std::move(s);
  parseRoadMap();
  if (started_) parseLevelUnlock();
}

void GameManager::parseRoadMap() {
  // A missing or broken text keeps the prizes in force rather than emptying the road map.
  if (settings.roadMapJson.empty()) return;
  if (auto parsed = parseRecord<RoadMapPrizeData>(settings.roadMapJson, "road_map_json")) roadMapData = *parsed;
}

GameManager::~GameManager() {
  *alive_ = false;
  FirebaseController::settingsRead().remove(settingsListener_);
}

void GameManager::Start() {
  if (instance() != this) return;
  if (eng::prefs().getInt(FIRST_TIME_PLAYGAME, 0) != 0) observers_.notify(&ProfileObserver::onUpdateCheckRequested);
  started_ = true;
  parseLevelUnlock();

  saveCollectedReward = getIntList(SAVE_COLLECTED_REWARD);
  playerAvatarChange(eng::prefs().getInt(AVATAR_ID_KEY, 0));

  defaultName = eng::concat("Player", eng::random().range(100000, 999999));
  if (eng::prefs().getString(PLAYER_NAME).empty()) eng::prefs().setString(PLAYER_NAME, defaultName);

  GetValue();
}

void GameManager::parseLevelUnlock() {
  levelUnlock.clear();
  std::string_view rest = settings.avatarLevelUnlock;
  while (!rest.empty()) {
    auto comma = rest.find(',');
    std::string_view piece = rest.substr(0, comma);
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    bool last = comma == std::string_view::npos;
    int value = 0;
    auto res = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (res.ec == std::errc() && res.ptr == piece.data() + piece.size()) {
      levelUnlock.push_back(value);
    } else if (!(last && piece.empty())) {  // a trailing comma adds no avatar
      // Entry i belongs to avatar i, so a bad entry keeps its place; it stays locked rather than
      // handing out an avatar the settings did not mean to give.
      eng::logWarning("avatar_level_unlock: \"", piece, "\" is not a whole number; that avatar stays locked");
      levelUnlock.push_back(std::numeric_limits<int>::max());
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
}

void GameManager::GetValue() {
  if (instance() != this) return;
  saveID = GetSaveItem();
  GetHireItem();
  playerName = eng::prefs().getString(PLAYER_NAME, defaultName);
  softCurrencyChanged(eng::prefs().getInt(SOFT_CURRENCY, settings.init_soft_currency));
  winCount(eng::prefs().getInt(WIN_COUNT, 0));
  hardCurrencyChanged(eng::prefs().getInt(HARD_CURRENCY, settings.init_hard_currency));
  int key = eng::prefs().getInt(KEY, 0);
  if (key >= 0) {
    auto text = eng::concat(key, "/3");
    observers_.notify(&ProfileObserver::onKeyText, text);
  }
  if (key > 2) GetRewardItem();
}

void GameManager::userProperty(const char* name, int value) {
  if (!settings.isInitialize) return;
  auto text = std::to_string(value);
  observers_.notify(&ProfileObserver::onUserProperty, name, text);
}

void GameManager::softCurrencyChanged(int value) {
  softCurrency = value;
  observers_.notify(&ProfileObserver::onSoftCurrencyChanged, value);
  eng::prefs().setInt(SOFT_CURRENCY, value);
  userProperty("cur_soft", eng::prefs().getInt(SOFT_CURRENCY, value));
}

void GameManager::hardCurrencyChanged(int value) {
  hardCurrency = value;
  observers_.notify(&ProfileObserver::onHardCurrencyChanged, value);
  eng::prefs().setInt(HARD_CURRENCY, value);
  userProperty("cur_ticket", eng::prefs().getInt(HARD_CURRENCY, value));
}

int GameManager::winCount() { return eng::prefs().getInt(WIN_COUNT, 0); }

void GameManager::winCount(int value) {
  eng::prefs().setInt(WIN_COUNT, value);
  GameManager* gm = instance();
  if (!gm) return;
  gm->observers_.notify(&ProfileObserver::onWinCountChanged, value);
  gm->userProperty("cur_trophy", value);
}

void GameManager::playerAvatarChange(int index) {
  // A stored index past the scene's avatars (an older build had more) would show no picture.
  if (index < 0 || (sampleAvatarCount > 0 && index >= sampleAvatarCount)) {
    eng::logWarning("Avatar index ", index, " is not one of the ", sampleAvatarCount, " avatars; the first is shown");
    index = 0;
  }
  playerAvatar = index;
  observers_.notify(&ProfileObserver::onAvatarChanged, index);
}

void GameManager::SetKey(int key) {
  // Only the current scene's screen shows keys: the match screen's key images in the match, the
  // menu's key text elsewhere (a menu left behind must not be told).
  if (eng::scenes().activeSceneName() == kGamePlayScene) {
    observers_.notify(&ProfileObserver::onMatchKeys, key);
  } else if (key >= 0) {
    auto text = eng::concat(key, "/3");
    observers_.notify(&ProfileObserver::onKeyText, text);
  }
  eng::prefs().setInt(KEY, key);
}

std::vector<int> GameManager::GetSaveItem() { return getIntList(SAVE_BOUGHT_ITEM); }

void GameManager::SetSaveItem(const std::vector<int>& ids) { setIntList(SAVE_BOUGHT_ITEM, ids); }

void GameManager::GetHireItem() {
  saveHireID = getIntList(HIRE_ID);
  saveHireTime = getIntList(HIRE_TIME);
  saveOldPrice = getIntList(OLD_PRICE);
  if (saveHireTime.empty()) {
    saveHireID.clear();
    saveOldPrice.clear();
    eng::prefs().deleteKey(HIRE_ID);
    eng::prefs().deleteKey(OLD_PRICE);
    eng::prefs().deleteKey(HIRE_TIME);
    return;
  }
  // The three lists describe the same hires entry by entry; if one was lost or cut short, only
  // the hires all three describe can be trusted (and indexing past the end must never happen).
  size_t n = std::min({saveHireID.size(), saveHireTime.size(), saveOldPrice.size()});
  if (saveHireID.size() != n || saveHireTime.size() != n || saveOldPrice.size() != n) {
    eng::logWarning("Hire lists differ in length (", saveHireID.size(), ", ", saveHireTime.size(), ", ",
                    saveOldPrice.size(), "); only the first ", n, " hires are kept");
    saveHireID.resize(n);
    saveHireTime.resize(n);
    saveOldPrice.resize(n);
  }
}

void GameManager::SetHireItem() {
  setIntList(HIRE_ID, saveHireID);
  setIntList(HIRE_TIME, saveHireTime);
  setIntList(OLD_PRICE, saveOldPrice);
}

void GameManager::SaveCollectedReward(int level) {
  saveCollectedReward.push_back(level);
  setIntList(SAVE_COLLECTED_REWARD, saveCollectedReward);
}

bool GameManager::FindCollectedReward(int level) const {
  return std::find(saveCollectedReward.begin(), saveCollectedReward.end(), level) != saveCollectedReward.end();
}

void GameManager::GetRewardItem() {
  saveID = GetSaveItem();
  // The content loader in service at the time; without one the chest has no item to offer.
  auto read = getText;
  if (!read) {
    if (LoadData* loader = LoadData::instance())
      read = [loader](const std::string& file, std::function<void(const std::string&)> done) {
        loader->GetText(file, std::move(done));
      };
  }
  if (!read) {
    bestRewardItem.reset();
    return;
  }
  std::string file = eng::concat("topic_", eng::prefs().getInt(LAST_TOPIC, 0), ".json");
  std::weak_ptr<bool> alive = alive_;
  read(file, [this, alive, file](const std::string& text) {
    auto live = alive.lock();
    if (!live || !*live) return;
    std::vector<Item> candidates;
    if (!text.empty()) {
      if (auto data = parseRecord<ItemData>(text, file)) {
        for (const auto& type : data->types)
          for (const auto& item : type.items)
            if (std::find(saveID.begin(), saveID.end(), item.id) == saveID.end()) candidates.push_back(item);
      }
    }
    if (candidates.empty())
      bestRewardItem.reset();
    else
      bestRewardItem = candidates[size_t(eng::random().range(0, int(candidates.size())))];
  });
}

eng::Routine GameManager::WaitToChangeText(std::function<void()> action) {
  co_await eng::waitSeconds(0.1);
  if (action) action();
}

std::vector<Item> GameManager::ForceShufferArray(const std::vector<Item>& list, int itemCount) {
  std::vector<Item> shuffled = ShufferArray(list);
  std::vector<Item> out;
  out.reserve(shuffled.size());
  std::vector<Item> rest;
  int moved = 0;
  size_t i = 0;
  for (; i < shuffled.size() && moved < itemCount; ++i) {
    if (shuffled[i].price == 0) {
      out.push_back(std::move(shuffled[i]));
      ++moved;
    } else {
      rest.push_back(std::move(shuffled[i]));
    }
  }
  for (; i < shuffled.size(); ++i) rest.push_back(std::move(shuffled[i]));
  for (auto& item : ShufferArray(std::move(rest))) out.push_back(std::move(item));
  return out;
}

std::vector<Item> GameManager::ForceShufferArray(const std::vector<Item>& list) {
  int itemCount = instance() ? instance()->settings.sortItemData.itemCount : ProfileSettings{}.sortItemData.itemCount;
  return ForceShufferArray(list, itemCount);
}

int GameManager::RoundToDivisible5(float number) {
  if (number > 0.f && number < 5.f) return 5;
  if (std::isnan(number)) return 0;
  // Saturate: rounding is used on prices and rewards, where a huge value must stay huge, not wrap.
  double up = std::ceil(double(number));
  constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max() - 5;
  if (up < lo) up = lo;
  if (up > hi) up = hi;
  int n = int(up);
  int r = n % 5;
  return r > 2 ? n - r + 5 : n - r;
}


}  // namespace stylora
