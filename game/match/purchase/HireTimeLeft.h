#pragma once
// The countdown of a hired item on its strip cell: hours and minutes left ("11:59", "00:00" in the
// last minute). When the hire runs out the item gets its old price back and the strip is drawn
// again, so the cell turns locked.
#include <cstdint>

#include "engine/scene/Fields.h"

namespace eng {
class Label;
}

namespace stylora {

class HireTimeLeft : public eng::Cloneable<HireTimeLeft> {
public:
  int64_t expiredTime = 0;  // local unix seconds
  bool isStart = false;

  // Starts counting to an expiry. An expiry of 0 (no hire on record for the item) shows "00:00"
  // and ends nothing: the strip would otherwise redraw itself for ever.
  void InitCounting(int64_t _expiredTime);
  void Stop() { isStart = false; }
  eng::Label* timeText();

  void onUpdate(float dt) override;
  // "timeText": path of the label (child of the cell).
  void fields(eng::FieldList& f) override { f("timeText", timeTextPath_); }

private:
  void show(int64_t remaining);
  std::string timeTextPath_ = "Price/HireTime";
  eng::Label* timeText_ = nullptr;
  bool bound_ = false;
};

}  // namespace stylora
