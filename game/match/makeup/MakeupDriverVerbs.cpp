/*
 * Implements two verbs for the automation driver: one brings the face up close, the other judges
 * two screenshots by the pixels in a rectangle. A run function is called repeatedly while it
 * answers Again, so each one does its work across calls using the call counter and start time in
 * VerbCall. A failure is reported by setting the call's failure text and still answering Done. The
 * compare verb has a separate parse step, and its run step relies on the arguments that step
 * accepted.
 */
#include "game/match/makeup/MakeupDriverVerbs.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/automation/Driver.h"
#include "engine/core/Resources.h"
#include "engine/render/Image.h"
#include "engine/time/Time.h"
#include "game/match/flow/MatchSeams.h"
#include "game/match/wardrobe/ItemController.h"

namespace stylora {

namespace {
using eng::automation::VerbCall;
using eng::automation::VerbResult;

// Where the face sits when no match flow zooms: as the flow's face zoom puts it.
constexpr float kStandInZoom = 2.4f;
constexpr float kStandInY = -11.f;

// The whole string has to be a number: "12" passes, while "12px" and "" fail. On "12px" out still
// receives 12, so only the result tells whether the value counts.
bool parseInt(const std::string& s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}
bool parseDouble(const std::string& s, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end == s.c_str() + s.size();
}

VerbResult runZoomFace(VerbCall& call) {
  ItemController* ic = ItemController::instance();
  if (!ic) {
    call.failure = "no wardrobe on this scene";
    return VerbResult::Done;
  }
  // The zoom is started on the first call alone; later calls only wait for it. Without this test
  // each retry would start the zoom again.
  if (call.calls == 0) {
    if (auto& zoom = matchSeams().zoomToFace) {
      zoom(false);
    } else {
      ic->mode = Mode::MakeUp;
      eng::Node* root = ic->node().root();
      if (eng::Node* player = root->find("Stage/Player")) {
        player->setLocalScale({kStandInZoom, kStandInZoom});
        player->setPosition({0, kStandInY});
      }
    }
  }
  // The match flow's zoom animates: give it a second.
  if (eng::gameTime().realtimeSinceStartup() - call.startedAt < 1.2 && matchSeams().zoomToFace) return VerbResult::Again;
  call.waitFrames = 2;
  return VerbResult::Done;
}

// Checks form only and throws the parsed values away. runCompare parses the same words again
// without looking at the results and reads a[6] unchecked, so a looser rule here needs matching
// checks there.
bool parseCompare(const eng::automation::Command& c, std::string& error) {
  // compare-shots A B X Y W H same|changed [FRACTION]
  const auto& a = c.args;
  int v = 0;
  double f = 0;
  if (a.size() < 7 || a.size() > 8) error = "compare-shots takes A B X Y W H same|changed [FRACTION]";
  else if (!parseInt(a[2], v) || !parseInt(a[3], v) || !parseInt(a[4], v) || !parseInt(a[5], v))
    error = "compare-shots: X Y W H are whole numbers";
  else if (a[6] != "same" && a[6] != "changed") error = "compare-shots: the seventh word is same or changed";
  else if (a.size() == 8 && (!parseDouble(a[7], f) || f < 0 || f > 1)) error = "compare-shots: FRACTION is 0..1";
  return error.empty();
}

// Screenshots older than this run are some earlier run's.
const std::filesystem::file_time_type kRunStarted = std::filesystem::file_time_type::clock::now();

// A file that does not exist sets ec and so counts as not fresh, the same as one left by an
// earlier run.
bool freshShot(const std::string& file) {
  std::error_code ec;
  auto t = std::filesystem::last_write_time(file, ec);
  return !ec && t >= kRunStarted;
}

VerbResult runCompare(VerbCall& call) {
  const auto& a = call.command.args;
  // The screenshots are written at the end of the frame that asked for them.
  if (!freshShot(a[0]) || !freshShot(a[1])) {
    // The first ten calls (0 to 9) ask for another try; the eleventh gives up and names the first
    // of the two files that is not fresh.
    if (call.calls < 10) return VerbResult::Again;
    call.failure = "no screenshot of this run at " + (freshShot(a[0]) ? a[1] : a[0]);
    return VerbResult::Done;
  }
  auto ia = eng::decodeImage(eng::readFileBytes(a[0]).value_or(std::vector<uint8_t>{}));
  auto ib = eng::decodeImage(eng::readFileBytes(a[1]).value_or(std::vector<uint8_t>{}));
  // Unreadable files arrive here as empty byte lists. Equal sizes are required because the loop
  // below uses one index for both pictures.
  if (!ia || !ib || ia->width != ib->width || ia->height != ib->height) {
    call.failure = "the screenshots do not decode or differ in size";
    return VerbResult::Done;
  }
  int x = 0, y = 0, w = 0, h = 0;
  parseInt(a[2], x), parseInt(a[3], y), parseInt(a[4], w), parseInt(a[5], h);
  double fraction = 0.5;
  if (a.size() == 8) parseDouble(a[7], fraction);
  // Screenshots may be larger than the design canvas: design pixels scale with the picture.
  const double k = ia->width / 750.0;
  int changed = 0, total = 0;
  // With a picture 1500 wide k is 2, so X 100 and W 50 visit columns 200 to 299. The part of the
  // rectangle past the right or bottom edge is skipped and does not count in total.
  for (int v = int(y * k); v < int((y + h) * k) && v < ia->height; ++v)
    for (int u = int(x * k); u < int((x + w) * k) && u < ia->width; ++u) {
      const size_t i = (size_t(v) * ia->width + u) * 4;
      const int d = std::abs(ia->rgba[i] - ib->rgba[i]) + std::abs(ia->rgba[i + 1] - ib->rgba[i + 1]) +
                    std::abs(ia->rgba[i + 2] - ib->rgba[i + 2]);
      ++total;
      // d adds up the red, green and blue differences and ignores alpha. A shift of 8 in each
      // channel gives 24 and still counts as unchanged; 25 is a change.
      if (d > 24) ++changed;
    }
  // "same" tolerates no changed pixel at all. "changed" needs at least the fraction: with 0.5 and
  // 200 pixels, 100 pass and 99 fail.
  if (total == 0) call.failure = "the rectangle lies outside the screenshots";
  else if (a[6] == "same" && changed > 0)
    call.failure = std::to_string(changed) + " of " + std::to_string(total) + " pixels changed";
  else if (a[6] == "changed" && changed < fraction * total)
    call.failure = "only " + std::to_string(changed) + " of " + std::to_string(total) + " pixels changed";
  return VerbResult::Done;
}
}  // namespace

void registerMakeupDriverVerbs() {
  eng::automation::registerVerb("zoom-face", nullptr, runZoomFace);
  eng::automation::registerVerb("compare-shots", parseCompare, runCompare);
}

}  // namespace stylora
