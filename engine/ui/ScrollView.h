#pragma once
// Scrolling widgets: the scroll view (drag, inertia, elastic edges, per-axis scrolling), the
// recycling list built on it (only the cells in view exist; they are reused as they leave it) and
// the scroll-snap carousel (pages, next and previous, a page-changed callback).
//
// The scroll view's node is the viewport (it gets a RectMask); "content" is the child that moves.
// Normalized positions follow the usual convention: 0 is the left or bottom end, 1 the right or top.
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"

namespace eng {

class ScrollView : public Cloneable<ScrollView>, public DragHandler, public PointerDownHandler, public ScrollHandler {
public:
  bool horizontal = false;
  bool vertical = true;
  bool elastic = true;           // overscroll springs back; off clamps at the ends
  float elasticity = 0.1f;       // seconds (roughly) the spring takes to return
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second
  float wheelStep = 90.f;           // pixels one wheel notch moves the content

  RectTransform* content() const;
  void setContent(Node* n) { content_ = n; }
  RectTransform& viewport() const { return rectOf(node()); }

  Vec2 normalizedPosition() const;
  void setNormalizedPosition(Vec2 p);   // jumps; stops inertia and any scroll animation
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void setVerticalNormalizedPosition(float v) { setNormalizedPosition({normalizedPosition().x, v}); }
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  void setHorizontalNormalizedPosition(float h) { setNormalizedPosition({h, normalizedPosition().y}); }

  // Brings a point of the content (content-local pixels) to a place in the viewport given as a
  // fraction of its size from the top-left (0.5 = centred), clamped to the scrollable range.
  // duration 0 jumps; otherwise it eases there (a drag cancels it).
  void scrollToContentPoint(Vec2 contentPoint, Vec2 viewFraction, float duration = 0.f);
  // The same with an anchored position of the content as the target.
  void scrollContentTo(Vec2 anchoredTarget, float duration = 0.f);
  bool scrolling() const { return animating_; }
  void stopMovement();

  Vec2 velocity() const { return velocity_; }
  bool dragging() const { return dragging_; }

  std::function<void()> onBeginDragCallback;
  std::function<void()> onEndDragCallback;
  std::function<void(Vec2 normalized)> onValueChanged;

  bool acceptsDrag(Vec2 deltaWorld) override;
  void onPointerDown(PointerData& e) override;
  void onBeginDrag(PointerData& e) override;
  void onDrag(PointerData& e) override;
  void onEndDrag(PointerData& e) override;
  // The wheel glides the content along the axes it scrolls; a list that scrolls only sideways
  // takes the ordinary wheel sideways too (down = on to the later items).
  bool onScroll(Vec2 notches) override;
  void onUpdate(float dt) override;
  void onStart() override;
  // "horizontal", "vertical", "elastic", "elasticity", "inertia", "decelerationRate", "wheelStep", "content" (child path).
  void fields(FieldList& f) override {
    f("horizontal", horizontal);
    f("vertical", vertical);
    f("elastic", elastic);
    f("elasticity", elasticity);
    f("inertia", inertia);
    f("decelerationRate", decelerationRate);
    f("wheelStep", wheelStep);
    f("content", contentPath_);
  }

  // How far the content must move (anchored pixels) to be back inside its range after a delta.
  Vec2 overscroll(Vec2 delta = {}) const;
  // The content's rect and the viewport's rect, both in the viewport's space.
  UiRect contentBounds() const;
  UiRect viewBounds() const;

protected:
  void moveContent(Vec2 anchored);
  virtual void onScrolled() {}
  bool dragging_ = false;

private:
  Vec2 localDelta(Vec2 deltaWorld) const;
  Vec2 clampToRange(Vec2 anchored) const;
  Node* content_ = nullptr;
  std::string contentPath_ = "Content";
  Vec2 velocity_{};
  Vec2 dragStartContent_{}, dragAccum_{};
  Vec2 lastDragDelta_{};
  float dragTime_ = 0;
  bool animating_ = false;
  Vec2 animFrom_{}, animTo_{};
  float animTime_ = 0, animDuration_ = 0;
  Vec2 lastNormalized_{-1, -1};
};

// A list of `count` cells made from a template and reused: only the cells in view (plus one on each
// side) exist. Cells are laid out along the scroll axis from the top (vertical) or the left.
class RecyclingList : public ScrollView {
public:
  // Called for each cell that comes into view (newOrRecycled true: it was just made or reused for
  // this index) and for refreshes of shown cells (false).
  std::function<void(Node& cell, int index, bool newOrRecycled)> onDrawCell;

  void setTemplate(Node* templ);
  Node* cellTemplate() const { return template_; }
  float cellSize = 0.f;     // along the axis; 0 takes the template's size
  float spacing = 0.f;
  float paddingStart = 0.f, paddingEnd = 0.f;

  // Sets the number of cells and draws the ones in view again (each with newOrRecycled true).
  void setCount(int count);
  int count() const { return count_; }
  // Draws every shown cell again with newOrRecycled false (after data changed).
  void refreshShown();
  void refreshCell(int index);

  // Jumps (or scrolls) so that cell `index` sits at `viewFraction` of the viewport from its start.
  void scrollToIndex(int index, float viewFraction = 0.f, float duration = 0.f);
  // The cell showing `index`, or nullptr when it is not in view.
  Node* cellAt(int index) const;
  std::pair<int, int> visibleRange() const { return {first_, last_}; }  // [first, last)
  int cellsCreated() const { return created_; }
  int cellsShown() const { return int(shown_.size()); }
  // Positions cells for the current scroll offset (runs every frame; public for benchmarks).
  void layoutCells();

  void onStart() override;
  void onLateUpdate(float dt) override;
  // The ScrollView fields plus "template" (child path), "cellSize", "spacing", "paddingStart", "paddingEnd", "count".
  void fields(FieldList& f) override;
  // Its cells are made at run time from the template: a copy of the list would copy them too.
  std::unique_ptr<Component> clone() const override { return nullptr; }

protected:
  void onScrolled() override { layoutCells(); }

private:
  float stride() const;
  void prepareContent();
  struct Shown {
    int index;
    Node* cell;
  };
  Node* template_ = nullptr;
  std::string templatePath_;
  int count_ = 0;
  int first_ = 0, last_ = 0;
  int created_ = 0;
  std::vector<Shown> shown_;
  std::vector<Node*> pool_;
  bool prepared_ = false;
};

// Pages side by side that snap into place. Pages are the active children of the content; each
// page is as wide as the viewport unless the scene sets pageWidth.
class Carousel : public ScrollView {
public:
  Carousel() { horizontal = true, vertical = false, inertia = false; }
  float pageWidth = 0.f;       // 0: the viewport's width
  float snapDuration = 0.25f;
  float swipeThreshold = 0.15f;  // fraction of a page that a release must have moved to turn it
  bool wrap = false;             // next on the last page goes to the first

  int pageCount() const;
  int currentPage() const { return page_; }
  void goToPage(int page, bool animate = true);
  void next() { goToPage(page_ + 1); }
  void previous() { goToPage(page_ - 1); }
  // Lays the pages out again (after adding or removing some).
  void layoutPages();
  std::function<void(int page)> onPageChanged;

  void onStart() override;
  void onBeginDrag(PointerData& e) override;
  void onEndDrag(PointerData& e) override;
  // A wheel turn is a page: the carousel never rests between pages.
  bool onScroll(Vec2 notches) override;
  // The ScrollView fields (always horizontal) plus "pageWidth", "snapDuration", "swipeThreshold", "wrap".
  void fields(FieldList& f) override {
    ScrollView::fields(f);
    f("pageWidth", pageWidth);
    f("snapDuration", snapDuration);
    f("swipeThreshold", swipeThreshold);
    f("wrap", wrap);
  }
  void fieldsLoaded() override { horizontal = true, vertical = false; }
  // Pages are laid out at run time; a copy would start on the wrong page.
  std::unique_ptr<Component> clone() const override { return nullptr; }

private:
  float pageStride() const;
  int page_ = 0;
  float dragStartX_ = 0;
};

}  // namespace eng
