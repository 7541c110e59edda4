/*
 * Converts between JSON text and catalog records. Text passes an empty check, a nesting check and
 * the parser; then StrictReader fills a fresh record through the field table, or readOutfits
 * handles the outfit maps, whose keys are numbers. Each public reader returns a complete record or
 * nothing, and a failure travels up as one problem text that is logged once. Writing goes the
 * other way: Writer builds an ordered document through the same table and dump turns it into text.
 */
#include "game/data/catalog/RecordJson.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace stylora {
namespace {

using nlohmann::json;
// Written documents keep the field order of the record.
using ojson = nlohmann::ordered_json;

// Names the kind of a value for the "found ..." half of a failure line; the value itself is not
// printed.
const char* kindOf(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::object: return "an object";
    case json::value_t::array: return "an array";
    case json::value_t::string: return "text";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "a whole number";
    case json::value_t::number_float: return "a decimal number";
    default: return "an unknown value";
  }
}

// Whole numbers must fit an int exactly; a decimal with no fraction (3.0) is accepted because
// some exporters write every number as a decimal.
bool toInt32(const json& j, int& out) {
  // The parser stores non-negative whole numbers as unsigned, and is_number_integer is also true
  // for those. Testing unsigned first keeps a value above the signed 64-bit range from being
  // misread as negative by the next branch.
  if (j.is_number_unsigned()) {
    auto v = j.get<uint64_t>();
    if (v > uint64_t(std::numeric_limits<int32_t>::max())) return false;
    out = int(v);
    return true;
  }
  if (j.is_number_integer()) {
    auto v = j.get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    out = int(v);
    return true;
  }
  if (j.is_number_float()) {
    double d = j.get<double>();
    if (!std::isfinite(d) || d != std::trunc(d)) return false;
    // The range is checked before the cast because converting a double that does not fit an int is
    // undefined behaviour. So 3.0 gives 3, while 3.5 and 3000000000.0 are refused.
    if (d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max()) return false;
    out = int(d);
    return true;
  }
  return false;
}

// Whole numbers are accepted too, so 5 reads as 5.0. The limit is tested as a double, before
// narrowing: 1e39 is refused because the largest float is about 3.4e38.
bool toFloat(const json& j, float& out) {
  if (!j.is_number()) return false;
  double d = j.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return false;
  out = float(d);
  return true;
}

// Walks a parsed document into a record, remembering where it is so the one failure line can
// say which value was wrong.
class StrictReader {
public:
  // Location of the value being read, such as tasks[3].name.vi. Each level appends its part and
  // cuts it off again only on success, so after a failure the path still points at the wrong
  // value.
  std::string path;
  std::string problem;

  bool read(const json& j, int& out) {
    if (toInt32(j, out)) return true;
    // Separates two failures: 3.5 is reported as not being a whole number, while 3000000000 is one
    // but lies outside the range.
    bool fraction = j.is_number_float() && j.get<double>() != std::trunc(j.get<double>());
    return fail(j.is_number() && !fraction ? "a whole number within the 32-bit range" : "a whole number", j);
  }
  bool read(const json& j, float& out) {
    if (toFloat(j, out)) return true;
    return fail(j.is_number() ? "a number within the float range" : "a number", j);
  }
  bool read(const json& j, std::string& out) {
    if (!j.is_string()) return fail("text", j);
    out = j.get_ref<const std::string&>();
    return true;
  }
  template <class E>
  bool read(const json& j, std::vector<E>& out) {
    if (!j.is_array()) return fail("a list", j);
    // Elements are read into a new list that replaces the old one only when all have succeeded.
    // They start at their initial values, so a key missing in one element leaves that field at its
    // default.
    std::vector<E> items(j.size());
    size_t mark = path.size();
    for (size_t i = 0; i < j.size(); ++i) {
      path += '[';
      path += std::to_string(i);
      path += ']';
      if (!read(j[i], items[i])) return false;
      path.resize(mark);
    }
    out = std::move(items);
    return true;
  }
  template <StrictRecord R>
  bool read(const json& j, R& out) {
    if (!j.is_object()) return fail("an object", j);
    bool ok = true;
    visitFields(out, [&](const char* key, auto& field) {
      // visitFields cannot be stopped halfway, so after the first failure the remaining calls
      // return at once. Otherwise a later field would overwrite the problem text and extend the
      // path.
      if (!ok) return;
      auto it = j.find(key);
      // Only an absent key is skipped. A key that is present with null goes on to read and fails,
      // for example with "expected text, found null".
      if (it == j.end()) return;
      size_t mark = path.size();
      if (!path.empty()) path += '.';
      path += key;
      ok = read(*it, field);
      if (ok) path.resize(mark);
    });
    return ok;
  }

private:
  // Must run while the path still points at the wrong value, since the text is put together here.
  // Returning false lets the callers fail in the same statement.
  bool fail(const char* expected, const json& got) {
    problem = eng::concat(path.empty() ? "top level" : path, ": expected ", expected, ", found ", kindOf(got));
    return false;
  }
};

// Mirrors StrictReader: one overload for each kind of field, with lists and records calling back
// into the others.
class Writer {
public:
  ojson write(int v) { return v; }
  // Shortest decimal that reads back as the same float, so 0.1f is written "0.1".
  ojson write(float v) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    // Going through the short text matters because widening 0.1f directly gives a double that
    // would print as 0.10000000149011612.
    double d = v;
    std::from_chars(buf, res.ptr, d);  // not strtod: the decimal point must not follow the locale
    return d;
  }
  ojson write(const std::string& v) { return v; }
  template <class E>
  ojson write(const std::vector<E>& v) {
    // Starts as an explicit array so that an empty list is written as []. A default document value
    // would be null, which the reader refuses for a list.
    ojson arr = ojson::array();
    for (const auto& e : v) arr.push_back(write(e));
    return arr;
  }
  template <StrictRecord R>
  ojson write(const R& r) {
    ojson obj = ojson::object();
    // The field table takes mutable records so one table serves reading too; writing only reads.
    visitFields(const_cast<R&>(r), [&](const char* key, auto& field) { obj[key] = write(field); });
    return obj;
  }
};

// No indentation, and non-ASCII text stays as UTF-8 without escapes. Invalid UTF-8 bytes become
// the replacement character, where the library's default handling would throw.
std::string dump(const ojson& j) { return j.dump(-1, ' ', false, ojson::error_handler_t::replace); }

void reportFailure(std::string_view source, std::string_view what) {
  eng::logError("Cannot read ", source, ": ", what);
}

// Parses with the depth guard; answers a discarded value (and logs) on failure.
json parseDocument(std::string_view text, std::string_view source) {
  if (text.empty()) {
    reportFailure(source, "the text is empty");
    return json(json::value_t::discarded);
  }
  // Must come before the parse. Exactly 64 levels still pass; 65 are refused.
  if (jsonNestingDepth(text) > kMaxJsonDepth) {
    reportFailure(source, eng::concat("nesting deeper than ", kMaxJsonDepth, " levels"));
    return json(json::value_t::discarded);
  }
  // Parser exceptions are switched off, so malformed text comes back as a discarded value and not
  // as a throw.
  json doc = json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) reportFailure(source, "the text is not valid JSON");
  return doc;
}

// Starts from a default record, which is where the initial values for missing keys come from. A
// record that was half filled when the failure occurred is dropped here and never reaches the
// caller.
template <class T>
std::optional<T> readRoot(const json& doc, std::string_view source) {
  StrictReader reader;
  T record{};
  if (!reader.read(doc, record)) {
    reportFailure(source, reader.problem);
    return std::nullopt;
  }
  return record;
}

// Reads a list of objects such as {"3": 120}, meaning type 3 wears item 120. The result is built
// aside and moved into out at the end, so a failure leaves out untouched; the caller logs the
// problem text.
bool readOutfits(const json& j, std::vector<Outfit>& out, const char* member, std::string& problem) {
  if (!j.is_array()) {
    problem = eng::concat(member, ": expected a list, found ", kindOf(j));
    return false;
  }
  std::vector<Outfit> outfits;
  outfits.reserve(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    const json& o = j[i];
    std::string where = eng::concat(member, "[", i, "]");
    if (!o.is_object()) {
      problem = eng::concat(where, ": expected an object, found ", kindOf(o));
      return false;
    }
    Outfit outfit;
    for (auto it = o.begin(); it != o.end(); ++it) {
      const std::string& key = it.key();
      int type = 0;
      auto res = std::from_chars(key.data(), key.data() + key.size(), type);
      // The whole key has to be consumed: "12" and "-3" pass, while "12a", "+12" and " 12" are
      // refused.
      if (key.empty() || res.ec != std::errc() || res.ptr != key.data() + key.size()) {
        problem = eng::concat(where, ": key \"", key, "\" is not a whole-number type id");
        return false;
      }
      int item = 0;
      if (!toInt32(it.value(), item)) {
        problem = eng::concat(where, ".", key, ": expected a whole number within the 32-bit range, found ",
                              kindOf(it.value()));
        return false;
      }
      // Keys that differ as text but give the same number share one entry: with "07" and "7"
      // present, "7" comes later in the object's sorted order and its item stays.
      outfit[type] = item;
    }
    outfits.push_back(std::move(outfit));
  }
  out = std::move(outfits);
  return true;
}

}  // namespace

// Scans the characters once without parsing. In [[1],[2]] the depth runs 1, 2, 1, 2, 1, 0, so the
// answer is 2; past the limit the answer is limit + 1.
int jsonNestingDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      // The character after a backslash is skipped, so an escaped quote does not end the string
      // and brackets behind it stay uncounted.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
      case '[':
      case '{':
        if (++depth > deepest) {
          deepest = depth;
          if (deepest > limit) return deepest;
        }
        break;
      case ']':
      case '}':
        // A closing bracket without an opening one does not push the depth below zero, which would
        // hide later nesting; rejecting such text is left to the parser.
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return deepest;
}

template <StrictRecord T>
std::optional<T> parseRecord(std::string_view text, std::string_view source) {
  try {
    json doc = parseDocument(text, source);
    // parseDocument has already logged the reason, so nothing is logged here and the one-line rule
    // holds.
    if (doc.is_discarded()) return std::nullopt;
    return readRoot<T>(doc, source);
  } catch (const std::exception& e) {
    reportFailure(source, e.what());
    return std::nullopt;
  }
}

template <StrictRecord T>
std::optional<T> parseWrappedRecord(std::string_view text, std::string_view member, std::string_view source) {
  try {
    json doc = parseDocument(text, source);
    if (doc.is_discarded()) return std::nullopt;
    if (doc.is_array()) {
      json wrapped = json::object();
      // After wrapping, failure paths start with the member name, such as topics[2].id. The member
      // must be a key in the field table of T; otherwise the array is ignored as an unknown key
      // and a default record comes back.
      wrapped[std::string(member)] = std::move(doc);
      return readRoot<T>(wrapped, source);
    }
    return readRoot<T>(doc, source);
  } catch (const std::exception& e) {
    reportFailure(source, e.what());
    return std::nullopt;
  }
}

std::optional<ListOutfitData> parseListOutfitData(std::string_view text, std::string_view source) {
  try {
    json doc = parseDocument(text, source);
    if (doc.is_discarded()) return std::nullopt;
    std::string problem;
    if (!doc.is_object()) {
      reportFailure(source, eng::concat("top level: expected an object, found ", kindOf(doc)));
      return std::nullopt;
    }
    ListOutfitData data;
    // Each pair ties a key to the field it fills. An absent key skips the read, so version stays
    // at -1.
    for (auto [key, field] : {std::pair{"version", &data.version}, std::pair{"topics", &data.topics}}) {
      auto it = doc.find(key);
      if (it != doc.end() && !toInt32(*it, *field)) {
        reportFailure(source, eng::concat(key, ": expected a whole number within the 32-bit range, found ",
                                          kindOf(*it)));
        return std::nullopt;
      }
    }
    for (auto [key, field] : {std::pair{"list_outfit_good", &data.list_outfit_good},
                              std::pair{"list_outfit_bad", &data.list_outfit_bad}}) {
      auto it = doc.find(key);
      if (it != doc.end() && !readOutfits(*it, *field, key, problem)) {
        reportFailure(source, problem);
        return std::nullopt;
      }
    }
    return data;
  } catch (const std::exception& e) {
    reportFailure(source, e.what());
    return std::nullopt;
  }
}

// Has no try block, unlike the readers, so an exception such as a failed allocation reaches the
// caller.
template <StrictRecord T>
std::string toJson(const T& record) {
  return dump(Writer{}.write(record));
}

std::string toJson(const ListOutfitData& record) {
  auto outfits = [](const std::vector<Outfit>& list) {
    ojson arr = ojson::array();
    for (const auto& outfit : list) {
      ojson o = ojson::object();
      // The map runs in numeric order and the ordered document keeps it, so type 2 is written
      // before type 10.
      for (auto [type, item] : outfit) o[std::to_string(type)] = item;
      arr.push_back(std::move(o));
    }
    return arr;
  };
  ojson doc = {{"version", record.version},
              {"topics", record.topics},
              {"list_outfit_good", outfits(record.list_outfit_good)},
              {"list_outfit_bad", outfits(record.list_outfit_bad)}};
  return dump(doc);
}

// The templates are defined in this source file, so other files can link only to the
// instantiations made here. A new record needs a line in the list below besides its field table,
// or its users fail to link.
#define STYLORA_RECORD_IO(T)                                                                   \
  template std::optional<T> parseRecord<T>(std::string_view, std::string_view);                \
  template std::optional<T> parseWrappedRecord<T>(std::string_view, std::string_view, std::string_view); \
  template std::string toJson<T>(const T&);

// Records that normally sit inside others are listed too, so each can also be read or written as a
// root. ListOutfitData is absent because it has its own pair of functions.
STYLORA_RECORD_IO(LanguageString)
STYLORA_RECORD_IO(Filter)
STYLORA_RECORD_IO(Info)
STYLORA_RECORD_IO(Task)
STYLORA_RECORD_IO(Types)
STYLORA_RECORD_IO(TaskData)
STYLORA_RECORD_IO(ItemPoint)
STYLORA_RECORD_IO(Item)
STYLORA_RECORD_IO(ItemType)
STYLORA_RECORD_IO(ItemData)
STYLORA_RECORD_IO(Topic)
STYLORA_RECORD_IO(TopicData)
STYLORA_RECORD_IO(DefaultItem)
STYLORA_RECORD_IO(Model)
STYLORA_RECORD_IO(ModelData)
STYLORA_RECORD_IO(GroupTopicLevel)
STYLORA_RECORD_IO(GroupTopicLevelData)
STYLORA_RECORD_IO(GroupTypeLevel)
STYLORA_RECORD_IO(GroupTypeLevelData)
STYLORA_RECORD_IO(GroupTaskLevel)
STYLORA_RECORD_IO(GroupTaskLevelData)
STYLORA_RECORD_IO(DataVersion)
STYLORA_RECORD_IO(ChangeLog)
STYLORA_RECORD_IO(SortItemData)
STYLORA_RECORD_IO(Mission)
STYLORA_RECORD_IO(MissionByDay)
STYLORA_RECORD_IO(DailyMissionData)
STYLORA_RECORD_IO(RoadMapPrize)
STYLORA_RECORD_IO(RoadMapPrizeData)
STYLORA_RECORD_IO(DailySpinRewardData)
STYLORA_RECORD_IO(DailySpinData)
STYLORA_RECORD_IO(Reward)
STYLORA_RECORD_IO(ChestRewardData)
STYLORA_RECORD_IO(FreeData)
STYLORA_RECORD_IO(PackageDetail)
STYLORA_RECORD_IO(RewardsEventModel)
STYLORA_RECORD_IO(ListRewardsEventModel)
STYLORA_RECORD_IO(EventModel)
STYLORA_RECORD_IO(EventMode)
STYLORA_RECORD_IO(TimeData)
STYLORA_RECORD_IO(VersionControl)

#undef STYLORA_RECORD_IO

}  // namespace stylora
