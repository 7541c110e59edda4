/*
 * Checks a resource root and, when one is given, a server root for consistency, and gathers what
 * it finds as lines of text in one report instead of stopping at the first problem. A single
 * checker object runs fixed stages over shared state: settings and tasks are read first, the
 * models then supply reference positions, and topics, items and outfits are checked against all of
 * that. The change log follows, then a threaded decode of the pictures and a byte count. Later
 * stages read what earlier ones stored, so the order matters. Exceptions derived from
 * std::exception that escape a stage become one fault at the entry point.
 */
#include "assets/generator/ContentCheck.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "assets/generator/ContentRules.h"
#include "assets/generator/PngPalette.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace content {

// Looks at the first 24 bytes only: the 8-byte signature, a 4-byte chunk length, the name IHDR at
// offset 12, then width at 16 and height at 20. A missing file, a shorter one and another format
// all give nullopt, so a caller that wants to tell them apart must test for the file itself.
std::optional<std::pair<int, int>> pngSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[24];
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return std::nullopt;
  static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!std::equal(sig, sig + 8, h) || std::string(reinterpret_cast<char*>(h + 12), 4) != "IHDR") return std::nullopt;
  // PNG stores its numbers with the high byte first, so the value is built byte by byte whatever
  // the machine's own order. The bytes 00 00 04 38 give 4 * 256 + 56 = 1080.
  auto be = [&](int o) { return int(h[o]) << 24 | int(h[o + 1]) << 16 | int(h[o + 2]) << 8 | int(h[o + 3]); };
  return std::make_pair(be(16), be(20));
}

namespace {

// What the later stages need to know of a type in tasks.json. A parent of 0 means the type stands
// alone.
struct TypeInfo {
  std::string name, category;
  int parent = 0;
};

// Holds the data of one check while its stages run. Use an object for a single run: the report is
// moved out at the end, and the id sets and positions are not reset.
class Checker {
 public:
  Checker(fs::path res, std::optional<fs::path> srv) : res_(std::move(res)), srv_(std::move(srv)) {}

  // The order carries data. Placement needs the categories in types_ from loadTasks, and item
  // placement also needs anchors_ from checkModels. checkTopics and checkChangeLog both read what
  // loadSettings stored.
  CheckReport run() {
    loadSettings();
    loadTasks();
    checkModels();
    checkTopics();
    checkChangeLog();
    decodeEveryPicture();
    sizeUp();
    // The report is a member, so a plain return would copy it with its whole fault list.
    return std::move(report_);
  }

 private:
  fs::path res_;
  std::optional<fs::path> srv_;
  CheckReport report_;
  std::map<int, TypeInfo> types_;
  // The empty starting values let the later loops run over nothing when a file is missing or has
  // the wrong shape. eventMode_ stays null until the server config supplies it, and is tested for
  // being an object before use.
  json topicsData_ = json::array(), models_ = json::array(), changeLog_ = json::object(), eventMode_;
  int tutorialTopic_ = 0;  // 0: the server root does not say
  std::vector<json> tasks_;
  // Kept for the whole run and not per topic, because item ids must not repeat between topics
  // either.
  std::set<int> itemIds_;
  // Edges with x0, y0 the lower values and x1, y1 the higher ones. A picture without width or
  // height gives equal edges, which checkPlacement rejects.
  struct Rect { double x0, y0, x1, y1; };
  std::map<int, Rect> anchors_;  // where model 1 wears each type with a default picture, in design pixels

  void fault(const std::string& where, const std::string& what) { report_.faults.push_back(where + ": " + what); }

  // Reads a JSON file; a missing file gives nullopt (reported when `required`), a broken one is reported.
  std::optional<json> readJson(const fs::path& file, const std::string& label, bool required) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      if (required) fault(label, "missing");
      return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // An empty file is treated like a missing one and not as broken JSON, so an optional file that
    // is empty passes without a fault, while broken text is reported even in an optional file.
    if (text.empty()) {
      if (required) fault(label, "empty");
      return std::nullopt;
    }
    try {
      return json::parse(text);
    } catch (const std::exception& e) {
      fault(label, std::string("not valid JSON (") + e.what() + ")");
      return std::nullopt;
    }
  }

  // Field readers that accept any shape: a record that is not an object, or a field of the wrong kind,
  // reads as the field's initial value, as the game's own reader does.
  static int intOf(const json& j, const char* key, int fallback = 0) {
    // Numbers held as text and booleans do not count as numbers here and give the fallback. A
    // fallback other than 0 lets a caller tell an absent field from a real 0, as the version check
    // against the server files does with -1.
    if (!j.is_object()) return fallback;
    auto it = j.find(key);
    return (it != j.end() && it->is_number()) ? it->get<int>() : fallback;
  }
  static double numOf(const json& j, const char* key) {
    if (!j.is_object()) return 0.0;
    auto it = j.find(key);
    return (it != j.end() && it->is_number()) ? it->get<double>() : 0.0;
  }
  static std::string textOf(const json& j, const char* key) {
    if (!j.is_object()) return std::string();
    auto it = j.find(key);
    return (it != j.end() && it->is_string()) ? it->get<std::string>() : std::string();
  }
  // Returns a copy, so callers can loop straight over the result, and a missing or misshapen list
  // simply gives no turns of the loop.
  static json listOf(const json& j, const char* key) {
    if (!j.is_object()) return json::array();
    auto it = j.find(key);
    return (it != j.end() && it->is_array()) ? *it : json::array();
  }

  void loadSettings() {
    if (auto j = readJson(res_ / "settings/topics_data.json", "settings/topics_data.json", true)) {
      if (j->is_array()) topicsData_ = *j;
      else fault("settings/topics_data.json", "must be a JSON array of topics");
    }
    if (auto j = readJson(res_ / "settings/models.json", "settings/models.json", true)) {
      if (j->is_array()) models_ = *j;
      else fault("settings/models.json", "must be a JSON array of models");
    }
    // Taken in whatever shape it has: listOf gives an empty list if it is not an object, and
    // checkChangeLog then reports the required names as not listed.
    if (auto j = readJson(res_ / "settings/data_change_log.json", "settings/data_change_log.json", true)) changeLog_ = *j;
    if (srv_) {
      // The config is optional. Without it tutorialTopic_ stays 0 and eventMode_ stays null.
      if (auto cfg = readJson(*srv_ / "config.json", "server config.json", false)) {
        // The guided first match is played on this topic (a setting the server sends as text).
        std::string tut = cfg->is_object() ? textOf(*cfg, "topic_id_tutorial") : std::string();
        if (!tut.empty()) {
          try {
            tutorialTopic_ = std::stoi(tut);
          } catch (const std::exception&) {
            fault("server config.json", "topic_id_tutorial is not a whole number");
          }
        }
        // The setting is a JSON document stored as text inside the config, so it has to be parsed
        // a second time.
        std::string em = cfg->is_object() ? textOf(*cfg, "event_mode") : std::string();
        if (!em.empty()) {
          try {
            eventMode_ = json::parse(em);
          } catch (const std::exception&) {
            fault("server config.json", "event_mode is not valid JSON");
          }
        }
      }
    }
  }

  // Fills types_ and tasks_ for the later stages, then checks what can be judged from the task
  // file alone. Topics named by tasks are compared with the topic list later, in checkTopics.
  void loadTasks() {
    auto j = readJson(res_ / "tasks.json", "tasks.json", true);
    if (!j) return;
    std::set<int> taskIds;
    for (const auto& t : listOf(*j, "types")) {
      int id = intOf(t, "id");
      // A repeated id is reported and the later record then replaces the earlier one.
      if (types_.count(id)) fault("tasks.json", "type id " + std::to_string(id) + " is repeated");
      types_[id] = {textOf(t, "name"), textOf(t, "category"), intOf(t, "parent_id")};
    }
    // Parents are checked in a second pass, since a type may name a parent that is listed after
    // it.
    for (const auto& [id, t] : types_)
      if (t.parent && !types_.count(t.parent))
        fault("tasks.json", "type " + std::to_string(id) + " names parent " + std::to_string(t.parent) + ", which is not a type");
    for (const auto& t : listOf(*j, "tasks")) {
      int id = intOf(t, "id");
      // A repeated task is still kept, so its pictures and topic are checked and it is included in
      // the count.
      if (!taskIds.insert(id).second) fault("tasks.json", "task id " + std::to_string(id) + " is repeated");
      tasks_.push_back(t);
    }
    report_.tasks = int(tasks_.size());
    // The normal game only offers a topic when its item file is built in; a task that points elsewhere
    // silently disappears with every other task of that topic.
    std::set<int> reported;
    // Several tasks can share one missing topic, so the set lets only the first of them report it.
    // The insert comes last in the condition and runs only when the file is missing or empty.
    for (const auto& t : tasks_) {
      if (intOf(t, "category_id") != 1) continue;
      int topic = intOf(t, "require_topic");
      std::string file = "topic_" + std::to_string(topic) + ".json";
      std::error_code ec;
      if ((!fs::exists(res_ / file) || fs::file_size(res_ / file, ec) == 0) && reported.insert(topic).second)
        fault("tasks.json", "task " + std::to_string(intOf(t, "id")) + " (category 1) needs the built-in " + file + ", which is missing");
    }
    for (const auto& t : tasks_) {
      std::string where = "tasks.json task " + std::to_string(intOf(t, "id"));
      for (const char* key : {"cover", "background"}) {
        std::string path = textOf(t, key);
        // Cover and background are optional: an absent one is skipped, and only a path that is
        // given must lead to a picture.
        if (path.empty()) continue;
        checkPictureExists(path, intOf(t, "in_local") == 1, where + " " + key);
      }
    }
  }

  // True when the picture was found (and counted).
  bool checkPictureExists(const std::string& contentPath, bool inLocal, const std::string& where, std::optional<std::pair<int, int>>* size = nullptr) {
    // Tested before the path is joined to a root, so a path that is refused here is not opened at
    // all.
    if (!isSafeRelativePath(contentPath)) {
      fault(where, "content path \"" + contentPath + "\" is not a plain relative path");
      return false;
    }
    std::string file = pictureFileOf(contentPath);
    fs::path p;
    // The record's own in_local flag decides which root is searched. Without a server root a
    // server picture passes as true with `size` left unset, which is why callers test `size` as
    // well before they check the placement.
    if (inLocal) p = res_ / file;
    else if (srv_) p = *srv_ / file;
    else return true;  // server-only pictures cannot be looked at without the server root
    auto s = pngSize(p);
    if (!s) {
      // pngSize gives the same answer for a missing file and for one that is no PNG, so existence
      // is tested again to word the fault.
      fault(where, (fs::exists(p) ? "picture is not a PNG: " : "picture missing: ") + std::string(inLocal ? "" : "server ") + file);
      return false;
    }
    // Counts references and not distinct files: a picture named by two records adds 2.
    ++report_.pictures;
    if (size) *size = s;
    return true;
  }

  // Turns a stored position and a pixel size into a rectangle in design pixels, taking the
  // position as the picture's centre. With a four-times position of (1200, 2000) and 2 picture
  // pixels per design pixel, a 400x600 picture is centred at (300, 500) and spans x 200..400 and y
  // 350..650. A type missing from types_ is placed with an empty category.
  Rect placed(int type, double posX, double posY, std::pair<int, int> size) const {
    auto it = types_.find(type);
    std::string category = it != types_.end() ? it->second.category : std::string();
    double k = positionOnFourTimesCanvas(type, category) ? 0.25 : 1.0;
    double scale = picturePixelsPerDesignPixel(type, category);
    double cx = posX * k, cy = posY * k, w = size.first / scale, h = size.second / scale;
    return {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
  }

  // Where the game will draw the picture, in design pixels, given the type's rules: it must lie on the
  // canvas and, for a type the model has a default picture of, sit where the model wears that type.
  void checkPlacement(int type, double posX, double posY, std::pair<int, int> size, const std::string& where) {
    Rect r = placed(type, posX, posY, size);
    // Overhang of up to 2 design pixels is accepted on each side: a left edge at -1.5 passes and
    // one at -2.5 is reported.
    const double tol = 2.0;
    if (r.x1 <= r.x0 || r.y1 <= r.y0 || r.x0 < -tol || r.y0 < -tol || r.x1 > kCanvasWidth + tol || r.y1 > kCanvasHeight + tol) {
      std::ostringstream s;
      s << "picture " << size.first << "x" << size.second << " at (" << posX << ", " << posY << ") lies off the "
        << kCanvasWidth << "x" << kCanvasHeight << " canvas (spans x " << r.x0 << ".." << r.x1 << ", y " << r.y0 << ".." << r.y1 << ")";
      fault(where, s.str());
      // A picture off the canvas gets this one fault and is not also compared with the model.
      return;
    }
    // Types that model 1 has no usable default picture for have nothing to compare with, so the
    // canvas test is all they get.
    auto a = anchors_.find(type);
    if (a == anchors_.end()) return;
    const Rect& d = a->second;
    // Only the centres are compared across, with up to 60 design pixels allowed, while the height
    // ranges merely have to overlap. If the model wears the type at y 300..700 around x 540, a
    // picture at y 650..900 around x 590 passes (50 apart, overlapping from 650 to 700), but one
    // starting at y 700 fails, because touching edges do not overlap.
    double dx = (r.x0 + r.x1) / 2 - (d.x0 + d.x1) / 2;
    bool overlaps = r.y0 < d.y1 && d.y0 < r.y1;
    if (std::abs(dx) > 60 || !overlaps) {
      std::ostringstream s;
      s << "picture at (" << posX << ", " << posY << ") spans y " << r.y0 << ".." << r.y1 << " around x " << (r.x0 + r.x1) / 2
        << ", off the body: model 1 wears type " << type << " at y " << d.y0 << ".." << d.y1 << " around x " << (d.x0 + d.x1) / 2;
      fault(where, s.str());
    }
  }

  // Serves both the item files and the outfit files through `prefix`. Built-in topics are read
  // from the resource root and the others from the server's export folder. Without a server root
  // the latter give nullopt and no fault, so callers must take nullopt as nothing to check.
  std::optional<json> topicFile(int id, bool inLocal, const std::string& prefix) {
    std::string name = prefix + std::to_string(id) + ".json";
    if (inLocal) return readJson(res_ / name, name, true);
    if (!srv_) return std::nullopt;
    return readJson(*srv_ / "export" / name, "server export/" + name, true);
  }

  // Takes each topic through its card, its scoring factors, its items, the tasks that use it and
  // its outfits. The items must be read before the last two, which look ids up in what checkItem
  // recorded.
  void checkTopics() {
    std::set<int> topicIds;
    for (const auto& topic : topicsData_) {
      if (!topic.is_object()) {
        fault("settings/topics_data.json", "an entry is not a topic object: " + topic.dump());
        continue;
      }
      int tid = intOf(topic, "id");
      std::string where = "topic " + std::to_string(tid);
      // A repeated topic is skipped whole. Checking its items again would report each of their ids
      // as repeated.
      if (!topicIds.insert(tid).second) {
        fault("settings/topics_data.json", "topic id " + std::to_string(tid) + " is repeated");
        continue;
      }
      ++report_.topics;
      bool local = intOf(topic, "in_local") == 1;
      std::string card = textOf(topic, "image");
      if (!card.empty()) checkPictureExists(card, local, where + " card");

      std::map<int, double> factors;
      for (const auto& f : listOf(topic, "factor_types")) {
        int id = intOf(f, "id");
        if (factors.count(id)) fault(where, "factor for type " + std::to_string(id) + " is repeated");
        factors[id] = numOf(f, "factor");
      }
      // Called for each reason a type is scored, so one missing factor can be reported more than
      // once, each time with a different reason.
      auto needFactor = [&](int type, const std::string& why) {
        if (!factors.count(type)) fault(where, "type " + std::to_string(type) + " is scored (" + why + ") but has no factor in factor_types");
      };
      for (const auto& t : tasks_) {
        if (intOf(t, "require_topic") != tid) continue;
        for (const auto& ft : listOf(t, "filter_types"))
          if (ft.is_number() && types_.count(ft.get<int>())) needFactor(ft.get<int>(), "task " + std::to_string(intOf(t, "id")));
      }

      if (tid == tutorialTopic_) {
        // The guided first match walks through these types in turn: a task without one of them
        // would leave its step waiting for ever.
        for (const auto& t : tasks_) {
          if (intOf(t, "require_topic") != tid) continue;
          std::set<int> listed;
          for (const auto& ft : listOf(t, "filter_types"))
            if (ft.is_number()) listed.insert(ft.get<int>());
          for (int step : {1, 4, 19, 21, 20})  // dress, shoes, hair, lips, lenses
            if (!listed.count(step))
              fault(where, "task " + std::to_string(intOf(t, "id")) + " of the guided first match's topic lacks type " +
                               std::to_string(step) + ", one of that match's steps");
        }
      }

      auto items = topicFile(tid, local, "topic_");
      // Filled by checkItem, and local to the topic so that tasks and outfits are matched against
      // this topic's items only.
      std::map<int, std::map<int, bool>> itemsOfType;  // type -> item id -> present
      if (items) {
        for (const auto& it : listOf(*items, "types")) {
          int type = intOf(it, "type");
          auto ti = types_.find(type);
          if (ti == types_.end()) {
            fault(where, "items of type " + std::to_string(type) + ", which tasks.json does not list");
          } else {
            needFactor(type, "it has items");
            // An item of a sub-type needs two factors, one for its own type and one for the parent
            // it is grouped under.
            if (ti->second.parent) needFactor(ti->second.parent, "parent of type " + std::to_string(type));
          }
          for (const auto& item : listOf(it, "items")) {
            if (item.is_object()) checkItem(tid, type, item, itemsOfType);
            else fault(where, "an item of type " + std::to_string(type) + " is not an object: " + item.dump());
          }
        }
      }
      // Skipped when the item file could not be read: with no items known, each type a task lists
      // and each outfit entry would be reported on top of the real cause.
      if (items) {
        // A task tab with nothing in it leaves the player (and the competitor) unable to dress that type.
        for (const auto& t : tasks_) {
          if (intOf(t, "require_topic") != tid) continue;
          for (const auto& ft : listOf(t, "filter_types")) {
            int type = ft.is_number() ? ft.get<int>() : 0;
            // checkItem creates a type's entry together with its first item, so a type listed with
            // an empty item list still counts as having none.
            bool has = itemsOfType.count(type) > 0;
            // The group is also satisfied by items of any type whose parent is Accessory, so it
            // needs none of its own.
            if (type == kAccessory)
              for (const auto& [sub, list] : itemsOfType)
                if (types_.count(sub) && types_[sub].parent == kAccessory) has = true;
            if (!has) fault(where, "task " + std::to_string(intOf(t, "id")) + " dresses type " + std::to_string(type) + ", but the topic has no items of it");
          }
          // Accessory is a group: only its listed sub-types are offered, worn by the competitor and scored.
          bool accessory = false, subType = false;
          for (const auto& ft : listOf(t, "filter_types")) {
            int type = ft.is_number() ? ft.get<int>() : 0;
            accessory = accessory || type == kAccessory;
            // The count comes first because indexing types_ with an unknown id would add an empty
            // type to the map.
            if (types_.count(type) && types_[type].parent == kAccessory) subType = true;
          }
          if (accessory && !subType)
            fault(where, "task " + std::to_string(intOf(t, "id")) + " dresses Accessory but lists none of its sub-types");
        }
      }
      checkOutfits(tid, local, itemsOfType);
    }
    // Runs after the topic loop, because topicIds is complete only then.
    for (const auto& t : tasks_) {
      int tp = intOf(t, "require_topic");
      if (!topicIds.count(tp)) fault("tasks.json", "task " + std::to_string(intOf(t, "id")) + " names topic " + std::to_string(tp) + ", which topics_data does not list");
    }
  }

  void checkItem(int tid, int type, const json& item, std::map<int, std::map<int, bool>>& itemsOfType) {
    int id = intOf(item, "id");
    std::string where = "topic " + std::to_string(tid) + " item " + std::to_string(id);
    ++report_.items;
    if (!itemIds_.insert(id).second) fault(where, "item id is repeated (item ids must differ across all topics)");
    // Recorded before the pictures are checked, so an item with a bad picture still counts as
    // present for tasks and outfits and causes no second fault there.
    itemsOfType[type][id] = true;
    bool local = intOf(item, "in_local") == 1;
    std::string image = textOf(item, "image"), thumb = textOf(item, "thumb_bottom"), top = textOf(item, "thumb_top");
    if (image.empty()) fault(where, "has no front picture (image)");
    if (thumb.empty()) fault(where, "has no list thumbnail (thumb_bottom)");
    std::optional<std::pair<int, int>> size;
    double px = numOf(item, "pos_x"), py = numOf(item, "pos_y");
    if (!image.empty() && checkPictureExists(image, local, where + " image", &size) && size) checkPlacement(type, px, py, *size, where);
    if (!thumb.empty()) checkPictureExists(thumb, local, where + " thumb_bottom");
    // thumb_top has three uses: empty for no back part, a marker word, or the path of a picture.
    // Only the last is looked up as a file.
    if (!top.empty() && !isMarker(top)) {
      std::optional<std::pair<int, int>> backSize;
      // Painted types keep their brush tool picture here; it follows the finger, not the body.
      auto ti = types_.find(type);
      // Covers the make_up types except hair and lenses. Their tool picture must exist but its
      // position is not checked. Other back pictures are placed with the item's own pos_x and
      // pos_y, the same as the front.
      bool painted = ti != types_.end() && ti->second.category == "make_up" && type != kHair && type != kLens;
      if (checkPictureExists(top, local, where + " thumb_top", &backSize) && backSize && !painted)
        checkPlacement(type, px, py, *backSize, where + " back picture");
    }
    if (isMarker(top)) {
      // The black marker is accepted on dresses, bottoms and shoes, and any other marker on hats
      // alone.
      bool ok = top == kBlackMarker ? (type == kDressSet || type == kBottom || type == kShoes) : type == kHat;
      if (!ok) fault(where, "marker " + top + " has no meaning on type " + std::to_string(type));
    }
  }

  // Each outfit maps a type id, written as a text key, to an item id. The item has to be found
  // under that very type: {"4": 1203} is reported if 1203 exists in the topic but belongs to
  // another type.
  void checkOutfits(int tid, bool local, const std::map<int, std::map<int, bool>>& itemsOfType) {
    auto outfits = topicFile(tid, local, "outfit_");
    if (!outfits) return;
    std::string where = "outfit_" + std::to_string(tid) + ".json";
    for (const char* list : {"list_outfit_good", "list_outfit_bad"}) {
      int index = 0;
      for (const auto& outfit : listOf(*outfits, list)) {
        if (!outfit.is_object()) {
          fault(where, std::string(list) + "[" + std::to_string(index) + "] is not an object");
          continue;
        }
        for (const auto& [key, value] : outfit.items()) {
          int type = 0;
          try {
            type = std::stoi(key);
          } catch (...) {
            fault(where, std::string(list) + "[" + std::to_string(index) + "] key \"" + key + "\" is not a type id");
            continue;
          }
          // A value that is not a number is looked up as item 0, so it is reported like an unknown
          // item.
          int item = value.is_number() ? value.get<int>() : 0;
          auto ti = itemsOfType.find(type);
          if (ti == itemsOfType.end() || !ti->second.count(item))
            fault(where, std::string(list) + "[" + std::to_string(index) + "] names item " + std::to_string(item) + " for type " +
                             std::to_string(type) + ", which topic_" + std::to_string(tid) + ".json does not have");
        }
        ++index;
      }
    }
  }

  void checkChangeLog() {
    std::map<std::string, int> versions;
    for (const auto& e : listOf(changeLog_, "changeLogs")) {
      std::string file = textOf(e, "file");
      // Keeps what follows the last slash, so "export/topic_3.json" becomes "topic_3.json", the
      // form that need() looks up. Without a slash the whole text is the name.
      std::string name = file.substr(file.find_last_of('/') == std::string::npos ? 0 : file.find_last_of('/') + 1);
      // These names are later joined to the export folder, where an empty one or a dot name would
      // point at a directory.
      if (name.empty() || name == "." || name == "..") {
        fault("settings/data_change_log.json", "entry \"" + file + "\" names no file");
        continue;
      }
      if (versions.count(name)) fault("settings/data_change_log.json", "\"" + name + "\" is listed twice");
      versions[name] = intOf(e, "version");
    }
    auto need = [&](const std::string& name, const std::string& why) {
      if (!versions.count(name)) fault("settings/data_change_log.json", "does not list \"" + name + "\" (" + why + ")");
    };
    need("tasks.json", "the task file");
    // Event topics: every topic an event plays on, and every topic whose tasks are only for events.
    std::set<int> eventTopics;
    for (const char* list : {"current", "next"})
      if (eventMode_.is_object())
        for (const auto& ev : listOf(eventMode_, list)) eventTopics.insert(intOf(ev, "topic_id"));
    for (const auto& topic : topicsData_)
      if (intOf(topic, "in_local") != 1) eventTopics.insert(intOf(topic, "id"));
    for (int tid : eventTopics) {
      need("topic_" + std::to_string(tid) + ".json", "event topic " + std::to_string(tid));
      need("outfit_" + std::to_string(tid) + ".json", "event topic " + std::to_string(tid));
    }
    // A change log ahead of the built-in task file makes every start fetch it again.
    if (auto tasks = readJson(res_ / "tasks.json", "tasks.json", false))
      if (versions.count("tasks.json") && intOf(*tasks, "version") < versions["tasks.json"] && !srv_)
        fault("settings/data_change_log.json", "tasks.json version " + std::to_string(versions["tasks.json"]) + " is newer than the built-in copy");
    if (srv_) {
      for (const auto& [name, version] : versions) {
        // Absence is no fault here, since this pass only compares versions. A listed file that
        // exists but holds broken JSON is still reported by readJson.
        auto j = readJson(*srv_ / "export" / name, "server export/" + name, false);
        // The exported file may be ahead of the log but not behind it: with version 5 in the log,
        // 5 and 6 pass and 4 is reported. A file without a version reads as -1 and so fails even
        // against 0.
        if (j && j->is_object() && intOf(*j, "version", -1) < version)
          fault("server export/" + name, "version " + std::to_string(intOf(*j, "version", -1)) + " is older than the change log's " + std::to_string(version));
      }
    }
  }

  // Checks every model's default items, which are looked up in the resource root whatever the
  // record says, and takes from model 1 the positions that items are later compared with.
  void checkModels() {
    std::set<int> ids;
    bool haveModel1 = false;
    for (const auto& m : models_) {
      int id = intOf(m, "id");
      if (!ids.insert(id).second) fault("settings/models.json", "model id " + std::to_string(id) + " is repeated");
      if (id == 1) haveModel1 = true;
      std::set<int> have;
      for (const auto& d : listOf(m, "default_items")) {
        int type = intOf(d, "type_id");
        std::string where = "model " + std::to_string(id) + " default for type " + std::to_string(type);
        if (!have.insert(type).second) fault(where, "is repeated");
        std::optional<std::pair<int, int>> size;
        std::string image = textOf(d, "image");
        if (image.empty()) fault(where, "has no picture");
        else if (checkPictureExists(image, true, where, &size) && size) {
          checkPlacement(type, numOf(d, "pos_x"), numOf(d, "pos_y"), *size, where);
          // Set after the default's own placement check, so the first default of a type in model 1
          // is tested against the canvas alone. Models listed after model 1 are then compared with
          // these positions too.
          if (id == 1) anchors_[type] = placed(type, numOf(d, "pos_x"), numOf(d, "pos_y"), *size);
        }
      }
      // Taking an item off puts these defaults back, so each must exist.
      for (int t : {kDressSet, kTop, kBottom, kShoes, kHair, kLens})
        if (!have.count(t)) fault("settings/models.json", "model " + std::to_string(id) + " has no default item for type " + std::to_string(t));
    }
    if (!haveModel1) fault("settings/models.json", "has no model 1, the model the game uses");
  }

  // Every picture that ships, built in or on the server (scene, screen and item art alike), is
  // decoded whole: a header that looks right says nothing about the pixels behind it.
  void decodeEveryPicture() {
    std::vector<std::pair<fs::path, std::string>> files;  // file, name in the report
    // Walks the folders and picks files by the end of their names, so pictures that no record
    // mentions are decoded as well. The error code makes a root that cannot be opened end the walk
    // instead of throwing.
    auto collect = [&](const fs::path& root, const std::string& label) {
      std::error_code ec;
      for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
           it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::string name = it->path().filename().string();
        for (const char* ext : {".png", ".jpg", ".jpeg", ".png.bytes", ".jpg.bytes"})
          if (name.ends_with(ext)) {
            files.emplace_back(it->path(), label + fs::relative(it->path(), root, ec).generic_string());
            break;
          }
      }
    };
    collect(res_, "");
    if (srv_) collect(*srv_, "server ");
    // Directory order is not fixed, so sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    // Thousands of pictures: decoded on every core, reported in name order.
    std::vector<std::optional<std::string>> faults(files.size());
    // Each increment hands one index to one thread, and a thread writes only to that index's slot
    // in a vector that is not resized while they run. That is why no lock is needed. Calling
    // fault() from a worker would break this, as it appends to a shared list.
    std::atomic<size_t> next{0};
    auto work = [&] {
      for (size_t i; (i = next++) < files.size();) {
        std::ifstream in(files[i].first, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        faults[i] = pictureDecodeFault(bytes);
      }
    };
    std::vector<std::thread> workers;
    // Counting starts at 1 because the calling thread works too. With 16 hardware threads this
    // starts 7 workers for 8 in total; with 1, or an unknown count of 0, it starts one worker for
    // 2 in total.
    for (unsigned t = 1; t < std::max(2u, std::min(8u, std::thread::hardware_concurrency())); ++t) workers.emplace_back(work);
    work();
    // The joins must come before the results are read: only then are all the slots written.
    for (auto& w : workers) w.join();
    for (size_t i = 0; i < files.size(); ++i)
      if (faults[i]) fault(files[i].second, "picture does not decode (" + *faults[i] + ")");
  }

  // Adds up the resource root alone; the server root is not part of the shipped size.
  void sizeUp() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(res_, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // Everything the game ships counts, fonts and string tables included: the build makes sure
      // they are written before this check runs.
      if (it->is_regular_file()) report_.resourceBytes += it->file_size();
    }
  }
};

}  // namespace

// The way in for callers: a problem with the content comes back in the report and not as an
// exception.
CheckReport checkContent(const fs::path& resources, const std::optional<fs::path>& serverRoot) {
  try {
    return Checker(resources, serverRoot).run();
  } catch (const std::exception& e) {
    // Starts from a fresh report, so after such a stop the counts are at their initial values and
    // the faults found earlier are gone, leaving only this message.
    CheckReport r;
    r.faults.push_back(std::string("content check stopped on malformed data: ") + e.what());
    return r;
  }
}

}  // namespace content
