/*
 * Builds the node tree of a full-screen video ad and moves it through its phases: waiting for
 * pictures, playing, reward earned, gone. open() creates the tree hidden behind a loading line,
 * play() fills in the creative, and onUpdate() then advances the elapsed time that refresh() turns
 * into the countdown, the buttons, the progress bar and the layer poses. The overlay decides
 * nothing about the show itself: it reports through its callbacks and stays up until its owner
 * calls dismiss() or its node is destroyed. Nodes are found again by name, so the names in
 * layout() and play() must match the lookups elsewhere.
 */
#include "engine/ads/AdVideoOverlay.h"
#include "engine/ui/BackKey.h"

#include <cmath>

#include "engine/core/DesignCanvas.h"
#include "engine/locale/Localization.h"
#include "engine/render/Texture.h"
#include "engine/time/Time.h"
#include "engine/ui/Widgets.h"

namespace eng::ads {

namespace {

// A widget node: anchors, pivot, anchored position (canvas pixels, y up) and size.
Node& widget(Node& parent, const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size) {
  // When the two anchors differ, the size is a difference from the span between them, so {-12, -6}
  // on a fully stretched child leaves 6 pixels free at each side and 3 above and below.
  Node& n = parent.createChild(name);
  auto& rt = n.addComponent<RectTransform>();
  rt.setAnchors(anchorMin, anchorMax);
  rt.setPivot(pivot);
  rt.setSizeDelta(size);
  rt.setAnchoredPosition(position);
  return n;
}

// The image keeps its default tap behaviour, so each caller that only decorates has to switch
// raycastTarget off itself; the ones left on here are the black frame and the two buttons.
UiImage& image(Node& n, const char* sprite, Color color, bool sliced = false) {
  auto& img = n.addComponent<UiImage>();
  img.setSprite(loadUiSprite(sprite));
  img.setColor(color);
  if (sliced) {
    img.type = UiImage::Type::Sliced;
    img.border = {24, 24, 24, 24};
  }
  return img;
}

// Labels sit on top of buttons, so they give up taps; otherwise a tap on the word "Skip" would
// land on the text.
Label& label(Node& n, int size, Color color, HAlign h = HAlign::Center) {
  auto& l = n.addComponent<Label>();
  TextStyle s;
  s.fontSize = size;
  s.hAlign = h;
  s.vAlign = VAlign::Middle;
  s.wrap = false;
  s.bestFit = true;
  s.minFontSize = 14;
  l.setStyle(s);
  l.setColor(color);
  l.raycastTarget = false;
  return l;
}

// The table's text, or the English one while the tables are not loaded (early boot, tests).
std::string text(const char* entry, const char* english) {
  auto& loc = localization();
  return loc.ready() && loc.hasEntry(entry) ? loc.text(entry) : std::string(english);
}

// Accepts a null node and a node without a Label, so callers can pass the result of find()
// straight in.
void setText(Node* n, const std::string& t) {
  if (auto* l = n ? n->getComponent<Label>() : nullptr) l->setText(t);
}

const Vec2 kCentre{0.5f, 0.5f};

}  // namespace

// A "Video" left from an earlier ad is destroyed first, and unless it was dismissed it reports
// through its own gone callback. The returned reference holds only as long as the new node does.
AdVideoOverlay& AdVideoOverlay::open(Node& adsRoot, double videoSeconds, double skipAfterSeconds, Callbacks callbacks) {
  if (Node* old = adsRoot.find("Video")) old->destroy();
  Node& video = adsRoot.createChild("Video");
  auto& rt = video.addComponent<RectTransform>();
  rt.setSizeDelta({float(design::kWidth), float(design::kHeight)});
  auto& canvas = video.addComponent<Canvas>();
  canvas.setSortingLayer("Overlay");
  canvas.setSortingOrder(kSortingOrder);
  // The black frame behind the creative takes every tap that no button of the ad takes.
  image(video, "builtin:square", Color::black());
  // The timings and callbacks go in before layout() and refresh(), because refresh() reads the
  // timings to choose which buttons show.
  auto& overlay = video.addComponent<AdVideoOverlay>();
  overlay.callbacks_ = std::move(callbacks);
  overlay.videoSeconds_ = videoSeconds;
  // A skip time beyond the end is cut to the video's length: 20 s on a 15 s video becomes 15, and
  // since refresh() wants skipAfter_ below videoSeconds_, Skip then never shows.
  overlay.skipAfter_ = std::min(skipAfterSeconds, videoSeconds);
  overlay.layout();
  overlay.refresh();
  // The back key closes the ad once the reward is earned, as the close button does; until then it
  // does nothing, so a player cannot back out of a video and still be paid.
  backKeys().add(video, BackRole::Popup, [&video] {
    Node* close = video.find("Close");
    if (auto* b = close && shownToPlayer(*close) ? close->getComponent<Button>() : nullptr) b->click();
  });
  return overlay;
}

void AdVideoOverlay::layout() {
  Node& v = node();
  widget(v, "Creative", {0, 0}, {1, 1}, kCentre, {0, 0}, {0, 0});

  // A soft shade under the top row and the card keeps their texts readable on any creative.
  image(widget(v, "TopShade", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 190}), "builtin:square", {0, 0, 0, 0.35f})
      .raycastTarget = false;
  image(widget(v, "BottomShade", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 300}), "builtin:square", {0, 0, 0, 0.3f})
      .raycastTarget = false;

  // Room for the badge's word at a readable size in every language ("Quảng cáo" is the longest).
  Node& badge = widget(v, "Badge", {0, 1}, {0, 1}, {0, 0.5f}, {28, -62}, {136, 50});
  image(badge, "builtin:rounded", Color::rgba8(255, 204, 51), true).raycastTarget = false;
  label(widget(badge, "Text", {0, 0}, {1, 1}, kCentre, {0, 0}, {-12, -6}), 28, Color::rgba8(40, 30, 20))
      .setText(text("ads_badge", "Ad"));

  Node& countdown = widget(v, "Countdown", {1, 1}, {1, 1}, {1, 0.5f}, {-28, -62}, {300, 60});
  image(countdown, "builtin:rounded", {0, 0, 0, 0.55f}, true).raycastTarget = false;
  label(widget(countdown, "Text", {0, 0}, {1, 1}, kCentre, {0, 0}, {-28, -8}), 28, Color::white());

  Node& skip = widget(v, "Skip", {1, 1}, {1, 1}, {1, 0.5f}, {-28, -142}, {170, 64});
  image(skip, "builtin:rounded", {0.1f, 0.1f, 0.1f, 0.7f}, true);
  label(widget(skip, "Text", {0, 0}, {1, 1}, kCentre, {0, 0}, {-24, -8}), 30, Color::white())
      .setText(text("ads_skip", "Skip"));
  // The click checks the same times as the button's visibility does, so a click that arrives after
  // the reward is earned cannot end the ad as a skip.
  skip.addComponent<Button>().setOnClick([this] {
    if (playing_ && !rewardEarned_ && elapsed_ >= skipAfter_ && callbacks_.skipped) callbacks_.skipped();
  });
  skip.setActive(false);

  // Close takes the same corner position as Skip. They never show together, because refresh()
  // wants the reward not yet earned for one and earned for the other.
  Node& close = widget(v, "Close", {1, 1}, {1, 1}, {1, 0.5f}, {-28, -142}, {84, 84});
  image(close, "builtin:circle", Color::white());
  image(widget(close, "Icon", {0, 0}, {1, 1}, kCentre, {0, 0}, {-30, -30}), "ui/close.png", Color::rgba8(60, 50, 60))
      .raycastTarget = false;
  close.addComponent<Button>().setOnClick([this] {
    if (rewardEarned_ && callbacks_.closed) callbacks_.closed();
  });
  close.setActive(false);

  Node& card = widget(v, "Card", {0, 0}, {1, 0}, {0.5f, 0}, {0, 44}, {-56, 170});
  image(card, "builtin:rounded", {1, 1, 1, 0.96f}, true).raycastTarget = false;
  Node& icon = widget(card, "Icon", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {24, 0}, {122, 122});
  image(icon, "builtin:rounded", Color::rgba8(245, 240, 245), true).raycastTarget = false;
  // Clear until play() has a picture for it, so no blank square shows in the icon frame.
  image(widget(icon, "Picture", {0, 0}, {1, 1}, kCentre, {0, 0}, {-8, -8}), "builtin:square", Color::clear())
      .raycastTarget = false;
  // The text starts at 164, which is the icon's 24 offset plus its 122 width plus an 18 gap. With
  // -400 it ends 236 from the card's right edge, just clear of the button, which takes up 232 (22
  // + 210).
  label(widget(card, "Title", {0, 0.5f}, {1, 0.5f}, {0, 0.5f}, {164, 20}, {-400, 56}), 34, Color::rgba8(50, 35, 55),
        HAlign::Left);
  label(widget(card, "Sponsor", {0, 0.5f}, {1, 0.5f}, {0, 0.5f}, {164, -28}, {-400, 40}), 24,
        Color::rgba8(130, 115, 135), HAlign::Left)
      .setText(text("ads_sponsored", "Sponsored"));
  Node& cta = widget(card, "Action", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-22, 0}, {210, 84});
  image(cta, "builtin:rounded", Color::rgba8(52, 199, 120), true).raycastTarget = false;
  label(widget(cta, "Text", {0, 0}, {1, 1}, kCentre, {0, 0}, {-24, -10}), 32, Color::white())
      .setText(text("ads_play_now", "Play now"));

  Node& progress = widget(v, "Progress", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 10});
  image(progress, "builtin:square", {1, 1, 1, 0.25f}).raycastTarget = false;
  auto& fill = image(widget(progress, "Fill", {0, 0}, {1, 1}, kCentre, {0, 0}, {0, 0}), "builtin:square",
                     Color::rgba8(255, 204, 51));
  fill.type = UiImage::Type::Filled;
  fill.fillMethod = UiImage::FillMethod::Horizontal;
  fill.fillAmount = 0;
  fill.raycastTarget = false;

  label(widget(v, "Loading", kCentre, kCentre, kCentre, {0, 0}, {600, 80}), 36, {1, 1, 1, 0.85f})
      .setText(text("loading", "Loading..."));
}

// Starts the clock even if the "Creative" node is missing, so the countdown and the reward still
// come. Each call adds a new backdrop and a new set of layers, so an overlay is played once.
void AdVideoOverlay::play(const AdCreative& creative, const std::map<std::string, std::shared_ptr<Sprite>>& pictures,
                          const std::string& title) {
  creative_ = creative;
  playing_ = true;
  elapsed_ = 0;
  Node* root = node().find("Creative");
  if (!root) return;
  auto pictureOf = [&](const std::string& path) -> std::shared_ptr<Sprite> {
    auto it = pictures.find(path);
    return it == pictures.end() ? nullptr : it->second;
  };
  Node& backdrop = widget(*root, "Backdrop", {0, 0}, {1, 1}, kCentre, {0, 0}, {0, 0});
  auto& bg = backdrop.addComponent<UiImage>();
  bg.raycastTarget = false;
  // Without a backdrop picture the creative's tint fills the frame instead.
  if (auto s = pictureOf(creative.backdrop)) {
    bg.setSprite(s);
    bg.setColor(Color::white());
  } else {
    bg.setSprite(loadUiSprite("builtin:square"));
    bg.setColor(creative.tint);
  }
  // Layers are keyed by their index, and refresh() counts through creative_.layers the same way,
  // so the list must keep its order once playing.
  int i = 0;
  for (const auto& layer : creative.layers) {
    std::string name = "Layer" + std::to_string(i++);
    auto sprite = pictureOf(layer.picture);
    // The height follows the picture's shape: a 200 by 100 picture shown 300 wide gets 300 * 0.5 =
    // 150. A missing or zero-width picture counts as square.
    float aspect = sprite && sprite->rect.w > 0 ? float(sprite->rect.h) / float(sprite->rect.w) : 1.f;
    Node& n = widget(*root, name.c_str(), kCentre, kCentre, kCentre, {0, 0}, {layer.width, layer.width * aspect});
    auto& img = n.addComponent<UiImage>();
    img.setSprite(sprite);
    img.raycastTarget = false;
    layers_[name] = &n;
  }
  if (Node* pic = node().find("Card/Icon/Picture"))
    if (auto* img = pic->getComponent<UiImage>()) {
      // The card prefers the creative's own icon, then the picture of its last layer; with
      // neither, the image stays clear.
      auto s = !creative.icon.empty() ? pictureOf(creative.icon)
               : creative.layers.empty() ? nullptr
                                         : pictureOf(creative.layers.back().picture);
      img->setSprite(s);
      img->preserveAspect = true;
      img->setColor(s ? Color::white() : Color::clear());
    }
  setText(node().find("Card/Title"), title);
  if (Node* loading = node().find("Loading")) loading->setActive(false);
  // Poses the layers for time zero now, so they do not wait at the centre for the next update.
  refresh();
}

void AdVideoOverlay::onUpdate(float) {
  if (!playing_ || dismissed_) return;
  // Real time: the game clock is paused underneath.
  elapsed_ += gameTime().unscaledDeltaTime();
  // The flag is set before the callback, so the reward is reported once. The callback comes last,
  // so nothing here touches the overlay after a callback that dismisses it. Time goes on counting
  // afterwards, and the layers keep moving until the ad is closed.
  if (!rewardEarned_ && elapsed_ >= videoSeconds_) {
    rewardEarned_ = true;
    refresh();
    if (callbacks_.rewardTime) callbacks_.rewardTime();
    return;
  }
  refresh();
}

// Derives everything visible from the current state, so it can be called at any moment, including
// before play(), when it only hides the parts that need a creative.
void AdVideoOverlay::refresh() {
  Node& v = node();
  if (Node* card = v.find("Card")) card->setActive(playing_);
  if (Node* cd = v.find("Countdown")) cd->setActive(playing_);
  if (Node* skip = v.find("Skip")) skip->setActive(playing_ && !rewardEarned_ && skipAfter_ < videoSeconds_ && elapsed_ >= skipAfter_);
  if (Node* close = v.find("Close")) close->setActive(rewardEarned_);
  if (!playing_) return;
  std::string t;
  if (rewardEarned_) {
    t = text("ads_reward_earned", "Reward earned!");
  } else {
    // Rounds up, so a 15 s video opens on 15 and shows 1 through its last second. The small
    // subtraction keeps a rounding error such as 5.0000000001 from showing as 6.
    int left = int(std::ceil(videoSeconds_ - elapsed_ - 1e-6));
    t = text("ads_reward_in", "Reward in XXX s");
    if (auto p = t.find("XXX"); p != std::string::npos) t.replace(p, 3, std::to_string(std::max(left, 0)));
  }
  // The label is touched only when its text changes, about once a second instead of every frame.
  if (t != countdownText_) {
    countdownText_ = t;
    setText(v.find("Countdown/Text"), t);
  }
  if (Node* fill = v.find("Progress/Fill"))
    if (auto* img = fill->getComponent<UiImage>()) img->fillAmount = float(std::min(1.0, elapsed_ / videoSeconds_));

  // The creative's timeline repeats when the video runs longer than it.
  float t0 = float(std::fmod(elapsed_, double(creative_.length())));
  int i = 0;
  for (const auto& layer : creative_.layers) {
    auto it = layers_.find("Layer" + std::to_string(i++));
    if (it == layers_.end()) continue;
    Node& n = *it->second;
    LayerPose pose = poseAt(layer, t0);
    n.setActive(pose.visible);
    if (!pose.visible) continue;
    // Poses count from the top left with y down, while the node's position counts from the centre
    // with y up. So (375, 667) becomes (0, 0), and (100, 100) becomes (-275, 567).
    if (auto* rt = n.getComponent<RectTransform>()) rt->setAnchoredPosition({pose.centre.x - 375.f, 667.f - pose.centre.y});
    n.setLocalScale({pose.scale, pose.scale});
    if (auto* img = n.getComponent<UiImage>()) img->setColor({1, 1, 1, pose.alpha});
  }
}

// The flag goes up before the destroy, which is what keeps onDestroy() from calling gone.
void AdVideoOverlay::dismiss() {
  dismissed_ = true;
  node().destroy();
}

void AdVideoOverlay::onDestroy() {
  if (!dismissed_ && callbacks_.gone) callbacks_.gone();
  dismissed_ = true;
}

}  // namespace eng::ads
