#pragma once
// The persistent key-value preference store the profile and every feature write to.
// Each value keeps its type: reading a key as another type answers the read's default.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace eng {

class PrefStore {
public:
  enum class Type { Int, Float, String };
  struct Entry {
    std::string key;
    Type type;
    int intValue = 0;
    float floatValue = 0.f;
    std::string stringValue;
  };

  virtual ~PrefStore() = default;

  virtual int getInt(std::string_view key, int defaultValue = 0) const = 0;
  virtual float getFloat(std::string_view key, float defaultValue = 0.f) const = 0;
  virtual std::string getString(std::string_view key, std::string_view defaultValue = "") const = 0;
  virtual void setInt(std::string_view key, int value) = 0;
  virtual void setFloat(std::string_view key, float value) = 0;
  virtual void setString(std::string_view key, std::string_view value) = 0;
  virtual bool hasKey(std::string_view key) const = 0;
  virtual void deleteKey(std::string_view key) = 0;
  virtual void deleteAll() = 0;
  // Every stored key, sorted by key (the automation driver's dump-prefs).
  virtual std::vector<Entry> entries() const = 0;
  // Makes the writes so far durable. The frame loop calls it at the end of every frame,
  // and at once on quit and when the app goes to the background.
  virtual void commit() {}
};

// A store that lives only in memory: tests, and the fallback when no data folder can be written.
class MemoryPrefStore : public PrefStore {
public:
  int getInt(std::string_view key, int defaultValue = 0) const override;
  float getFloat(std::string_view key, float defaultValue = 0.f) const override;
  std::string getString(std::string_view key, std::string_view defaultValue = "") const override;
  void setInt(std::string_view key, int value) override;
  void setFloat(std::string_view key, float value) override;
  void setString(std::string_view key, std::string_view value) override;
  bool hasKey(std::string_view key) const override;
  void deleteKey(std::string_view key) override;
  void deleteAll() override;
  std::vector<Entry> entries() const override;

private:
  using Value = std::variant<int, float, std::string>;
  std::unordered_map<std::string, Value> values_;
};

// The store the game reads and writes. Until one is installed, a MemoryPrefStore answers.
PrefStore& prefs();
// Installs a store (the previous one is committed and dropped); returns the installed store.
PrefStore& installPrefs(std::unique_ptr<PrefStore> store);

}  // namespace eng
