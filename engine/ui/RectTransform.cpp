/*
 * Works out rectangles from anchors, pivot and size delta, and runs the sums backwards for the
 * setters. No result is stored: size() asks for the parent's rect, which in turn needs the size of
 * that parent, so a query climbs the tree. The setters of anchors, pivot and size delta note the
 * anchored positions below them, change the fields, write the positions back and stamp a new
 * version. The size and offset setters are built on these.
 */
#include "engine/ui/RectTransform.h"

#include <atomic>
#include <nlohmann/json.hpp>

namespace eng {

namespace {

// Shared by the rects of the whole program, so a later change gets a higher number whichever node
// it was made on; layoutVersion relies on that to compare ancestors.
std::atomic<uint64_t> g_layoutCounter{1};

Vec2 lerp(Vec2 a, Vec2 b, Vec2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }

// Every RectTransform below a node with the anchored position it has now, parents first, so a
// change of this rect can put them back where their anchors say.
void captureBelow(Node& n, std::vector<std::pair<RectTransform*, Vec2>>& out) {
  for (auto& ch : n.children()) {
    // Nodes without a rect are skipped but still searched, since rects further down must be kept
    // too.
    if (auto* rt = RectTransform::of(*ch)) out.emplace_back(rt, rt->anchoredPosition());
    captureBelow(*ch, out);
  }
}

template <class F>
void keepingChildren(RectTransform& self, F&& change) {
  std::vector<std::pair<RectTransform*, Vec2>> saved;
  // Captured before the change, because anchoredPosition is worked out from the parent's rect and
  // would read differently afterwards. When the parent widens from 100 to 200 around a centred
  // pivot, a child anchored to its right edge at x -10 goes from local x 40 to 90.
  captureBelow(self.node(), saved);
  change();
  for (auto& [rt, pos] : saved) rt->setAnchoredPosition(pos);
}

}  // namespace

RectTransform& rectOf(Node& n) {
  if (auto* rt = n.getComponent<RectTransform>()) return *rt;
  return n.addComponent<RectTransform>();
}

void RectTransform::bump() { version_ = g_layoutCounter.fetch_add(1); }

uint64_t RectTransform::layoutVersion() const {
  uint64_t v = version_;
  for (Node* p = node().parent(); p; p = p->parent())
    if (auto* rt = of(*p)) v = std::max(v, rt->version_);
  return v;
}

UiRect RectTransform::parentRect() const {
  Node* p = node().parent();
  RectTransform* prt = p ? of(*p) : nullptr;
  // With a zero rect the anchors drop out: the size is sizeDelta and the anchored position equals
  // the local one.
  return prt ? prt->rect() : UiRect{};
}

Vec2 RectTransform::size() const {
  UiRect pr = parentRect();
  return {pr.w * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x, pr.h * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
}

UiRect RectTransform::rect() const {
  Vec2 s = size();
  return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

Vec2 RectTransform::anchorReference() const {
  UiRect pr = parentRect();
  Vec2 amin = pr.min() + Vec2{pr.w * anchorMin_.x, pr.h * anchorMin_.y};
  Vec2 amax = pr.min() + Vec2{pr.w * anchorMax_.x, pr.h * anchorMax_.y};
  return lerp(amin, amax, pivot_);
}

Vec2 RectTransform::anchoredPosition() const { return node().localPosition() - anchorReference(); }

void RectTransform::setAnchoredPosition(Vec2 p) { node().setLocalPosition(anchorReference() + p); }

void RectTransform::setAnchorMin(Vec2 a) { setAnchors(a, anchorMax_); }
void RectTransform::setAnchorMax(Vec2 a) { setAnchors(anchorMin_, a); }

void RectTransform::setAnchors(Vec2 mn, Vec2 mx) {
  if (mn == anchorMin_ && mx == anchorMax_) return;
  // Read first, as it depends on the anchors about to change. The node moves instead: in a parent
  // 400 wide, taking both anchors from x 0.5 to 0 shifts it 200 to the left.
  Vec2 pos = anchoredPosition();
  keepingChildren(*this, [&] {
    anchorMin_ = mn;
    anchorMax_ = mx;
    setAnchoredPosition(pos);
    bump();
  });
}

void RectTransform::setPivot(Vec2 p) {
  if (p == pivot_) return;
  Vec2 pos = anchoredPosition();
  keepingChildren(*this, [&] {
    pivot_ = p;
    setAnchoredPosition(pos);
    bump();
  });
}

void RectTransform::setSizeDelta(Vec2 s) {
  if (s == sizeDelta_) return;
  // The node's own position needs no care: its reference point doesn't depend on sizeDelta, so the
  // rect grows around the pivot.
  keepingChildren(*this, [&] {
    sizeDelta_ = s;
    bump();
  });
}

void RectTransform::setSize(Vec2 s) {
  Vec2 cur = size();
  // Adding the difference leaves the parent's share alone: size 380 with a delta of -20, set to
  // 300, gives a delta of -100.
  setSizeDelta(sizeDelta_ + (s - cur));
}

Vec2 RectTransform::offsetMin() const {
  UiRect pr = parentRect();
  Vec2 amin = pr.min() + Vec2{pr.w * anchorMin_.x, pr.h * anchorMin_.y};
  return node().localPosition() + rect().min() - amin;
}

Vec2 RectTransform::offsetMax() const {
  UiRect pr = parentRect();
  Vec2 amax = pr.min() + Vec2{pr.w * anchorMax_.x, pr.h * anchorMax_.y};
  return node().localPosition() + rect().max() - amax;
}

void RectTransform::setOffsetMin(Vec2 o) {
  // Moving the min corner only: the max corner stays where it is.
  Vec2 d = o - offsetMin();
  Vec2 pos = anchoredPosition();
  setSizeDelta(sizeDelta_ - d);
  // With size 100, pivot 0.25 and the min corner moved by 20, the size becomes 80 and the pivot
  // point moves 15. The max corner was at 75 and is now at 15 + 60, the same place.
  setAnchoredPosition(pos + Vec2{d.x * (1 - pivot_.x), d.y * (1 - pivot_.y)});
}

void RectTransform::setOffsetMax(Vec2 o) {
  Vec2 d = o - offsetMax();
  Vec2 pos = anchoredPosition();
  setSizeDelta(sizeDelta_ + d);
  setAnchoredPosition(pos + Vec2{d.x * pivot_.x, d.y * pivot_.y});
}

void RectTransform::worldCorners(Vec2 out[4]) const {
  UiRect r = rect();
  const Affine2& m = node().worldMatrix();
  out[0] = m.apply({r.x, r.y});
  out[1] = m.apply({r.x, r.y + r.h});
  out[2] = m.apply({r.x + r.w, r.y + r.h});
  out[3] = m.apply({r.x + r.w, r.y});
}

Vec2 RectTransform::worldCenter() const { return node().worldMatrix().apply(rect().center()); }

Vec2 RectTransform::worldToLocal(Vec2 world) const { return node().worldMatrix().inverse().apply(world); }

bool RectTransform::containsWorldPoint(Vec2 world) const {
  if (node().worldMatrix().determinant() == 0.f) return false;  // scaled to nothing
  return rect().contains(worldToLocal(world));
}


void RectTransform::fields(FieldList& f) {
  f("anchor", anchorMin_).loadOnly().reader([this](const nlohmann::json& j, std::string& why) {
    struct Preset { const char* name; Vec2 mn, mx; };
    static const Preset presets[] = {
        {"center", {0.5f, 0.5f}, {0.5f, 0.5f}}, {"stretch", {0, 0}, {1, 1}},
        {"top", {0.5f, 1}, {0.5f, 1}},          {"bottom", {0.5f, 0}, {0.5f, 0}},
        {"left", {0, 0.5f}, {0, 0.5f}},         {"right", {1, 0.5f}, {1, 0.5f}},
        {"topLeft", {0, 1}, {0, 1}},            {"topRight", {1, 1}, {1, 1}},
        {"bottomLeft", {0, 0}, {0, 0}},         {"bottomRight", {1, 0}, {1, 0}},
        {"topStretch", {0, 1}, {1, 1}},         {"bottomStretch", {0, 0}, {1, 0}},
        {"verticalStretch", {0.5f, 0}, {0.5f, 1}}, {"horizontalStretch", {0, 0.5f}, {1, 0.5f}}};
    if (j.is_string())
      for (auto& p : presets)
        if (j == p.name) {
          // Written straight to the fields, without moving children; fieldsLoaded stamps the
          // version.
          anchorMin_ = p.mn, anchorMax_ = p.mx;
          return true;
        }
    why = "expects an anchor preset name (\"center\", \"stretch\", \"topLeft\", ...)";
    return false;
  });
  f("anchorMin", anchorMin_);
  f("anchorMax", anchorMax_);
  f("pivot", pivot_);
  f("sizeDelta", sizeDelta_);
  f("size", sizeDelta_).loadOnly();  // with point anchors size and sizeDelta agree
  // Scene files load components before they are attached: the position is applied on awake.
  f("anchoredPosition", loadedPosition_).loadOnly().then([this] { hasLoadedPosition_ = true; });
}

void RectTransform::onAwake() {
  if (hasLoadedPosition_) setAnchoredPosition(loadedPosition_);
  // Cleared so that a later awake can't pull a moved node back to its loaded place.
  hasLoadedPosition_ = false;
}

}  // namespace eng
