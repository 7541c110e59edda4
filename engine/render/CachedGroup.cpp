/*
 * Keeps a registry of tracked groups so their textures can be destroyed together; releasing a
 * group also unregisters it.
 */
#include "engine/render/CachedGroup.h"

#include <unordered_set>

namespace eng {

namespace {
std::unordered_set<CachedGroup*>& liveGroups() {
  static std::unordered_set<CachedGroup*> set;
  return set;
}
}  // namespace

CachedGroup::~CachedGroup() { releaseCaches(); }

void CachedGroup::releaseCaches() {
  for (auto& r : runs_)
    if (r.tex) SDL_DestroyTexture(r.tex);
  runs_.clear();
  liveGroups().erase(this);
}

void releaseCachedGroupTextures(SDL_Renderer* renderer) {
  // Iterates over a copy, because releaseCaches erases each group from the live set and would
  // invalidate the iterator.
  std::vector<CachedGroup*> groups(liveGroups().begin(), liveGroups().end());
  for (CachedGroup* g : groups) g->releaseCaches();
}

void trackCachedGroup(CachedGroup* g) { liveGroups().insert(g); }

}  // namespace eng
