#pragma once
// Canvases and the pieces every widget shares: graphics (what is drawn and hit), canvas groups
// (alpha, interactable, block raycasts), rect masks (viewports) and input blockers.
//
// A canvas's node scale is 1 / pixelsPerUnit, so its children are laid out in canvas pixels.
// Overlay canvases follow the camera and draw above everything; camera canvases follow the camera
// too but sort with sprites by sorting layer and order (the match moves its backdrop there);
// world canvases stay where the scene puts them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"

namespace eng {

class UiPainter;

enum class CanvasMode { Overlay, Camera, World };

class Canvas : public Component {
public:
  static constexpr float kReferenceWidth = 750.f;
  static constexpr float kReferenceHeight = 1334.f;

  CanvasMode mode() const { return mode_; }
  void setMode(CanvasMode m);
  const std::string& sortingLayer() const { return sortingLayer_; }
  void setSortingLayer(std::string layer) { sortingLayer_ = std::move(layer); }
  int sortingOrder() const { return sortingOrder_; }
  void setSortingOrder(int order) { sortingOrder_ = order; }
  float pixelsPerUnit() const { return ppu_; }

  // Places the canvas for the current camera (called every frame by the UI system and on start).
  void place();
  // Draws every visible graphic below, in tree order.
  void draw(UiPainter& painter);

  // The root canvas a node belongs to (nearest Canvas above or on it), or nullptr.
  static Canvas* of(const Node& n);

  void onStart() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override { onDisable(); }
  void onLateUpdate(float) override { place(); }
  // Root canvases that are active and enabled, in the order they became so.
  static std::vector<Canvas*> active();
  // Is this canvas drawn on top of the other one (overlays above sorted ones, then layer and order)?
  bool above(const Canvas& other) const;
  // Sorting layer rank; the render system installs the project's table (UI-relative until then).
  static void setLayerRanker(std::function<int(const std::string&)> fn);
  // "mode": "overlay" | "camera" | "world", "sortingLayer", "sortingOrder", "pixelsPerUnit".
  void load(const nlohmann::json& fields) override;
  std::unique_ptr<Component> clone() const override;

  // Where the camera looks (world units); the render system installs it, (0, 0) until then.
  static void setCameraProvider(std::function<Vec2()> fn);
  static Vec2 cameraPosition();

private:
  CanvasMode mode_ = CanvasMode::Overlay;
  std::string sortingLayer_ = "UI";
  int sortingOrder_ = 0;
  float ppu_ = 100.f;
};

class CanvasGroup : public Component {
public:
  float alpha = 1.f;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;
  void load(const nlohmann::json& fields) override;
  std::unique_ptr<Component> clone() const override { return std::make_unique<CanvasGroup>(*this); }

  // The combined values for a node: alpha multiplies, the flags are false when any group says so.
  static float alphaOf(const Node& n);
  static bool interactableOf(const Node& n);
  static bool blocksRaycastsOf(const Node& n);
};

// Children outside this rect are neither drawn nor hit (scroll view viewports).
class RectMask : public Component {
public:
  std::unique_ptr<Component> clone() const override { return std::make_unique<RectMask>(); }
};

// Anything drawn on a canvas. Hit by the UI raycast when raycastTarget is on.
class Graphic : public Component {
public:
  Color color() const { return color_; }
  virtual void setColor(Color c) { color_ = c; }
  bool raycastTarget = true;

  // The colour to draw with: own colour times the canvas groups' alpha.
  Color drawColor() const;
  // Is this local point (in the node's rect space) a hit? Images add the alpha threshold.
  virtual bool hitTestLocal(Vec2 local) const;
  virtual void drawUi(UiPainter& painter) {}
  // Visible enough to draw: active, enabled, not fully transparent.
  bool visibleNow() const;

  void load(const nlohmann::json& fields) override;

protected:
  void copyGraphic(const Graphic& o) {
    color_ = o.color_;
    raycastTarget = o.raycastTarget;
  }
  Color color_ = Color::white();
};

// Takes taps and draws nothing: covers a screen while it must not be touched.
class InputBlocker : public Graphic {
public:
  std::unique_ptr<Component> clone() const override {
    auto c = std::make_unique<InputBlocker>();
    c->copyGraphic(*this);
    return c;
  }
};

Color parseColor(const nlohmann::json& j, Color fallback);
// Registers every UI component type with the scene loader (idempotent).
void registerUiComponents();

}  // namespace eng
