/*
 * Scrolls a content rect inside a viewport, and builds a list of reused cells and a row of
 * snapping pages on that. Input handlers and scroll calls either move the content at once through
 * moveContent or leave a velocity or an animation behind, which onUpdate carries on frame by
 * frame. overscroll() defines the allowed range; clamping, dragging and the spring back ask it.
 * moveContent calls onScrolled, which is how the list places its cells in the same step. The list
 * prepares its content, and the carousel lays out its pages, in onStart.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/scene/SceneLoader.h"

namespace eng {

namespace {

// Turns the distance dragged past an end into the smaller distance shown. It nears viewSize
// without reaching it: 100 past the end of a 500 view shows about 49.5.
float rubber(float over, float viewSize) {
  if (viewSize <= 0) return 0;
  return (1.f - 1.f / (std::abs(over) * 0.55f / viewSize + 1.f)) * viewSize * (over < 0 ? -1.f : 1.f);
}

// Critically damped spring toward target (the usual smooth-damp), per axis.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.f / smoothTime;
  float x = omega * dt;
  // Approximates exp(-x) with a polynomial, which stays between 0 and 1 even for long frames, so
  // the spring doesn't blow up.
  float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  if ((target - current > 0.f) == (out > target)) {
    out = target;
    velocity = 0;
  }
  return out;
}

float easeInOut(float t) { return t * t * (3.f - 2.f * t); }

}  // namespace

// ---------------- ScrollView ----------------

RectTransform* ScrollView::content() const {
  if (!content_) {
    Node* n = node().find(contentPath_);
    if (!n && node().childCount() > 0) n = node().child(0);
    const_cast<ScrollView*>(this)->content_ = n;
  }
  return content_ ? &rectOf(*content_) : nullptr;
}

void ScrollView::onStart() {
  if (!node().getComponent<RectMask>()) node().addComponent<RectMask>();
  if (!node().getComponent<Graphic>()) {
    // The viewport must take rays so a drag on empty space between cells still scrolls.
    node().addComponent<InputBlocker>();
  }
}

UiRect ScrollView::viewBounds() const { return viewport().rect(); }

UiRect ScrollView::contentBounds() const {
  auto* c = content();
  if (!c) return viewBounds();
  UiRect r = c->rect();
  Vec2 p = c->node().localPosition();
  // Adds just the local position, so the content is expected to be a direct child of the viewport,
  // neither rotated nor scaled.
  return {p.x + r.x, p.y + r.y, r.w, r.h};
}

Vec2 ScrollView::overscroll(Vec2 delta) const {
  UiRect v = viewBounds(), c = contentBounds();
  auto* rt = content();
  Vec2 pivot = rt ? rt->pivot() : Vec2{0.5f, 0.5f};
  Vec2 off{};
  auto axis = [&](float cmin, float csize, float vmin, float vsize, float piv, float d) {
    cmin += d;
    float cmax = cmin + csize;
    if (csize < vsize) {  // short content sits at its pivot's end of the viewport
      // Pads the span to exactly the view's length, so content that fits has one resting place. A
      // 300 list in a 500 view with pivot 1 gets its 200 below, which keeps it at the top.
      float extra = vsize - csize;
      cmin -= extra * piv;
      cmax += extra * (1 - piv);
    }
    float vmax = vmin + vsize;
    if (cmin > vmin) return vmin - cmin;
    if (cmax < vmax) return vmax - cmax;
    return 0.f;
  };
  if (horizontal) off.x = axis(c.x, c.w, v.x, v.w, pivot.x, delta.x);
  if (vertical) off.y = axis(c.y, c.h, v.y, v.h, pivot.y, delta.y);
  return off;
}

Vec2 ScrollView::clampToRange(Vec2 anchored) const {
  auto* c = content();
  if (!c) return anchored;
  return anchored + overscroll(anchored - c->anchoredPosition());
}

Vec2 ScrollView::normalizedPosition() const {
  UiRect v = viewBounds(), c = contentBounds();
  // An axis whose content fits in the view stays at 0. Otherwise, with the view's min at 0,
  // content 1500 long whose min is at -250 in a 500 view gives 250 / 1000 = 0.25.
  Vec2 out{0, 0};
  if (c.w > v.w) out.x = std::clamp((v.x - c.x) / (c.w - v.w), 0.f, 1.f);
  if (c.h > v.h) out.y = std::clamp((v.y - c.y) / (c.h - v.h), 0.f, 1.f);
  return out;
}

void ScrollView::setNormalizedPosition(Vec2 p) {
  auto* rt = content();
  if (!rt) return;
  stopMovement();
  UiRect v = viewBounds(), c = contentBounds();
  Vec2 pos = rt->anchoredPosition();
  if (horizontal && c.w > v.w) pos.x += (v.x - std::clamp(p.x, 0.f, 1.f) * (c.w - v.w)) - c.x;
  if (vertical && c.h > v.h) pos.y += (v.y - std::clamp(p.y, 0.f, 1.f) * (c.h - v.h)) - c.y;
  moveContent(pos);
}

void ScrollView::stopMovement() {
  velocity_ = {};
  animating_ = false;
}

void ScrollView::moveContent(Vec2 anchored) {
  auto* rt = content();
  if (!rt) return;
  if (!horizontal) anchored.x = rt->anchoredPosition().x;
  if (!vertical) anchored.y = rt->anchoredPosition().y;
  if (anchored == rt->anchoredPosition()) return;
  rt->setAnchoredPosition(anchored);
  // Runs before onValueChanged, so a list has its cells in place when the listener looks.
  onScrolled();
  Vec2 n = normalizedPosition();
  // The start value of -1 can't come from normalizedPosition, so the first move is reported;
  // stretching further past an end leaves the clamped value unchanged and isn't.
  if (n != lastNormalized_) {
    lastNormalized_ = n;
    if (onValueChanged) onValueChanged(n);
  }
}

void ScrollView::scrollContentTo(Vec2 target, float duration) {
  auto* rt = content();
  if (!rt) return;
  target = clampToRange(target);
  velocity_ = {};
  if (duration <= 0.f) {
    animating_ = false;
    moveContent(target);
    return;
  }
  animating_ = true;
  animFrom_ = rt->anchoredPosition();
  animTo_ = target;
  animTime_ = 0;
  animDuration_ = duration;
}

void ScrollView::scrollToContentPoint(Vec2 contentPoint, Vec2 viewFraction, float duration) {
  auto* rt = content();
  if (!rt) return;
  UiRect v = viewBounds();
  // Where the point should end up, in viewport space (fractions count from the top-left).
  Vec2 want{v.x + v.w * viewFraction.x, v.y + v.h * (1.f - viewFraction.y)};
  Vec2 now = rt->node().localPosition() + contentPoint;
  scrollContentTo(rt->anchoredPosition() + (want - now), duration);
}

Vec2 ScrollView::localDelta(Vec2 deltaWorld) const { return node().worldMatrix().inverse().applyVector(deltaWorld); }

bool ScrollView::acceptsDrag(Vec2 deltaWorld) {
  if (!horizontal && !vertical) return false;
  Vec2 d = localDelta(deltaWorld);
  // Refuses a drag that runs mostly across the list; a tie counts as along it. On a vertical list
  // (3, 5) is taken and (5, 3) isn't.
  if (horizontal && !vertical) return std::abs(d.x) >= std::abs(d.y);
  if (vertical && !horizontal) return std::abs(d.y) >= std::abs(d.x);
  return true;
}

void ScrollView::onPointerDown(PointerData&) {
  // A touch stops the glide, as a finger on a moving list does.
  velocity_ = {};
  animating_ = false;
}

void ScrollView::onBeginDrag(PointerData&) {
  auto* rt = content();
  if (!rt) return;
  dragging_ = true;
  animating_ = false;
  velocity_ = {};
  dragStartContent_ = rt->anchoredPosition();
  dragAccum_ = {};
  if (onBeginDragCallback) onBeginDragCallback();
}

void ScrollView::onDrag(PointerData& e) {
  auto* rt = content();
  if (!rt || !dragging_) return;
  dragAccum_ += localDelta(e.deltaWorld);
  // Built from the start position and the whole finger travel: adding to the shown position would
  // apply the rubber effect again on top of what it already shortened.
  Vec2 pos = dragStartContent_ + dragAccum_;
  if (!horizontal) pos.x = rt->anchoredPosition().x;
  if (!vertical) pos.y = rt->anchoredPosition().y;
  Vec2 off = overscroll(pos - rt->anchoredPosition());
  // First back to the edge, then out again by the shortened distance: 100 too far in a 500 view
  // goes back 100 and out about 49.5.
  pos += off;
  if (elastic) {
    UiRect v = viewBounds();
    if (off.x != 0) pos.x -= rubber(off.x, v.w);
    if (off.y != 0) pos.y -= rubber(off.y, v.h);
  }
  Vec2 before = rt->anchoredPosition();
  moveContent(pos);
  // Summed because several drag events may come between two updates, and measured from the real
  // move so that travel held back at an edge adds no speed.
  lastDragDelta_ += rt->anchoredPosition() - before;
}

void ScrollView::onEndDrag(PointerData&) {
  if (!dragging_) return;
  dragging_ = false;
  if (!inertia) velocity_ = {};
  if (onEndDragCallback) onEndDragCallback();
}

bool ScrollView::onScroll(Vec2 notches) {
  auto* rt = content();
  if (!rt || dragging_) return false;
  Vec2 d{};
  if (vertical) {
    d.y = -notches.y * wheelStep;
    if (horizontal) d.x = -notches.x * wheelStep;
  } else if (horizontal) {
    d.x = (notches.y - notches.x) * wheelStep;
  }
  // Notches that come while the last one still glides add to where it is going.
  Vec2 from = animating_ ? animTo_ : rt->anchoredPosition();
  // A second notch of 90 during a glide from 0 to 90 aims at 180, wherever the content is by then.
  Vec2 to = clampToRange(from + d);
  if (to == from) return false;
  scrollContentTo(to, 0.12f);
  return true;
}

void ScrollView::onUpdate(float dt) {
  auto* rt = content();
  if (!rt || dt <= 0.f) return;
  if (dragging_) {
    Vec2 v = lastDragDelta_ / dt;
    // Blends in a part of the newest speed, 1/6 at 60 frames a second and at most the whole of it.
    // Holding still before the release brings the velocity down, so the content doesn't fly off.
    float k = std::min(1.f, dt * 10.f);
    velocity_ = velocity_ + (v - velocity_) * k;
    lastDragDelta_ = {};
    return;
  }
  lastDragDelta_ = {};
  if (animating_) {
    animTime_ += dt;
    float t = std::min(1.f, animTime_ / animDuration_);
    moveContent(animFrom_ + (animTo_ - animFrom_) * easeInOut(t));
    if (t >= 1.f) animating_ = false;
    return;
  }
  Vec2 off = overscroll();
  Vec2 pos = rt->anchoredPosition();
  // The spring starts from the release velocity, so a throw past the edge carries on a little
  // before it turns.
  if (off != Vec2{} && elastic) {
    if (off.x != 0) pos.x = smoothDamp(pos.x, pos.x + off.x, velocity_.x, elasticity, dt);
    else velocity_.x = 0;
    if (off.y != 0) pos.y = smoothDamp(pos.y, pos.y + off.y, velocity_.y, elasticity, dt);
    else velocity_.y = 0;
    // Under half a pixel the content is put right on the edge; the spring alone would creep toward
    // it.
    if (std::abs(off.x) < 0.5f && std::abs(off.y) < 0.5f) pos = pos + overscroll(pos - rt->anchoredPosition());
    moveContent(pos);
    return;
  }
  if (off != Vec2{}) {
    moveContent(pos + off);
    velocity_ = {};
    return;
  }
  if (inertia && velocity_ != Vec2{}) {
    // Raising the rate to dt makes the decay the same at any frame rate: 0.135 over half a second
    // keeps about 0.37.
    float keep = std::pow(decelerationRate, dt);
    velocity_ = velocity_ * keep;
    if (std::abs(velocity_.x) < 1.f) velocity_.x = 0;
    if (std::abs(velocity_.y) < 1.f) velocity_.y = 0;
    Vec2 next = pos + velocity_ * dt;
    if (!elastic) {
      Vec2 clamped = clampToRange(next);
      if (clamped.x != next.x) velocity_.x = 0;
      if (clamped.y != next.y) velocity_.y = 0;
      next = clamped;
    }
    moveContent(next);
  }
}

// ---------------- RecyclingList ----------------

void RecyclingList::setTemplate(Node* t) {
  template_ = t;
  if (t) t->setActive(false);
}

float RecyclingList::stride() const {
  float size = cellSize;
  if (size <= 0.f && template_)
    if (auto* rt = RectTransform::of(*template_)) size = vertical ? rt->size().y : rt->size().x;
  // The size counts as at least 1, so with spacing of 0 or more layoutCells doesn't divide by 0.
  return std::max(1.f, size) + spacing;
}

void RecyclingList::prepareContent() {
  auto* c = content();
  if (!c) return;
  if (!template_ && !templatePath_.empty()) setTemplate(node().find(templatePath_));
  if (!template_) {
    for (auto& ch : c->node().children())
      if (ch.get() && !template_) setTemplate(ch.get());
  }
  // Done once: a later count change sets only the length and so keeps the scroll position.
  if (!prepared_) {
    // The content hangs from the start edge and stretches across the list.
    if (vertical) {
      c->setAnchors({0, 1}, {1, 1});
      c->setPivot({0.5f, 1});
      c->setSizeDelta({0, c->sizeDelta().y});
      c->setAnchoredPosition({0, 0});
    } else {
      c->setAnchors({0, 0}, {0, 1});
      c->setPivot({0, 0.5f});
      c->setSizeDelta({c->sizeDelta().x, 0});
      c->setAnchoredPosition({0, 0});
    }
    prepared_ = true;
  }
  // 3 cells of 50 with spacing 10 and padding 5 at each end: 10 + 3 * 60 - 10 = 180, as the last
  // cell has no gap after it.
  float length = paddingStart + paddingEnd + (count_ > 0 ? count_ * stride() - spacing : 0.f);
  if (vertical) c->setSizeDelta({0, length});
  else c->setSizeDelta({length, 0});
}

void RecyclingList::setCount(int n) {
  count_ = std::max(0, n);
  prepareContent();
  // Every shown cell gets drawn again for its (possibly new) data.
  for (auto& s : shown_) {
    s.cell->setActive(false);
    pool_.push_back(s.cell);
  }
  shown_.clear();
  // A shorter list may now end before the view does. This correction bypasses moveContent, so
  // onValueChanged isn't called.
  auto off = overscroll();
  if (off != Vec2{})
    if (auto* c = content()) c->setAnchoredPosition(c->anchoredPosition() + off);
  layoutCells();
}

void RecyclingList::layoutCells() {
  auto* c = content();
  if (!c || !template_) return;
  float st = stride();
  UiRect v = viewBounds(), cb = contentBounds();
  // Distance from the content's start edge to the viewport's start edge.
  float scrolled = vertical ? (cb.y + cb.h) - (v.y + v.h) : v.x - cb.x;
  float viewLen = vertical ? v.h : v.w;
  // With a stride of 60, no padding, 130 scrolled and a view of 200, first is 2 - 1 = 1 and last
  // is 6 + 1 = 7, so cells 1 to 6 exist if the count allows.
  int first = std::max(0, int(std::floor((scrolled - paddingStart) / st)) - 1);
  int last = std::min(count_, int(std::ceil((scrolled + viewLen - paddingStart) / st)) + 1);
  if (last < first) last = first;
  // Cells that left the range go back to the pool.
  for (auto it = shown_.begin(); it != shown_.end();) {
    // Released before new ones are needed, so a step of scrolling can reuse the cell that just
    // left.
    if (it->index < first || it->index >= last) {
      it->cell->setActive(false);
      pool_.push_back(it->cell);
      it = shown_.erase(it);
    } else {
      ++it;
    }
  }
  first_ = first;
  last_ = last;
  for (int i = first; i < last; ++i) {
    bool have = false;
    for (auto& s : shown_)
      if (s.index == i) { have = true; break; }
    if (have) continue;
    Node* cell;
    if (!pool_.empty()) {
      cell = pool_.back();
      pool_.pop_back();
    } else {
      cell = &instantiate(*template_, c->node());
      cell->setName(template_->name() + "_" + std::to_string(created_));
      ++created_;
    }
    auto& rt = rectOf(*cell);
    if (vertical) {
      rt.setAnchors({rt.anchorMin().x, 1}, {rt.anchorMax().x, 1});
      rt.setPivot({rt.pivot().x, 1});
      rt.setAnchoredPosition({rt.anchoredPosition().x, -(paddingStart + i * st)});
    } else {
      rt.setAnchors({0, rt.anchorMin().y}, {0, rt.anchorMax().y});
      rt.setPivot({0, rt.pivot().y});
      rt.setAnchoredPosition({paddingStart + i * st, rt.anchoredPosition().y});
    }
    cell->setActive(true);
    shown_.push_back({i, cell});
    if (onDrawCell) onDrawCell(*cell, i, true);
  }
}

void RecyclingList::refreshShown() {
  if (!onDrawCell) return;
  // A copy, because the callback may scroll or reset the count and so change shown_ during the
  // loop.
  auto shown = shown_;
  for (auto& s : shown) onDrawCell(*s.cell, s.index, false);
}

void RecyclingList::refreshCell(int index) {
  if (Node* n = cellAt(index); n && onDrawCell) onDrawCell(*n, index, false);
}

Node* RecyclingList::cellAt(int index) const {
  for (auto& s : shown_)
    if (s.index == index) {
      // Shown means at least partly inside the viewport, not only in the spare cell beyond it.
      auto& rt = rectOf(*s.cell);
      UiRect v = viewBounds();
      UiRect r = rt.rect();
      Vec2 p = s.cell->localPosition() + content()->node().localPosition();
      float a0 = vertical ? p.y + r.y : p.x + r.x, a1 = a0 + (vertical ? r.h : r.w);
      float v0 = vertical ? v.y : v.x, v1 = v0 + (vertical ? v.h : v.w);
      return a1 > v0 && a0 < v1 ? s.cell : nullptr;
    }
  return nullptr;
}

void RecyclingList::scrollToIndex(int index, float fraction, float duration) {
  prepareContent();
  auto* c = content();
  if (!c || count_ == 0) return;
  index = std::clamp(index, 0, count_ - 1);
  float pos = paddingStart + index * stride();
  // Content-local point of the cell's start edge (content pivot sits at its start edge).
  Vec2 point = vertical ? Vec2{0, -pos} : Vec2{pos, 0};
  UiRect v = viewBounds();
  Vec2 frac = vertical ? Vec2{0.5f, fraction} : Vec2{fraction, 0.5f};
  Vec2 want{v.x + v.w * frac.x, v.y + v.h * (1.f - frac.y)};
  Vec2 now = c->node().localPosition() + point;
  Vec2 target = c->anchoredPosition() + (want - now);
  if (vertical) target.x = c->anchoredPosition().x;
  else target.y = c->anchoredPosition().y;
  scrollContentTo(target, duration);
  // Needed when the content was already there, as moveContent then returns without placing cells.
  layoutCells();
}

void RecyclingList::onStart() {
  ScrollView::onStart();
  prepareContent();
  layoutCells();
}

// Catches what doesn't pass through moveContent, such as a resized viewport.
void RecyclingList::onLateUpdate(float) { layoutCells(); }

void RecyclingList::fields(FieldList& f) {
  ScrollView::fields(f);
  f("template", templatePath_), f("cellSize", cellSize), f("spacing", spacing);
  f("paddingStart", paddingStart), f("paddingEnd", paddingEnd);
  f("count", count_).then([this] { count_ = std::max(0, count_); });
}

// ---------------- Carousel ----------------

float Carousel::pageStride() const { return pageWidth > 0 ? pageWidth : viewBounds().w; }

int Carousel::pageCount() const {
  auto* c = content();
  if (!c) return 0;
  int n = 0;
  for (auto& ch : c->node().children()) n += ch->activeSelf();
  return n;
}

void Carousel::layoutPages() {
  auto* c = content();
  if (!c) return;
  c->setAnchors({0, 0}, {0, 1});
  c->setPivot({0, 0.5f});
  float st = pageStride();
  int i = 0;
  for (auto& ch : c->node().children()) {
    if (!ch->activeSelf()) continue;
    auto& rt = rectOf(*ch);
    rt.setAnchors({0, 0.5f}, {0, 0.5f});
    rt.setPivot({0.5f, 0.5f});
    rt.setAnchoredPosition({st * (i + 0.5f), 0});
    ++i;
  }
  // Comes before goToPage, which clamps its target to this width.
  c->setSizeDelta({st * i, 0});
  goToPage(std::clamp(page_, 0, std::max(0, i - 1)), false);
}

void Carousel::goToPage(int page, bool animate) {
  int n = pageCount();
  if (n == 0) return;
  // C++ keeps the sign in %, hence the second step: -1 with 3 pages gives 2.
  if (wrap) page = ((page % n) + n) % n;
  else page = std::clamp(page, 0, n - 1);
  auto* c = content();
  UiRect v = viewBounds();
  // Anchored x of the content (its left edge hangs from the viewport's left edge).
  float x = -page * pageStride() + (v.w - pageStride()) * 0.5f;
  // x centres a page narrower than the view: page 1 with stride 300 in a view of 400 gives -300 +
  // 50 = -250.
  scrollContentTo({x, c->anchoredPosition().y}, animate ? snapDuration : 0.f);
  bool changed = page != page_;
  // Set before the callback, which runs at once and doesn't wait for the slide to finish.
  page_ = page;
  if (changed && onPageChanged) onPageChanged(page_);
}

bool Carousel::onScroll(Vec2 notches) {
  float turn = notches.y - notches.x;
  if (turn == 0.f || dragging_) return false;
  int before = page_;
  goToPage(page_ + (turn < 0.f ? 1 : -1));
  return page_ != before;
}

void Carousel::onStart() {
  ScrollView::onStart();
  layoutPages();
}

void Carousel::onBeginDrag(PointerData& e) {
  ScrollView::onBeginDrag(e);
  if (auto* c = content()) dragStartX_ = c->anchoredPosition().x;
}

void Carousel::onEndDrag(PointerData& e) {
  ScrollView::onEndDrag(e);
  auto* c = content();
  if (!c) return;
  // Negative when the content went left, toward later pages; with pages of 400 and a threshold of
  // 0.15 it takes 60 to turn one.
  float moved = c->anchoredPosition().x - dragStartX_;
  float st = pageStride();
  int target = page_;
  if (std::abs(moved) >= st * swipeThreshold) target = page_ + (moved < 0 ? 1 : -1);
  // A long drag may cross several pages: land on the one nearest the release.
  int nearest = int(std::round((viewBounds().x - contentBounds().x) / st));
  // With the content 850 left of the view's edge and pages of 400, nearest is 2 (from 2.125),
  // which from page 0 beats the single turn.
  if (std::abs(nearest - page_) > 1) target = nearest;
  int n = pageCount();
  if (!wrap) target = std::clamp(target, 0, std::max(0, n - 1));
  else if (n > 0) target = ((target % n) + n) % n;
  // Called for an unchanged page too, to slide it back into place.
  goToPage(target, true);
}

}  // namespace eng
