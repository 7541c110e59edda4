/*
 * Draws a tree of UI nodes as one sorted item and answers what is visible, touchable or on top in
 * it. Canvas::draw() hands over to its CanvasCache, which calls back drawUi() to walk the tree;
 * each graphic sends triangles to whichever UiPainter it is given. The clip rectangle is painter
 * state that the walk sets before a node's graphics. Enabled canvases share one registry, and
 * canvas groups are looked up afresh from a node towards the root on each query.
 */
#include "engine/ui/Canvas.h"

#include <SDL2/SDL_render.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/DesignCanvas.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/ui/CanvasCache.h"
#include "engine/ui/UiPainter.h"

namespace eng {

namespace {
std::function<Vec2()>& cameraProvider() {
  static std::function<Vec2()> fn;
  return fn;
}
}  // namespace

void Canvas::setCameraProvider(std::function<Vec2()> fn) { cameraProvider() = std::move(fn); }
Vec2 Canvas::cameraPosition() { return cameraProvider() ? cameraProvider()() : Vec2{}; }

void Canvas::setMode(CanvasMode m) {
  mode_ = m;
  place();
}

// Writes only values that differ, so the repeated calls leave a canvas that is already in place
// untouched. With ppu_ at 100 the scale is 0.01, and 100 canvas pixels span one world unit. A
// World canvas gets just the scale; its size and position stay its own.
void Canvas::place() {
  auto& rt = rectOf(node());
  float s = 1.f / ppu_;
  if (node().localScale() != Vec2{s, s}) node().setLocalScale({s, s});
  if (mode_ != CanvasMode::World) {
    const Vec2 size{float(design::kWidth), float(design::kHeight)};
    if (rt.sizeDelta() != size) rt.setSizeDelta(size);
    Vec2 cam = cameraPosition();
    if (node().position() != cam) node().setPosition(cam);
  }
}

// Set at construction so that a sorting layer given later, by the scene's fields or by code,
// replaces this default.
Canvas::Canvas() { setSortingLayerIndex(canvasSortingLayerIndex()); }
Canvas::~Canvas() = default;

void Canvas::onStart() { place(); }

namespace {
std::vector<Canvas*>& canvasRegistry() {
  static std::vector<Canvas*> r;
  return r;
}
}  // namespace


void Canvas::onEnable() {
  auto& r = canvasRegistry();
  // Enabling again must not list the canvas twice, as active() would then return it twice.
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
  place();
}

void Canvas::onDisable() {
  // Erasing a canvas that is not listed does nothing, so onDestroy() may call this after an
  // earlier disable.
  std::erase(canvasRegistry(), this);
  // A hidden canvas (a closed pop-up's, a screen left behind) would keep a screen of pixels and
  // their renderer copy; shown again it paints from nothing, which equals the mended cache.
  cache_.reset();
}

std::vector<Canvas*> Canvas::active() {
  std::vector<Canvas*> out;
  for (auto* c : canvasRegistry()) {
    if (!c->isActiveAndEnabled() || c->node().destroyed()) continue;
    bool nested = false;
    for (Node* p = c->node().parent(); p && !nested; p = p->parent())
      if (p->getComponent<Canvas>()) nested = true;
    // A nested canvas is left out because the walk from its root canvas already draws it as part
    // of that tree.
    if (!nested) out.push_back(c);
  }
  return out;
}

// With equal sort values neither canvas is above the other, and drawnAbove() falls through to tree
// order.
bool Canvas::above(const Canvas& o) const { return o.sortValue() < sortValue(); }

Canvas* Canvas::of(const Node& n) {
  Canvas* found = nullptr;
  // The climb does not stop at the first canvas: each one found replaces the last, so a node
  // inside a nested canvas gets the outermost one.
  for (const Node* p = &n; p; p = p->parent())
    if (auto* c = p->getComponent<Canvas>()) found = c;
  return found;
}

namespace {

struct ClipState {
  bool on = false;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // world-space axis-aligned box
};

// The clip is passed by value, so a mask narrows it for this node and its descendants while
// siblings keep the parent's. The node's own graphics are drawn before its children, which puts
// children on top.
void drawNode(Node& n, UiPainter& painter, ClipState clip) {
  if (!n.activeInHierarchy()) return;
  if (CanvasGroup::alphaOf(n) <= 0.f) return;
  if (auto* mask = n.getComponent<RectMask>(); mask && mask->enabled()) {
    if (auto* rt = RectTransform::of(n)) {
      Vec2 c[4];
      rt->worldCorners(c);
      // The box is axis-aligned, so a rotated mask clips to the bounds of its corners rather than
      // to its slanted edges.
      ClipState m{true, std::min({c[0].x, c[1].x, c[2].x, c[3].x}), std::min({c[0].y, c[1].y, c[2].y, c[3].y}),
                  std::max({c[0].x, c[1].x, c[2].x, c[3].x}), std::max({c[0].y, c[1].y, c[2].y, c[3].y})};
      if (clip.on) {
        // Nested masks intersect: x from 0 to 10 with a mask from 6 to 14 leaves 6 to 10. A mask
        // from 12 to 14 leaves nothing, and the whole subtree is skipped.
        m.x0 = std::max(m.x0, clip.x0), m.y0 = std::max(m.y0, clip.y0);
        m.x1 = std::min(m.x1, clip.x1), m.y1 = std::min(m.y1, clip.y1);
        if (m.x1 <= m.x0 || m.y1 <= m.y0) return;
      }
      clip = m;
    }
  }
  if (clip.on) {
    Vec2 box[4] = {{clip.x0, clip.y0}, {clip.x0, clip.y1}, {clip.x1, clip.y1}, {clip.x1, clip.y0}};
    painter.setClip(box);
  } else {
    painter.setClip(nullptr);
  }
  for (auto& c : n.components())
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled()) {
      // Must come before the graphic's triangles: the recording painter files them under the
      // latest graphic begun, and the cache compares frames by that identity.
      painter.beginGraphic(g);
      g->drawUi(painter);
    }
  for (auto& ch : n.children()) {
    drawNode(*ch, painter, clip);
  }
  painter.setClip(nullptr);
}

}  // namespace

void Canvas::drawUi(UiPainter& painter) {
  place();
  drawNode(node(), painter, {});
}

void Canvas::draw(RenderContext& ctx) {
  // Made on the first draw and again after onDisable() dropped it, so a canvas that is never drawn
  // holds no cache.
  if (!cache_) cache_ = std::make_unique<CanvasCache>();
  cache_->draw(*this, ctx);
}

std::optional<uint64_t> Canvas::drawnSignature() const {
  return cache_ ? cache_->drawnSignature() : 0;  // 0: nothing drawn
}

namespace {
constexpr FieldNames<CanvasMode> kModes[] = {
    {"overlay", CanvasMode::Overlay}, {"camera", CanvasMode::Camera}, {"world", CanvasMode::World}};
}

void Canvas::fields(FieldList& f) {
  f("mode", mode_, kModes);
  Renderable::fields(f);
  f("pixelsPerUnit", ppu_).reader([this](const nlohmann::json& j, std::string& why) {
    // Zero has to be refused because place() divides by this value. The comma expression stores
    // the reason and returns false.
    if (!j.is_number() || j.get<float>() <= 0) return why = "expects a number above 0", false;
    ppu_ = j.get<float>();
    return true;
  });
}

float CanvasGroup::alphaOf(const Node& n) {
  float a = 1.f;
  for (const Node* p = &n; p; p = p->parent())
    if (auto* g = p->getComponent<CanvasGroup>(); g && g->enabled()) {
      // Groups multiply going up: 0.5 on the node and 0.5 on its parent give 0.25. A group that
      // ignores its parents still applies its own alpha before the climb ends, which here would
      // give 0.5.
      a *= g->alpha;
      if (g->ignoreParentGroups) break;
    }
  return a;
}

bool CanvasGroup::interactableOf(const Node& n) {
  for (const Node* p = &n; p; p = p->parent())
    if (auto* g = p->getComponent<CanvasGroup>(); g && g->enabled()) {
      // One refusal settles it, but a group that ignores its parents ends the climb first, so a
      // child can stay interactable under a disabled ancestor.
      if (!g->interactable) return false;
      if (g->ignoreParentGroups) break;
    }
  return true;
}

bool CanvasGroup::blocksRaycastsOf(const Node& n) {
  for (const Node* p = &n; p; p = p->parent())
    if (auto* g = p->getComponent<CanvasGroup>(); g && g->enabled()) {
      if (!g->blocksRaycasts) return false;
      if (g->ignoreParentGroups) break;
    }
  return true;
}

Color Graphic::drawColor() const {
  Color c{color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a};
  c.a *= CanvasGroup::alphaOf(node());
  return c;
}

bool Graphic::hitTestLocal(Vec2 local) const {
  auto* rt = RectTransform::of(node());
  return rt && rt->rect().contains(local);
}

bool Graphic::visibleNow() const { return isActiveAndEnabled() && drawColor().a > 0.f; }

// ---- painter ----

void UiPainter::quad(Texture* tex, int texW, int texH, SDL_Rect src, const Vec2 corners[4], Color c) {
  float u0 = float(src.x) / texW, u1 = float(src.x + src.w) / texW;
  float v0 = float(src.y) / texH, v1 = float(src.y + src.h) / texH;
  // Corners run bottom-left, top-left, top-right, bottom-right. World y points up while texture v
  // points down, hence v1 at the bottom corners.
  UiVertex v[4] = {{corners[0], {u0, v1}, c}, {corners[1], {u0, v0}, c}, {corners[2], {u1, v0}, c}, {corners[3], {u1, v1}, c}};
  static const int idx[6] = {0, 1, 2, 0, 2, 3};
  triangles(tex, v, 4, idx, 6);
}

void UiPainter::setClip(const Vec2* c) {
  if (!c) {
    clip_ = false;
    return;
  }
  clip_ = true;
  cx0_ = std::min({c[0].x, c[1].x, c[2].x, c[3].x});
  cx1_ = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
  cy0_ = std::min({c[0].y, c[1].y, c[2].y, c[3].y});
  cy1_ = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
}

namespace {
UiVertex lerpVertex(const UiVertex& a, const UiVertex& b, float t) {
  auto l = [t](float x, float y) { return x + (y - x) * t; };
  return {{l(a.world.x, b.world.x), l(a.world.y, b.world.y)}, {l(a.uv.x, b.uv.x), l(a.uv.y, b.uv.y)},
          {l(a.color.r, b.color.r), l(a.color.g, b.color.g), l(a.color.b, b.color.b), l(a.color.a, b.color.a)}};
}
// Keeps the part of a convex polygon on the inside of one axis-aligned edge.
void clipEdge(std::vector<UiVertex>& poly, int axis, float bound, bool keepGreater) {
  std::vector<UiVertex> out;
  size_t n = poly.size();
  auto coord = [axis](const UiVertex& v) { return axis == 0 ? v.world.x : v.world.y; };
  auto inside = [&](const UiVertex& v) { return keepGreater ? coord(v) >= bound : coord(v) <= bound; };
  for (size_t i = 0; i < n; ++i) {
    const UiVertex& a = poly[i];
    const UiVertex& b = poly[(i + 1) % n];
    bool ia = inside(a), ib = inside(b);
    if (ia) out.push_back(a);
    // The edge crosses the bound, so its end coordinates differ and the division is never by zero.
    // From 2 to 6 with the bound at 3, t is 0.25, and position, uv and colour are all blended by
    // it.
    if (ia != ib) out.push_back(lerpVertex(a, b, (bound - coord(a)) / (coord(b) - coord(a))));
  }
  poly.swap(out);
}
}  // namespace

// With a clip set, triangles are cut here on the CPU and sent on in a single submit. Those partly
// inside pass through four edge cuts, each working on the previous one's result.
void UiPainter::triangles(Texture* texture, const UiVertex* v, int n, const int* idx, int ni) {
  if (!clip_) {
    submit(texture, v, n, idx, ni);
    return;
  }
  clippedV_.clear();
  clippedI_.clear();
  std::vector<UiVertex> poly;
  for (int t = 0; t + 2 < ni; t += 3) {
    const UiVertex &a = v[idx[t]], &b = v[idx[t + 1]], &c = v[idx[t + 2]];
    float x0 = std::min({a.world.x, b.world.x, c.world.x}), x1 = std::max({a.world.x, b.world.x, c.world.x});
    float y0 = std::min({a.world.y, b.world.y, c.world.y}), y1 = std::max({a.world.y, b.world.y, c.world.y});
    if (x1 <= cx0_ || x0 >= cx1_ || y1 <= cy0_ || y0 >= cy1_) continue;  // wholly outside
    int base = int(clippedV_.size());
    if (x0 >= cx0_ && x1 <= cx1_ && y0 >= cy0_ && y1 <= cy1_) {  // wholly inside
      clippedV_.insert(clippedV_.end(), {a, b, c});
      clippedI_.insert(clippedI_.end(), {base, base + 1, base + 2});
      continue;
    }
    poly.assign({a, b, c});
    clipEdge(poly, 0, cx0_, true);
    clipEdge(poly, 0, cx1_, false);
    clipEdge(poly, 1, cy0_, true);
    clipEdge(poly, 1, cy1_, false);
    if (poly.size() < 3) continue;
    clippedV_.insert(clippedV_.end(), poly.begin(), poly.end());
    // The cut polygon is convex, so a fan from its first vertex fills it: five corners give (0, 1,
    // 2), (0, 2, 3) and (0, 3, 4), offset by base.
    for (size_t k = 1; k + 1 < poly.size(); ++k) clippedI_.insert(clippedI_.end(), {base, base + int(k), base + int(k) + 1});
  }
  if (!clippedI_.empty()) submit(texture, clippedV_.data(), int(clippedV_.size()), clippedI_.data(), int(clippedI_.size()));
}

void SdlUiPainter::submit(Texture* image, const UiVertex* v, int n, const int* idx, int ni) {
  SDL_Texture* texture = image ? image->gpuTexture(sdl_) : nullptr;
  scratch_.resize(size_t(n));
  for (int i = 0; i < n; ++i) {
    Vec2 p = worldToTarget_.apply(v[i].world);
    // Adding 0.5 rounds to nearest instead of truncating: 0.5 becomes 128. The clamp comes first
    // because a value outside 0 to 1 would not fit the byte.
    auto ch = [](float x) { return Uint8(std::clamp(x, 0.f, 1.f) * 255.f + 0.5f); };
    scratch_[i] = SDL_Vertex{{p.x, p.y}, {ch(v[i].color.r), ch(v[i].color.g), ch(v[i].color.b), ch(v[i].color.a)},
                             {v[i].uv.x, v[i].uv.y}};
  }
  // SDL takes the blend mode from the texture when there is one and from the renderer's draw state
  // otherwise, so the matching one is set.
  if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  else SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(sdl_, texture, scratch_.data(), n, idx, ni);
  ++drawCalls;
}

}  // namespace eng
