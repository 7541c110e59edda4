#pragma once
// Components the engine itself offers to scene files.
#include <vector>

#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Fields.h"

namespace eng {

// Moves its node through "points" (local positions), "duration" seconds per leg, easing in and
// out, looping when "loop" is true. Runs as a routine, so it stops with its node.
//   { "type": "RoutineMover", "points": [[-2, 0], [2, 0]], "duration": 1.5, "loop": true }
class RoutineMover : public Cloneable<RoutineMover> {
public:
  void fields(FieldList& f) override {
    f("points", points);
    f("duration", duration);
    f("loop", loop);
  }
  void onStart() override;
  void onDestroy() override { handle_.stop(); }

  std::vector<Vec2> points;
  double duration = 1.0;
  bool loop = true;

private:
  Routine run();
  RoutineHandle handle_;
};

// Registers the engine's component types with the registry (call once at start-up).
void registerEngineComponents();

}  // namespace eng
