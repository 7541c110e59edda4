/*
 * Positions UI rects by rewriting their anchors, sizes and offsets. The layout group places its
 * active children in a row, column or grid from its own current rect, and can then resize itself
 * to fit them. The safe area fitter instead pins its own rect inside the device insets and repeats
 * this when they change.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/DesignCanvas.h"

namespace eng {

void LayoutGroup::layout() {
  auto& self = rectOf(node());
  std::vector<RectTransform*> kids;
  for (auto& ch : node().children())
    if (ch->activeSelf())
      if (auto* rt = RectTransform::of(*ch)) kids.push_back(rt);
  UiRect r = self.rect();
  float innerW = r.w - padding.left - padding.right;
  float innerH = r.h - padding.top - padding.bottom;
  // Every child hangs from the top-left corner; positions are its pivot from there.
  auto place = [&](RectTransform* rt, float left, float top) {
    // Anchored y points up, so distances from the top are negated. A 100 by 40 child with a
    // centred pivot, placed at left 10 and top 20, gets (60, -40).
    rt->setAnchors({0, 1}, {0, 1});
    Vec2 s = rt->size(), pv = rt->pivot();
    rt->setAnchoredPosition({left + s.x * pv.x, -(top + s.y * (1 - pv.y))});
  };
  if (kind == Kind::Grid) {
    // n cells need only n - 1 gaps, so one spacing is added before dividing: width 320, cells of
    // 100 and spacing 10 give 330 / 110 = 3. At least one column is kept, as the code below
    // divides by it.
    int cols = columns > 0 ? columns : std::max(1, int(std::floor((innerW + spacing.x) / (cellSize.x + spacing.x))));
    // Rounds up, so 7 children in 3 columns take 3 rows.
    int rows = kids.empty() ? 0 : int((kids.size() + cols - 1) / cols);
    float rowW = cols * cellSize.x + (cols - 1) * spacing.x;
    float startX = padding.left + (align == ChildAlign::Center ? (innerW - rowW) * 0.5f : align == ChildAlign::End ? innerW - rowW : 0.f);
    for (size_t i = 0; i < kids.size(); ++i) {
      kids[i]->setSize(cellSize);
      place(kids[i], startX + (i % cols) * (cellSize.x + spacing.x), padding.top + (i / cols) * (cellSize.y + spacing.y));
    }
    if (fitContent) self.setHeight(padding.top + padding.bottom + rows * cellSize.y + std::max(0, rows - 1) * spacing.y);
    return;
  }
  bool horiz = kind == Kind::Horizontal;
  float gap = horiz ? spacing.x : spacing.y;
  float cursor = horiz ? padding.left : padding.top;
  for (auto* rt : kids) {
    Vec2 s = rt->size();
    if (horiz) {
      // Alignment acts only across the run; along it, children follow one another at their own
      // sizes.
      float free = innerH - s.y;
      float top = padding.top + (align == ChildAlign::Center ? free * 0.5f : align == ChildAlign::End ? free : 0.f);
      place(rt, cursor, top);
      cursor += s.x + gap;
    } else {
      float free = innerW - s.x;
      float left = padding.left + (align == ChildAlign::Center ? free * 0.5f : align == ChildAlign::End ? free : 0.f);
      place(rt, left, cursor);
      cursor += s.y + gap;
    }
  }
  // Removes the gap after the last child. Widths 50 and 30 with padding 10 and gap 5 bring the
  // cursor to 100, then 95, for a fitted width of 105.
  if (!kids.empty()) cursor -= gap;
  if (fitContent) {
    if (horiz) self.setWidth(cursor + padding.right);
    else self.setHeight(cursor + padding.bottom);
  }
}

namespace {
constexpr FieldNames<LayoutGroup::Kind> kKinds[] = {{"horizontal", LayoutGroup::Kind::Horizontal},
                                                   {"vertical", LayoutGroup::Kind::Vertical},
                                                   {"grid", LayoutGroup::Kind::Grid}};
constexpr FieldNames<ChildAlign> kAligns[] = {
    {"start", ChildAlign::Start}, {"center", ChildAlign::Center}, {"end", ChildAlign::End}};
}  // namespace

void LayoutGroup::fields(FieldList& f) {
  f("kind", kind, kKinds);
  f.as<FourNumbers<Padding>>("padding", padding);  // [left, right, top, bottom]
  f("spacing", spacing);
  f("cellSize", cellSize);
  f("columns", columns);
  f("align", align, kAligns);
  f("fitContent", fitContent);
}

void SafeAreaFitter::apply() {
  SafeAreaInsets in = device().safeArea();
  applied_ = in;
  auto& rt = rectOf(node());
  UiRect pr = rt.parentRect();
  // An empty parent rect falls back to the design size, which avoids dividing by zero.
  float w = pr.w > 0 ? pr.w : float(design::kWidth), h = pr.h > 0 ? pr.h : float(design::kHeight);
  // Insets become fractions of the parent: a top inset of 50 in a height of 1000 puts the upper
  // anchor at 0.95. With zero size delta and offset, the rect matches its anchors exactly.
  rt.setAnchors({in.left / w, in.bottom / h}, {1.f - in.right / w, 1.f - in.top / h});
  rt.setSizeDelta({0, 0});
  rt.setAnchoredPosition({0, 0});
}

void SafeAreaFitter::onUpdate(float) {
  if (device().safeArea() != applied_) apply();
}

}  // namespace eng
