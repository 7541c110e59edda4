/*
 * Turns a request for one item into its finished art: encoded front and optional back pictures,
 * their position and a thumbnail. drawItem wraps the variant number, derives the colours and hands
 * both to the drawing function for the type, which returns its layers and framing wishes in a
 * Drawn. finish then crops, encodes and places the result. The type also decides the surface's
 * region and scale through makeSurface, and finish relies on the same type to convert positions,
 * so these lookups must agree.
 */
#include "assets/art/Items.h"

#include <algorithm>
#include <cmath>

namespace art {
using namespace items;
using detail::PixelBox;

namespace {
constexpr int kThumbSize = 128;

// These numbers are also written out as plain literals in makeSurface calls, such as 19 for hair,
// 32 for hats and 4 for shoes, so a changed value has to be changed there too.
enum : int {
  DressSet = 1, Top = 2, Bottom = 3, Shoes = 4, Earrings = 5, Bag = 7, Necklace = 15, Blush = 16,
  Eyebrows = 17, Eyeshadow = 18, Hair = 19, Lens = 20, Lips = 21, Mascara = 22, Flowers = 23,
  Facemask = 24, Glass = 25, Socks = 26, Tattoo = 27, Jacket = 28, Hat = 32, Skin = 41
};

// d.front must be set. Front and back are cut with the same box, so they stay aligned and one
// position serves both. A tool picture, if present, takes the back slot.
ItemArt finish(Drawn& d, int type) {
  ItemArt out;
  const detail::Surface& f = *d.front;
  double s = f.scale();
  PixelBox box;
  if (d.fixedBox) {
    // Rounds outwards so that partly covered edge pixels are kept, then limits the box to the
    // surface.
    int x0 = int(std::floor((d.bx0 - f.x0()) * s)), y0 = int(std::floor((d.by0 - f.y0()) * s));
    int x1 = int(std::ceil((d.bx1 - f.x0()) * s)), y1 = int(std::ceil((d.by1 - f.y0()) * s));
    x0 = std::max(0, x0), y0 = std::max(0, y0);
    x1 = std::min(f.pixelWidth(), x1), y1 = std::min(f.pixelHeight(), y1);
    box = {x0, y0, x1 - x0, y1 - y0};
  } else {
    box = detail::opaqueBounds(f.surface());
    if (d.back) box = detail::unite(box, detail::opaqueBounds(d.back->surface()));
  }
  // A blank drawing still yields a 1 by 1 region, so the encoder and the centre calculation have
  // something to work on.
  if (box.empty()) box = {f.pixelWidth() / 2, f.pixelHeight() / 2, 1, 1};
  out.front = detail::encodeRegion(f.surface(), box);
  out.front.width = box.w;
  out.front.height = box.h;
  if (d.back) {
    out.back = detail::encodeRegion(d.back->surface(), box);
    out.back->width = box.w;
    out.back->height = box.h;
  }
  if (d.tool) out.back = *d.tool;
  // Converts the box centre from pixels to canvas units. For earrings (region origin 290, 150,
  // scale 4) a centre at pixel (340, 340) becomes (375, 235), and the factor k makes it (1500,
  // 940).
  double cx = f.x0() + (box.x + box.w / 2.0) / s, cy = f.y0() + (box.y + box.h / 2.0) / s;
  double k = onFourTimesCanvas(type) ? 4.0 : 1.0;
  out.pos_x = float(cx * k);
  out.pos_y = float(cy * k);
  out.thumbTop = d.thumbTop;
  out.longLength = d.longLength;
  out.variantName = d.name;
  if (d.customThumb) {
    out.thumb = d.customThumb();
  } else {
    // The thumbnail frames what a player sees, not the invisible mask helpers.
    PixelBox vis = detail::opaqueBounds(f.surface(), 24);
    if (d.back) vis = detail::unite(vis, detail::opaqueBounds(d.back->surface(), 24));
    if (vis.empty()) vis = detail::opaqueBounds(f.surface(), 1);
    if (d.thumbOneSide && !vis.empty()) {
      PixelBox right = detail::opaqueBounds(f.surface(), 24, int((body::CX - f.x0()) * s));
      if (!right.empty()) vis = right;
    }
    if (d.thumbMaxY > 0) {
      int maxY = int((d.thumbMaxY - f.y0()) * s);
      // Shortens the frame only when the limit falls inside it; a piece lying wholly below the
      // limit would otherwise end up with a negative height.
      if (vis.y + vis.h > maxY && maxY > vis.y) vis.h = maxY - vis.y;
    }
    std::vector<const detail::Surface*> layers;
    std::unique_ptr<detail::Surface> skin;
    if (d.back) layers.push_back(d.back.get());
    // Same origin, size and scale as the front layer, so the body lines up with it pixel for
    // pixel.
    if (d.thumbOnBody) {
      // her skin between the back and front pieces, as on the model
      skin = std::make_unique<detail::Surface>(f.x0(), f.y0(), f.pixelWidth() / s, f.pixelHeight() / s, s);
      body::drawBody(skin->cr(), body::skinTone(0));
      if (d.thumbFace) {
        items::drawEyes(skin->cr(), {0.42, 0.28, 0.2, 1}, 0);
        items::drawBrows(skin->cr(), {0.4, 0.27, 0.2, 1}, 0);
        items::drawLips(skin->cr(), {0.86, 0.45, 0.5, 1}, 0);
      }
      layers.push_back(skin.get());
      // frame a little of her around a small piece
      int grow = std::max(0, int(90 * s) - std::max(vis.w, vis.h)) / 2;
      vis = {vis.x - grow, vis.y - grow, vis.w + 2 * grow, vis.h + 2 * grow};
    }
    layers.push_back(d.front.get());
    out.thumb = detail::makeThumb(layers, vis, kThumbSize);
  }
  return out;
}
}  // namespace

bool onFourTimesCanvas(int type) {
  switch (type) {
    case Earrings: case Necklace: case Facemask: case Blush: case Eyebrows: case Eyeshadow: case Hair:
    case Lens: case Lips: case Mascara:
      return true;
    default:
      return false;
  }
}

// Differs from onFourTimesCanvas in one type: hair is positioned on the fourfold canvas but drawn
// at scale 1.
int pictureScale(int type) {
  switch (type) {
    case Earrings: case Necklace: case Facemask: case Blush: case Eyebrows: case Eyeshadow: case Lens:
    case Lips: case Mascara:
      return 4;
    default:
      return 1;
  }
}

int variantCount(int type) {
  switch (type) {
    case DressSet: return dressCount();
    case Top: return topCount();
    case Bottom: return bottomCount();
    case Shoes: return shoesCount();
    case Earrings: return earringsCount();
    case Bag: return bagCount();
    case Necklace: return necklaceCount();
    case Blush: case Eyebrows: case Eyeshadow: case Lips: case Mascara: return makeupCount(type);
    case Hair: return hairCount();
    case Lens: return lensCount();
    case Flowers: return flowersCount();
    case Facemask: return facemaskCount();
    case Glass: return glassCount();
    case Socks: return socksCount();
    case Tattoo: return tattooCount();
    case Jacket: return jacketCount();
    case Hat: return hatCount();
    case Skin: return body::skinToneCount();
    default: return 1;
  }
}

ItemArt drawItem(const ItemArtSpec& request) {
  int n = std::max(1, variantCount(request.type));
  // Wraps negative numbers too: with n = 8, variant -1 gives (-1 + 8) % 8 = 7. The hair, hat and
  // shoe drawers index their tables with v unchecked and depend on this.
  int v = ((request.variant % n) + n) % n;
  Look L = lookOf(request);
  Drawn d;
  switch (request.type) {
    case DressSet: d = drawDress(v, L); break;
    case Top: d = drawTop(v, L); break;
    case Bottom: d = drawBottom(v, L); break;
    case Shoes: d = drawShoes(v, L); break;
    case Earrings: d = drawEarrings(v, L); break;
    case Bag: d = drawBag(v, L); break;
    case Necklace: d = drawNecklace(v, L); break;
    case Blush: case Eyebrows: case Eyeshadow: case Lips: case Mascara: d = drawMakeup(request.type, v, L); break;
    case Hair: d = drawHair(v, L); break;
    case Lens: d = drawLens(v, L); break;
    case Flowers: d = drawFlowers(v, L); break;
    case Facemask: d = drawFacemask(v, L); break;
    case Glass: d = drawGlass(v, L); break;
    case Socks: d = drawSocks(v, L); break;
    case Tattoo: d = drawTattoo(v, L); break;
    case Jacket: d = drawJacket(v, L); break;
    case Hat: d = drawHat(v, L); break;
    case Skin: d = drawSkin(v, L); break;
    default: {
      // Unknown types still get a visible, well-formed picture: a small charm at the waist.
      d.front = makeSurface(request.type);
      cairo_t* cr = d.front->cr();
      detail::starPath(cr, body::CX, body::WAIST_Y, 18, 0.5, 5, 0);
      fabric(cr, L, L.accent, body::CX - 18, body::CX + 18, body::WAIST_Y - 18, body::WAIST_Y + 18, false);
      d.name = "charm";
    }
  }
  return finish(d, request.type);
}

namespace items {

Look lookOf(const ItemArtSpec& request) {
  Look L;
  L.main = detail::toCol(request.palette.main);
  L.second = detail::toCol(request.palette.second);
  L.accent = detail::toCol(request.palette.accent);
  L.trim = detail::toCol(request.palette.trim);
  // Palette alpha is ignored; cloth starts out opaque and drawers add transparency themselves.
  L.main.a = L.second.a = L.accent.a = L.trim.a = 1;
  L.motif = request.motif;
  L.seed = request.seed;
  return L;
}

// Paints the current path as cloth, adds the motif if wanted, outlines it and leaves the path
// empty for the next shape. xl may exceed xr for mirrored pieces: the cloth fill gets the limits
// as given, the motif gets them sorted.
void fabric(cairo_t* cr, const Look& L, Col base, double xl, double xr, double y0, double y1, bool motif,
            double cell) {
  detail::fillCloth(cr, base, xl, xr);
  if (xl > xr) std::swap(xl, xr);
  if (motif && L.motif > 0) {
    // Motif colours keep contrast against the fabric whatever the palette.
    Col a = L.accent, b = L.trim;
    double lum = 0.3 * base.r + 0.59 * base.g + 0.11 * base.b;
    double la = 0.3 * a.r + 0.59 * a.g + 0.11 * a.b;
    // An accent too close in brightness is pushed away from the base: on cloth at 0.9 an accent at
    // 0.8 is darkened, on cloth at 0.3 one at 0.2 is lightened.
    if (std::abs(lum - la) < 0.18) a = lum > 0.5 ? detail::darken(a, 0.45) : detail::lighten(a, 0.55);
    a.a = 0.85;
    b.a = 0.85;
    detail::drawMotif(cr, L.motif, a, b, xl, y0, xr, y1, cell, L.seed);
  }
  detail::strokeOutline(cr, detail::darken(base, 0.5), 1.6);
  cairo_new_path(cr);
}

// Small items get a small region, which keeps fourfold surfaces modest: the face area of 150 by
// 140 becomes 600 by 560 pixels. Whatever is drawn outside the region is lost.
Region regionFor(int type) {
  switch (type) {
    case Necklace: return {280, 250, 190, 230};
    case Earrings: return {290, 150, 170, 170};
    case Blush: case Eyebrows: case Eyeshadow: case Lens: case Lips: case Mascara: case Facemask:
      return {300, 140, 150, 140};
    default: return {0, 0, double(kCanvasWidth), double(kCanvasHeight)};
  }
}

std::unique_ptr<detail::Surface> makeSurface(int type) {
  Region r = regionFor(type);
  return std::make_unique<detail::Surface>(r.x0, r.y0, r.w, r.h, pictureScale(type));
}

}  // namespace items
}  // namespace art
