#pragma once
// The player's profile: currencies, win count, keys, name and avatar, bought and hired items,
// collected road-map prizes and the three switches. Every value lives in the preference store and
// is mirrored here; every write goes straight to the store, so nothing needs saving at exit.
// Screens and analytics follow the changes through ProfileObserver, so the profile runs (and is
// tested) without any screen.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Listeners.h"
#include "engine/core/Random.h"
#include "engine/routine/Routine.h"
#include "engine/scene/SingleInstance.h"
#include "game/data/profile/PrefKeys.h"
#include "game/data/catalog/Records.h"

namespace stylora {

// What the screens and analytics hear about profile changes. Every hook defaults to nothing;
// a screen that exists registers itself and so only existing screens are updated.
class ProfileObserver {
public:
  virtual ~ProfileObserver() = default;
  // Coin texts of the match screen and the menu; the open buy-or-hire pop-up refreshes its buttons.
  virtual void onSoftCurrencyChanged(int value) {}
  virtual void onHardCurrencyChanged(int value) {}
  // The menu's trophy bar.
  virtual void onWinCountChanged(int value) {}
  // The menu's key text ("2/3"); only sent for a count of 0 or more, and from SetKey only outside
  // the match scene.
  virtual void onKeyText(const std::string& text) {}
  // The match screen lights its first `key` key images (sent only while the match scene is active).
  virtual void onMatchKeys(int key) {}
  // The transition screen and the menu show the avatar picture of this index.
  virtual void onAvatarChanged(int index) {}
  // The menu's update-required pop-up runs its version check.
  virtual void onUpdateCheckRequested() {}
  // Analytics user properties ("cur_soft", "cur_ticket", "cur_trophy"), sent only once the remote
  // settings have been read.
  virtual void onUserProperty(const std::string& name, const std::string& value) {}
};

// The remote settings the profile reads: a copy it takes at creation and after every settings read.
struct ProfileSettings {
  int init_soft_currency = 1000;
  int init_hard_currency = 20;
  std::string avatarLevelUnlock =
      "0,0,4,4,12,12,20,20,26,26,37,37,44,44,53,53,63,63,72,72,82,82,90,90,99,99,109,109,121,128,138";
  std::string roadMapJson;  // built-in text comes with the content
  SortItemData sortItemData{3, 2};
  bool isInitialize = false;  // settings have been read at least once
};

class GameManager : public eng::SingleInstance<GameManager, true> {
public:
  static constexpr const char* kGamePlayScene = "GamePlay";

  static constexpr const char* SOFT_CURRENCY = "SOFT_CURRENCY";
  static constexpr const char* HARD_CURRENCY = "HARD_CURRENCY";
  static constexpr const char* WIN_COUNT = "WIN_COUNTED";
  static constexpr const char* KEY = "KEY";
  static constexpr const char* PLAYER_NAME = "PLAYER_NAME";
  static constexpr const char* AVATAR_ID_KEY = "AVATAR_ID";
  static constexpr const char* SAVE_BOUGHT_ITEM = "SAVE_BOUGHT_ITEM";
  static constexpr const char* HIRE_ID = "HIRE_ID";
  static constexpr const char* HIRE_TIME = "HIRE_TIME";
  static constexpr const char* OLD_PRICE = "OLD_PRICE";
  static constexpr const char* SAVE_COLLECTED_REWARD = "SAVE_COLLECTED_REWARD";
  static constexpr const char* VIBRATION = "VIBRATION";
  static constexpr const char* MUSIC = "MUSIC";
  static constexpr const char* SOUND = "SOUND";
  static constexpr const char* FIRST_TIME_PLAYGAME = PrefKeys::FIRST_TIME_PLAYGAME;
  static constexpr const char* LAST_TOPIC = PrefKeys::LAST_TOPIC;
  static constexpr const char* LAST_TIME_CLAIM_FREE_ADS = PrefKeys::LAST_TIME_CLAIM_FREE_ADS;
  static constexpr const char* COMPETITOR_GOOD_OUTFIT_USED = PrefKeys::COMPETITOR_GOOD_OUTFIT_USED;
  static constexpr const char* COMPETITOR_BAD_OUTFIT_USED = PrefKeys::COMPETITOR_BAD_OUTFIT_USED;
  static constexpr const char* OUTFIT_LOADED_VERSION = PrefKeys::OUTFIT_LOADED_VERSION;

  explicit GameManager(ProfileSettings settings = {});
  ~GameManager() override;

  // The surviving copy reads the three switches, takes the settings in force and parses the road
  // map; it then follows every settings read.
  void onInstanceAwake() override;
  // A settings read: the copy is replaced, and the road map and the avatar unlock levels follow.
  void ApplySettings(ProfileSettings settings);
  void onStart() override { Start(); }
  void Start();
  void GetValue();

  // Profile values with their screen and analytics follow-ups.
  int softCurrencyChanged() const { return softCurrency; }
  void softCurrencyChanged(int value);
  int hardCurrencyChanged() const { return hardCurrency; }
  void hardCurrencyChanged(int value);
  static int winCount();
  static void winCount(int value);
  int playerAvatarChange() const { return playerAvatar; }
  void playerAvatarChange(int index);

  void SetKey(int key);
  static std::vector<int> GetSaveItem();
  static void SetSaveItem(const std::vector<int>& ids);
  void GetHireItem();
  void SetHireItem();
  void SaveCollectedReward(int level);
  bool FindCollectedReward(int level) const;
  // Chooses the chest's item among the last topic's items not owned yet (asynchronous when the
  // topic text is).
  void GetRewardItem();

  // Runs `action` 0.1 s later, for texts that wait for a screen to settle first.
  static eng::Routine WaitToChangeText(std::function<void()> action);

  template <class T>
  static std::vector<T> ShufferArray(std::vector<T> list) {
    std::vector<T> out;
    out.reserve(list.size());
    while (!list.empty()) {
      int pick = eng::random().range(0, int(list.size()));
      out.push_back(std::move(list[size_t(pick)]));
      list.erase(list.begin() + pick);
    }
    return out;
  }
  template <class T>
  static std::vector<T> ArrayToList(const std::vector<T>& array) {
    return array;
  }
  // Up to `itemCount` free items first, the rest after them; both parts in random order.
  static std::vector<Item> ForceShufferArray(const std::vector<Item>& list, int itemCount);
  // The same with sort_item's itemCount of the current instance (2 before the settings are read).
  static std::vector<Item> ForceShufferArray(const std::vector<Item>& list);
  static int RoundToDivisible5(float number);

  void addObserver(ProfileObserver* observer) { observers_.add(observer); }
  void removeObserver(ProfileObserver* observer) { observers_.remove(observer); }

  ProfileSettings settings;

  int softCurrency = 0;
  int hardCurrency = 0;
  std::string playerName = "YOU";
  int playerAvatar = 0;  // index into the scene's sample avatars
  std::vector<int> saveID;
  std::vector<int> saveHireID;
  std::vector<int> saveHireTime;
  std::vector<int> saveOldPrice;
  std::vector<int> saveCollectedReward;
  bool isVibrationOn = true;
  bool isMusicOn = true;
  bool isSoundOn = true;

  GroupTaskLevel groupTaskLevel;
  int modelID = 1;
  std::vector<int> levelUnlock;
  RoadMapPrizeData roadMapData;
  std::optional<Item> bestRewardItem;
  std::string competitorName;
  int competitorAvatar = 0;
  std::string defaultName;

  // Set in the scene: how many sample avatars there are (0: unknown, any index is kept).
  int sampleAvatarCount = 0;

  // How the chest prize reads a topic file: the device, built-in or server copy, delivered to
  // `done` (an empty text when there is none). Unset, LoadData.GetText of the loader in service.
  std::function<void(const std::string& file, std::function<void(const std::string& text)> done)> getText;

private:
  void userProperty(const char* name, int value);
  void parseRoadMap();
  void parseLevelUnlock();

  eng::Listeners<ProfileObserver> observers_;
  int settingsListener_ = 0;
  bool started_ = false;
  // Outlives nothing: pending text callbacks check it before touching the profile.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace stylora
