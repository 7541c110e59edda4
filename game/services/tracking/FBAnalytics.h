#pragma once
// Starts the social-network SDK and reports the app activation; nothing else.
#include <memory>

#include "engine/scene/Node.h"

namespace stylora {

class FBAnalytics : public eng::Component {
public:
  ~FBAnalytics() override { *alive_ = false; }
  void onAwake() override;

private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace stylora
