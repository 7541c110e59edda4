#pragma once
// Canvases and the pieces every widget shares: graphics (what is drawn and hit), canvas groups
// (alpha, interactable, block raycasts), rect masks (viewports) and input blockers.
//
// A canvas's node scale is 1 / pixelsPerUnit, so its children are laid out in canvas pixels.
// A canvas is one Renderable: it sorts with sprites and particles by its sorting layer and order
// (overlays sit on "UI" unless told otherwise, above every sprite layer but "Overlay") and draws its
// whole tree at that place. Overlay and camera canvases follow the camera; world canvases stay
// where the scene puts them (the match moves its backdrop onto a sprite layer that way).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Renderable.h"
#include "engine/scene/Fields.h"
#include "engine/ui/RectTransform.h"

namespace eng {

class UiPainter;
class CanvasCache;

enum class CanvasMode { Overlay, Camera, World };

class Canvas : public Cloneable<Canvas, Renderable> {
public:
  Canvas();
  ~Canvas() override;
  CanvasMode mode() const { return mode_; }
  void setMode(CanvasMode m);
  float pixelsPerUnit() const { return ppu_; }

  // Places the canvas for the current camera (called every frame by the UI system and on start).
  void place();
  // Draws every visible graphic below, in tree order.
  void drawUi(UiPainter& painter);
  // Draws through the canvas's cache: only what changed since the last frame is painted again.
  void draw(RenderContext& ctx) override;
  // The cached pixels' identity and version: they change exactly when a draw repainted any of them.
  std::optional<uint64_t> drawnSignature() const override;
  // The cache behind draw() (nullptr before the first draw).
  const CanvasCache* cache() const { return cache_.get(); }

  // The root canvas a node belongs to (nearest Canvas above or on it), or nullptr.
  static Canvas* of(const Node& n);

  void onStart() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override { onDisable(); }
  void onLateUpdate(float) override { place(); }
  // Root canvases that are active and enabled, in the order they became so.
  static std::vector<Canvas*> active();
  // Is this canvas drawn on top of the other one (sorting layer, then order)?
  bool above(const Canvas& other) const;
  // "mode": "overlay" | "camera" | "world", "sortingLayer", "sortingOrder", "pixelsPerUnit".
  void fields(FieldList& f) override;

  // Where the camera looks (world units); the render system installs it, (0, 0) until then.
  static void setCameraProvider(std::function<Vec2()> fn);
  static Vec2 cameraPosition();

private:
  CanvasMode mode_ = CanvasMode::Overlay;
  float ppu_ = 100.f;
  std::unique_ptr<CanvasCache> cache_;
};

class CanvasGroup : public Cloneable<CanvasGroup> {
public:
  float alpha = 1.f;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;
  void fields(FieldList& f) override {
    f("alpha", alpha);
    f("interactable", interactable);
    f("blocksRaycasts", blocksRaycasts);
    f("ignoreParentGroups", ignoreParentGroups);
  }

  // The combined values for a node: alpha multiplies, the flags are false when any group says so.
  static float alphaOf(const Node& n);
  static bool interactableOf(const Node& n);
  static bool blocksRaycastsOf(const Node& n);
};

// Children outside this rect are neither drawn nor hit (scroll view viewports).
class RectMask : public Cloneable<RectMask> {};

// Anything drawn on a canvas. Hit by the UI raycast when raycastTarget is on.
class Graphic : public Component {
public:
  Color color() const { return color_; }
  virtual void setColor(Color c) { color_ = c; }
  bool raycastTarget = true;

  // The colour to draw with: own colour times the selectable's tint and the canvas groups' alpha.
  Color drawColor() const;
  // Set by a button on its target graphic (pressed and disabled looks).
  void setTint(Color t) { tint_ = t; }
  Color tint() const { return tint_; }
  // Is this local point (in the node's rect space) a hit? Images add the alpha threshold.
  virtual bool hitTestLocal(Vec2 local) const;
  virtual void drawUi(UiPainter& painter) {}
  // Visible enough to draw: active, enabled, not fully transparent.
  bool visibleNow() const;

  // "color", "raycastTarget".
  void fields(FieldList& f) override {
    f("color", color_);
    f("raycastTarget", raycastTarget);
  }

protected:
  Color color_ = Color::white();
  Color tint_ = Color::white();
};

// Takes taps and draws nothing: covers a screen while it must not be touched.
class InputBlocker : public Cloneable<InputBlocker, Graphic> {};

}  // namespace eng
