// stylora-contact-sheet: look at the generated art the way the game lays it out.
//   stylora-contact-sheet --resources DIR --topic N --out sheet.png
//   stylora-contact-sheet --resources DIR --outfit [--topic N] [--seed S] [--separates] [--no-background] --out model.png
//   stylora-contact-sheet --resources DIR --sample N      (writes a small sample catalog into DIR)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets/art/contact_sheet/Sheet.h"

namespace {
int usage() {
  std::fprintf(stderr,
               "usage: stylora-contact-sheet --resources DIR --topic N --out sheet.png\n"
               "       stylora-contact-sheet --resources DIR --outfit [--topic N] [--seed S] [--separates]"
               " [--no-background] --out model.png\n"
               "       stylora-contact-sheet --resources DIR --sample N\n");
  return 2;
}
bool toInt(const char* s, long& out) {
  char* end = nullptr;
  out = std::strtol(s, &end, 10);
  return end && *end == 0 && end != s;
}
}  // namespace

int main(int argc, char** argv) {
  std::string resources, out;
  long topic = -1, seed = 0, sample = -1;
  bool outfit = false;
  art::sheet::OutfitOptions opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--resources" && (v = next())) resources = v;
    else if (a == "--out" && (v = next())) out = v;
    else if (a == "--topic" && (v = next()) && toInt(v, topic)) {}
    else if (a == "--seed" && (v = next()) && toInt(v, seed)) {}
    else if (a == "--sample" && (v = next()) && toInt(v, sample)) {}
    else if (a == "--outfit") outfit = true;
    else if (a == "--separates") opt.separates = true;
    else if (a == "--no-background") opt.background = false;
    else return usage();
  }
  if (resources.empty()) return usage();
  std::string error;
  bool ok;
  if (sample >= 0) {
    ok = art::sheet::writeSample(resources, int(sample), error);
  } else if (outfit) {
    if (out.empty()) return usage();
    opt.topic = int(topic);
    opt.seed = uint32_t(seed);
    ok = art::sheet::renderOutfit(resources, opt, out, error);
  } else {
    if (out.empty() || topic < 0) return usage();
    ok = art::sheet::renderTopicSheet(resources, int(topic), out, error);
  }
  if (!ok) {
    std::fprintf(stderr, "stylora-contact-sheet: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
