#pragma once
// The basic widgets: images, text labels (plain and bound to a localized entry), buttons and
// sprite atlases.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/scene/ColorTarget.h"
#include "engine/text/Text.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"

namespace eng {

struct Sprite;
class Texture;

// Named pictures of one atlas ("icon_soft", "icon_hard"...). An atlas is a resource: either a JSON
// file {"texture": "ui/atlas.png", "sprites": {"name": {"rect": [x, y, w, h], "border": [l, b, r, t]}}}
// cutting one picture, or a folder whose pictures are the sprites by file name ("ui/currency" finds
// "ui/currency/icon_soft.png").
struct SliceBorder { float l = 0, b = 0, r = 0, t = 0; };

class SpriteAtlas {
public:
  static std::shared_ptr<SpriteAtlas> load(const std::string& name);
  // nullptr (logged once) for a name the atlas does not have.
  std::shared_ptr<Sprite> sprite(const std::string& spriteName);
  // Nine-slice border (left, bottom, right, top, in picture pixels) of a sprite; zero when none.
  using Border = SliceBorder;
  Border border(const std::string& spriteName) const;
  const std::string& name() const { return name_; }
  std::vector<std::string> spriteNames() const;
  // Adds or replaces a sprite (generated pictures, tests).
  void add(const std::string& spriteName, std::shared_ptr<Sprite> s, Border b = {});

private:
  std::string name_;
  std::string folder_;
  std::map<std::string, std::shared_ptr<Sprite>> sprites_;
  std::map<std::string, Border> borders_;
};

// Sprite by reference: "atlas:sprite" from an atlas, anything else a picture resource.
std::shared_ptr<Sprite> loadUiSprite(const std::string& ref);

class UiImage : public Cloneable<UiImage, Graphic>, public ColorTarget {
public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical };

  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void setSprite(std::shared_ptr<Sprite> s) { sprite_ = std::move(s); }
  // The name shown by dump-tree (the sprite's name, or its reference).
  std::string spriteName() const;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  float fillAmount = 1.f;
  bool fillFromEnd = false;      // fill from the right / top
  bool preserveAspect = false;
  SpriteAtlas::Border border;    // for Sliced
  // Taps on pixels whose alpha is below this pass through (0 = the whole rect takes taps).
  float alphaHitThreshold = 0.f;

  // Sizes the rect to the sprite's pixels (the canvas is in design pixels).
  void setNativeSize();

  Color color() const override { return Graphic::color(); }
  void setColor(Color c) override { Graphic::setColor(c); }
  bool hitTestLocal(Vec2 local) const override;
  void drawUi(UiPainter& painter) override;
  // "sprite" (reference, see loadUiSprite; an atlas sprite brings its border), "color",
  // "imageType" ("simple" | "sliced" | "filled"), "fillMethod" ("horizontal" | "vertical"),
  // "fillAmount", "fillFromEnd", "border" [l, b, r, t], "preserveAspect", "alphaHitThreshold",
  // "nativeSize" (size the rect to the picture once it joins its node), "raycastTarget".
  void fields(FieldList& f) override;

private:
  void onAwake() override;
  std::shared_ptr<Sprite> sprite_;
  std::string spriteRef_;
  bool nativeSizeOnAwake_ = false;
};

class Label : public Cloneable<Label, Graphic>, public ColorTarget {
public:
  Label();
  ~Label() override;
  const std::string& text() const { return text_; }
  void setText(std::string t);
  const TextStyle& style() const { return style_; }
  void setStyle(const TextStyle& s) { style_ = s; }
  void setFontSize(int px) { style_.fontSize = px; }
  void setAlignment(HAlign h, VAlign v) { style_.hAlign = h, style_.vAlign = v; }

  Color color() const override { return Graphic::color(); }
  void setColor(Color c) override { Graphic::setColor(c); }

  // Renders again when text, style, box or pixel scale changed since the last render; true when it did.
  // scale: target pixels per canvas pixel (the painter's), rounded to a quarter to keep the cache.
  bool refresh(float scale = 1.f);
  const TextImage& image() const { return image_; }
  uint64_t renderCount() const { return renders_; }
  void drawUi(UiPainter& painter) override;
  // "text", "fontSize", "color", "align" ("left" | "center" | "right"), "valign" ("top" | "middle" |
  // "bottom"), "wrap", "bestFit", "minFontSize", "lineSpacing", "raycastTarget" (off by default).
  void fields(FieldList& f) override;

private:
  std::string text_;
  TextStyle style_;
  TextImage image_;
  std::string renderedText_;
  TextStyle renderedStyle_;
  int renderedW_ = -1, renderedH_ = -1;
  float renderedScale_ = 1.f;
  bool rendered_ = false;
  uint64_t renders_ = 0;
  std::shared_ptr<Texture> texture_;
};

// Keeps a label on its node showing a localized entry; "XXX" in the text is replaced by `argument`
// when one is set. Refreshes whenever the locale changes.
class LocalizedText : public Cloneable<LocalizedText> {
public:
  void setEntry(std::string entry);
  const std::string& entry() const { return entry_; }
  void setArgument(std::string arg);
  // The entry's text in the selected locale, the argument in place of "XXX".
  std::string localizedText() const;
  void refresh();
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override { onDisable(); }
  // "entry" (a string-table key) and "argument" (the text put in place of "XXX").
  void fields(FieldList& f) override {
    f("entry", entry_);
    f("argument", argument_);
  }

private:
  std::string entry_;
  std::optional<std::string> argument_;
  int listener_ = 0;
};

class Button : public Cloneable<Button>, public PointerDownHandler, public PointerUpHandler, public PointerClickHandler {
public:
  bool interactable() const { return interactable_; }
  void setInteractable(bool on);
  // Handlers a caller replaces (the match setup gives the start button a new one per state).
  void setOnClick(std::function<void()> fn) { onClick_ = std::move(fn); }
  void setOnPress(std::function<void()> fn) { onPress_ = std::move(fn); }
  void setOnRelease(std::function<void()> fn) { onRelease_ = std::move(fn); }
  void addOnClick(std::function<void()> fn);
  void clearHandlers() { onClick_ = onPress_ = onRelease_ = nullptr; }
  bool pressed() const { return pressed_; }
  // Presses this button as a tap would (keyboard, tests).
  void click();

  Color normalTint = Color::white();
  Color pressedTint{0.78f, 0.78f, 0.78f, 1.f};
  Color disabledTint{0.6f, 0.6f, 0.6f, 0.5f};
  // The graphic that shows the look (the node's own graphic unless the scene names a child).
  Graphic* targetGraphic() const;

  void onPointerDown(PointerData& e) override;
  void onPointerUp(PointerData& e) override;
  void onPointerClick(PointerData& e) override;
  void onEnable() override { applyLook(); }
  // "interactable", "target" (child path), "normalTint", "pressedTint", "disabledTint"; a clone
  // keeps the handlers.
  void fields(FieldList& f) override {
    f("interactable", interactable_);
    f("target", targetPath_);
    f("normalTint", normalTint);
    f("pressedTint", pressedTint);
    f("disabledTint", disabledTint);
    f.state(onClick_);
    f.state(onPress_);
    f.state(onRelease_);
  }

private:
  void applyLook();
  bool interactable_ = true;
  bool pressed_ = false;
  std::string targetPath_;
  std::function<void()> onClick_, onPress_, onRelease_;
};

}  // namespace eng
