#pragma once
// The single holder of every tunable value. Each field starts at its initial value, the service is
// asked for its values once per run (raced against 30 s), and GetValue copies them in one step on
// the main thread, so a reader sees either all old or all new values. With the service switched off
// the initial values hold for the whole run and the game plays on them.
//
// The catalog lists (topics, models, level groups, change log) are shared snapshots: a reader that
// keeps one (a routine waiting across frames) keeps the data it started with when GetValue replaces
// them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/config/RemoteConfig.h"
#include "engine/core/Listeners.h"
#include "engine/routine/Timers.h"
#include "engine/scene/SingleInstance.h"
#include "game/data/catalog/CatalogIndex.h"
#include "game/data/profile/GameManager.h"
#include "game/data/profile/PrefKeys.h"
#include "game/data/catalog/Records.h"

namespace stylora {

class FirebaseController : public eng::SingleInstance<FirebaseController, true> {
public:
  // Result of the availability check before the check has answered.
  static constexpr int kUnavailable = 7;
  static constexpr double kFetchRaceSeconds = 30.0;

  // Setting keys the game reads.
  static constexpr const char* kDataChangeLog = "data_change_log";
  static constexpr const char* kLostPercentReward = "lost_percent_reward";
  static constexpr const char* kInitSoftCurrency = "init_soft_currency";
  static constexpr const char* kInitHardCurrency = "init_hard_currency";
  static constexpr const char* kChestRewardData = "chest_reward_data";
  static constexpr const char* kCountryFilter = "country_filter";
  static constexpr const char* kTimeApiUrl = "time_api_url";
  static constexpr const char* kTimeApiUrlBackup = "time_api_url_backup";
  static constexpr const char* kServerApiUrl = "server_api_url";
  static constexpr const char* kServerResourceUrl = "server_resource_url";
  static constexpr const char* kHireTime = "hire_time";
  static constexpr const char* kItemRemoved = "item_removed";
  static constexpr const char* kLevelShowRatePanel = "level_show_rate_panel";
  // The rewarded-ad service's app key: a deployment setting whose built-in value is the resource
  // "settings/ad_app_key" (a one-line text), empty when the build ships none.
  static constexpr const char* kAppKey = "ad_app_key";
  // The house ad network's settings (JSON; built-in text "settings/house_ads").
  static constexpr const char* kHouseAds = "house_ads";
  static constexpr const char* kVersionControl = "version_control";
  static constexpr const char* kValueExceeds = "value_exceeds";
  static constexpr const char* kMoreGamesData = "more_games_data";
  static constexpr const char* kTopicIdTutorial = "topic_id_tutorial";
  static constexpr const char* kDailyMissionJson = "daily_mission_json";
  static constexpr const char* kRoadMapJson = "road_map_json";
  static constexpr const char* kLevelUnlockDailySpin = "level_unlock_daily_spin";
  static constexpr const char* kAvatarLevelUnlock = "avatar_level_unlock";
  static constexpr const char* kDailySpinValues = "daily_spin_values";
  static constexpr const char* kSleepMode = "sleep_mode";
  static constexpr const char* kResetFullInReward = "reset_full_in_reward";
  static constexpr const char* kTopicDuplicate = "topic_duplicate";
  static constexpr const char* kIsShowFeatureTut = "is_show_feature_tut";
  static constexpr const char* kIsShowSocialLink = "is_show_social_link";
  static constexpr const char* kUseOldFindCompetitor = "use_old_find_competitor";
  static constexpr const char* kItemSoftPriceRatio = "item_soft_price_ratio";
  static constexpr const char* kChangeFreeItemPrice = "change_free_item_price";
  static constexpr const char* kSortItem = "sort_item";
  static constexpr const char* kModels = "models";
  static constexpr const char* kTopicsData = "topics_data";
  static constexpr const char* kGroupLevelData = "group_level_data";
  static constexpr const char* kGroupTypeLevelData = "group_type_level_data";
  static constexpr const char* kGroupTopicLevelData = "group_topic_level_data";
  static constexpr const char* kShowPriceItem = "show_price_item";
  static constexpr const char* kPlayBgmNoel = "play_bgm_noel";
  static constexpr const char* kRateInCloseButton = "rate_in_close_button";
  static constexpr const char* kPackageDetail = "package_detail";
  static constexpr const char* kEventJoinRequired = "event_join_required";
  static constexpr const char* kEventRewards = "event_rewards";
  static constexpr const char* kLevelUnlockEvent = "level_unlock_event";
  static constexpr const char* kEventMode = "event_mode";
  static constexpr const char* kCompetitorRandomItemMode = "COMPETITOR_RANDOM_ITEM_MODE";
  // Preference written with the country setting at every read.
  static constexpr const char* LAST_COUNTRY = PrefKeys::LAST_COUNTRY;
  static constexpr const char* kAllCountries = "ALL";
  static constexpr const char* kDefaultAvatarLevelUnlock =
      "0,0,4,4,12,12,20,20,26,26,37,37,44,44,53,53,63,63,72,72,82,82,90,90,99,99,109,109,121,128,138";

  FirebaseController();
  ~FirebaseController() override;

  // The boot screen calls it when loading starts; a second call changes nothing.
  void InitFirebase();
  // Reads every setting from the service (its activated values, else the registered defaults).
  void GetValue();

  // The text of a built-in JSON setting ("" when the build has none), from the resource
  // "settings/<key>".
  static std::string builtInText(std::string_view key);
  // Every key with its registered default; "version_control" has none.
  std::map<std::string, std::string> registeredDefaults() const;
  // The profile's copy of the settings it reads.
  ProfileSettings profileSettings() const;
  // Whether an event offered in `countries` stays in the schedule for the country setting.
  static bool eventAdmitted(const std::vector<std::string>& countries, std::string_view country);

  // The one list every reader of the settings joins (the profile, the content loader, the network
  // clock, tracking, the endpoints): after every GetValue each is handed the controller and takes
  // what it reads from it. Nobody else's fields are written here. A reader may join before the
  // controller exists and leaves when it goes.
  using SettingsRead = eng::Listeners<void(const FirebaseController& settings)>;
  static SettingsRead& settingsRead();

  // The service to read; unset, eng::remoteConfig() at each use (tests point it elsewhere).
  eng::RemoteConfig* config = nullptr;

  // --- settings --------------------------------------------------------------------------------
  std::shared_ptr<const ChangeLogIndex> changeLogData;
  float lost_percent_reward = 0.25f;
  int init_soft_currency = 1000;
  int init_hard_currency = 20;
  ChestRewardData chestRewardData;
  std::string country = kAllCountries;
  std::string timeAPIUrl;
  std::string timeAPIUrlBackup;
  std::string serverApiUrl;
  std::string serverResourceUrl;
  float hireTime = 12.f;
  std::string removedItem;
  int levelShowRatePanel = 1;
  std::string appKey;
  std::string houseAds;
  std::string versionControl;
  float valueExceeds = 0.001f;
  std::string moreGameData;
  int topicIDTutorial = 2;
  DailyMissionData dailyMissionData;
  std::string roadMapJson;
  int levelUnlockDailySpin = 7;
  std::string avatarLevelUnlock = kDefaultAvatarLevelUnlock;
  DailySpinData dailySpinData;
  bool sleepMode = false;
  bool resetFullInReward = true;
  bool topicDuplicate = false;
  bool isShowFeatureTUT = true;
  bool isShowSocialLink = false;
  bool useOldFindCompetitor = true;
  float itemSoftPriceRatio = 1.f;
  float changeFreeItemPrice = 0.f;
  SortItemData sortItemData{3, 2};
  std::shared_ptr<const ModelIndex> modelsDic;
  std::shared_ptr<const TopicData> topicData;
  std::shared_ptr<const GroupTaskLevelIndex> groupTaskLevelData;
  std::shared_ptr<const GroupTypeLevelIndex> groupTypeLevelData;
  std::shared_ptr<const GroupTopicLevelIndex> groupTopicLevelData;
  bool showPriceItem = false;
  bool playBGMNoel = false;
  bool rateInCloseButton = false;
  PackageDetail packageDetail;
  bool isEventRequireJoin = false;
  ListRewardsEventModel eventRewards;
  int levelUnlockEvent = 0;
  std::optional<EventMode> eventModeData;

  // --- state -----------------------------------------------------------------------------------
  int dependencyStatus = kUnavailable;
  bool isFirebaseInitialized = false;
  bool isInitialize = false;
  bool isFirstLoadMenu = false;
  // The local-notification component, enabled once the settings are read (set in the scene).
  eng::Component* notification = nullptr;
  // The competitor's outfit mode stays off whatever the service says.
  bool competitorRandomItemMode = false;

  void onInstanceAwake() override;
  void onDestroy() override;

private:
  eng::RemoteConfig& service() const { return config ? *config : eng::remoteConfig(); }
  void startFetch();
  void applyEventFilter();
  void onSceneChanged(const std::string& to);

  int sceneListener_ = 0;
  bool initRequested_ = false;
  eng::TimerHandle raceTimer_;
  // Set once the fetch or the delay has won; the loser then changes nothing.
  bool raceSettled_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace stylora
