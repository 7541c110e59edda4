/*
 * Finds the game's texts and pictures in the built-in resources, the device cache or the content
 * server, and builds the state of a match from them. onInstanceAwake takes the settings, onStart
 * then loads the task list, and StartGame picks a task and loads its topic and item file;
 * LoadOutfitData works on that chosen task. Results come through callbacks, which may run before
 * the call returns when the data is local. Network requests are tied to requests_ and picture
 * decodes to pictureRequests_, and the destructor cancels both because many of the callbacks use
 * this object.
 */
#include "game/data/loading/LoadData.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/net/Endpoints.h"
#include "engine/render/PictureCache.h"
#include "engine/store/PrefStore.h"
#include "game/data/loading/ContentPath.h"
#include "game/data/settings/FirebaseController.h"
#include "game/data/profile/GameManager.h"
#include "game/data/profile/PrefCodec.h"
#include "game/data/catalog/RecordJson.h"

namespace stylora {
namespace fs = std::filesystem;

namespace {
// The result is never null: a missing, empty or unparsable text gives a default T, so callers can
// dereference it without a test. A non-null member means the record is wrapped under that name;
// null means the text is the record itself.
template <class T>
std::shared_ptr<const T> builtInRecord(const char* key, const char* member) {
  auto text = eng::readResourceText(std::string("settings/") + key);
  std::optional<T> parsed;
  if (text && !text->empty())
    parsed = member ? parseWrappedRecord<T>(*text, member, key) : parseRecord<T>(*text, key);
  return std::make_shared<const T>(parsed ? std::move(*parsed) : T{});
}

fs::path defaultCacheRoot() {
  if (auto* app = eng::App::current()) return app->dataDir();
  return fs::temp_directory_path() / "stylora";
}
}  // namespace

// Fills the same five fields as builtInLoadDataSettings; a field added to one needs adding to the
// other.
LoadDataSettings loadDataSettingsOf(const FirebaseController& fc) {
  LoadDataSettings s;
  s.serverApiUrl = fc.serverApiUrl;
  s.serverResourceUrl = fc.serverResourceUrl;
  s.topicData = fc.topicData;
  s.changeLogData = fc.changeLogData;
  s.groupTaskLevelData = fc.groupTaskLevelData;
  return s;
}

LoadDataSettings currentLoadDataSettings() {
  const FirebaseController* fc = FirebaseController::instance();
  return fc ? loadDataSettingsOf(*fc) : builtInLoadDataSettings();
}

LoadDataSettings builtInLoadDataSettings() {
  // The built-in texts never change during a run: parse them once.
  static const auto topics = builtInRecord<TopicData>("topics_data", "topics");
  // A function-local static is built on the first call only, so later calls just copy what is
  // already indexed.
  static const auto changeLog = [] {
    auto log = builtInRecord<ChangeLog>("data_change_log", nullptr);
    return std::make_shared<const ChangeLogIndex>(indexChangeLog(*log));
  }();
  static const auto bands = [] {
    auto data = builtInRecord<GroupTaskLevelData>("group_level_data", "groupTaskLevels");
    return std::make_shared<const GroupTaskLevelIndex>(indexGroupTaskLevels(data->groupTaskLevels));
  }();
  LoadDataSettings s;
  s.serverApiUrl = eng::endpoints().apiUrl;
  s.serverResourceUrl = eng::endpoints().resourceUrl;
  s.topicData = topics;
  s.changeLogData = changeLog;
  s.groupTaskLevelData = bands;
  return s;
}

namespace {
// The members of the top-level object, read without building the document.
class TopLevelKeys : public nlohmann::json::json_sax_t {
public:
  std::vector<std::string> keys;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  // Objects and arrays both add to the depth. The comma expression returns true because a false
  // would stop the parser.
  bool start_object(std::size_t) override { return ++depth_, true; }
  bool key(string_t& k) override {
    // Depth 1 is the inside of the outermost object. In {"types":[{"id":1}]} "types" is seen at
    // depth 1 and kept, while "id" is seen at depth 3 and skipped.
    if (depth_ == 1) keys.push_back(k);
    return true;
  }
  bool end_object() override { return --depth_, true; }
  bool start_array(std::size_t) override { return ++depth_, true; }
  bool end_array() override { return --depth_, true; }
  // Returning false makes sax_parse report failure, which holdsDefiningMembers passes on.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
  int depth_ = 0;
};

// The top-level members without which a text is not the named file. An empty list means that
// nothing is required.
std::vector<std::string_view> definingMembers(DataFileKind kind) {
  switch (kind) {
    case DataFileKind::Tasks: return {"tasks", "types"};
    case DataFileKind::Topic: return {"types"};
    case DataFileKind::Outfit: return {"list_outfit_good", "list_outfit_bad"};
    case DataFileKind::Other: break;
  }
  return {};
}
}  // namespace

// All the wanted members must be present, but only their names are looked at: an empty list or a
// null value still passes. Names of kind Other pass without the text being read.
bool holdsDefiningMembers(std::string_view fileName, std::string_view text, std::string_view source) {
  auto wanted = definingMembers(dataFileKind(fileName));
  if (wanted.empty()) return true;
  TopLevelKeys sax;
  if (!nlohmann::json::sax_parse(text, &sax)) return false;
  for (std::string_view member : wanted) {
    if (std::find(sax.keys.begin(), sax.keys.end(), member) == sax.keys.end()) {
      eng::logWarning(source, ": no \"", member, "\", so it is not ", fileName);
      return false;
    }
  }
  return true;
}

bool isValidDataFile(std::string_view fileName, std::string_view text, std::string_view source) {
  // A valid JSON text that is some other record (a proxy's {"error": ...}) would parse into an empty
  // record; it must hold what makes the file what its name says.
  bool parses = false;
  // Each kind goes through the same parser that its later reader uses, so a text accepted here
  // also parses there.
  switch (dataFileKind(fileName)) {
    case DataFileKind::Tasks: parses = parseRecord<TaskData>(text, source).has_value(); break;
    case DataFileKind::Topic: parses = parseRecord<ItemData>(text, source).has_value(); break;
    case DataFileKind::Outfit: parses = parseListOutfitData(text, source).has_value(); break;
    case DataFileKind::Other: break;
  }
  // The member test runs only after a successful parse, since it walks the whole text a second
  // time.
  if (dataFileKind(fileName) != DataFileKind::Other) return parses && holdsDefiningMembers(fileName, text, source);
  // Only names of kind Other get here, such as the house-ad list. They need to be well-formed JSON
  // within the depth limit, with no demand on their members.
  if (jsonNestingDepth(text) > kMaxJsonDepth || !nlohmann::json::accept(text)) {
    eng::logWarning(source, ": not JSON");
    return false;
  }
  return true;
}

// Both sides must agree about type 1, the dress set. A task with filter_types {1, 4} takes only
// outfits that have key 1, and a task with {2, 3} takes only outfits without it.
bool outfitFitsTask(const Outfit& outfit, const Task& task) {
  bool dressesSet = std::find(task.filter_types.begin(), task.filter_types.end(), 1) != task.filter_types.end();
  return dressesSet == (outfit.count(1) > 0);
}

LoadData::LoadData(fs::path cacheRoot) : cache_(cacheRoot.empty() ? defaultCacheRoot() : std::move(cacheRoot)) {}

LoadData::~LoadData() {
  // The pending callbacks and the settings listener capture this object, so they have to be gone
  // before its members are.
  requests_.cancelAll();
  pictureRequests_.cancelAll();
  FirebaseController::settingsRead().remove(settingsListener_);
}

void LoadData::onInstanceAwake() {
  // The settings are taken at once so that onStart has some to work with; the listener then
  // replaces them whenever a later read is announced.
  settings = currentLoadDataSettings();
  settingsListener_ =
      FirebaseController::settingsRead().add([this](const FirebaseController& fc) { ReadSettings(fc); });
}

void LoadData::ReadSettings(const FirebaseController& fc) {
  // Only the settings and the topic index change here. taskData stays as it was loaded, and so
  // does the topic of a match already chosen.
  settings = loadDataSettingsOf(fc);
  // The topic list is the settings' own: a match started after the read offers the topics it names.
  auto now = activeSettings();
  topicData = now.topicData ? indexTopics(now.topicData->topics) : TopicIndex{};
}

void LoadData::onStart() {
  if (isDuplicate()) return;
  // A run killed mid-download leaves its temporary copy behind; nothing will ever finish it.
  eng::sweepUnfinishedAtomicWrites(cache_.root());
  // Must follow the sweep: it can start a download that writes its own temporary file into the
  // same folder.
  LoadTaskData();
}

// ---------------------------------------------------------------- texts

void LoadData::LoadTextInternal(const std::string& fileName, const TextCallback& callback) {
  // The callback runs before this returns. GetText, GetTasksData and LoadOutfit depend on that,
  // because they capture local variables by reference. An empty string stands for a refused name
  // as well as a missing resource.
  std::string text;
  if (acceptContentPath(fileName, "built-in text"))
    text = eng::readResourceText(dataResourceName(fileName)).value_or(std::string());
  callback(text);
}

void LoadData::LoadTextExternal(const fs::path& fullPath, const TextCallback& callback) {
  // A failed read arrives as an empty string, as it does from LoadTextInternal.
  callback(eng::readFileText(fullPath).value_or(std::string()));
}

// Answers with the checked text, or with an empty string when the name is refused, the request
// fails or the reply is not the file it was asked for. isWrite decides whether a good reply is
// also stored in the cache.
void LoadData::LoadTextOnServer(const std::string& fileName, TextCallback callback, bool isWrite) {
  if (!acceptContentPath(fileName, "server data file")) {
    callback(std::string());
    return;
  }
  // The base is joined as it stands, so it has to end in a slash: a base ending in "/" and the
  // name "topic_3.json" give an address ending in "/export/topic_3.json".
  std::string url = activeSettings().serverApiUrl + "export/" + encodeUrlPath(fileName);
  // A copy for the callback, which then needs nothing from this object to store the reply.
  DeviceCache cache = cache_;
  eng::http().getText(
      url,
      [fileName, url, isWrite, cache, callback = std::move(callback)](bool ok, std::string text) {
        if (!ok) {
          eng::logWarning("Data file not fetched: ", fileName);
          callback(std::string());
          return;
        }
        if (text.empty() || !isValidDataFile(fileName, text, url)) {
          eng::logWarning("Data file from the server is not ", fileName, "; not kept");
          callback(std::string());
          return;
        }
        // The caller has the reply before the cache does: a failed write changes nothing for it.
        callback(text);
        if (isWrite) cache.write(fileName, text);
      },
      {}, &requests_);
}

// Returns the cached text only after it has been checked, otherwise an empty string. An empty file
// counts as missing and stays where it is, while one that fails the check is moved aside so that
// it is not checked again on the next request.
std::string LoadData::deviceData(const std::string& fileName) {
  auto text = cache_.readText(fileName);
  if (!text || text->empty()) return std::string();
  if (!isValidDataFile(fileName, *text, "device copy of " + fileName)) {
    cache_.moveAside(fileName, "does not parse");
    return std::string();
  }
  return std::move(*text);
}

// Tries the device copy, then the built-in text, then the server, and stops at the first that is
// not empty. A server reply is written to the cache, so the next call for that name is answered
// from the device.
void LoadData::GetText(const std::string& fileName, TextCallback callback) {
  std::string device = deviceData(fileName);
  if (!device.empty()) {
    callback(device);
    return;
  }
  std::string builtIn;
  LoadTextInternal(fileName, [&](const std::string& t) { builtIn = t; });
  if (!builtIn.empty()) {
    callback(builtIn);
    return;
  }
  LoadTextOnServer(fileName, std::move(callback), true);
}

void LoadData::GetAPIResource(const std::string& url, TextCallback callback) {
  // The text is handed on as received, without the data file checks, and the callback runs only
  // when the request succeeds.
  eng::http().getText(
      url,
      [callback = std::move(callback)](bool ok, std::string text) {
        if (!ok) {
          eng::logError("Errrrrrorrrr");
          return;
        }
        callback(text);
      },
      {}, &requests_);
}

// ---------------------------------------------------------------- pictures

void LoadData::LoadSprite(const std::string& contentPath, int inLocal, SpriteCallback callback, float pixelsPerUnit,
                          bool now) {
  // Named after its content path without ".bytes", so the tree dump and checks can tell pictures apart.
  auto toSprite = [callback, pixelsPerUnit, name = pictureResourceName(contentPath)](std::shared_ptr<eng::Texture> tex) {
    // A missing texture becomes a null sprite, so that the caller still hears of the failure.
    callback(tex ? eng::Sprite::create(std::move(tex), pixelsPerUnit, name) : nullptr);
  };
  // Only the value 1 marks a picture as built in; any other value goes straight to the cache and
  // the server.
  if (inLocal != 1) {
    LoadTextureDynamic(contentPath, toSprite);
    return;
  }
  // The now flag matters on this path alone. Pictures from the cache or the server are decoded
  // asynchronously whatever it says.
  GetTextureInternal(
      contentPath,
      [this, contentPath, toSprite](std::shared_ptr<eng::Texture> tex) {
        if (tex) {
          toSprite(std::move(tex));
          return;
        }
        // Marked built in but not packed: the cache or the server may still have it.
        LoadTextureDynamic(contentPath, toSprite);
      },
      now);
}

namespace {
// Keys of the shared picture cache: a content path's current copy (the device cache's, which is the
// server's once fetched), and a server reply still being checked.
std::string contentKey(const std::string& contentPath) { return "content:" + contentPath; }
// Kept apart from the content key so that a reply under check cannot take the place of the current
// picture. fetchPicture shares it under the content key once it has decoded.
std::string serverKey(const std::string& contentPath) { return "server:" + contentPath; }
}  // namespace

void LoadData::GetTextureInternal(const std::string& contentPath, const TextureCallback& callback, bool now) {
  // The empty path gets no callback at all, so a caller that waits for an answer has to test for
  // it first, as LoadItem does.
  if (contentPath.empty()) return;
  if (!acceptContentPath(contentPath, "built-in picture")) {
    callback(nullptr);
    return;
  }
  const std::string resource = pictureResourceName(contentPath);
  // Null without a warning, because LoadSprite takes it as the cue to try the cache and the
  // server.
  if (!eng::findResource(resource)) {
    callback(nullptr);
    return;
  }
  // Shared with every renderer and cell that shows it; decoded off the main thread unless someone
  // holds it already, or it is wanted on screen in the next frame (a decode of a built-in picture
  // takes a millisecond or two; the worker's answer would come a frame later).
  if (now) {
    auto tex = eng::pictures().get(resource);
    if (!tex) eng::logWarning("Built-in picture does not decode: ", contentPath);
    callback(std::move(tex));
    return;
  }
  eng::pictures().getAsync(
      resource,
      [contentPath, callback](std::shared_ptr<eng::Texture> tex) {
        if (!tex) eng::logWarning("Built-in picture does not decode: ", contentPath);
        callback(std::move(tex));
      },
      &pictureRequests_);
}

// Looks on the device first and on the server second. The server is asked when there is no device
// copy, or when the copy gave no texture, so there is at most one fetch for each call.
void LoadData::LoadTextureDynamic(const std::string& contentPath, TextureCallback callback) {
  if (cache_.exists(contentPath)) {
    LoadTextureExternal(contentPath, [this, contentPath, callback](std::shared_ptr<eng::Texture> tex) {
      if (tex) {
        callback(std::move(tex));
        return;
      }
      // LoadTextureExternal moved the bad copy aside; fetch a good one.
      LoadTextureOnServer(contentPath, callback);
    });
    return;
  }
  LoadTextureOnServer(contentPath, std::move(callback));
}

void LoadData::LoadTextureExternal(const std::string& contentPath, const TextureCallback& callback) {
  // A picture already in memory answers at once, with no file access. That includes one
  // fetchPicture has just shared, even if it is not yet on disk.
  if (auto held = eng::pictures().find(contentKey(contentPath))) {
    callback(std::move(held));
    return;
  }
  auto file = cache_.resolve(contentPath);
  if (!file) {
    callback(nullptr);
    return;
  }
  DeviceCache cache = cache_;
  // The reader captures only the path, by value, so it does not depend on this object while it
  // runs elsewhere.
  eng::pictures().decodeAsync(
      contentKey(contentPath), [file = *file] { return eng::readFileBytes(file); },
      [cache, contentPath, callback](std::shared_ptr<eng::Texture> tex, bool hadBytes) {
        // Only bytes that were read and did not decode prove the copy bad. A file that could not
        // be read stays in place, since the reason may pass.
        if (!tex && hadBytes) cache.moveAside(contentPath, "not a picture");
        callback(std::move(tex));
      },
      &pictureRequests_);
}

// Calls done with both the bytes and the texture, or with two nulls on failure. The bytes belong
// to the shared reply, so a receiver that needs them later must copy them.
void LoadData::fetchPicture(const std::string& contentPath,
                            std::function<void(const std::vector<uint8_t>*, std::shared_ptr<eng::Texture>)> done) {
  // A refused name or a missing network is answered before this returns.
  if (!acceptContentPath(contentPath, "server picture") || !eng::http().hasNetwork()) {
    done(nullptr, nullptr);
    return;
  }
  std::string url = activeSettings().serverResourceUrl + pictureServerPath(contentPath);
  DeviceCache cache = cache_;
  eng::http().getBytes(
      url,
      [this, contentPath, cache, done = std::move(done)](bool ok, std::vector<uint8_t> bytes) {
        if (!ok) {
          eng::logWarning("Picture not fetched: ", contentPath);
          done(nullptr, nullptr);
          return;
        }
        // Checked by decoding, off the main thread, before anyone sees or keeps it.
        auto reply = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
        eng::pictures().decodeAsync(
            serverKey(contentPath), [reply] { return std::optional<std::vector<uint8_t>>(*reply); },
            [contentPath, cache, reply, done](std::shared_ptr<eng::Texture> tex, bool) {
              if (!tex) {
                eng::logWarning("Picture from the server does not decode: ", contentPath, "; not kept");
                done(nullptr, nullptr);
                return;
              }
              // Shared before done runs, so that code started from done already finds the new
              // picture under its content key. It must also come before the next line, which moves
              // the texture away.
              eng::pictures().share(contentKey(contentPath), tex);
              done(reply.get(), std::move(tex));
              // Stores the bytes as received, not encoded again. It comes last because a failed
              // write is only logged and must not hold back a picture that is already good.
              cache.write(contentPath, std::string_view(reinterpret_cast<const char*>(reply->data()), reply->size()));
            },
            &pictureRequests_);
      },
      {}, &requests_);
}

void LoadData::LoadTextureOnServer(const std::string& contentPath, TextureCallback callback) {
  fetchPicture(contentPath, [callback = std::move(callback)](const std::vector<uint8_t>*,
                                                             std::shared_ptr<eng::Texture> tex) { callback(tex); });
}

// Uses the same route as a texture request, so bytes that do not decode as a picture arrive as
// null here too.
void LoadData::LoadByteOnServer(const std::string& contentPath, BytesCallback callback) {
  fetchPicture(contentPath, [callback = std::move(callback)](const std::vector<uint8_t>* bytes,
                                                             std::shared_ptr<eng::Texture>) { callback(bytes); });
}

// thumb_top holds either a picture path or one of two markers. The markers and the empty value
// mean that there is no second picture to load.
bool LoadData::isBackPicture(const std::string& thumbTop) {
  return !thumbTop.empty() && thumbTop != kMarkerItemHead && thumbTop != kMarkerBlack;
}

void LoadData::LoadItem(const Item& item, ItemCallback callback, bool now) {
  // Shared by the callbacks of both pictures, which may finish in either order. With a back
  // picture wanted, a front that arrives first is held until the back is there. If the back fails
  // first, the item is reported with nulls, and reported makes the later front be ignored.
  struct Join {
    std::shared_ptr<eng::Sprite> front, back;
    bool wantBack = false;
    bool reported = false;
    ItemCallback callback;
    void arrived(std::shared_ptr<eng::Sprite> s, bool isFront) {
      if (reported) return;
      if (!s) {
        // One picture failed: the item cannot be shown. Report it once, with nothing.
        reported = true;
        callback(nullptr, nullptr);
        return;
      }
      (isFront ? front : back) = std::move(s);
      // Not complete yet; the other picture's callback will finish the job.
      if (!front || (wantBack && !back)) return;
      reported = true;
      callback(front, back);
    }
  };
  auto join = std::make_shared<Join>();
  // Has to be set before the first LoadSprite. That call may answer before it returns, and the
  // item would then be reported as complete without its back picture.
  join->wantBack = isBackPicture(item.thumb_top);
  join->callback = std::move(callback);
  // An item without a main picture counts as failed, and its back picture is not requested.
  if (item.image.empty()) {
    join->arrived(nullptr, true);
    return;
  }
  LoadSprite(
      item.image, item.in_local, [join](std::shared_ptr<eng::Sprite> s) { join->arrived(std::move(s), true); },
      100.f, now);
  if (join->wantBack)
    LoadSprite(
        item.thumb_top, item.in_local, [join](std::shared_ptr<eng::Sprite> s) { join->arrived(std::move(s), false); },
        100.f, now);
}

std::shared_ptr<eng::Sprite> LoadData::LoadMask(const eng::Sprite& sprite) { return eng::makeMaskSprite(sprite, 0.002f); }

// ---------------------------------------------------------------- catalog

std::optional<int> LoadData::changeLogVersion(const std::string& fileName) const {
  // No change log and no entry both give nullopt, which GetTasksData and CheckAvailableUpdate take
  // to mean that nothing newer is known.
  auto settings = activeSettings();
  if (settings.changeLogData)
    if (const DataVersion* v = settings.changeLogData->find(fileName)) return v->version;
  eng::logWarning("Change log has no entry for ", fileName);
  return std::nullopt;
}

void LoadData::LoadTaskData() {
  auto settings = activeSettings();
  topicData = settings.topicData ? indexTopics(settings.topicData->topics) : TopicIndex{};
  // Stays false until the callback below has run, which happens inside GetTasksData when no
  // download is needed and after the reply otherwise.
  taskDataReady_ = false;
  GetTasksData("tasks.json", [this] {
    // Tasks without a usable topic are dropped before the data is marked ready, so nobody who
    // waits for the flag sees them.
    RemoveNotExistTopic();
    typeData = indexTypes(taskData.types);
    taskDataReady_ = true;
  });
}

void LoadData::GetTasksData(const std::string& fileName, std::function<void()> done) {
  // Parsed once here rather than through deviceData: this runs on every cold start.
  TaskData device;
  if (auto text = cache_.readText(fileName); text && !text->empty()) {
    // The parse and the member test are those of isValidDataFile, done here so that the parsed
    // record can be kept instead of parsed again.
    auto parsed = parseRecord<TaskData>(*text, "device copy of " + fileName);
    if (parsed && holdsDefiningMembers(fileName, *text, "device copy of " + fileName))
      device = std::move(*parsed);
    else
      cache_.moveAside(fileName, "does not parse");
  }
  TaskData builtIn;
  LoadTextInternal(fileName, [&](const std::string& text) {
    if (!text.empty()) builtIn = parseRecord<TaskData>(text, "built-in " + fileName).value_or(TaskData{});
  });
  // The higher version wins and the device copy wins a tie. With 5 on the device and 7 built in,
  // the built-in data is used.
  taskData = device.version >= builtIn.version ? std::move(device) : std::move(builtIn);

  auto newest = changeLogVersion(fileName);
  // Continues the example: if the change log says 7, the data is current and done runs at once; if
  // it says 8, the file is fetched.
  if (!newest || taskData.version >= *newest) {
    done();
    return;
  }
  LoadTextOnServer(
      fileName,
      [this, fileName, done = std::move(done)](const std::string& text) {
        if (!text.empty()) {
          // A failed fetch or parse leaves the local data chosen above in place. done runs either
          // way, so the game can start without a network.
          if (auto parsed = parseRecord<TaskData>(text, "server " + fileName)) taskData = std::move(*parsed);
        }
        done();
      },
      true);
}

void LoadData::RemoveNotExistTopic() {
  // Collects each topic once, and only from tasks whose category_id is 1; a topic named solely by
  // other tasks is not tested.
  std::vector<int> topics;
  for (const Task& t : taskData.tasks)
    if (t.category_id == 1 && std::find(topics.begin(), topics.end(), t.require_topic) == topics.end())
      topics.push_back(t.require_topic);
  for (int id : topics) {
    // Only whether the built-in text is there and not empty matters: look at the file, do not read it.
    if (eng::resourceSize(dataResourceName(topicFileName(id))).value_or(0) > 0) continue;
    // Matches on the topic alone, so tasks of other categories that need the missing topic are
    // removed as well.
    std::erase_if(taskData.tasks, [id](const Task& t) { return t.require_topic == id; });
  }
  eng::logInfo("CheckDone");
}

bool LoadData::StartGame(int topicId) {
  // The result only says whether a task was chosen. Whether its item file could be loaded is told
  // later through transitionStartLoad or topicFileFailed, either of which may run before this
  // returns.
  auto settings = activeSettings();
  if (settings.groupTaskLevelData)
    if (auto band = bandForWins(*settings.groupTaskLevelData, GameManager::winCount()))
      if (GameManager::instance()) GameManager::instance()->groupTaskLevel = *band;
  // A uniform pick among the topic's tasks: the same odds as drawing from the whole list until one
  // matches, without spinning for ever when the topic has none.
  std::vector<const Task*> candidates;
  for (const Task& t : taskData.tasks)
    if (t.require_topic == topicId) candidates.push_back(&t);
  if (candidates.empty()) {
    eng::logError("StartGame: topic ", topicId, " has no task");
    return false;
  }
  // range must leave out its upper bound here: three candidates need an index from 0 to 2. The
  // task is copied, so a later change to taskData does not touch the running match.
  task = *candidates[size_t(eng::random().range(0, int(candidates.size())))];
  if (transitionTaskName) transitionTaskName(task.name.en);
  // GetTopic and the item file both go by task.require_topic, so they have to follow the pick.
  GetTopic();
  GetTopicData(topicFileName(task.require_topic), [this](const std::string& done) {
    // Without its item file the match cannot be dressed: stay in the menu and say so.
    if (done.empty()) {
      eng::logError("StartGame: the item file of topic ", task.require_topic, " could not be loaded");
      if (topicFileFailed) topicFileFailed();
      return;
    }
    if (transitionStartLoad) transitionStartLoad();
  });
  return true;
}

void LoadData::GetTopic() {
  if (const Topic* t = topicData.find(task.require_topic)) {
    topic = *t;
  } else {
    eng::logError("GetTopic: topic ", task.require_topic, " is not in the topic list");
    // Cleared so that the previous match's topic does not linger; the factor index below is then
    // rebuilt from the empty topic.
    topic = Topic{};
  }
  topicsFactorTypes = indexFactors(topic.factor_types);
}

void LoadData::GetTopicData(const std::string& fileName, TextCallback callback) {
  // Shared by all three sources. itemData is replaced only after a successful parse, so a failure
  // keeps the old items and tells the caller with an empty string. "Done" is merely a text that is
  // not empty.
  auto apply = [this, fileName, callback = std::move(callback)](const std::string& text) {
    if (!text.empty()) {
      if (auto parsed = parseRecord<ItemData>(text, fileName)) {
        itemData = std::move(*parsed);
        callback("Done");
        return;
      }
    }
    callback(std::string());
  };
  // Outside event mode the built-in file is the only source; neither the cache nor the server is
  // asked.
  if (!isEventMode) {
    LoadTextInternal(fileName, apply);
    return;
  }
  if (std::string device = deviceData(fileName); !device.empty()) {
    apply(device);
    return;
  }
  // The hook, when set, names the topic to fetch; without it the task's own topic is used.
  int eventTopic = currentEventTopic ? currentEventTopic() : task.require_topic;
  LoadTextOnServer(topicFileName(eventTopic), apply, true);
}

void LoadData::LoadOutfitData() { LoadOutfit(task.require_topic); }

void LoadData::LoadOutfit(int topicId) {
  std::string fileName = outfitFileName(topicId);
  std::string text;
  // Event mode reads the device copy only, and no download is started from here.
  if (isEventMode)
    text = deviceData(fileName);
  else
    LoadTextInternal(fileName, [&](const std::string& t) { text = t; });
  // With no usable text, the outfit lists keep what they held before.
  if (text.empty()) return;
  auto parsed = parseListOutfitData(text, fileName);
  if (!parsed) return;

  std::string id = std::to_string(topicId);
  std::string versionKey = GameManager::OUTFIT_LOADED_VERSION + id;
  // The used lists hold positions in the outfit file, which mean nothing once a newer file has
  // other outfits there, so they are deleted. The default of -1 makes a first load count as newer
  // even for version 0.
  if (eng::prefs().getInt(versionKey, -1) < parsed->version) {
    eng::prefs().deleteKey(GameManager::COMPETITOR_GOOD_OUTFIT_USED + id);
    eng::prefs().deleteKey(GameManager::COMPETITOR_BAD_OUTFIT_USED + id);
    eng::prefs().setInt(versionKey, parsed->version);
  }
  listOutfitGood.clear();
  // The key is the outfit's position in the file. It stays the same when others are pruned, so the
  // stored used numbers keep pointing at the right outfits.
  for (size_t i = 0; i < parsed->list_outfit_good.size(); ++i) listOutfitGood[int(i)] = parsed->list_outfit_good[i];
  listOutfitBad.clear();
  for (size_t i = 0; i < parsed->list_outfit_bad.size(); ++i) listOutfitBad[int(i)] = parsed->list_outfit_bad[i];
  RemoveNotFitAndUsedOutfit(topicId);
}

void LoadData::RemoveNotFitAndUsedOutfit(int topicId) {
  std::string id = std::to_string(topicId);
  // With outfits 0, 1 and 2 and a used list of 1, outfits 0 and 2 remain under their old numbers.
  // A used number that is not in the map is ignored. Fit is judged against the current task, so
  // that must be chosen before outfits are loaded.
  auto prune = [this](std::map<int, Outfit>& outfits, const std::string& usedKey) {
    for (int used : getIntList(usedKey)) outfits.erase(used);
    std::erase_if(outfits, [this](const auto& entry) { return !outfitFitsTask(entry.second, task); });
  };
  prune(listOutfitGood, GameManager::COMPETITOR_GOOD_OUTFIT_USED + id);
  prune(listOutfitBad, GameManager::COMPETITOR_BAD_OUTFIT_USED + id);
}

// Answers once, before returning: 2 when the device has no usable item file, 1 when it has one but
// that file is out of date or the outfit file is missing or out of date, and 0 otherwise.
void LoadData::CheckAvailableUpdate(int topicId, const std::function<void(int)>& callback) {
  // A file the change log does not list cannot be known to be stale.
  auto stale = [this](const std::string& fileName, int version) {
    auto newest = changeLogVersion(fileName);
    return newest && version < *newest;
  };
  std::string outfitName = outfitFileName(topicId);
  bool needUpdate = false;
  std::string outfit = deviceData(outfitName);
  if (outfit.empty()) {
    needUpdate = true;
  } else {
    auto parsed = parseListOutfitData(outfit, outfitName);
    // Remembered rather than reported at once, because a missing item file outranks it with a 2.
    needUpdate = !parsed || stale(outfitName, parsed->version);
  }
  std::string topicName = topicFileName(topicId);
  std::string items = deviceData(topicName);
  if (items.empty()) {
    callback(2);
    return;
  }
  auto parsed = parseRecord<ItemData>(items, topicName);
  if (!parsed) {
    callback(2);
    return;
  }
  // With item version 3 on the device and 4 in the change log this gives 1; with 4 in both, the
  // outfit file decides.
  callback(stale(topicName, parsed->version) || needUpdate ? 1 : 0);
}

}  // namespace stylora
