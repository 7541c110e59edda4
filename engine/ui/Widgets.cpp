/*
 * Loads named sprites from atlases and implements the widgets that draw them, render text and
 * react to taps. A reference goes through loadUiSprite to a shared atlas or a single picture, and
 * UiImage turns the result into quads or a nine-slice grid. Label renders its text into a texture
 * only when its inputs change, checked at draw time; LocalizedText merely feeds it strings. Button
 * draws nothing itself and shows its state by tinting a Graphic. Atlases are shared through a
 * process-wide cache, and each widget's fields() maps scene keys to its members.
 */
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/Log.h"
#include "engine/render/SpriteField.h"
#include "engine/core/Resources.h"
#include "engine/locale/Localization.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiPainter.h"

namespace eng {

// ---- atlases ----

namespace {
// Weak entries share an atlas while somebody holds it without keeping it alive; an expired one is
// loaded again and its entry overwritten.
std::map<std::string, std::weak_ptr<SpriteAtlas>>& atlasCache() {
  static std::map<std::string, std::weak_ptr<SpriteAtlas>> c;
  return c;
}
}  // namespace

namespace {

// Flat shapes drawn at start-up, so screens look finished before (or without) painted art:
// "rounded" (a 64 px rounded square, sliced by 24 px) and "circle".
std::shared_ptr<SpriteAtlas> makeBuiltinAtlas() {
  // The shapes are white so that the image's colour, which multiplies the texel, shows unchanged.
  auto atlas = std::make_shared<SpriteAtlas>();
  auto shape = [](int size, float radius) {
    auto tex = std::make_shared<Texture>(size, size);
    uint8_t* px = tex->data();
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // Distance outside the rounded rectangle, antialiased over one pixel.
        float cx = std::clamp(x + 0.5f, radius, size - radius), cy = std::clamp(y + 0.5f, radius, size - radius);
        // Clamping the pixel centre to the inner box gives the nearest corner-arc centre. For size
        // 64 and radius 22, pixel (0, 0) has d = hypot(21.5, 21.5) - 22, about 8.4, so alpha 0; on
        // the flat left edge d is -0.5, so alpha 1. With radius 32 the inner box shrinks to one
        // point and the shape is a circle.
        float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius;
        float a = std::clamp(0.5f - d, 0.f, 1.f);
        uint8_t* p = px + (size_t(y) * size + x) * 4;
        p[0] = p[1] = p[2] = 255;
        p[3] = uint8_t(a * 255.f + 0.5f);
      }
    tex->apply();
    return tex;
  };
  auto rounded = Sprite::create(shape(64, 22.f), 100.f, "rounded");
  atlas->add("rounded", rounded, {24, 24, 24, 24});
  atlas->add("circle", Sprite::create(shape(64, 32.f), 100.f, "circle"));
  auto square = std::make_shared<Texture>(4, 4, Color32{255, 255, 255, 255});
  atlas->add("square", Sprite::create(square, 100.f, "square"));
  return atlas;
}

}  // namespace

std::shared_ptr<SpriteAtlas> SpriteAtlas::load(const std::string& name) {
  if (auto it = atlasCache().find(name); it != atlasCache().end())
    if (auto a = it->second.lock()) return a;
  if (name == "builtin") {
    // The static pointer keeps this atlas for the whole run, so it never needs an entry in the
    // weak cache.
    static std::shared_ptr<SpriteAtlas> builtin = [] {
      auto a = makeBuiltinAtlas();
      a->name_ = "builtin";
      return a;
    }();
    return builtin;
  }
  // A refused name is the only case that answers nullptr; an atlas whose picture is missing comes
  // back empty instead, so callers must handle both.
  if (!isSafeRelativePath(name)) {
    logError("SpriteAtlas: refused name ", name);
    return nullptr;
  }
  auto atlas = std::make_shared<SpriteAtlas>();
  atlas->name_ = name;
  auto text = name.ends_with(".png") ? std::nullopt : readResourceText(name);
  // Parsing with exceptions off yields a discarded value for bad JSON. That, a name with no
  // readable text, or an object without "texture" all end in the folder branch below.
  auto doc = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  if (text && !doc.is_discarded() && doc.is_object() && doc.contains("texture")) {
    auto sheet = Sprite::fromResource(doc.value("texture", std::string()), 100.f);
    if (!sheet) {
      logError("SpriteAtlas: ", name, " has no picture");
      // Returned before the cache is filled, so the next load tries the picture again.
      return atlas;
    }
    if (auto sp = doc.find("sprites"); sp != doc.end() && sp->is_object())
      for (auto& [key, v] : sp->items()) {
        // A sprite is either an object with a "rect" or the bare array [x, y, w, h]; entries of
        // any other shape are skipped.
        auto rect = v.is_object() ? v.value("rect", nlohmann::json()) : v;
        if (!rect.is_array() || rect.size() != 4) continue;
        // Each sprite starts as a copy of the sheet's and so uses the same texture; only the
        // rectangle and the name change.
        auto s = std::make_shared<Sprite>(*sheet);
        s->rect = {rect[0].get<int>(), rect[1].get<int>(), rect[2].get<int>(), rect[3].get<int>()};
        s->name = key;
        Border b;
        if (v.is_object() && v.contains("border") && v["border"].is_array() && v["border"].size() == 4)
          b = {v["border"][0].get<float>(), v["border"][1].get<float>(), v["border"][2].get<float>(), v["border"][3].get<float>()};
        atlas->add(key, s, b);
      }
  } else {
    atlas->folder_ = name;  // pictures found lazily by file name
  }
  atlasCache()[name] = atlas;
  return atlas;
}

// The border is replaced together with the sprite, so adding a name again without one resets its
// border to zero.
void SpriteAtlas::add(const std::string& n, std::shared_ptr<Sprite> s, Border b) {
  sprites_[n] = std::move(s);
  borders_[n] = b;
}

// Registered sprites win; a folder atlas then looks for a picture of that name and remembers it,
// without a border. Names containing a slash are not looked up in the folder. A miss is not
// remembered, so a picture that turns up later is still found.
std::shared_ptr<Sprite> SpriteAtlas::sprite(const std::string& n) {
  if (auto it = sprites_.find(n); it != sprites_.end()) return it->second;
  if (!folder_.empty() && isSafeRelativePath(n) && n.find('/') == std::string::npos) {
    std::string res = folder_ + "/" + n + ".png";
    if (findResource(res))
      if (auto s = Sprite::fromResource(res, 100.f)) {
        s->name = n;
        sprites_[n] = s;
        return s;
      }
  }
  // Shared by all atlases, hence the atlas name in the key: the same missing sprite is logged once
  // for each atlas.
  static std::set<std::string> warned;
  if (warned.insert(name_ + ":" + n).second) logError("SpriteAtlas: ", name_, " has no sprite ", n);
  return nullptr;
}

SpriteAtlas::Border SpriteAtlas::border(const std::string& n) const {
  auto it = borders_.find(n);
  return it == borders_.end() ? Border{} : it->second;
}

// For a folder atlas this lists only the pictures asked for so far, not the folder's contents. The
// map gives them in name order.
std::vector<std::string> SpriteAtlas::spriteNames() const {
  std::vector<std::string> out;
  for (auto& [k, v] : sprites_) out.push_back(k);
  return out;
}

// The first colon splits the reference: "ui/currency:icon_soft" asks atlas "ui/currency" for
// "icon_soft".
std::shared_ptr<Sprite> loadUiSprite(const std::string& ref) {
  if (auto colon = ref.find(':'); colon != std::string::npos) {
    auto atlas = SpriteAtlas::load(ref.substr(0, colon));
    return atlas ? atlas->sprite(ref.substr(colon + 1)) : nullptr;
  }
  auto s = Sprite::fromResource(ref, 100.f);
  if (s && s->name.empty()) s->name = ref;
  return s;
}

// ---- image ----

namespace {

// Corners run bottom-left, top-left, top-right, bottom-right in the node's y-up space. The world
// matrix is applied to each one, so rotated and scaled nodes need no special case.
void rectCorners(const Node& n, const UiRect& r, Vec2 out[4]) {
  const Affine2& m = n.worldMatrix();
  out[0] = m.apply({r.x, r.y});
  out[1] = m.apply({r.x, r.y + r.h});
  out[2] = m.apply({r.x + r.w, r.y + r.h});
  out[3] = m.apply({r.x + r.w, r.y});
}

}  // namespace

std::string UiImage::spriteName() const {
  if (sprite_ && !sprite_->name.empty()) return sprite_->name;
  return spriteRef_;
}

void UiImage::setNativeSize() {
  if (!sprite_) return;
  rectOf(node()).setSize({float(sprite_->rect.w), float(sprite_->rect.h)});
}

// The rect decides first; the alpha test runs only with a positive threshold and a texture. v is
// flipped because picture rows count from the top. With a rect 100 wide and a sprite 50 wide at x
// 10, a point 25 from the left gives u = 0.25 and texel 10 + 12 = 22.
bool UiImage::hitTestLocal(Vec2 local) const {
  auto* rt = RectTransform::of(node());
  if (!rt) return false;
  UiRect r = rt->rect();
  if (!r.contains(local)) return false;
  if (alphaHitThreshold <= 0.f || !sprite_ || !sprite_->texture || r.w <= 0 || r.h <= 0) return true;
  float u = (local.x - r.x) / r.w, v = 1.f - (local.y - r.y) / r.h;
  // The clamp keeps a point on the far edge, where u is 1, on the last texel of the sprite.
  int px = sprite_->rect.x + std::clamp(int(u * sprite_->rect.w), 0, sprite_->rect.w - 1);
  int py = sprite_->rect.y + std::clamp(int(v * sprite_->rect.h), 0, sprite_->rect.h - 1);
  auto& tex = *sprite_->texture;
  if (px < 0 || py < 0 || px >= tex.width() || py >= tex.height()) return false;
  return tex.alphaAt(px, py) / 255.f >= alphaHitThreshold;
}

void UiImage::drawUi(UiPainter& painter) {
  auto* rt = RectTransform::of(node());
  if (!rt) return;
  Color c = drawColor();
  if (c.a <= 0.f) return;
  UiRect r = rt->rect();
  if (r.w <= 0 || r.h <= 0) return;
  Texture* tex = nullptr;
  // Without a texture these one-pixel values stand in for a picture, so the arithmetic below also
  // works for a plain coloured rect.
  int tw = 1, th = 1;
  SDL_Rect src{0, 0, 1, 1};
  if (sprite_ && sprite_->texture) {
    tex = sprite_->texture.get();
    tw = sprite_->texture->width();
    th = sprite_->texture->height();
    src = sprite_->rect;
    if (src.w <= 0 || src.h <= 0) return;
  }
  // Shrinks the longer side and centres the result: a square picture in a 200 x 100 rect becomes
  // 100 x 100, moved right by 50.
  if (preserveAspect && sprite_ && src.w > 0 && src.h > 0) {
    float aspect = float(src.w) / src.h;
    if (r.w / r.h > aspect) { float w = r.h * aspect; r.x += (r.w - w) * 0.5f; r.w = w; }
    else { float h = r.w / aspect; r.y += (r.h - h) * 0.5f; r.h = h; }
  }
  if (type == Type::Filled) {
    float f = std::clamp(fillAmount, 0.f, 1.f);
    if (f <= 0.f) return;
    if (fillMethod == FillMethod::Horizontal) {
      // The rect is cut exactly but the picture in whole texels, at least one: 64 texels at 0.3
      // give 19, while a 200 px rect becomes 60.
      int sw = std::max(1, int(src.w * f + 0.5f));
      // Uses the full width, so it must come before r.w and src.w are reduced.
      if (fillFromEnd) { r.x += r.w * (1 - f); src.x += src.w - sw; }
      r.w *= f;
      src.w = sw;
    } else {
      int sh = std::max(1, int(src.h * f + 0.5f));
      // Filling from the top keeps the picture's first rows, so only the rect moves.
      if (fillFromEnd) r.y += r.h * (1 - f);
      else src.y += src.h - sh;  // bottom part of the picture (rows count from the top)
      r.h *= f;
      src.h = sh;
    }
  }
  if (type == Type::Sliced && (border.l + border.r + border.t + border.b) > 0) {
    // Corners keep their pixel size; shrink them together when the rect is smaller than the border.
    float k = std::min({1.f, r.w / std::max(1.f, border.l + border.r), r.h / std::max(1.f, border.b + border.t)});
    // Only positions are scaled by k; the texture coordinates keep the full border, so squeezed
    // corners still show whole. Borders of 24 and 24 in a rect 30 wide give k = 0.625, corners of
    // 15 and a middle of zero width.
    float xs[4] = {r.x, r.x + border.l * k, r.x + r.w - border.r * k, r.x + r.w};
    float ys[4] = {r.y, r.y + border.b * k, r.y + r.h - border.t * k, r.y + r.h};
    float us[4] = {float(src.x), src.x + border.l, src.x + src.w - border.r, float(src.x + src.w)};
    // Runs from the bottom row up, since positions go upwards while picture rows count downwards.
    float vs[4] = {float(src.y + src.h), src.y + src.h - border.b, src.y + border.t, float(src.y)};
    UiVertex v[16];
    const Affine2& m = node().worldMatrix();
    for (int yi = 0; yi < 4; ++yi)
      for (int xi = 0; xi < 4; ++xi)
        v[yi * 4 + xi] = {m.apply({xs[xi], ys[yi]}), {us[xi] / tw, vs[yi] / th}, c};
    // Nine cells of two triangles share the 4 x 4 vertices: 9 x 6 = 54 indices. The first cell
    // uses corners 0, 1, 4 and 5.
    int idx[54];
    int n = 0;
    for (int yi = 0; yi < 3; ++yi)
      for (int xi = 0; xi < 3; ++xi) {
        int a = yi * 4 + xi, b = a + 1, d = a + 4, e = d + 1;
        int q[6] = {a, d, e, a, e, b};
        for (int t : q) idx[n++] = t;
      }
    painter.triangles(tex, v, 16, idx, 54);
    return;
  }
  Vec2 corners[4];
  rectCorners(node(), r, corners);
  painter.quad(tex, tw, th, src, corners, c);
}

namespace {
constexpr FieldNames<UiImage::Type> kImageTypes[] = {
    {"simple", UiImage::Type::Simple}, {"sliced", UiImage::Type::Sliced}, {"filled", UiImage::Type::Filled}};
constexpr FieldNames<UiImage::FillMethod> kFillMethods[] = {
    {"horizontal", UiImage::FillMethod::Horizontal}, {"vertical", UiImage::FillMethod::Vertical}};
constexpr FieldNames<HAlign> kHAligns[] = {{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right}};
constexpr FieldNames<VAlign> kVAligns[] = {{"top", VAlign::Top}, {"middle", VAlign::Middle}, {"bottom", VAlign::Bottom}};
}  // namespace

void UiImage::fields(FieldList& f) {
  Graphic::fields(f);
  // Before "border", so a border written in the scene wins over the atlas's.
  f("sprite", sprite_).reader([this](const nlohmann::json& j, std::string& why) {
    if (!j.is_string()) return why = "expects a sprite reference", false;
    // The reference is kept even when no picture is found, so spriteName() can still tell what was
    // asked for; reading the field succeeds all the same. An empty string clears the sprite.
    spriteRef_ = j.get<std::string>();
    sprite_ = spriteRef_.empty() ? nullptr : loadUiSprite(spriteRef_);
    if (auto colon = spriteRef_.find(':'); colon != std::string::npos)
      if (auto atlas = SpriteAtlas::load(spriteRef_.substr(0, colon))) border = atlas->border(spriteRef_.substr(colon + 1));
    return true;
  });
  f.state(spriteRef_);
  f("imageType", type, kImageTypes);  // "type" names the component
  f("fillMethod", fillMethod, kFillMethods);
  f("fillAmount", fillAmount);
  f("fillFromEnd", fillFromEnd);
  f("preserveAspect", preserveAspect);
  f("alphaHitThreshold", alphaHitThreshold);
  f.as<FourNumbers<SliceBorder>>("border", border);  // [left, bottom, right, top] in picture pixels
  f("nativeSize", nativeSizeOnAwake_).loadOnly();
}

// Sizing waits until here because it needs the node's rect, which does not exist while fields are
// read. The flag is cleared so the size is set once.
void UiImage::onAwake() {
  if (nativeSizeOnAwake_) setNativeSize();
  nativeSizeOnAwake_ = false;
}

// ---- label ----

Label::Label() { raycastTarget = false; }
Label::~Label() = default;

// Only stores the text; the next refresh, normally from drawUi, notices the difference and
// renders.
void Label::setText(std::string t) { text_ = std::move(t); }

bool Label::refresh(float scale) {
  // Quarter steps stop small zoom changes from rendering again: 1.1 becomes 1, 1.2 becomes 1.25.
  // The result stays within 0.25 to 4.
  scale = std::clamp(std::round(scale * 4.f) / 4.f, 0.25f, 4.f);
  auto* rt = RectTransform::of(node());
  Vec2 size = rt ? rt->size() : Vec2{0, 0};
  int w = std::max(0, int(size.x + 0.5f)), h = std::max(0, int(size.y + 0.5f));
  if (rendered_ && renderedText_ == text_ && renderedStyle_ == style_ && renderedW_ == w && renderedH_ == h &&
      renderedScale_ == scale)
    return false;
  TextStyle st = style_;
  // Font sizes grow with the box, so at scale 2 a size of 30 is rendered as 60 in a box twice as
  // large. Neither size drops below 1.
  if (scale != 1.f) {
    st.fontSize = std::max(1, int(std::round(style_.fontSize * scale)));
    st.minFontSize = std::max(1, int(std::round(style_.minFontSize * scale)));
  }
  image_ = fonts().render(text_, int(std::round(w * scale)), int(std::round(h * scale)), st);
  renderedText_ = text_;
  renderedStyle_ = style_;
  renderedW_ = w;
  renderedH_ = h;
  renderedScale_ = scale;
  rendered_ = true;
  ++renders_;
  // An empty image leaves the old texture as it was; drawUi checks the image first, so stale text
  // is not drawn.
  if (!image_.empty()) {
    if (!texture_) texture_ = std::make_shared<Texture>();
    texture_->setImage(image_.width, image_.height, image_.rgba);
  }
  return true;
}

void Label::drawUi(UiPainter& painter) {
  Color c = drawColor();
  if (c.a <= 0.f) return;
  // Must precede the use of image_ and renderedScale_, which it may replace. A fully transparent
  // label has already returned and costs no render.
  refresh(painter.pixelScale());
  if (image_.empty() || !texture_) return;
  auto* rt = RectTransform::of(node());
  if (!rt) return;
  UiRect r = rt->rect();
  float k = 1.f / renderedScale_;  // image pixels -> canvas pixels
  // Image offsets count right and down from the rect's top-left corner, while canvas y goes up, so
  // offsetY is subtracted from the top edge. At scale 2 an offset of 10 moves the box by 5.
  float left = r.x + image_.offsetX * k, top = r.y + r.h - image_.offsetY * k;
  UiRect box{left, top - image_.height * k, image_.width * k, image_.height * k};
  Vec2 corners[4];
  rectCorners(node(), box, corners);
  painter.quad(texture_.get(), image_.width, image_.height, {0, 0, image_.width, image_.height}, corners, c);
}

void Label::fields(FieldList& f) {
  Graphic::fields(f);
  f("text", text_);
  f("fontSize", style_.fontSize);
  f("align", style_.hAlign, kHAligns);
  f("valign", style_.vAlign, kVAligns);
  f("wrap", style_.wrap);
  f("bestFit", style_.bestFit);
  f("minFontSize", style_.minFontSize);
  f("lineSpacing", style_.lineSpacing);
}

// ---- localized text ----

void LocalizedText::setEntry(std::string e) {
  entry_ = std::move(e);
  refresh();
}

void LocalizedText::setArgument(std::string a) {
  argument_ = std::move(a);
  refresh();
}

void LocalizedText::refresh() {
  // listener_ is nonzero only between onEnable and onDisable, so it doubles as the enabled flag.
  if (entry_.empty() || !listener_) return;  // not on an enabled node yet: onEnable refreshes
  auto* label = node().getComponent<Label>();
  if (!label) return;
  // Until the tables are in, the label keeps what the scene gave it (no flash of entry names).
  if (!localization().ready() || localization().selectedIndex() < 0) return;
  if (!localization().hasEntry(entry_)) {
    // The label would show the entry's name to the player: a content fault, said once per entry.
    static std::set<std::string> reported;
    if (reported.insert(entry_).second) logError("No string-table entry \"", entry_, "\" (LocalizedText on ", node().path(), ")");
  }
  std::string t = localizedText();
  label->setText(std::move(t));
}

// Replaces each "XXX": "XXX of XXX" with argument 5 gives "5 of 5". The search resumes after the
// inserted text, so an argument that itself contains "XXX" cannot loop forever. Without an
// argument the marker stays.
std::string LocalizedText::localizedText() const {
  std::string t = localization().text(entry_);
  if (argument_)
    for (size_t p = t.find("XXX"); p != std::string::npos; p = t.find("XXX", p + argument_->size()))
      t.replace(p, 3, *argument_);
  return t;
}

void LocalizedText::onEnable() {
  // Subscribes before refreshing, since refresh() does nothing while listener_ is 0. The check
  // prevents a double subscription.
  if (!listener_) listener_ = localization().languageChanged.add([this] { refresh(); });
  refresh();
}


// May run twice, as onDestroy calls it too; zeroing the id makes the second call do nothing.
void LocalizedText::onDisable() {
  if (listener_) localization().languageChanged.remove(listener_);
  listener_ = 0;
}

// ---- button ----

Graphic* Button::targetGraphic() const {
  // A path that finds no node falls back to this node's own graphic, but a found node without a
  // Graphic gives nullptr and no look is shown.
  if (!targetPath_.empty())
    if (Node* n = node().find(targetPath_)) return n->getComponent<Graphic>();
  return node().getComponent<Graphic>();
}

void Button::applyLook() {
  // Disabled takes precedence over pressed, and pressed over normal.
  if (Graphic* g = targetGraphic()) g->setTint(!interactable_ ? disabledTint : pressed_ ? pressedTint : normalTint);
}

void Button::setInteractable(bool on) {
  interactable_ = on;
  // Ends a press in progress, so the pointer up that follows does not call the release handler.
  if (!on) pressed_ = false;
  applyLook();
}

// Chains handlers in the order added: A, then B, then C run as A, B, C. setOnClick and
// clearHandlers drop the whole chain.
void Button::addOnClick(std::function<void()> fn) {
  if (!onClick_) {
    onClick_ = std::move(fn);
    return;
  }
  auto prev = std::move(onClick_);
  onClick_ = [prev = std::move(prev), fn = std::move(fn)] {
    prev();
    fn();
  };
}

void Button::onPointerDown(PointerData&) {
  if (!interactable_) return;
  pressed_ = true;
  // The tint changes before the handler runs, so a handler that disables the button has the last
  // word on its look.
  applyLook();
  if (onPress_) onPress_();
}

void Button::onPointerUp(PointerData&) {
  // Release is reported only for a press this button accepted and still holds.
  if (!pressed_) return;
  pressed_ = false;
  applyLook();
  if (onRelease_) onRelease_();
}

void Button::onPointerClick(PointerData&) {
  if (interactable_) click();
}

void Button::click() {
  if (!interactable_) return;
  // Copy first: a handler may replace the button's handlers.
  auto fn = onClick_;
  if (fn) fn();
}

}  // namespace eng
