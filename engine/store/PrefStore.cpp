/*
 * Keeps preferences in a hash map of typed values and hands out the one store the program uses.
 * The setters replace a key's value together with its type, and the getters answer a value only
 * when the stored type matches. prefs and installPrefs go through the same ServiceSlot, so an
 * installed store is what later prefs calls return.
 */
#include "engine/store/PrefStore.h"

#include <algorithm>

#include "engine/core/ServiceSlot.h"

namespace eng {

int MemoryPrefStore::getInt(std::string_view key, int defaultValue) const {
  // The map is keyed by std::string without a transparent hash, so the view is copied for the
  // lookup.
  auto it = values_.find(std::string(key));
  if (it == values_.end()) return defaultValue;
  // Types are not converted: after setFloat("x", 1.5f), getInt("x", 7) finds a float here and
  // returns 7.
  if (auto* v = std::get_if<int>(&it->second)) return *v;
  return defaultValue;
}

float MemoryPrefStore::getFloat(std::string_view key, float defaultValue) const {
  auto it = values_.find(std::string(key));
  if (it == values_.end()) return defaultValue;
  if (auto* v = std::get_if<float>(&it->second)) return *v;
  return defaultValue;
}

std::string MemoryPrefStore::getString(std::string_view key, std::string_view defaultValue) const {
  auto it = values_.find(std::string(key));
  if (it == values_.end()) return std::string(defaultValue);
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return std::string(defaultValue);
}

void MemoryPrefStore::setInt(std::string_view key, int value) { values_[std::string(key)] = value; }
void MemoryPrefStore::setFloat(std::string_view key, float value) { values_[std::string(key)] = value; }
void MemoryPrefStore::setString(std::string_view key, std::string_view value) {
  values_[std::string(key)] = std::string(value);
}
bool MemoryPrefStore::hasKey(std::string_view key) const { return values_.count(std::string(key)) > 0; }
void MemoryPrefStore::deleteKey(std::string_view key) { values_.erase(std::string(key)); }
void MemoryPrefStore::deleteAll() { values_.clear(); }

std::vector<PrefStore::Entry> MemoryPrefStore::entries() const {
  std::vector<Entry> out;
  out.reserve(values_.size());
  for (const auto& [key, value] : values_) {
    Entry e;
    e.key = key;
    // Int is assumed first; the other branches overwrite the type.
    e.type = Type::Int;
    if (auto* i = std::get_if<int>(&value)) {
      e.intValue = *i;
    } else if (auto* f = std::get_if<float>(&value)) {
      e.type = Type::Float;
      e.floatValue = *f;
    } else {
      e.type = Type::String;
      e.stringValue = std::get<std::string>(value);
    }
    out.push_back(std::move(e));
  }
  // The hash map has no fixed order, so the sort gives callers the key order that entries
  // promises.
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return out;
}

using PrefsSlot = ServiceSlot<PrefStore, makeDefault<PrefStore, MemoryPrefStore>>;

PrefStore& prefs() { return PrefsSlot::get(); }

PrefStore& installPrefs(std::unique_ptr<PrefStore> store) {
  // What the old store still holds in memory reaches its file before it goes.
  if (PrefStore* old = PrefsSlot::peek()) old->commit();
  return PrefsSlot::install(std::move(store));
}

}  // namespace eng
