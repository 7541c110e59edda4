/*
 * Fills the game's tunable settings in two rounds: built-in resource texts when the instance
 * awakes, then the remote service's values. InitFirebase posts an availability check, registers
 * the defaults and starts a fetch that races a timer, and whichever finishes first calls GetValue.
 * GetValue copies the values into the fields, then tells the listeners in settingsRead, which is
 * how the network endpoints get their addresses. Text that is empty or does not parse leaves a
 * structured setting at its earlier value, while plain numbers and strings are overwritten on each
 * read.
 */
#include "game/data/settings/FirebaseController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Resources.h"
#include "engine/net/Endpoints.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"
#include "game/data/catalog/RecordJson.h"
#include "game/data/time/WorldTime.h"
#include "game/services/tracking/LogTrackingEvent.h"

namespace stylora {

namespace {

// Registered for kSortItem when the build has no text of its own for that key.
constexpr const char* kSortItemRegistered = R"({"level":3,"itemCount":4})";

// 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647, while NaN and both infinities give 0 rather
// than a range end.
int toWhole(double v) {
  // Truncation toward zero; a value past the int range would be undefined behaviour, so it is held
  // at the range's end.
  if (!std::isfinite(v)) return 0;
  v = std::trunc(v);
  if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(v);
}

// The content server's base addresses are joined with relative paths ("export/tasks.json"), so a
// setting that forgot its trailing "/" would send every request to a wrong path.
std::string asBaseUrl(std::string url) {
  if (!url.empty() && url.back() != '/') url.push_back('/');
  return url;
}

// The field is assigned only after a successful parse, so a missing or malformed setting keeps
// what the field held before: its initial value or the result of an earlier read.
template <class T>
void parseInto(T& field, const std::string& text, const char* key) {
  if (text.empty()) return;
  if (auto parsed = parseRecord<T>(text, key)) field = std::move(*parsed);
}

// Leaves the choice of fallback to the caller: onInstanceAwake builds an empty index from nullopt,
// whereas GetValue keeps the snapshot it already has.
template <class T>
std::optional<T> parseWrapped(const std::string& text, std::string_view member, const char* key) {
  if (text.empty()) return std::nullopt;
  return parseWrappedRecord<T>(text, member, key);
}

}  // namespace

FirebaseController::FirebaseController() = default;

// The posted availability check and the fetch callback hold their own copies of the shared alive_
// flag, so they can still read it after this object is gone and return before touching any member.
// The scene listener captures this without such a flag, so it has to be removed here unless
// onDestroy has already done so.
FirebaseController::~FirebaseController() {
  *alive_ = false;
  if (sceneListener_) eng::scenes().activeSceneChanged.remove(sceneListener_);
}

std::string FirebaseController::builtInText(std::string_view key) {
  // A missing resource and one holding only blanks both come back as "", which the parse helpers
  // treat as no setting. Only trailing blanks are cut; leading ones stay.
  auto text = eng::readResourceText(eng::concat("settings/", key));
  if (!text) return {};
  // A hand-edited key file ends with a line break that is no part of the value.
  auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
  while (!text->empty() && isSpace(text->back())) text->pop_back();
  return *text;
}

namespace {
// The endpoints' reader: the rest of the game reaches the servers through them.
void readIntoEndpoints(const FirebaseController& fc) {
  // Called through settingsRead at the end of GetValue, so this copy is made only after the
  // service has been read. Before that the flow is the other way round: onInstanceAwake takes the
  // controller's addresses from the endpoints.
  auto& ep = eng::endpoints();
  ep.apiUrl = fc.serverApiUrl;
  ep.resourceUrl = fc.serverResourceUrl;
  ep.timeUrl = fc.timeAPIUrl;
  ep.timeBackupUrl = fc.timeAPIUrlBackup;
}
}  // namespace

void FirebaseController::onInstanceAwake() {
  // The function-local static adds the reader once per process, even if another controller awakes
  // later. The list outlives the controllers, so a plain add here would leave one more copy of the
  // reader each time.
  static const int endpointsReader = settingsRead().add(readIntoEndpoints);
  (void)endpointsReader;
  const auto& ep = eng::endpoints();
  timeAPIUrl = ep.timeUrl;
  timeAPIUrlBackup = ep.timeBackupUrl;
  serverApiUrl = asBaseUrl(ep.apiUrl);
  serverResourceUrl = asBaseUrl(ep.resourceUrl);
  appKey = builtInText(kAppKey);
  houseAds = builtInText(kHouseAds);

  // The built-in texts are the initial values, so the game is playable before (or without) the
  // service.
  ChangeLog log;
  parseInto(log, builtInText(kDataChangeLog), kDataChangeLog);
  // The index is built even from an empty log. The same holds for the models, topics and level
  // groups below, so after this method none of these shared pointers is null, whatever the
  // resources contain.
  changeLogData = std::make_shared<const ChangeLogIndex>(indexChangeLog(log));
  parseInto(chestRewardData, builtInText(kChestRewardData), kChestRewardData);
  moreGameData = builtInText(kMoreGamesData);
  parseInto(dailyMissionData, builtInText(kDailyMissionJson), kDailyMissionJson);
  roadMapJson = builtInText(kRoadMapJson);
  parseInto(dailySpinData, builtInText(kDailySpinValues), kDailySpinValues);
  parseInto(packageDetail, builtInText(kPackageDetail), kPackageDetail);
  auto models = parseWrapped<ModelData>(builtInText(kModels), "models", kModels);
  modelsDic = std::make_shared<const ModelIndex>(indexModels(models ? models->models : std::vector<Model>{}));
  auto topics = parseWrapped<TopicData>(builtInText(kTopicsData), "topics", kTopicsData);
  topicData = std::make_shared<const TopicData>(topics ? *topics : TopicData{});
  auto tasks = parseWrapped<GroupTaskLevelData>(builtInText(kGroupLevelData), "groupTaskLevels", kGroupLevelData);
  groupTaskLevelData = std::make_shared<const GroupTaskLevelIndex>(
      indexGroupTaskLevels(tasks ? tasks->groupTaskLevels : std::vector<GroupTaskLevel>{}));
  auto types = parseWrapped<GroupTypeLevelData>(builtInText(kGroupTypeLevelData), "groupTypeLevels", kGroupTypeLevelData);
  groupTypeLevelData = std::make_shared<const GroupTypeLevelIndex>(
      indexGroupTypeLevels(types ? types->groupTypeLevels : std::vector<GroupTypeLevel>{}));
  auto groups =
      parseWrapped<GroupTopicLevelData>(builtInText(kGroupTopicLevelData), "groupTopicLevels", kGroupTopicLevelData);
  groupTopicLevelData = std::make_shared<const GroupTopicLevelIndex>(
      indexGroupTopicLevels(groups ? groups->groupTopicLevels : std::vector<GroupTopicLevel>{}));
}

// Zeroing the listener id keeps the destructor from removing the same listener a second time.
void FirebaseController::onDestroy() {
  raceTimer_.stop();
  if (sceneListener_) eng::scenes().activeSceneChanged.remove(sceneListener_);
  sceneListener_ = 0;
}

// The values are all text, in the form GetValue expects to read back: flags must be "1" or "0",
// because it compares their number with 1. "0" for kEventRewards and "" for kEventMode mean that
// nothing is set, and GetValue skips parsing both.
std::map<std::string, std::string> FirebaseController::registeredDefaults() const {
  const auto& ep = eng::endpoints();
  std::string sortItem = builtInText(kSortItem);
  if (sortItem.empty()) sortItem = kSortItemRegistered;
  return {
      {kDataChangeLog, builtInText(kDataChangeLog)},
      {kLostPercentReward, "0.25"},
      {kInitSoftCurrency, "1000"},
      {kInitHardCurrency, "20"},
      {kChestRewardData, builtInText(kChestRewardData)},
      {kCountryFilter, kAllCountries},
      {kTimeApiUrl, ep.timeUrl},
      {kTimeApiUrlBackup, ep.timeBackupUrl},
      {kServerApiUrl, asBaseUrl(ep.apiUrl)},
      {kServerResourceUrl, asBaseUrl(ep.resourceUrl)},
      {kHireTime, "12"},
      {kItemRemoved, ""},
      {kLevelShowRatePanel, "1"},
      {kAppKey, builtInText(kAppKey)},
      {kHouseAds, builtInText(kHouseAds)},
      {kValueExceeds, "0.001"},
      {kMoreGamesData, builtInText(kMoreGamesData)},
      {kTopicIdTutorial, "2"},
      {kDailyMissionJson, builtInText(kDailyMissionJson)},
      {kRoadMapJson, builtInText(kRoadMapJson)},
      {kLevelUnlockDailySpin, "7"},
      {kAvatarLevelUnlock, kDefaultAvatarLevelUnlock},
      {kDailySpinValues, builtInText(kDailySpinValues)},
      {kSleepMode, "0"},
      {kResetFullInReward, "1"},
      {kTopicDuplicate, "0"},
      {kIsShowFeatureTut, "1"},
      {kIsShowSocialLink, "0"},
      {kUseOldFindCompetitor, "1"},
      {kItemSoftPriceRatio, "1"},
      {kChangeFreeItemPrice, "0"},
      {kSortItem, sortItem},
      {kModels, builtInText(kModels)},
      {kTopicsData, builtInText(kTopicsData)},
      {kGroupLevelData, builtInText(kGroupLevelData)},
      {kGroupTypeLevelData, builtInText(kGroupTypeLevelData)},
      {kGroupTopicLevelData, builtInText(kGroupTopicLevelData)},
      {kShowPriceItem, "1"},
      {kPlayBgmNoel, "0"},
      {kRateInCloseButton, "0"},
      {kPackageDetail, builtInText(kPackageDetail)},
      {kEventJoinRequired, "1"},
      {kEventRewards, "0"},
      {kLevelUnlockEvent, "0"},
      {kEventMode, ""},
  };
}

void FirebaseController::InitFirebase() {
  // A second start would race a second fetch and could read the settings twice in one run.
  if (initRequested_) return;
  // Set before the check is posted, so a second call is turned away even while the first is still
  // waiting for its answer.
  initRequested_ = true;
  // Added ahead of the availability check, so the first arrival at the main menu is reported even
  // in a run without the service.
  if (!sceneListener_) {
    sceneListener_ = eng::scenes().activeSceneChanged.add(
        [this](const std::string&, const std::string& to) { onSceneChanged(to); });
  }
  appKey = builtInText(kAppKey);
  // The check answers on the main thread, like every callback of the service.
  eng::postToMainThread([this, alive = alive_] {
    if (!*alive) return;
    dependencyStatus = service().checkAvailability();
    // Returning here means this start never reaches GetValue: isInitialize stays false, the
    // notification component is not enabled and the settingsRead listeners are not called. Code
    // that waits for any of these must cope with a run in which they do not happen.
    if (dependencyStatus != eng::RemoteConfig::kAvailable) {
      eng::logWarning("settings: the remote settings service is unavailable (status ", dependencyStatus,
                      "); built-in values hold for this run");
      return;
    }
    // The defaults go in before the fetch starts, because both outcomes of the race read through
    // the service and need a value for keys that were not fetched.
    service().setDefaults(registeredDefaults());
    isFirebaseInitialized = true;
    startFetch();
  });
}

void FirebaseController::onSceneChanged(const std::string& to) {
  if (isFirstLoadMenu || to != "MainMenu") return;
  // Stays set for the life of the controller, so later returns to the menu log nothing.
  isFirstLoadMenu = true;
  // Without a WorldTime instance the event is still sent, with a load time of 0.
  double loadTime = WorldTime::instance() ? WorldTime::instance()->totalSecondToShowMenu : 0.0;
  LogTrackingEvent::LogEvent("main_menu_first_time_loaded", {TrackingParameter("load_time", loadTime)});
}

// Whichever callback runs first sets raceSettled_, and the other then does nothing, so one start
// leads to one GetValue. A fetch that answers after 12 s stops the timer; one that answers after
// 41 s finds the race settled and is not even activated. Both callbacks run on the main thread, so
// a plain bool is enough.
void FirebaseController::startFetch() {
  raceSettled_ = false;
  raceTimer_.stop();
  raceTimer_ = eng::after(
      kFetchRaceSeconds,
      [this] {
        if (raceSettled_) return;
        raceSettled_ = true;
        eng::logInfo("settings: no fetched settings within ", kFetchRaceSeconds, " s; reading what the service has");
        GetValue();
      },
      &node(), eng::TimeBase::Real);
  service().fetch(0, [this, alive = alive_](bool ok) {
    if (!*alive || raceSettled_) return;  // the delay won: a late fetch is not read in this run
    raceSettled_ = true;
    raceTimer_.stop();
    // Activation must come before GetValue, which would otherwise read the values that were active
    // before this fetch. A failed fetch skips it and reads at once instead of waiting out the
    // delay.
    if (ok) service().activate();
    GetValue();
  });
}

// The order of the reads matters near the end: the event schedule is filtered with the country,
// the event rewards and the unlock level, so those three must already hold their new values.
// Listeners are told last, once every field is in place.
void FirebaseController::GetValue() {
  eng::RemoteConfig& rc = service();
  auto text = [&](const char* key) { return rc.getString(key); };
  auto whole = [&](const char* key) { return toWhole(rc.getNumber(key)); };
  auto decimal = [&](const char* key) { return float(rc.getNumber(key)); };
  // Only exactly 1 is true; 0, 2 and 0.5 all read as false.
  auto boolean = [&](const char* key) { return rc.getNumber(key) == 1.0; };

  if (std::string t = text(kDataChangeLog); !t.empty()) {
    if (auto parsed = parseRecord<ChangeLog>(t, kDataChangeLog))
      changeLogData = std::make_shared<const ChangeLogIndex>(indexChangeLog(*parsed));
  }
  lost_percent_reward = decimal(kLostPercentReward);
  init_soft_currency = whole(kInitSoftCurrency);
  init_hard_currency = whole(kInitHardCurrency);
  parseInto(chestRewardData, text(kChestRewardData), kChestRewardData);
  country = text(kCountryFilter);
  // Kept in the preferences as well, so the country can be read by key without going through this
  // controller.
  eng::prefs().setString(LAST_COUNTRY, country);
  timeAPIUrl = text(kTimeApiUrl);
  timeAPIUrlBackup = text(kTimeApiUrlBackup);
  serverApiUrl = asBaseUrl(text(kServerApiUrl));
  serverResourceUrl = asBaseUrl(text(kServerResourceUrl));
  hireTime = decimal(kHireTime);
  removedItem = text(kItemRemoved);
  levelShowRatePanel = whole(kLevelShowRatePanel);
  appKey = text(kAppKey);
  houseAds = text(kHouseAds);
  versionControl = text(kVersionControl);
  valueExceeds = decimal(kValueExceeds);
  moreGameData = text(kMoreGamesData);
  topicIDTutorial = whole(kTopicIdTutorial);
  parseInto(dailyMissionData, text(kDailyMissionJson), kDailyMissionJson);
  roadMapJson = text(kRoadMapJson);
  levelUnlockDailySpin = whole(kLevelUnlockDailySpin);
  avatarLevelUnlock = text(kAvatarLevelUnlock);
  parseInto(dailySpinData, text(kDailySpinValues), kDailySpinValues);
  sleepMode = boolean(kSleepMode);
  resetFullInReward = boolean(kResetFullInReward);
  topicDuplicate = boolean(kTopicDuplicate);
  isShowFeatureTUT = boolean(kIsShowFeatureTut);
  isShowSocialLink = boolean(kIsShowSocialLink);
  useOldFindCompetitor = boolean(kUseOldFindCompetitor);
  itemSoftPriceRatio = decimal(kItemSoftPriceRatio);
  changeFreeItemPrice = decimal(kChangeFreeItemPrice);
  parseInto(sortItemData, text(kSortItem), kSortItem);
  // A snapshot is replaced only when its text parses. The new one is a separate object and the old
  // one is not modified, which is what lets a reader go on using a pointer it took earlier. The
  // topics and level groups below follow the same rule.
  if (auto m = parseWrapped<ModelData>(text(kModels), "models", kModels))
    modelsDic = std::make_shared<const ModelIndex>(indexModels(m->models));
  if (auto t = parseWrapped<TopicData>(text(kTopicsData), "topics", kTopicsData))
    topicData = std::make_shared<const TopicData>(std::move(*t));
  if (auto g = parseWrapped<GroupTaskLevelData>(text(kGroupLevelData), "groupTaskLevels", kGroupLevelData))
    groupTaskLevelData = std::make_shared<const GroupTaskLevelIndex>(indexGroupTaskLevels(g->groupTaskLevels));
  if (auto g = parseWrapped<GroupTypeLevelData>(text(kGroupTypeLevelData), "groupTypeLevels", kGroupTypeLevelData))
    groupTypeLevelData = std::make_shared<const GroupTypeLevelIndex>(indexGroupTypeLevels(g->groupTypeLevels));
  if (auto g =
          parseWrapped<GroupTopicLevelData>(text(kGroupTopicLevelData), "groupTopicLevels", kGroupTopicLevelData))
    groupTopicLevelData = std::make_shared<const GroupTopicLevelIndex>(indexGroupTopicLevels(g->groupTopicLevels));
  showPriceItem = boolean(kShowPriceItem);
  playBGMNoel = boolean(kPlayBgmNoel);
  rateInCloseButton = boolean(kRateInCloseButton);
  parseInto(packageDetail, text(kPackageDetail), kPackageDetail);
  isEventRequireJoin = boolean(kEventJoinRequired);
  // "0" is the registered default for no override and is not a record, so it is kept away from the
  // parser and eventRewards stays as it was.
  if (std::string r = text(kEventRewards); r != "0") parseInto(eventRewards, r, kEventRewards);
  levelUnlockEvent = whole(kLevelUnlockEvent);
  // Read for completeness; the competitor's outfit mode is kept off.
  (void)text(kCompetitorRandomItemMode);
  if (std::string e = text(kEventMode); !e.empty()) {
    if (auto parsed = parseRecord<EventMode>(e, kEventMode)) {
      // The filter erases and rewrites entries in place, so it has to run on a freshly parsed
      // schedule. Running it again on its own result could not bring back events dropped for an
      // earlier country.
      eventModeData = std::move(*parsed);
      applyEventFilter();
    }
  }

  // Set before the listeners run, so one that calls profileSettings during the notification gets a
  // copy already marked as initialized.
  isInitialize = true;
  if (notification) notification->setEnabled(true);
  settingsRead().notify(*this);
}

FirebaseController::SettingsRead& FirebaseController::settingsRead() {
  // Never destroyed: readers on the persistent root leave it while the program exits.
  static auto* readers = new SettingsRead;
  return *readers;
}

// "ALL" as the country setting is not a wildcard: it admits only events that list "ALL"
// themselves. For an event listing "US" and "FR", the setting "US" admits it while "DE" and "ALL"
// do not. An event listing "ALL" is admitted under every setting, and one with no countries under
// none. Codes are compared exactly, including case.
bool FirebaseController::eventAdmitted(const std::vector<std::string>& countries, std::string_view country) {
  auto has = [&](std::string_view c) { return std::find(countries.begin(), countries.end(), c) != countries.end(); };
  if (country == kAllCountries) return has(kAllCountries);
  return has(kAllCountries) || has(country);
}

// Needs eventModeData to hold a value; GetValue assigns it just before the call.
void FirebaseController::applyEventFilter() {
  auto filter = [&](std::vector<EventModel>& list) {
    std::erase_if(list, [&](const EventModel& e) { return !eventAdmitted(e.countries, country); });
    for (auto& e : list) {
      // 0 or less keeps each event's own unlock level, while 5 sets it to 5 for every event left
      // in the list.
      if (levelUnlockEvent >= 1) e.level_unlock = levelUnlockEvent;
      // The shared rewards replace an event's own list as a whole; the two are not merged.
      if (!eventRewards.rewards.empty()) e.rewards = eventRewards.rewards;
    }
  };
  filter(eventModeData->current);
  filter(eventModeData->next);
}

// The result is a separate copy that a later GetValue does not update, so a holder has to ask
// again after each read. Taken before the first read, it carries the initial values with
// isInitialize false.
ProfileSettings FirebaseController::profileSettings() const {
  ProfileSettings s;
  s.init_soft_currency = init_soft_currency;
  s.init_hard_currency = init_hard_currency;
  s.avatarLevelUnlock = avatarLevelUnlock;
  s.roadMapJson = roadMapJson;
  s.sortItemData = sortItemData;
  s.isInitialize = isInitialize;
  return s;
}


}  // namespace stylora
