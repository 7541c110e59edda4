#include "game/match/purchase/HireTimeLeft.h"

#include "engine/ui/Widgets.h"
#include "game/data/time/WorldTime.h"
#include "game/match/browser/ItemScrollView.h"
#include "game/match/purchase/ItemPurchase.h"

namespace stylora {

eng::Label* HireTimeLeft::timeText() {
  if (!bound_) {
    bound_ = true;
    eng::Node* n = node().find(timeTextPath_);
    timeText_ = n ? n->getComponent<eng::Label>() : nullptr;
  }
  return timeText_;
}

void HireTimeLeft::InitCounting(int64_t _expiredTime) {
  expiredTime = _expiredTime;
  isStart = expiredTime > 0;
  show(expiredTime > 0 ? expiredTime - WorldTime::GetLocalUnixTime() : 0);
}

void HireTimeLeft::show(int64_t remaining) {
  if (eng::Label* t = timeText()) t->setText(purchase::HireTimeLeft(remaining));
}

void HireTimeLeft::onUpdate(float) {
  if (!isStart) return;
  int64_t remaining = expiredTime - WorldTime::GetLocalUnixTime();
  // A hire ends once its second has passed (the expiry keeps hires whose time equals now): ending
  // it on that very second would redraw the strip over and over until the clock moves on.
  if (remaining >= 0) {
    show(remaining);
    return;
  }
  isStart = false;
  show(0);
  purchase::SetPriceHireItem();
  if (ItemScrollView* strip = ItemScrollView::instance()) strip->RetrieveDataAndUpdate();
}

}  // namespace stylora
