// The model's body geometry on the 750 x 1334 design canvas (x right, y down) and the drawing of her
// fixed parts. Garments are shaped from the same functions, so they fit her exactly.
#pragma once
#include <cairo.h>

#include <vector>

#include "assets/art/Draw.h"

namespace art::body {

struct P { double x, y; };

constexpr double CX = 375;          // body centre line
// Head and face
constexpr double HEAD_CY = 182, HEAD_TOP = 108, CHIN = 262, HEAD_HW = 56;
constexpr double EYE_Y = 194, EYE_DX = 25, EYE_HW = 17, EYE_HH = 10.5;
constexpr double BROW_Y = 171, BROW_DX = 26;
constexpr double NOSE_Y = 223, LIPS_Y = 243, LIPS_HW = 16.5;
constexpr double CHEEK_Y = 221, CHEEK_DX = 32;
constexpr double EAR_X = 55, EAR_Y = 200;
// Torso
constexpr double NECK_TOP = 248, NECK_BASE = 296, NECK_HW = 18;
constexpr double SHOULDER_Y = 322, SHOULDER_HW = 90;
constexpr double BUST_Y = 385, WAIST_Y = 478, HIP_Y = 580, CROTCH_Y = 640;
// Legs and feet
constexpr double KNEE_Y = 880, CALF_Y = 965, ANKLE_Y = 1205, FLOOR_Y = 1302;

// Half width of the torso (neck base to crotch) at height y.
double torsoHalf(double y);
// Right leg (x > CX) outer and inner edge offsets from CX at height y (CROTCH_Y - 60 .. ANKLE_Y).
double legOuter(double y);
double legInner(double y);
// Right arm centre line, t = 0 at the shoulder joint, 1 at the wrist; the hand goes on beyond.
P armPoint(double t);
double armHalf(double t);
constexpr double HAND_LEN = 62;

// Catmull-Rom through the points as cubic curves (the path is started with move_to, closed when asked).
void smooth(cairo_t* cr, const std::vector<P>& pts, bool closed, double tension = 1.0);
// Mirror a right-side point list (x > CX) to the left side, reversed, for symmetric outlines.
std::vector<P> mirrored(const std::vector<P>& right);
std::vector<P> symmetric(const std::vector<P>& rightTopToBottom, bool includeCentreTop);

// Skin tones: index 0 is the model's default tone.
detail::Col skinTone(int index);
int skinToneCount();

// Whole-body picture pieces (drawn in design coordinates on the given context).
void drawBody(cairo_t* cr, detail::Col skin);       // head, neck, torso, arms, legs, feet, ears, nose
void armPath(cairo_t* cr, bool right);              // the outline of one arm with its hand
void legsPath(cairo_t* cr);                         // both legs and hips (below the waist)
void bodyPath(cairo_t* cr);                         // neck, torso and legs as one silhouette
void headPath(cairo_t* cr);                         // the face oval

}  // namespace art::body
