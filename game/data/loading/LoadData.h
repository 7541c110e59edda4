#pragma once
// The content loader: for every data file and picture it picks the copy built into the game, the copy
// in the device cache or a fresh one from the content server, keeps the cache filled, turns picture
// bytes into sprites and holds the indexes of the current match's content.
//
// Main thread only. A callback may run before the call returns or later from the frame loop. Pictures
// go through the shared picture cache (engine/render/PictureCache.h): one that someone already shows
// arrives within the call, as the same texture; any other is read and decoded off the main thread
// (built-in, device cache and server copies alike) and arrives from the frame loop, so loading a
// screenful of thumbnails never stalls a frame. Requests and decodes still running when the loader
// goes away are cancelled and their callbacks never run. Delivered textures are shared and
// read-only: paint on a copy (Texture::copy).
//
// What comes from the server is checked before anyone trusts it: a data file that does not parse as
// the record it names, or a picture that does not decode (a captive-portal page, a cut-off body), is a
// failure and never reaches the cache. A cached copy that no longer parses or decodes is moved aside
// and the next copy in line is used.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/Http.h"
#include "engine/render/PictureCache.h"
#include "engine/render/Texture.h"
#include "engine/scene/SingleInstance.h"
#include "game/data/catalog/CatalogIndex.h"
#include "game/data/loading/DeviceCache.h"
#include "game/data/catalog/Records.h"

namespace stylora {

// The remote settings the loader reads: at creation those of FirebaseController, or, when there is
// none (tools, benchmarks), the built-in setting texts and the addresses in use
// (builtInLoadDataSettings); then those of every settings read.
struct LoadDataSettings {
  std::string serverApiUrl;       // ends in "/"; data files under "export/"
  std::string serverResourceUrl;  // ends in "/"; pictures by content path
  std::shared_ptr<const TopicData> topicData;
  std::shared_ptr<const ChangeLogIndex> changeLogData;
  std::shared_ptr<const GroupTaskLevelIndex> groupTaskLevelData;
};
class FirebaseController;
LoadDataSettings currentLoadDataSettings();
LoadDataSettings builtInLoadDataSettings();
LoadDataSettings loadDataSettingsOf(const FirebaseController& settings);

class LoadData : public eng::SingleInstance<LoadData, true> {
public:
  using TextCallback = std::function<void(const std::string& text)>;
  using TextureCallback = std::function<void(std::shared_ptr<eng::Texture>)>;
  using SpriteCallback = std::function<void(std::shared_ptr<eng::Sprite>)>;
  // Null when no bytes came.
  using BytesCallback = std::function<void(const std::vector<uint8_t>* bytes)>;
  using ItemCallback = std::function<void(std::shared_ptr<eng::Sprite> front, std::shared_ptr<eng::Sprite> back)>;

  static constexpr const char* LAST_TOPIC = "LAST_TOPIC";
  // thumb_top values that mark how the wardrobe layers an item; they are never loaded as pictures.
  static constexpr const char* kMarkerItemHead = "uploads/item/item_head.png.bytes";
  static constexpr const char* kMarkerBlack = "uploads/item/black.png.bytes";

  // The cache lives in `cacheRoot`; empty means the app's data folder.
  explicit LoadData(std::filesystem::path cacheRoot = {});
  ~LoadData() override;

  // Takes the settings in force and follows every later read.
  void onInstanceAwake() override;
  // Settles the task file and the topic index once, when the object starts.
  void onStart() override;
  // A settings read: the addresses, the change log, the level groups and the topic list follow it.
  void ReadSettings(const FirebaseController& settings);

  // ---- Texts
  void LoadTextInternal(const std::string& fileName, const TextCallback& callback);
  void LoadTextExternal(const std::filesystem::path& fullPath, const TextCallback& callback);
  void LoadTextOnServer(const std::string& fileName, TextCallback callback, bool isWrite);
  void GetText(const std::string& fileName, TextCallback callback);
  // On failure logs "Errrrrrorrrr" and reports nothing, as the leaderboard request expects.
  void GetAPIResource(const std::string& url, TextCallback callback);

  // ---- Pictures
  // Built-in pictures decode off the main thread and arrive from the frame loop, unless `now`: then
  // a picture built in arrives within the call (one the player is waiting to see in the next frame).
  void LoadSprite(const std::string& contentPath, int inLocal, SpriteCallback callback, float pixelsPerUnit,
                  bool now = false);
  void GetTextureInternal(const std::string& contentPath, const TextureCallback& callback, bool now = false);
  void LoadTextureDynamic(const std::string& contentPath, TextureCallback callback);
  void LoadTextureExternal(const std::string& contentPath, const TextureCallback& callback);
  void LoadTextureOnServer(const std::string& contentPath, TextureCallback callback);
  void LoadByteOnServer(const std::string& contentPath, BytesCallback callback);
  // Reports once the front picture, and the back picture when one was asked for, have arrived, or
  // once with two nulls as soon as one of them failed (a failure is never cached, so a later call
  // tries again). `now` as for LoadSprite.
  void LoadItem(const Item& item, ItemCallback callback, bool now = false);
  static bool isBackPicture(const std::string& thumbTop);
  static std::shared_ptr<eng::Sprite> LoadMask(const eng::Sprite& sprite);

  // ---- Catalog and match content
  void LoadTaskData();
  void RemoveNotExistTopic();
  // False (logged) when the topic has no task: nothing is started.
  bool StartGame(int topicId);
  void GetTopic();
  void GetTopicData(const std::string& fileName, TextCallback callback);
  void LoadOutfitData();
  void LoadOutfit(int topicId);
  void RemoveNotFitAndUsedOutfit(int topicId);
  void CheckAvailableUpdate(int topicId, const std::function<void(int)>& callback);

  // ---- Indexes
  TaskData taskData;
  TopicIndex topicData;
  TypeIndex typeData;
  Task task;
  Topic topic;
  FactorIndex topicsFactorTypes;
  ItemData itemData;
  std::map<int, Outfit> listOutfitGood;
  std::map<int, Outfit> listOutfitBad;
  bool isEventMode = false;

  // True once the task file is settled (at once, or when the server answered).
  bool taskDataReady() const { return taskDataReady_; }

  // ---- What the loader needs from others, filled by whoever owns them.
  LoadDataSettings settings = builtInLoadDataSettings();
  // Tools and tests may hand in their own settings instead; unset, `settings` is used.
  std::function<LoadDataSettings()> settingsSource;
  // The transition screen: the task name to show and the start of its loading.
  std::function<void(const std::string& taskName)> transitionTaskName;
  std::function<void()> transitionStartLoad;
  // Told instead when StartGame's item file failed to load (no transition starts).
  std::function<void()> topicFileFailed;
  // The main menu's current event topic (the event match's item file comes from the server by it).
  std::function<int()> currentEventTopic;

  DeviceCache& cache() { return cache_; }
  const DeviceCache& cache() const { return cache_; }

private:
  void GetTasksData(const std::string& fileName, std::function<void()> done);
  // The device copy of a data file, "" when missing, empty or no longer valid (then moved aside).
  std::string deviceData(const std::string& fileName);
  // The server's picture, decoded once; both null on any failure.
  void fetchPicture(const std::string& contentPath,
                    std::function<void(const std::vector<uint8_t>*, std::shared_ptr<eng::Texture>)> done);
  std::optional<int> changeLogVersion(const std::string& fileName) const;

  LoadDataSettings activeSettings() const { return settingsSource ? settingsSource() : settings; }

  DeviceCache cache_;
  eng::HttpOwner requests_;
  int settingsListener_ = 0;
  eng::PictureRequests pictureRequests_;
  bool taskDataReady_ = false;
};

// Whether a data file's text is the record its name says (tasks, topic items, outfits; any JSON
// text for other names): it parses as that record and holds the record's defining members ("tasks"
// and "types" of the task file, the item "types" of a topic file, both outfit lists of an outfit
// file). Logs one line naming `source` when it is not.
bool isValidDataFile(std::string_view fileName, std::string_view text, std::string_view source);
bool holdsDefiningMembers(std::string_view fileName, std::string_view text, std::string_view source);

// The competitor-outfit fit rule: an outfit with a dress fits only tasks that dress type 1, and an
// outfit without one only tasks that do not.
bool outfitFitsTask(const Outfit& outfit, const Task& task);

}  // namespace stylora
