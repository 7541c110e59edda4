/*
 * Minimal drawings behind the art interface: each item drawer lays one small circular path on a
 * new surface and hands it to fabric, each item counter answers one, and the whole-picture drawers
 * fill a rectangle with a single colour. Variant, topic and seed arguments are ignored, so the
 * same palette gives the same picture at a given size.
 */
#include "assets/art/Items.h"
namespace art::items {
#define STUB(fn, cnt) Drawn fn(int, const Look& L) { Drawn d; d.front = makeSurface(0); cairo_arc(d.front->cr(), 375, 600, 10, 0, 6.28); fabric(d.front->cr(), L, L.main, 360, 390, 590, 610); return d; } int cnt() { return 1; }
STUB(drawBag, bagCount) STUB(drawGlass, glassCount)
STUB(drawFlowers, flowersCount) STUB(drawTattoo, tattooCount) STUB(drawEarrings, earringsCount) STUB(drawNecklace, necklaceCount)
STUB(drawFacemask, facemaskCount) STUB(drawLens, lensCount)
Drawn drawMakeup(int, int, const Look& L) { Drawn d; d.front = makeSurface(0); cairo_arc(d.front->cr(), 375, 600, 10, 0, 6.28); fabric(d.front->cr(), L, L.main, 360, 390, 590, 610); return d; }
int makeupCount(int) { return 1; }
}
namespace art {
// Only p.main reaches the picture; the avatar callers pass an empty palette, so theirs takes the
// default main colour.
static Picture flat(int w, int h, const Palette& p) {
  detail::Surface s(0, 0, w, h, 1);
  detail::setColor(s.cr(), detail::toCol(p.main));
  cairo_paint(s.cr());
  return detail::encodeSurface(s);
}
Picture drawTaskCover(const Palette& p, int, int, uint32_t) { return flat(320, 420, p); }
Picture drawBackground(const Palette& p, int, int, uint32_t) { return flat(750, 1334, p); }
Picture drawTopicCard(const Palette& p, int, uint32_t) { return flat(320, 420, p); }
Picture drawEventBanner(const Palette& p, int, uint32_t) { return flat(690, 300, p); }
Picture drawEventIcon(const Palette& p, int, uint32_t) { return flat(160, 160, p); }
Picture drawEventThumb(const Palette& p, int, uint32_t) { return flat(320, 200, p); }
Picture drawAvatar(int) { return flat(160, 160, {}); }
Picture drawNamedAvatar(const std::string&) { return flat(160, 160, {}); }
// The list is built once on the first call, so the returned reference stays valid afterwards.
const std::vector<std::string>& namedAvatarNames() {
  static const std::vector<std::string> n = {"blank-picture-holder", "Layer-1", "Layer-3", "Layer-4", "Layer-5",
                                             "Layer-6", "Layer-8", "Layer-9", "Layer-10"};
  return n;
}
std::vector<std::string> writeFixedArt(const std::filesystem::path&) { return {}; }
}
