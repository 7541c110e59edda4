/*
 * Glides a node from point to point in a routine that onStart begins, setting the position once
 * per frame.
 */
#include "engine/scene/EngineComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/time/Time.h"

namespace eng {

void RoutineMover::onStart() {
  if (points.size() >= 2 && duration > 0) handle_ = startRoutine(run(), &node());
}

Routine RoutineMover::run() {
  node().setLocalPosition(points[0]);
  size_t from = 0;
  do {
    // After the last point the target wraps to 0: three points give the legs 0-1, 1-2 and 2-0, and
    // without loop the wrap ends the run.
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
