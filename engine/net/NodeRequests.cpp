#include "engine/net/NodeRequests.h"

#include <memory>
#include <unordered_map>

#include "engine/scene/Node.h"

namespace eng {

namespace {
// Main thread only, like the nodes themselves.
std::unordered_map<const Node*, std::unique_ptr<HttpOwner>>& owners() {
  static std::unordered_map<const Node*, std::unique_ptr<HttpOwner>> map;
  return map;
}
}  // namespace

HttpOwner& requestOwner(Node& node) {
  auto& map = owners();
  auto it = map.find(&node);
  if (it != map.end()) return *it->second;
  auto& owner = map[&node];
  owner = std::make_unique<HttpOwner>();
  node.destroyListeners.add([](Node& gone) { owners().erase(&gone); });  // the owner's destructor cancels
  return *owner;
}

}  // namespace eng
