#pragma once
// One field table per component. A component lists the fields a scene file may set, once, in
// fields(); that list reads the component from its scene-file object, copies it for a clone and
// writes it into the automation driver's tree dump, so a field added there is read, cloned and
// dumped alike.
//
//   class Spinner : public eng::Cloneable<Spinner> {
//   public:
//     float speed = 90.f;
//     bool clockwise = true;
//     void fields(eng::FieldList& f) override { f("speed", speed); f("clockwise", clockwise); }
//   };
//
// Fields are read in the order they are declared, whatever the order in the file, so a field one
// reader needs (a picture's "ppu") is declared before the one that uses it. A key the table does
// not know, or a value of the wrong shape, is one error line starting with kFieldErrorPrefix that
// names the file, the node, the component and the field; the component keeps its value and the
// rest still loads.
//
// Value types: bool, int (whole numbers), float, double, std::string, Vec2 ([x, y], {"x", "y"} or
// one number for both), Color (see ColorText.h), std::vector, std::optional and std::map (by name) of
// those, enums and other closed sets through a table of names, and any type with a FieldCodec
// specialisation.
// fields() only declares: it runs on every load, clone and dump and must not change anything.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ColorText.h"
#include "engine/core/Math.h"
#include "engine/scene/Node.h"

namespace eng {

// Every field problem in a scene or prefab file is one error line that starts with this, so a
// check over the log finds them all.
inline constexpr std::string_view kFieldErrorPrefix = "Scene field error: ";

// How one C++ type reads from JSON and writes back. read() returns false with `why` set (the
// expected shape) and leaves the value as it was.
template <class T, class = void>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
  static bool read(const nlohmann::json& j, bool& v, std::string& why) {
    if (!j.is_boolean()) return why = "expects true or false", false;
    v = j.get<bool>();
    return true;
  }
  static nlohmann::json write(bool v) { return v; }
};

template <>
struct FieldCodec<int> {
  static bool read(const nlohmann::json& j, int& v, std::string& why);
  static nlohmann::json write(int v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static bool read(const nlohmann::json& j, T& v, std::string& why) {
    if (!j.is_number()) return why = "expects a number", false;
    v = j.get<T>();
    return true;
  }
  static nlohmann::json write(T v) { return v; }
};

// A fixed number of numbers, [a, b, c, d].
bool readNumbers(const nlohmann::json& j, float* out, size_t count);

// A struct of four floats written as one list in member order (paddings, slice borders):
// f.as<FourNumbers<Padding>>("padding", padding).
template <class T>
struct FourNumbers {
  static bool read(const nlohmann::json& j, T& v, std::string& why) {
    float n[4];
    if (!readNumbers(j, n, 4)) return why = "expects a list of four numbers", false;
    v = T{n[0], n[1], n[2], n[3]};
    return true;
  }
  static nlohmann::json write(const T& v) {
    const auto& [a, b, c, d] = v;
    return {a, b, c, d};
  }
};

template <>
struct FieldCodec<std::string> {
  static bool read(const nlohmann::json& j, std::string& v, std::string& why) {
    if (!j.is_string()) return why = "expects a string", false;
    v = j.get<std::string>();
    return true;
  }
  static nlohmann::json write(const std::string& v) { return v; }
};

template <>
struct FieldCodec<Vec2> {
  static bool read(const nlohmann::json& j, Vec2& v, std::string& why);
  static nlohmann::json write(Vec2 v) { return {v.x, v.y}; }
};

template <>
struct FieldCodec<Color> {
  static bool read(const nlohmann::json& j, Color& v, std::string& why) {
    auto c = colorFromJson(j);
    if (!c) return why = "expects a colour ([r, g, b(, a)], {\"r\", \"g\", \"b\", \"a\"} or \"#RRGGBB(AA)\")", false;
    v = *c;
    return true;
  }
  static nlohmann::json write(Color v) { return colorToHex(v); }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static bool read(const nlohmann::json& j, std::vector<T>& v, std::string& why) {
    if (!j.is_array()) return why = "expects a list", false;
    std::vector<T> out(j.size());
    for (size_t i = 0; i < j.size(); ++i)
      if (!FieldCodec<T>::read(j[i], out[i], why)) return why = "entry " + std::to_string(i) + " " + why, false;
    v = std::move(out);
    return true;
  }
  static nlohmann::json write(const std::vector<T>& v) {
    nlohmann::json a = nlohmann::json::array();
    for (const T& e : v) a.push_back(FieldCodec<T>::write(e));
    return a;
  }
};

template <class T>
struct FieldCodec<std::map<std::string, T>> {
  static bool read(const nlohmann::json& j, std::map<std::string, T>& v, std::string& why) {
    if (!j.is_object()) return why = "expects an object", false;
    std::map<std::string, T> out;
    for (auto& [key, value] : j.items())
      if (!FieldCodec<T>::read(value, out[key], why)) return why = "\"" + key + "\" " + why, false;
    v = std::move(out);
    return true;
  }
  static nlohmann::json write(const std::map<std::string, T>& v) {
    nlohmann::json o = nlohmann::json::object();
    for (auto& [key, value] : v) o[key] = FieldCodec<T>::write(value);
    return o;
  }
};

template <class T>
struct FieldCodec<std::optional<T>> {
  static bool read(const nlohmann::json& j, std::optional<T>& v, std::string& why) {
    T value = v.value_or(T{});
    if (!FieldCodec<T>::read(j, value, why)) return false;
    v = std::move(value);
    return true;
  }
  static nlohmann::json write(const std::optional<T>& v) { return v ? FieldCodec<T>::write(*v) : nlohmann::json(); }
};

// A closed set of values written by name: {{"horizontal", Kind::Horizontal}, {"vertical", ...}}.
template <class T>
using FieldNames = std::pair<std::string_view, T>;

// One declared field, type-erased: where the value lives and how to read, write and copy it.
struct Field {
  struct Ops {
    bool (*read)(const nlohmann::json&, void* value, const void* extra, std::string& why);
    nlohmann::json (*write)(const void* value, const void* extra);
    void (*copy)(void* to, const void* from);
  };
  std::string_view name;
  void* value = nullptr;
  const Ops* ops = nullptr;
  const void* extra = nullptr;
  bool loadOnly = false;                                            // read from files only
  bool stateOnly = false;                                           // copied by clones only
  std::function<bool(const nlohmann::json&, std::string&)> reader;  // replaces ops->read
  std::function<void()> after;                                      // runs once the field was read
};

class FieldList {
public:
  // What a declaration can add: `f("size", sizeDelta_).loadOnly()`.
  class Ref {
  public:
    explicit Ref(Field& f) : f_(f) {}
    // Read from scene files but neither copied by a clone nor dumped (aliases, one-shot inputs).
    Ref& loadOnly() {
      f_.loadOnly = true;
      return *this;
    }
    // Runs after the field was read from a file (only when the file has it).
    Ref& then(std::function<void()> fn) {
      f_.after = std::move(fn);
      return *this;
    }
    // Reads the JSON value itself (pictures that need another field, presets); false with `why`
    // set when it does not fit.
    Ref& reader(std::function<bool(const nlohmann::json&, std::string& why)> fn) {
      f_.reader = std::move(fn);
      return *this;
    }

  private:
    Field& f_;
  };

  template <class T>
  Ref operator()(std::string_view name, T& value) {
    return as<FieldCodec<T>>(name, value);
  }

  // A value with its own written form: Codec has read(json, T&, why) and write(const T&) like
  // FieldCodec (a layer rank written as the layer's name).
  template <class Codec, class T>
  Ref as(std::string_view name, T& value) {
    static const Field::Ops ops{
        [](const nlohmann::json& j, void* v, const void*, std::string& why) {
          return Codec::read(j, *static_cast<T*>(v), why);
        },
        [](const void* v, const void*) { return nlohmann::json(Codec::write(*static_cast<const T*>(v))); },
        [](void* to, const void* from) { *static_cast<T*>(to) = *static_cast<const T*>(from); }};
    return add(name, &value, &ops, nullptr);
  }

  template <class T, size_t N>
  Ref operator()(std::string_view name, T& value, const FieldNames<T> (&names)[N]) {
    static const Field::Ops ops{
        [](const nlohmann::json& j, void* v, const void* extra, std::string& why) {
          auto* table = static_cast<const FieldNames<T>*>(extra);
          if (j.is_string())
            for (size_t i = 0; i < N; ++i)
              if (table[i].first == j.get_ref<const std::string&>()) {
                *static_cast<T*>(v) = table[i].second;
                return true;
              }
          why = "expects one of";
          for (size_t i = 0; i < N; ++i) why += std::string(i ? ", \"" : " \"") + std::string(table[i].first) + "\"";
          return false;
        },
        [](const void* v, const void* extra) {
          auto* table = static_cast<const FieldNames<T>*>(extra);
          for (size_t i = 0; i < N; ++i)
            if (table[i].second == *static_cast<const T*>(v)) return nlohmann::json(table[i].first);
          return nlohmann::json();
        },
        [](void* to, const void* from) { *static_cast<T*>(to) = *static_cast<const T*>(from); }};
    return add(name, &value, &ops, names);
  }

  // Run-time state a clone carries but no file sets (handlers set by code): copied, never read
  // or dumped.
  template <class T>
  void state(T& value) {
    static const Field::Ops ops{nullptr, nullptr,
                                [](void* to, const void* from) { *static_cast<T*>(to) = *static_cast<const T*>(from); }};
    add({}, &value, &ops, nullptr);
    fields_.back().stateOnly = true;
  }

  const std::vector<Field>& entries() const { return fields_; }
  const Field* find(std::string_view name) const;

private:
  Ref add(std::string_view name, void* value, const Field::Ops* ops, const void* extra) {
    Field& f = fields_.emplace_back();
    f.name = name;
    f.value = value;
    f.ops = ops;
    f.extra = extra;
    return Ref(f);
  }
  std::vector<Field> fields_;
};

// The table of a component (its fields() run on it).
FieldList fieldsOf(const Component& c);
// Reads every declared field the JSON object holds and reports what it cannot use (see the top).
// "type" and "enabled" belong to the scene loader and are passed over.
void loadFields(Component& c, const nlohmann::json& j);
// Copies every field but the load-only ones; both are the same type.
void copyFields(const Component& from, Component& to);
// The fields as JSON, by name (load-only ones and values without a written form left out).
nlohmann::json dumpFields(const Component& c);

// Where the scene loader is while it reads a component, for the error lines. Nested scopes (a
// prefab inside a scene) name the innermost file.
class FieldSite {
public:
  FieldSite(std::string_view file, std::string_view nodePath, std::string_view type);
  ~FieldSite();
  FieldSite(const FieldSite&) = delete;
  FieldSite& operator=(const FieldSite&) = delete;
  static const FieldSite* current();
  std::string_view file, nodePath, type;

private:
  const FieldSite* previous_;
};

// Logs one field problem of `c` (used by readers that check more than the shape).
void reportFieldProblem(const Component& c, std::string_view field, std::string_view why);

// A component that clones by copying its field table (the usual case); Base is the component
// class it extends. Components that must not be copied (screen controllers, services) derive from
// Component directly and are left out of clones.
template <class Self, class Base = Component>
class Cloneable : public Base {
public:
  using Base::Base;
  std::unique_ptr<Component> clone() const override {
    auto c = std::make_unique<Self>();
    copyFields(*this, *c);
    return c;
  }
};

}  // namespace eng
