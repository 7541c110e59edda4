// assets/art/Art.h
// Deterministic vector art for every built-in picture of the game, drawn with cairo.
// All functions are pure: the same arguments give the same PNG bytes, on any thread.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/DesignCanvas.h"
namespace art {
struct Rgba { uint8_t r = 0, g = 0, b = 0, a = 255; };
struct Palette { Rgba main, second, accent, trim; };       // a topic's palette, varied per item by the caller
struct Picture { std::vector<uint8_t> png; int width = 0, height = 0; };   // PNG bytes, RGBA
// What the item's thumb_top field must hold.
enum class ThumbTop { None, BackPicture, BlackMarker, HeadMarker, ToolPicture };
struct ItemArtSpec {
  int type = 0;        // TypeID (1 DressSet, 2 Top, 3 Bottom, 4 Shoes, 5 Earrings, 7 Bag, 15 Necklace, 16 Blush, 17 Eyebrows,
                       // 18 Eyeshadow, 19 Hair, 20 Lens, 21 Lips, 22 Mascara, 23 Flowers, 24 Facemask, 25 Glass, 26 Socks,
                       // 27 Tattoo, 28 Jacket, 32 Hat, 41 Skin; accessory sub-types have parent 6)
  int variant = 0;     // shape variant within the type; taken modulo variantCount(type)
  Palette palette;
  int motif = 0;       // 0 plain, 1 floral, 2 stars, 3 stripes, 4 polka dots, 5 hearts, 6 snowflakes, 7 leaves, 8 lace, 9 check
  uint32_t seed = 0;   // deterministic small variation
};
struct ItemArt {
  Picture front;                 // the picture drawn on the model (the item's `image`)
  std::optional<Picture> back;   // the thumb_top picture when thumbTop is BackPicture or ToolPicture
  Picture thumb;                 // the list thumbnail (`thumb_bottom`), square
  float pos_x = 0, pos_y = 0;    // the picture's centre, in the units the game reads for this type (x4 canvas where the game says so)
  ThumbTop thumbTop = ThumbTop::None;
  bool longLength = false;       // long dress / long bottom / boots
  std::string variantName;       // a short English name of the shape ("mini dress", "boots"), for names and diagnostics
};
int variantCount(int type);
ItemArt drawItem(const ItemArtSpec& request);
Picture drawTaskCover(const Palette& p, int motif, int variant, uint32_t seed);   // match-setup card
Picture drawBackground(const Palette& p, int motif, int variant, uint32_t seed);  // 750 x 1334 match background
Picture drawTopicCard(const Palette& p, int motif, uint32_t seed);
Picture drawEventBanner(const Palette& p, int motif, uint32_t seed);
Picture drawEventIcon(const Palette& p, int motif, uint32_t seed);
Picture drawEventThumb(const Palette& p, int motif, uint32_t seed);
// Backdrop of a full-screen house-ad video (the 750 x 1334 canvas at half resolution, 375 x 667): a glow, a sunburst, a stage and sparkles.
Picture drawAdBackdrop(const Palette& p, int motif, uint32_t seed);
Picture drawAvatar(int index);                      // sample avatars, index 0..30 at least
Picture drawNamedAvatar(const std::string& name);   // the 9 leaderboard avatar names
// Everything that is not per item: the model figure (body, face: eyes, eyebrows, lips, blush area), the paint
// canvases "Mask/<renderer name>.png", screen art (panels, buttons, tabs, locks, "icon_soft", "icon_hard", keys,
// chests, trophies, sparkles, ...). Writes them under resourceRoot; returns the relative paths written.
std::vector<std::string> writeFixedArt(const std::filesystem::path& resourceRoot);
// The boot screen's country backgrounds and emblem, and the versus card of the match transition (ui/boot/).
std::vector<std::string> writeBootArt(const std::filesystem::path& resourceRoot);
// The main menu's backdrop, bars, icons, badge, hint hand, pop-up window and card frames (ui/menu/).
std::vector<std::string> writeMenuArt(const std::filesystem::path& resourceRoot);
// The grading show's and the result panel's banners, plates, bar, stripe and rays (ui/result/).
std::vector<std::string> writeResultArt(const std::filesystem::path& resourceRoot);
// The match screen's button icons, submit button, countdown plate, pop-up pictures and the idle-eye
// layers of the model's face (ui/gameplay/).
std::vector<std::string> writeGameplayArt(const std::filesystem::path& resourceRoot);

// --- Placement helpers (additions to the contract) ---
constexpr int kCanvasWidth = eng::design::kWidth, kCanvasHeight = eng::design::kHeight;  // every position refers to it
// True for the types whose pos_x/pos_y the game reads on the four-times canvas (multiplies them by 0.25):
// the make-up category (16-22, Hair included) and Earrings, Necklace, Facemask.
bool onFourTimesCanvas(int type);
// Picture pixels per design pixel of an item picture of this type: 4 for the face-detail types (painted
// make-up, Lens, Earrings, Necklace, Facemask) whose renderers the scene scales by 0.25, else 1.
int pictureScale(int type);
// The model's default pictures that writeFixedArt writes, with their placement in the units the game reads
// (pos on the four-times canvas for the types that use it). `path` is the resource name: the content path
// is path + ".bytes". Type 0 is the bare body (the scene's base sprite); 1, 2 and 3 sit exactly at the
// game's fixed default positions; the others go into the model's default_items.
struct ModelPart { std::string path; int type = 0; float pos_x = 0, pos_y = 0; };
const std::vector<ModelPart>& modelDefaults();
constexpr double kBodyCentreX = 375, kBodyCentreY = 705;        // centre of uploads/model/body.png
constexpr double kDefaultHairX = 375, kDefaultHairY = 132;      // design pixels
constexpr double kDefaultEyesX = 375, kDefaultEyesY = 194;      // design pixels
// The 9 names the leaderboard avatars use.
const std::vector<std::string>& namedAvatarNames();
// Writes pic.png to file (creating folders). Returns false when the file could not be written.
bool writePicture(const Picture& pic, const std::filesystem::path& file);
}  // namespace art
