#pragma once
// The long-lived services, registered for scene files in one table.
//
// A service is a `eng::SingleInstance<T, true>` on a node of its own. The host prefab
// "scenes/prefabs/Services" (assets/scenes/prefabs/Services.json) holds one node per service and
// every game scene includes it, so whichever scene runs first — the boot scene, or any scene
// started with --scene — creates every service; the copies of later scenes remove themselves.
// The surviving copies live under "DontDestroyOnLoad/Services" and are reached as T::instance().
#include <string>
#include <vector>

namespace stylora {

inline constexpr const char* kServicesPrefab = "scenes/prefabs/Services";

void registerServiceComponents();
// The type names registerServiceComponents registered, in its order (the host prefab's order).
const std::vector<std::string>& serviceTypeNames();

}  // namespace stylora
