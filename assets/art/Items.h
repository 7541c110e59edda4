// Internal: per-type item drawing shared between the item sources.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "assets/art/Body.h"
#include "assets/art/Draw.h"

namespace art::items {
using detail::Col;
using body::P;

// The colours and pattern one item is drawn with, derived from the request's palette.
struct Look {
  Col main, second, accent, trim;
  int motif = 0;
  uint32_t seed = 0;
  Col line() const { return detail::darken(main, 0.5); }
};
Look lookOf(const ItemArtSpec& request);

// Fills the current path as fabric: cloth shading, the motif clipped to it, an outline. Clears the path.
void fabric(cairo_t* cr, const Look& L, Col base, double xl, double xr, double y0, double y1, bool motif = true,
            double cell = 34);

// What one type's drawer produces: pictures drawn on surfaces that cover the design canvas.
struct Drawn {
  std::unique_ptr<detail::Surface> front, back;
  ThumbTop thumbTop = ThumbTop::None;
  bool longLength = false;
  bool fixedBox = false;                 // crop to `box` (design pixels) instead of the drawn bounds
  double bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
  std::string name;
  std::function<Picture()> customThumb;  // when set, replaces the fitted thumbnail
  std::shared_ptr<Picture> tool;
  bool thumbOnBody = false;              // the thumbnail shows the piece on her skin (socks, tattoos)
  bool thumbFace = false;                // ...with her eyes, brows and lips (hair)
  double thumbMaxY = 0;                  // when set, the thumbnail frames nothing below this design y
  bool thumbOneSide = false;             // the thumbnail shows only the right one of a pair (earrings)         // a make-up tool picture, handed out as the thumb_top picture
};

// The design-pixel region and scale the pictures of a type are drawn in.
struct Region { double x0, y0, w, h; };
Region regionFor(int type);
std::unique_ptr<detail::Surface> makeSurface(int type);

// Per type family (each returns the pictures for one variant).
Drawn drawDress(int variant, const Look& L);
Drawn drawTop(int variant, const Look& L);
Drawn drawBottom(int variant, const Look& L);
Drawn drawShoes(int variant, const Look& L);
Drawn drawHair(int variant, const Look& L);
Drawn drawJacket(int variant, const Look& L);
Drawn drawSocks(int variant, const Look& L);
Drawn drawSkin(int variant, const Look& L);
Drawn drawHat(int variant, const Look& L);
Drawn drawBag(int variant, const Look& L);
Drawn drawGlass(int variant, const Look& L);
Drawn drawFlowers(int variant, const Look& L);
Drawn drawTattoo(int variant, const Look& L);
Drawn drawEarrings(int variant, const Look& L);
Drawn drawNecklace(int variant, const Look& L);
Drawn drawFacemask(int variant, const Look& L);
Drawn drawMakeup(int type, int variant, const Look& L);
Drawn drawLens(int variant, const Look& L);

int dressCount();
int topCount();
int bottomCount();
int shoesCount();
int hairCount();
int jacketCount();
int socksCount();
int hatCount();
int bagCount();
int glassCount();
int flowersCount();
int tattooCount();
int earringsCount();
int necklaceCount();
int facemaskCount();
int makeupCount(int type);
int lensCount();

// Shared pieces the fixed model parts use too.
void drawHairPieces(cairo_t* cr, int variant, Col hair, bool back);
void drawEyes(cairo_t* cr, Col iris, int style);
void drawBrows(cairo_t* cr, Col c, int style);
void drawLips(cairo_t* cr, Col c, int style);
void drawFlat(cairo_t* cr, const Look& L, int style);   // a pair of shoes, style 0 is the model's default
Col hairColour(uint32_t seed, Col tint, double tintAmount);

}  // namespace art::items
