/*
 * Moves component values between JSON, live objects and clones through the table that a
 * component's fields() builds. Loading, copying and dumping each ask for a fresh table, whose
 * entries point straight into the component, so a table must not outlive it. loadFields reads the
 * entries in order, then checks for leftover keys; problems go to reportFieldProblem, which takes
 * file and node from the innermost FieldSite on the current thread.
 */
#include "engine/scene/Fields.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"

namespace eng {

bool FieldCodec<int>::read(const nlohmann::json& j, int& v, std::string& why) {
  if (j.is_number_integer()) {
    v = j.get<int>();
    return true;
  }
  if (j.is_number_float()) {
    double d = j.get<double>();
    // A float is taken only when whole and in range: 3.0 becomes 3, 3.5 is refused. The strict
    // bound keeps the cast defined, since 2147483648.0 does not fit an int.
    if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 2147483648.0) {
      v = int(d);
      return true;
    }
  }
  why = "expects a whole number";
  return false;
}

bool FieldCodec<Vec2>::read(const nlohmann::json& j, Vec2& v, std::string& why) {
  if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
    v = {j[0].get<float>(), j[1].get<float>()};
    return true;
  }
  if (j.is_object() && j.size() == 2 && j.contains("x") && j.contains("y") && j["x"].is_number() &&
      j["y"].is_number()) {
    v = {j["x"].get<float>(), j["y"].get<float>()};
    return true;
  }
  if (j.is_number()) {
    v = {j.get<float>(), j.get<float>()};
    return true;
  }
  why = "expects [x, y], {\"x\", \"y\"} or one number";
  return false;
}

bool readNumbers(const nlohmann::json& j, float* out, size_t count) {
  if (!j.is_array() || j.size() != count) return false;
  for (auto& v : j)
    if (!v.is_number()) return false;
  for (size_t i = 0; i < count; ++i) out[i] = j[i].get<float>();
  return true;
}

const Field* FieldList::find(std::string_view name) const {
  for (const Field& f : fields_)
    if (!f.stateOnly && f.name == name) return &f;
  return nullptr;
}

FieldList fieldsOf(const Component& c) {
  FieldList list;
  // fields() only hands out where the values live; nothing is written through it here.
  const_cast<Component&>(c).fields(list);
  return list;
}

namespace {
thread_local const FieldSite* currentSite = nullptr;
}

// previous_ takes the outer site before the body replaces it, and the destructor puts it back, so
// sites must end in reverse order of creation. The views do not own their text, which must outlive
// the site.
FieldSite::FieldSite(std::string_view f, std::string_view n, std::string_view t)
    : file(f), nodePath(n), type(t), previous_(currentSite) {
  currentSite = this;
}
FieldSite::~FieldSite() { currentSite = previous_; }
const FieldSite* FieldSite::current() { return currentSite; }

void reportFieldProblem(const Component& c, std::string_view field, std::string_view why) {
  const FieldSite* site = FieldSite::current();
  std::string type = site ? std::string(site->type) : componentTypeName(c);
  std::string_view file = site && !site->file.empty() ? site->file : std::string_view("(no file)");
  std::string_view node = site && !site->nodePath.empty() ? site->nodePath : std::string_view("(no node)");
  logError(kFieldErrorPrefix, file, ": node ", node, ": ", type, ".", field, ": ", why);
}

void loadFields(Component& c, const nlohmann::json& j) {
  if (!j.is_object()) {
    reportFieldProblem(c, "(all)", "the component is not an object");
    return;
  }
  FieldList list = fieldsOf(c);
  for (const Field& f : list.entries()) {
    // State entries have a null read function, so they must be skipped before the call below.
    if (f.stateOnly) continue;
    auto it = j.find(f.name);
    if (it == j.end()) continue;
    std::string why;
    bool ok = f.reader ? f.reader(*it, why) : f.ops->read(*it, f.value, f.extra, why);
    if (!ok) {
      reportFieldProblem(c, f.name, why.empty() ? "has a value it cannot use" : why);
      continue;
    }
    // Runs before the next entry is read, so later readers see its effect.
    if (f.after) f.after();
  }
  for (auto& [key, value] : j.items()) {
    if (key == "type" || key == "enabled" || list.find(key)) continue;
    reportFieldProblem(c, key, "unknown field");
  }
  // Reached even when single fields were refused, but not when the JSON was no object.
  c.fieldsLoaded();
}

void copyFields(const Component& from, Component& to) {
  FieldList src = fieldsOf(from), dst = fieldsOf(to);
  // Same type, so the two tables list the same fields in the same order.
  const auto& a = src.entries();
  const auto& b = dst.entries();
  // Values are assigned directly: neither the after hooks nor fieldsLoaded run on the copy.
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (!a[i].loadOnly) a[i].ops->copy(b[i].value, a[i].value);
}

void Component::load(const nlohmann::json& j) { loadFields(*this, j); }

nlohmann::json dumpFields(const Component& c) {
  nlohmann::json out = nlohmann::json::object();
  FieldList list = fieldsOf(c);
  for (const Field& f : list.entries()) {
    if (f.loadOnly || f.stateOnly) continue;
    nlohmann::json v = f.ops->write(f.value, f.extra);
    // An empty optional writes null, so its key is left out.
    if (!v.is_null()) out[std::string(f.name)] = std::move(v);
  }
  return out;
}

}  // namespace eng
