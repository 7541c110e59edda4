#include "engine/scene/EngineComponents.h"

#include <nlohmann/json.hpp>

#include "engine/scene/ComponentRegistry.h"
#include "engine/time/Time.h"

namespace eng {

void RoutineMover::load(const nlohmann::json& f) {
  if (auto it = f.find("points"); it != f.end() && it->is_array()) {
    points.clear();
    for (auto& p : *it)
      if (p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number())
        points.push_back({p[0].get<float>(), p[1].get<float>()});
  }
  duration = f.value("duration", duration);
  loop = f.value("loop", loop);
}

std::unique_ptr<Component> RoutineMover::clone() const {
  auto c = std::make_unique<RoutineMover>();
  c->points = points;
  c->duration = duration;
  c->loop = loop;
  return c;
}

void RoutineMover::onStart() {
  if (points.size() >= 2 && duration > 0) handle_ = startRoutine(run(), &node());
}

Routine RoutineMover::run() {
  node().setLocalPosition(points[0]);
  size_t from = 0;
  do {
    size_t to = from + 1 < points.size() ? from + 1 : 0;
    if (!loop && to == 0) break;
    double start = gameTime().time();
    for (;;) {
      double t = (gameTime().time() - start) / duration;
      if (t >= 1) break;
      float e = float(t * t * (3 - 2 * t));
      node().setLocalPosition(points[from] + (points[to] - points[from]) * e);
      co_await nextFrame();
    }
    node().setLocalPosition(points[to]);
    from = to;
  } while (true);
}

void registerEngineComponents() { registerComponentType<RoutineMover>("RoutineMover"); }

}  // namespace eng
