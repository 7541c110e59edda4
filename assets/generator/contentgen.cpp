// stylora-contentgen: writes the built-in content (catalog, setting defaults, pictures, sounds, names)
// into the resource root and the server-only content into the content server's root.
// Every output is a pure function of the sources, so two runs write the same bytes.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/art/Art.h"
#include "assets/generator/CatalogTables.h"
#include "assets/generator/ContentRules.h"
#include "assets/generator/PngPalette.h"
#include "assets/generator/Sound.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using namespace content;

namespace {

// Output bookkeeping: every file goes through here so the run can report sizes and clear files that an
// earlier run wrote but this one no longer does (a removed item must not linger in the resources).
struct Output {
  // Base directory that each relative path given to write() is joined to. The list kept by
  // finish() holds paths relative to it, so a moved output tree still matches its list.
  fs::path root;
  // Paths this run vouches for, whether rewritten, found unchanged or adopted. A sorted set keeps
  // the stored list in the same order on each run, whatever order the files were produced in.
  std::set<std::string> written;
  // Running total of what the run put or left in place. Unchanged and adopted files count too, so
  // the size limit at the end of main judges the whole output and not just the part that was
  // rewritten.
  uint64_t bytes = 0;
  // Sticky error flag: write() reports a problem and returns instead of throwing, so one bad file
  // does not hide the next. main reads the flag once, after both finish() calls.
  bool failed = false;

  // The path is checked first, then the bytes are compared with the file on disk, and only a real
  // difference opens the file for writing. The overloads below and writeJson all end up here, so
  // these rules hold for text, pictures and JSON alike.
  void write(const std::string& rel, const void* data, size_t size) {
    if (!isSafeRelativePath(rel)) {
      std::cerr << "contentgen: refusing unsafe output path " << rel << "\n";
      failed = true;
      return;
    }
    fs::path file = root / rel;
    // The error code overload keeps a failed directory creation from throwing. If the directory
    // really is not there, opening the file fails below and sets the flag.
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // Leave unchanged files alone so their time stamps do not force needless rebuilds downstream.
    if (fs::exists(file) && fs::file_size(file, ec) == size) {
      // The old content is loaded only when the sizes agree, so a file of another length costs no
      // read.
      std::ifstream in(file, std::ios::binary);
      std::string old((std::istreambuf_iterator<char>(in)), {});
      if (old.size() == size && std::equal(old.begin(), old.end(), static_cast<const char*>(data))) {
        // An unchanged file must still be recorded, or finish() would take it for a leftover and
        // delete it.
        written.insert(rel);
        bytes += size;
        return;
      }
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    // This one test covers a failed open as well as a failed write, because writing to a stream
    // that never opened also puts it in an error state.
    if (!out) {
      std::cerr << "contentgen: cannot write " << file << "\n";
      failed = true;
      return;
    }
    // Recorded only after success. A path that failed stays out of the set, so finish() also drops
    // an older copy that the previous list named.
    written.insert(rel);
    bytes += size;
  }
  void write(const std::string& rel, const std::string& text) { write(rel, text.data(), text.size()); }
  void write(const std::string& rel, const std::vector<uint8_t>& b) { write(rel, b.data(), b.size()); }
  // One tab per level and a closing newline give stable, diffable text. The ordered JSON type
  // keeps keys in insertion order, so the order of the assignments in main decides the order in
  // the file.
  void writeJson(const std::string& rel, const json& j) { write(rel, j.dump(1, '\t') + "\n"); }

  // Files the previous run listed but this run did not write are removed; then the new list is stored.
  void finish(const std::string& manifestName) {
    // Call this after the last write() or adopt() for the root, since whatever is missing from the
    // set by then is deleted. The list file itself is never in the set, so it is neither counted
    // nor listed.
    fs::path manifest = root / manifestName;
    // On a first run there is no list: the stream fails to open, the loop below ends at once and
    // nothing is removed.
    std::ifstream in(manifest);
    std::string line;
    while (std::getline(in, line)) {
      // The path rule is applied again because these lines come from disk and not from this run,
      // and a line that breaks it must not steer a delete outside the root.
      if (!line.empty() && !written.count(line) && isSafeRelativePath(line)) {
        // A listed file may already be gone, so the result of the removal is ignored.
        std::error_code ec;
        fs::remove(root / line, ec);
      }
    }
    // The old list has to be released before the same path is opened again for truncation.
    in.close();
    std::string list;
    for (const auto& w : written) list += w + "\n";
    std::ofstream out(manifest, std::ios::binary | std::ios::trunc);
    out << list;
  }
};

// Record a file that another writer (the art library's fixed art) put under the root.
void adopt(Output& out, const std::string& rel) {
  // A file whose size cannot be read is left out without an error. It then counts as not written,
  // and finish() removes it from the list it may have been on.
  std::error_code ec;
  auto size = fs::file_size(out.root / rel, ec);
  if (!ec) {
    out.written.insert(rel);
    out.bytes += size;
  }
}

// Binary mode keeps the bytes as they are on each platform. The exception for a file that cannot
// be opened reaches the handler at the end of main and becomes exit code 1.
std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Strips trailing spaces and carriage returns, so files with Windows line ends give the same
// names, and then drops lines that are empty. Leading spaces are kept. The number of lines
// returned is therefore the number of real entries, which main relies on for the display names.
std::vector<std::string> readLines(const fs::path& p) {
  std::vector<std::string> lines;
  std::istringstream in(readText(p));
  std::string l;
  while (std::getline(in, l)) {
    while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
    if (!l.empty()) lines.push_back(l);
  }
  return lines;
}

// Turns an id and a per-purpose constant into a picture seed. It uses only 32-bit unsigned
// arithmetic, which wraps by definition, so the seed is the same on each platform. Changing any
// constant here changes the seeds of all items, covers, cards and backdrops.
uint32_t mixHash(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

// Accepts only the seven-character #RRGGBB form; text of another shape yields a default colour
// instead of an error. Non-hex text after the # can make the number conversion throw.
art::Rgba parseColor(const std::string& hex) {
  art::Rgba c;
  if (hex.size() == 7 && hex[0] == '#') {
    // For #C81D4E the value is 0xC81D4E: shifting by 16 gives red 0xC8, shifting by 8 and cutting
    // to a byte gives green 0x1D, and the low byte is blue 0x4E.
    auto v = std::stoul(hex.substr(1), nullptr, 16);
    c.r = uint8_t(v >> 16);
    c.g = uint8_t(v >> 8);
    c.b = uint8_t(v);
  }
  return c;
}

// Straight blend from a at t = 0 to b at t = 1, always opaque. Keep t within that range, because
// the result is cut to a byte without clamping.
art::Rgba mixColor(art::Rgba a, art::Rgba b, double t) {
  // The difference is taken as int, so it may be negative: channel 200 blended to 0 with t = 0.3
  // gives 200 - 60 = 140.
  auto m = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(x + (y - x) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255};
}

const art::Rgba kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

// Colour families that read as real make-up and hair, whatever the topic's palette.
const std::map<int, std::vector<std::string>>& beautyColors() {
  static const std::map<int, std::vector<std::string>> m = {
      {kLips, {"#C81D4E", "#E8537A", "#B5384F", "#F08080", "#9E2A2B", "#D65A7A", "#FF6F91", "#8E3B46", "#E0777D", "#C04060"}},
      {kBlush, {"#F4A6A6", "#F7B7A3", "#F29CB7", "#E8A0BF", "#F5B895", "#FFB3C6", "#EFA38F", "#F6A5C0"}},
      {kEyebrows, {"#3B2A20", "#5A3E2B", "#6F4E37", "#8B6B4A", "#2E1F1A", "#A0785A", "#4A3426", "#7A5840"}},
      {kMascara, {"#111111", "#2B1B17", "#1F2A44", "#3C1F3F", "#0B3D2E", "#222233", "#301818", "#151515"}},
      {kLens, {"#5B8DEF", "#3FA796", "#8B5A2B", "#A77BCA", "#6E7F80", "#C0844A", "#2E6FBF", "#7FB069"}},
      {kHair, {"#2B1B17", "#5A3825", "#8D5524", "#C68642", "#E6BE8A", "#B55239", "#1C1C1C", "#D9A3C4", "#7DA0CA", "#A62639",
               "#F1D6A8", "#6B4226"}},
  };
  return m;
}

// A topic's four colours, turned and shaded per item so neighbouring items do not look alike.
art::Palette itemPalette(const std::vector<art::Rgba>& topic, int type, int index, uint32_t seed) {
  // Types with a fixed colour family take their main colour from it and build shade and highlight
  // around it; other types work from the topic's colours further down. The topic list must hold at
  // least four colours, since the indexing is unchecked.
  auto fam = beautyColors().find(type);
  if (fam != beautyColors().end()) {
    // The index wraps around the family, so it may exceed its size. With the eight blush colours,
    // index 9 picks entry 1, #F7B7A3.
    art::Rgba base = parseColor(fam->second[size_t(index) % fam->second.size()]);
    if (type == kEyeshadow) base = topic[size_t(index) % topic.size()];
    return {base, mixColor(base, kBlack, 0.3), mixColor(base, kWhite, 0.35), topic[2]};
  }
  if (type == kEyeshadow) {
    // Each group of four items reuses the topic's colours one step paler. Index 5 takes colour 1
    // blended 0.1 towards white, and index 9 takes the same colour blended 0.2.
    art::Rgba base = mixColor(topic[size_t(index) % 4], kWhite, 0.1 * (index / 4));
    return {base, mixColor(base, kBlack, 0.25), mixColor(base, kWhite, 0.4), topic[(size_t(index) + 1) % 4]};
  }
  // Rotates which of the four colours leads while keeping their cyclic order: index 6 gives the
  // order 2, 3, 0, 1.
  size_t r = size_t(index) % 4;
  art::Palette p{topic[r], topic[(r + 1) % 4], topic[(r + 2) % 4], topic[(r + 3) % 4]};
  // Every second lap lightens or deepens the main colour a little.
  int lap = index / 4;
  // The seed adds 0 to 0.16 in steps of 0.04 and each lap adds 0.06. On lap 2 a seed step of 3
  // gives 0.12 + 0.12 = 0.24, well under the cap of 0.35 that keeps the topic's colour
  // recognisable.
  double shade = ((seed >> 3) % 5) * 0.04 + 0.06 * lap;
  // Odd laps go darker and even laps lighter, so item i and item i + 4, which lead with the same
  // colour, move in opposite directions.
  p.main = (lap % 2) ? mixColor(p.main, kBlack, std::min(0.35, shade)) : mixColor(p.main, kWhite, std::min(0.35, shade));
  return p;
}

// Rounding before a value goes into JSON keeps long binary fractions out of the files and hides
// tiny differences in the last digits.
double round2(double v) { return std::round(v * 100.0) / 100.0; }
double round1(double v) { return std::round(v * 10.0) / 10.0; }

// Writes all six language keys in a fixed order. A language the catalog leaves out becomes an
// empty string, so the key is present either way.
json languageString(const json& src) {
  json j;
  for (const char* k : {"vi", "en", "cn", "pt", "es", "fr"}) j[k] = src.value(k, std::string());
  return j;
}

// A task that dresses Accessory offers the topic's accessories through their own tabs, is scored on
// them and lets the competitor wear them: list each sub-type right after Accessory.
json withAccessorySubTypes(const json& filterTypes, const json& accessories) {
  // With accessories A and B, a filter list of Top, Accessory, Shoes comes out as Top, Accessory,
  // A, B, Shoes. A list without Accessory is returned as it was.
  json out = json::array();
  for (const auto& ft : filterTypes) {
    out.push_back(ft);
    if (ft.get<int>() != kAccessory) continue;
    for (const auto& sub : accessories) {
      // An id the type table does not know yields null and is skipped, as is a type whose parent
      // is not Accessory.
      const TypeDef* d = findType(sub.get<int>());
      // The search looks at the original list, so a sub-type the task already names keeps its own
      // place, before or after Accessory, and is not added twice.
      bool listed = false;
      for (const auto& f : filterTypes) listed = listed || f == sub;
      if (d && d->parentId == kAccessory && !listed) out.push_back(sub);
    }
  }
  return out;
}

// The types every topic dresses; each topic adds its own accessories and a few extra types.
const std::vector<int> kBaseTypes = {kDressSet, kTop, kBottom, kShoes, kHair, kBlush, kEyebrows, kEyeshadow, kLens, kLips, kMascara};

// Used both to create the items and to spread their scores, prices and levels, so the two stay in
// step. Item ids leave two digits for the position within a type, so keep a count at 99 or below.
int itemCountFor(int type) {
  switch (type) {
    case kDressSet: case kTop: case kBottom: case kShoes: case kHair: return 10;
    default: return 8;
  }
}

// Weight of each type in a topic's score: the main garment counts most, a dress as much as a top and a
// bottom together, and every accessory a little. The accessory group gets a factor too because the
// scoring falls back to a sub-type's parent.
double factorFor(int type) {
  switch (type) {
    case kDressSet: return 0.24;
    case kTop: case kBottom: return 0.12;
    case kShoes: return 0.08;
    case kHair: return 0.1;
    case kJacket: return 0.06;
    case kAccessory: return 0.04;
    default: return 0.04;
  }
}

// One item on its way through the run. main fills in everything except art in catalog order, a
// worker thread fills in art, and after the threads are joined main reads the jobs in their
// original order. That keeps the output independent of thread timing.
struct ItemJob {
  int topicId, type, index, itemId;
  bool inLocal;
  art::ItemArtSpec request;
  art::ItemArt art;
};

// Calls fn once for each index from 0 to count - 1 on up to four threads and returns when all are
// done. The order of the calls is not fixed, so fn may only change data that belongs to its own
// index. It must not throw: an exception leaving a thread ends the process before main's handler
// can see it.
void runParallel(size_t count, const std::function<void(size_t)>& fn) {
  std::atomic<size_t> next{0};
  // hardware_concurrency() may report 0 when the number is unknown; the outer max still leaves one
  // worker.
  unsigned n = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < n; ++t)
    pool.emplace_back([&] {
      // The shared counter hands out each index exactly once, so a slow item holds up one thread
      // while the others go on. Each thread stops at the first number that is not below count.
      for (size_t i = next++; i < count; i = next++) fn(i);
    });
  // The workers hold references to the counter and to fn, so they must be finished before this
  // function returns.
  for (auto& th : pool) th.join();
}

// Builds the path as the game data spells it: folder item, topic 3, id 31205 and suffix _back give
// uploads/item/3/31205_back.png.bytes. The file on disk goes to whatever pictureFileOf() makes of
// that path.
std::string itemPath(const std::string& folder, int topicId, int itemId, const char* suffix = "") {
  return "uploads/" + folder + "/" + std::to_string(topicId) + "/" + std::to_string(itemId) + suffix + ".png.bytes";
}

// Results per topic, collected while the catalog is walked and written later, because the
// settings, the ads and the events need them as well.
struct TopicOut {
  json topic;       // the topics_data entry
  json itemFile;    // topic_N.json
  json outfitFile;  // outfit_N.json
  bool inLocal = true;
};

// Each number goes into its data file and again into data_change_log. Sharing the constant keeps
// the two equal; raise it here and both follow.
constexpr int kTasksVersion = 1, kTopicVersion = 1, kOutfitVersion = 1;

// Ready-made outfits. Good ones take the best-scored items of each type (a different rank per outfit),
// bad ones the weakest; dress outfits and separates alternate so every task finds some that fit.
json makeOutfits(int topicId, const std::map<int, std::vector<std::pair<int, double>>>& byType) {
  json good = json::array(), bad = json::array();
  // Eight pairs of outfits: an even k builds around the dress and skips top and bottom, an odd k
  // does the reverse. k / 2 runs from 0 to 3, so each kind gets four different starting ranks.
  for (int k = 0; k < 8; ++k) {
    bool dress = k % 2 == 0;
    json g = json::object(), b = json::object();
    for (const auto& [type, items] : byType) {
      if (dress && (type == kTop || type == kBottom)) continue;
      if (!dress && type == kDressSet) continue;
      std::vector<std::pair<int, double>> sorted = items;
      // The stable sort keeps items with equal scores in catalog order, which a plain sort would
      // not promise, so the chosen ids repeat from run to run.
      std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& c) { return a.second > c.second; });
      size_t n = sorted.size();
      // Picks within the best third. With 10 items the third is 3: for k = 4 and type % 3 = 1 the
      // rank is (2 + 1) % 3 = 0, the top item. The max keeps the modulo away from zero for fewer
      // than three items.
      size_t gi = size_t(k / 2 + (type % 3)) % std::max<size_t>(1, n / 3);
      // Counts back from the end, so 10 items give ranks 7 to 9 and 8 items give ranks 6 and 7,
      // clear of the good picks. A list must not be empty, as n - 1 would wrap around.
      size_t bi = n - 1 - size_t(k / 2 + (type % 2)) % std::max<size_t>(1, n / 3);
      g[std::to_string(type)] = sorted[gi].first;
      b[std::to_string(type)] = sorted[bi].first;
    }
    good.push_back(g);
    bad.push_back(b);
  }
  json o;
  o["version"] = kOutfitVersion;
  o["topics"] = topicId;
  o["list_outfit_good"] = good;
  o["list_outfit_bad"] = bad;
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  // All but the stamp are required. Exit code 2 means the command line was wrong, and 1 means the
  // run itself failed.
  fs::path catalogFile, namesDir, resources, serverRoot, stamp;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--catalog") catalogFile = argv[i + 1];
    else if (a == "--names") namesDir = argv[i + 1];
    else if (a == "--resources") resources = argv[i + 1];
    else if (a == "--server-root") serverRoot = argv[i + 1];
    else if (a == "--stamp") stamp = argv[i + 1];
    else {
      std::cerr << "contentgen: unknown option " << a << "\n";
      return 2;
    }
  }
  if (catalogFile.empty() || namesDir.empty() || resources.empty() || serverRoot.empty()) {
    std::cerr << "usage: stylora-contentgen --catalog topics.json --names DIR --resources DIR --server-root DIR [--stamp FILE]\n";
    return 2;
  }

  try {
    json src = json::parse(readText(catalogFile));
    // Two roots with separate books: res is what ships with the game, srv is what only the content
    // server holds. Each one gets its own list of files, so cleaning up one never touches the
    // other.
    Output res, srv;
    res.root = resources;
    srv.root = serverRoot;

    // ---- Items and their pictures -------------------------------------------------------------
    std::vector<ItemJob> jobs;
    // First pass over the catalog: it only describes the pictures to draw. Drawing is slow and
    // runs in parallel afterwards, and the writing follows on one thread.
    for (const auto& t : src["topics"]) {
      int tid = t["id"];
      std::vector<art::Rgba> pal;
      for (const auto& c : t["palette"]) pal.push_back(parseColor(c));
      std::vector<int> motifs = t["motifs"].get<std::vector<int>>();
      // The topic's own types are appended to the common ones. A type must not occur twice in the
      // combined list, because both runs would produce the same item ids and overwrite each
      // other's pictures.
      std::vector<int> types = kBaseTypes;
      for (int x : t["accessories"]) types.push_back(x);
      for (int x : t["extra_types"]) types.push_back(x);
      for (int type : types) {
        int n = itemCountFor(type);
        for (int i = 0; i < n; ++i) {
          ItemJob j;
          j.topicId = tid;
          j.type = type;
          j.index = i;
          // Topic, type and position packed into one number: topic 3, type 12, fifth item gives
          // 30000 + 1200 + 5 = 31205. This is unique only while type ids and item counts stay
          // below 100.
          j.itemId = tid * 10000 + type * 100 + i + 1;
          j.inLocal = t["in_local"].get<int>() == 1;
          // The seed depends on the item id alone, so adding or reordering topics leaves the seeds
          // of existing items as they were.
          uint32_t seed = mixHash(uint32_t(j.itemId), 0xC0FFEEu);
          j.request.type = type;
          // At least 1, because the next line takes a remainder by it.
          int vc = std::max(1, art::variantCount(type));
          // Adding the topic id lets topics start at different variants: with four variants, item
          // 3 of topic 2 gets (3 + 2) % 4 = 1.
          j.request.variant = (i + tid) % vc;
          j.request.palette = itemPalette(pal, type, i + tid, seed);
          // Plain pieces every few items keep a topic's motifs from getting busy.
          // The motif steps on every lap of the palette, so item i and i + 4 never share both.
          j.request.motif = (i % 3 == 2) ? 0 : motifs[size_t(i + i / 4) % motifs.size()];
          // The same seed also went into the palette above, and it later gives the score its
          // jitter, so looks and score both follow from the id.
          j.request.seed = seed;
          jobs.push_back(j);
        }
      }
    }
    // The job list must not grow from here on, since the workers hold references into it. Each
    // call touches only its own entry, so no lock is needed.
    runParallel(jobs.size(), [&](size_t i) {
      art::ItemArt& a = jobs[i].art;
      a = art::drawItem(jobs[i].request);
      // Pictures are turned into palette PNGs on the worker threads as well, which leaves only
      // file writing for the loop below.
      a.front.png = toPalettePng(a.front.png);
      a.thumb.png = toPalettePng(a.thumb.png);
      if (a.back) a.back->png = toPalettePng(a.back->png);
    });

    // Ordered maps, so the files and lists built from them follow ascending topic and type ids and
    // not hash order.
    std::map<int, TopicOut> topics;
    std::map<int, std::map<int, json>> itemsByTopicType;  // topic -> type -> items (in order)
    // Item id and score only, the form makeOutfits() takes. It is filled next to the item records
    // below, so both hold the same items in the same order.
    std::map<int, std::map<int, std::vector<std::pair<int, double>>>> scores;
    // Runs on one thread because Output has no locking, and in job order because the order of the
    // pushes becomes the order of the items in each list.
    for (const auto& j : jobs) {
      Output& out = j.inLocal ? res : srv;
      json item;
      std::string image = itemPath("item", j.topicId, j.itemId);
      std::string thumb = itemPath("thumb", j.topicId, j.itemId);
      // The JSON keeps the path with the .bytes ending while the file is stored under the name
      // pictureFileOf() derives from it. Pass each picture path through that function, or the data
      // and the files drift apart.
      out.write(pictureFileOf(image), j.art.front.png);
      out.write(pictureFileOf(thumb), j.art.thumb.png);
      // Stays empty when the item has no upper thumbnail, and also when the art asks for a back or
      // tool picture but carries none.
      std::string thumbTop;
      switch (j.art.thumbTop) {
        case art::ThumbTop::None: break;
        case art::ThumbTop::BlackMarker: thumbTop = kBlackMarker; break;
        case art::ThumbTop::HeadMarker: thumbTop = kHeadMarker; break;
        // Both cases take their bytes from art.back. Only the path differs: a tool goes to the
        // tool folder, a back picture sits beside the front with the suffix _back.
        case art::ThumbTop::BackPicture:
        case art::ThumbTop::ToolPicture:
          if (j.art.back) {
            thumbTop = j.art.thumbTop == art::ThumbTop::ToolPicture ? itemPath("tool", j.topicId, j.itemId)
                                                                    : itemPath("item", j.topicId, j.itemId, "_back");
            out.write(pictureFileOf(thumbTop), j.art.back->png);
          }
          break;
      }
      // Position becomes a rank from 0 for the first item to 1 for the last, so lists of 8 and of
      // 10 items cover the same range of scores and prices.
      int n = itemCountFor(j.type);
      // Two free items per type open every list; then prices and scores rise together, with every
      // fourth item sold for cash.
      double rank = n > 1 ? double(j.index) / double(n - 1) : 0.0;
      // Gives -0.2 to 0.2 in steps of 0.1, fixed by the seed. The remainder is made signed before
      // 2 is taken off; as an unsigned number it would wrap to a huge value.
      double jitter = double(int(j.request.seed % 5) - 2) * 0.1;
      // The two free items land near 2.0 and 2.3 with half the jitter. From there the score climbs
      // with rank: in a list of ten, item 2 has rank 0.22 and about 3.0, and the last one has 5.0,
      // each before jitter.
      double score = round1(j.index < 2 ? 2.0 + 0.3 * j.index + jitter * 0.5 : 2.4 + 2.6 * rank + jitter);
      int price = 0, unit = 1;
      if (j.index >= 2) {
        // Positions 3 and 7 use price unit 2. In a list of ten they have ranks 0.33 and 0.78, so
        // they cost 2 + 6 = 8 and 2 + 14 = 16.
        if (j.index % 4 == 3) {
          unit = 2;
          price = 2 + int(std::lround(rank * 18));
        } else {
          // Prices in unit 1 are multiples of 5 that run up to 275. Position 2 of ten gives
          // round(11.1) = 11, so 25 + 55 = 80.
          price = 25 + 5 * int(std::lround(rank * 50));
        }
      }
      // The first three items need no level; the rest spread evenly up to 30. In a list of ten,
      // position 3 needs ceil(30 / 7) = 5 and position 9 exactly 30. The max avoids a division by
      // zero for lists of three.
      int level = j.index < 3 ? 0 : int(std::ceil(double(j.index - 2) * 30.0 / double(std::max(1, n - 3))));
      item["id"] = j.itemId;
      item["image"] = image;
      item["price"] = price;
      item["price_unit"] = unit;
      item["pos_x"] = round2(j.art.pos_x);
      item["pos_y"] = round2(j.art.pos_y);
      // Style ids are topic ids here: the styles list in tasks.json is built from the same topics,
      // and each task requires the style of its own topic.
      item["styles"] = json::array({json{{"id", j.topicId}, {"score", score}}});
      item["thumb_top"] = thumbTop;
      item["thumb_bottom"] = thumb;
      item["level_unlock"] = std::min(30, level);
      item["in_local"] = j.inLocal ? 1 : 0;
      // Refers to the id of the single model record written to the settings further down.
      item["models"] = json::array({1});
      itemsByTopicType[j.topicId][j.type].push_back(item);
      scores[j.topicId][j.type].push_back({j.itemId, score});
    }

    // ---- Topics, tasks, covers ------------------------------------------------------------------
    json tasks = json::array();
    // Topics flagged for events, in catalog order. The example events pick from this list by
    // position, so moving a flagged topic in the catalog changes which event it belongs to.
    json eventTopics = json::array();
    for (const auto& t : src["topics"]) {
      int tid = t["id"];
      bool local = t["in_local"].get<int>() == 1;
      Output& out = local ? res : srv;
      std::vector<art::Rgba> pal;
      for (const auto& c : t["palette"]) pal.push_back(parseColor(c));
      // Indexing is unchecked, so each topic in the catalog needs at least four palette colours,
      // and at least one motif for the card.
      art::Palette topicPal{pal[0], pal[1], pal[2], pal[3]};
      std::vector<int> motifs = t["motifs"].get<std::vector<int>>();
      uint32_t seed = mixHash(uint32_t(tid), 0x70C1Cu);

      TopicOut& to = topics[tid];
      to.inLocal = local;
      json itemFile;
      itemFile["version"] = kTopicVersion;
      itemFile["types"] = json::array();
      json factors = json::array();
      // A set, because several accessories share one parent and the parent must get a single
      // entry.
      std::set<int> factorTypes;
      for (const auto& [type, list] : itemsByTopicType[tid]) {
        itemFile["types"].push_back(json{{"type", type}, {"items", list}});
        factorTypes.insert(type);
        const TypeDef* td = findType(type);
        // Adds the group itself even though it has no items of its own, so a lookup that falls
        // back to the parent finds a factor.
        if (td && td->parentId) factorTypes.insert(td->parentId);
      }
      for (int ft : factorTypes) factors.push_back(json{{"id", ft}, {"factor", factorFor(ft)}});
      to.itemFile = itemFile;
      to.outfitFile = makeOutfits(tid, scores[tid]);

      // The topic card is shown in match setup, which tries the built-in copy first.
      std::string card = "uploads/topic/topic_" + std::to_string(tid) + ".png.bytes";
      out.write(pictureFileOf(card), art::drawTopicCard(topicPal, motifs[0], seed).png);
      json topic;
      topic["id"] = tid;
      topic["name"] = t["locale"]["en"];
      topic["image"] = card;
      topic["in_local"] = local ? 1 : 0;
      topic["locale"] = languageString(t["locale"]);
      topic["group_level_id"] = t["group_level_id"];
      topic["countries"] = t["countries"];
      topic["factor_types"] = factors;
      to.topic = topic;
      // The flag is optional in the catalog; a topic without it takes no part in events.
      if (t.value("event", false)) eventTopics.push_back(tid);

      // Position of the task within its topic. It steps through the motifs and is handed to the
      // drawing calls, so tasks of one topic differ in more than the seed.
      int ti = 0;
      for (const auto& task : t["tasks"]) {
        int id = task["id"];
        uint32_t ts = mixHash(uint32_t(id), 0x7A5Cu);
        int motif = motifs[size_t(ti) % motifs.size()];
        std::string cover = "uploads/task/cover_" + std::to_string(id) + ".png.bytes";
        std::string bg = "uploads/task/bg_" + std::to_string(id) + ".png.bytes";
        out.write(pictureFileOf(cover), art::drawTaskCover(topicPal, motif, ti, ts).png);
        out.write(pictureFileOf(bg), art::drawBackground(topicPal, motif, ti, ts).png);
        json tj;
        tj["id"] = id;
        tj["name"] = languageString(task["name"]);
        json desc = json::object();
        for (const char* k : {"vi", "en", "cn", "pt", "es", "fr"}) desc[k] = "";
        // Only the English text is filled in: a task Tea Party in the topic Retro gives "Tea Party
        // in Retro style." The other five languages keep their keys with empty text.
        desc["en"] = std::string(task["name"]["en"]) + " in " + std::string(t["locale"]["en"]) + " style.";
        tj["description"] = desc;
        tj["cover"] = cover;
        tj["background"] = bg;
        tj["require_topic"] = tid;
        // The category is optional in the catalog and defaults to 1.
        tj["category_id"] = task.value("category_id", 1);
        tj["require_styles"] = json::array({json{{"id", tid}, {"factor", 1.0}}});
        tj["filter_types"] = withAccessorySubTypes(task["filter_types"], t["accessories"]);
        tj["group_level_id"] = task["group_level_id"];
        tj["in_local"] = local ? 1 : 0;
        tasks.push_back(tj);
        ++ti;
      }
    }

    json types = json::array();
    // order_num follows the position in the type table, so inserting a row there renumbers all the
    // types after it.
    int orderNum = 1;
    for (const auto& td : typeTable()) {
      types.push_back(json{{"id", td.id}, {"name", td.name}, {"category", td.category}, {"lv_unlock_id", td.lvUnlockId},
                           {"parent_id", td.parentId}, {"order_layer", td.orderLayer}, {"order_num", orderNum++}});
    }
    json styles = json::array();
    for (const auto& t : src["topics"]) styles.push_back(json{{"id", t["id"]}, {"name", t["locale"]["en"]}});
    json taskFile;
    taskFile["version"] = kTasksVersion;
    taskFile["tasks"] = tasks;
    taskFile["types"] = types;
    taskFile["styles"] = styles;
    // Both roots get the same complete file, with the tasks of server-only topics included. The
    // in_local field tells them apart.
    res.writeJson("tasks.json", taskFile);
    srv.writeJson("export/tasks.json", taskFile);
    for (const auto& [tid, to] : topics) {
      std::string tn = "topic_" + std::to_string(tid) + ".json", on = "outfit_" + std::to_string(tid) + ".json";
      // Built-in topics are written twice, to the resources and to the server's export. The others
      // exist only on the server.
      if (to.inLocal) {
        res.writeJson(tn, to.itemFile);
        res.writeJson(on, to.outfitFile);
      }
      srv.writeJson("export/" + tn, to.itemFile);
      srv.writeJson("export/" + on, to.outfitFile);
    }

    // ---- Model defaults ---------------------------------------------------------------------------
    // The art library draws the model and her base look; the model record points at those pictures.
    json defaults = json::array();
    // Stays empty unless the art library lists a part of type 0. It serves as the picture of the
    // model record and as the body in the model ad.
    std::string modelImage;
    for (const auto& part : art::modelDefaults()) {
      // Type 0 is the body and not something she wears, so it is kept out of the default items.
      if (part.type == 0) {
        modelImage = part.path + ".bytes";
        continue;
      }
      defaults.push_back(json{{"type_id", part.type}, {"image", part.path + ".bytes"}, {"pos_x", round2(part.pos_x)}, {"pos_y", round2(part.pos_y)}});
    }

    // ---- Fixed art, avatars, event pictures, other games -----------------------------------------
    // The model parts, paint canvases, screen art and the leaderboard avatars come from the art library.
    for (const auto& rel : art::writeFixedArt(resources)) adopt(res, rel);
    // These writers put files straight under the root without going through write(). Adopting each
    // returned path is what keeps finish() from deleting them and brings them into the size total.
    for (const auto& rel : art::writeBootArt(resources)) adopt(res, rel);
    for (const auto& rel : art::writeMenuArt(resources)) adopt(res, rel);
    for (const auto& rel : art::writeResultArt(resources)) adopt(res, rel);
    for (const auto& rel : art::writeGameplayArt(resources)) adopt(res, rel);
    // Draws numbers 0 to 30. The avatar_level_unlock text in the remote settings holds 31 numbers
    // too; change both together.
    for (int i = 0; i < 31; ++i) res.write("avatars/avatar_" + std::to_string(i) + ".png", toPalettePng(art::drawAvatar(i).png));

    // ---- Settings ---------------------------------------------------------------------------------
    std::map<std::string, json> settings;  // key -> JSON value; written as text
    json houseCreatives = json::array();   // the house network's built-in creatives
    json serverCreatives = json::array();  // and the content server's
    {
      // Contains all topics, also those whose pictures and items are only on the server.
      json topicsData = json::array();
      for (const auto& [tid, to] : topics) topicsData.push_back(to.topic);
      settings["topics_data"] = topicsData;

      json model;
      model["id"] = 1;
      model["name"] = "Stylora";
      model["image"] = modelImage;
      // Points at the first avatar written above, with the .bytes ending that the data uses for
      // pictures.
      model["thumb"] = "avatars/avatar_0.png.bytes";
      model["default_items"] = defaults;
      model["sort_order"] = 1;
      settings["models"] = json::array({model});

      json bands = json::array();
      for (const auto& b : taskBands())
        bands.push_back(json{{"id", b.id}, {"from", b.from}, {"to", b.to}, {"winProbility", b.winProbility}, {"winWeight", b.winWeight},
                             {"loseWeight", b.loseWeight}, {"randomFactor", b.randomFactor}, {"reward", b.reward}});
      settings["group_level_data"] = bands;
      json tl = json::array();
      for (const auto& g : typeLevelGroups()) tl.push_back(json{{"id", g.id}, {"name", g.name}, {"level", g.level}});
      settings["group_type_level_data"] = tl;
      json pl = json::array();
      for (const auto& g : topicLevelGroups()) pl.push_back(json{{"id", g.id}, {"name", g.name}, {"level", g.level}});
      settings["group_topic_level_data"] = pl;

      // Lists the task file and both files of each topic with the same version constants that went
      // into the files themselves.
      json logs = json::array();
      logs.push_back(json{{"file", "tasks.json"}, {"version", kTasksVersion}});
      for (const auto& [tid, to] : topics) {
        logs.push_back(json{{"file", "topic_" + std::to_string(tid) + ".json"}, {"version", kTopicVersion}});
        logs.push_back(json{{"file", "outfit_" + std::to_string(tid) + ".json"}, {"version", kOutfitVersion}});
      }
      settings["data_change_log"] = json{{"changeLogs", logs}};

      json chest = json::array();
      for (auto [kind, value] : std::vector<std::pair<const char*, int>>{
               {"SOFT", 50}, {"SOFT", 100}, {"HARD", 1}, {"SOFT", 150}, {"SOFT", 80}, {"HARD", 2}, {"SOFT", 200}, {"SOFT", 120}, {"HARD", 3}, {"SOFT", 300}})
        chest.push_back(json{{"reward_type", kind}, {"value", value}});
      settings["chest_reward_data"] = json{{"chestRewards", chest}};

      // The eight ratios add up to 100; keep that sum when changing one, so each can still be read
      // as a percentage.
      json spin = json::array();
      for (auto [kind, value, ratio] : std::vector<std::tuple<const char*, int, int>>{
               {"SOFT", 100, 20}, {"HARD", 2, 15}, {"SOFT", 200, 15}, {"HARD", 5, 10}, {"SOFT", 300, 12}, {"HARD", 10, 5}, {"SOFT", 500, 8}, {"SOFT", 150, 15}})
        spin.push_back(json{{"reward_type", kind}, {"value", value}, {"ratio", ratio}, {"type", std::string(kind) == "HARD" ? "cash" : "coin"}});
      settings["daily_spin_values"] = json{{"dailySpinRewardData", spin}};

      // Contains each mission type used in the table of days below. A new kind of mission has to
      // be added here as well.
      const std::vector<std::string> missionTypes = {"WIN_XXX_MATCHES", "WIN_XXX_MATCHES_IN_A_ROW", "COMPLETE_XXX_MATCHES", "BUY_XXX_ITEM_SOFT",
                                                     "BUY_XXX_ITEM_AD", "EARN_XXX_SOFTS", "OPEN_XXX_CHESTS", "COLLECT_XXX_POINTS",
                                                     "USE_LIPSTICK_IN_XXX_MATCH", "SHARE_XXX_TIME", "TAKE_XXX_PHOTO"};
      // The title repeats the number in require as plain text, so the two must be edited together.
      struct M { const char* type; int require; const char* kind; int value; const char* title; };
      const std::vector<std::vector<M>> days = {
          {{"COMPLETE_XXX_MATCHES", 2, "SOFT", 100, "Complete 2 matches"}, {"WIN_XXX_MATCHES", 1, "SOFT", 150, "Win 1 match"}, {"USE_LIPSTICK_IN_XXX_MATCH", 1, "HARD", 2, "Wear lipstick in 1 match"}},
          {{"WIN_XXX_MATCHES", 2, "SOFT", 200, "Win 2 matches"}, {"BUY_XXX_ITEM_SOFT", 1, "SOFT", 100, "Buy 1 item with coins"}, {"COLLECT_XXX_POINTS", 150, "HARD", 3, "Collect 150 points"}},
          {{"COMPLETE_XXX_MATCHES", 3, "SOFT", 150, "Complete 3 matches"}, {"OPEN_XXX_CHESTS", 1, "SOFT", 200, "Open 1 chest"}, {"TAKE_XXX_PHOTO", 1, "HARD", 2, "Save 1 photo"}},
          {{"WIN_XXX_MATCHES_IN_A_ROW", 2, "HARD", 5, "Win 2 matches in a row"}, {"EARN_XXX_SOFTS", 300, "SOFT", 150, "Earn 300 coins"}, {"BUY_XXX_ITEM_AD", 1, "SOFT", 100, "Hire 1 item"}},
          {{"WIN_XXX_MATCHES", 3, "SOFT", 250, "Win 3 matches"}, {"SHARE_XXX_TIME", 1, "HARD", 3, "Share 1 look"}, {"USE_LIPSTICK_IN_XXX_MATCH", 2, "SOFT", 150, "Wear lipstick in 2 matches"}},
          {{"COMPLETE_XXX_MATCHES", 4, "SOFT", 200, "Complete 4 matches"}, {"COLLECT_XXX_POINTS", 300, "HARD", 4, "Collect 300 points"}, {"OPEN_XXX_CHESTS", 2, "SOFT", 250, "Open 2 chests"}},
          {{"WIN_XXX_MATCHES_IN_A_ROW", 3, "HARD", 8, "Win 3 matches in a row"}, {"BUY_XXX_ITEM_SOFT", 2, "SOFT", 200, "Buy 2 items with coins"}, {"EARN_XXX_SOFTS", 500, "SOFT", 250, "Earn 500 coins"}},
      };
      json byDay = json::array();
      int day = 1;
      for (const auto& d : days) {
        json ms = json::array();
        for (const auto& m : d)
          ms.push_back(json{{"rewardValue", m.value}, {"rewardType", m.kind}, {"require", m.require}, {"title", m.title}, {"missionType", m.type}});
        // The reward for a whole day grows with the day: 250 on day 1, up to 550 on day 7.
        byDay.push_back(json{{"day", day}, {"rewardValue", 200 + 50 * day}, {"rewardType", "SOFT"}, {"missions", ms}});
        ++day;
      }
      settings["daily_mission_json"] = json{{"listMissionByDay", byDay}, {"typeOfMissions", missionTypes}};

      json road = json::array();
      // Levels must stay in ascending order. RANDOM_ITEM entries carry 0 because the reward is an
      // item and not an amount.
      for (auto [level, value, kind] : std::vector<std::tuple<int, int, const char*>>{
               {2, 200, "SOFT"}, {4, 5, "HARD"}, {6, 0, "RANDOM_ITEM"}, {8, 300, "SOFT"}, {10, 10, "HARD"}, {13, 0, "RANDOM_ITEM"},
               {15, 400, "SOFT"}, {18, 15, "HARD"}, {20, 0, "RANDOM_ITEM"}, {25, 500, "SOFT"}, {30, 20, "HARD"}, {35, 0, "RANDOM_ITEM"},
               {40, 800, "SOFT"}, {45, 25, "HARD"}, {50, 0, "RANDOM_ITEM"}, {60, 1000, "SOFT"}, {70, 30, "HARD"}, {80, 0, "RANDOM_ITEM"},
               {90, 1500, "SOFT"}, {100, 50, "HARD"}})
        road.push_back(json{{"level", level}, {"rewardValue", value}, {"rewardType", kind}});
      settings["road_map_json"] = json{{"roadMapPrize", road}};

      json freeData = json::array();
      freeData.push_back(json{{"id", 1}, {"value", 100}, {"currency_type", "SOFT"}, {"cooldown_time", 600}});
      freeData.push_back(json{{"id", 2}, {"value", 5}, {"currency_type", "HARD"}, {"cooldown_time", 3600}});
      settings["package_detail"] = json{{"free_data", freeData}};

      settings["sort_item"] = json{{"level", 3}, {"itemCount", 4}};

      // The publisher's other games: built-in pictures drawn like event art in each game's colours.
      struct Game { const char* key; const char* desc; const char* pkg; const char* link; const char* c1; const char* c2; int motif; };
      // The order matters three times below: it seeds the pictures, it pairs each game with its
      // entry in the JSON list, and it picks the title for the ad.
      const std::vector<Game> games = {
          {"bakery", "Bake, decorate and serve the sweetest cakes in town.", "com.stylora.bakery", "", "#F6BD60", "#F28482", 4},
          {"petsalon", "Wash, groom and dress up adorable pets.", "com.stylora.petsalon", "", "#84A59D", "#F5CAC3", 5},
          {"nails", "Paint, polish and decorate dreamy nail art.", "", "https://stylora.example/nails", "#CDB4DB", "#FFAFCC", 2},
      };
      json list = json::array();
      int gi = 0;
      for (const auto& g : games) {
        // Two colours per game are enough: the third slot is white and the fourth is the first
        // colour darkened by 40 percent.
        art::Palette gp{parseColor(g.c1), parseColor(g.c2), kWhite, mixColor(parseColor(g.c1), kBlack, 0.4)};
        uint32_t gs = mixHash(uint32_t(gi), 0x9A3Eu);
        std::string icon = std::string("uploads/moregames/icon_") + g.key + ".png.bytes";
        std::string banner = std::string("uploads/moregames/banner_") + g.key + ".png.bytes";
        res.write(pictureFileOf(icon), art::drawEventIcon(gp, g.motif, gs).png);
        res.write(pictureFileOf(banner), art::drawEventBanner(gp, g.motif, gs).png);
        list.push_back(json{{"icon", icon}, {"banner", banner}, {"description", g.desc}, {"package_name_android", g.pkg},
                            {"one_link_android", g.link}, {"bundleID_ios", ""}, {"one_link_ios", ""}, {"in_local", 1}});
        ++gi;
      }
      settings["more_games_data"] = json{{"show_menu", 1}, {"level_show", 3}, {"level_load", 0}, {"list_game", list}};

    // ---- House ads ----------------------------------------------------------------------------------
    // The built-in creatives animate pictures the game already ships (topic cards, the other games'
    // pictures, the model) over backdrops of their own; the server lists one more creative for the
    // live event, whose pictures exist only on the server.
    {
      // Finds a topic's colours and first motif by id. An unknown id yields a plain white palette
      // with motif 0, which covers the fallback id 1 used below when no topic is built in.
      auto topicPalette = [&](int tid) {
        for (const auto& ts : src["topics"])
          if (ts["id"] == tid) {
            std::vector<art::Rgba> pal;
            for (const auto& c : ts["palette"]) pal.push_back(parseColor(c));
            return std::make_pair(art::Palette{pal[0], pal[1], pal[2], pal[3]}, ts["motifs"].at(0).get<int>());
          }
        return std::make_pair(art::Palette{kWhite, kWhite, kWhite, kBlack}, 0);
      };
      // Draws and writes the picture and hands back its path, so a creative can be built in one
      // expression and cannot name a backdrop that was never drawn.
      auto backdrop = [&](Output& out, const std::string& name, int tid, uint32_t seed) {
        auto [pal, motif] = topicPalette(tid);
        std::string path = "uploads/ads/" + name + ".png.bytes";
        out.write(pictureFileOf(path), art::drawAdBackdrop(pal, motif, seed).png);
        return path;
      };
      // Positions and width are rounded here, but the times are stored as given, so a caller with
      // computed times has to round them itself.
      auto layer = [](const std::string& picture, double x, double y, double width, double start, double end,
                       const char* motion) {
        return json{{"picture", picture}, {"x", round2(x)}, {"y", round2(y)}, {"width", round2(width)},
                    {"start", start}, {"end", end}, {"motion", motion}};
      };
      // Width of a written picture, from its PNG header.
      auto pngWidth = [&](const std::string& contentPath) {
        // A PNG starts with an 8-byte signature, then the length and name of the header chunk, 4
        // bytes each, then the width at bytes 16 to 19, highest byte first. Bytes 0, 0, 2, 0 mean
        // 512. The picture must already be under the resources, so this runs after the art has
        // been written.
        std::ifstream f(resources / pictureFileOf(contentPath), std::ios::binary);
        // Zeroed so that a missing or very short file gives width 0 instead of leftover memory.
        unsigned char h[24] = {};
        f.read(reinterpret_cast<char*>(h), 24);
        return double((h[16] << 24) | (h[17] << 16) | (h[18] << 8) | h[19]);
      };

      // Every built-in topic card in turn.
      json topicLayers = json::array();
      std::vector<int> builtInTopics;
      for (const auto& [tid, to] : topics)
        if (to.inLocal) builtInTopics.push_back(tid);
      // Shares 15 seconds evenly: four topics get 3.75 each, so the second card runs from 3.75 to
      // 7.5. The max keeps an empty list from dividing by zero.
      double slot = 15.0 / double(std::max<size_t>(1, builtInTopics.size()));
      for (size_t i = 0; i < builtInTopics.size(); ++i)
        topicLayers.push_back(layer("uploads/topic/topic_" + std::to_string(builtInTopics[i]) + ".png.bytes", 375, 560, 470,
                                    round2(i * slot), round2((i + 1) * slot), "slide"));
      topicLayers.push_back(layer("ui/crown.png.bytes", 375, 250, 130, 0, 15, "pulse"));
      houseCreatives.push_back(json{{"id", "stylora_topics"}, {"title", "Stylora"}, {"icon", "ui/crown.png.bytes"},
                                    {"backdrop", backdrop(res, "backdrop_topics", builtInTopics.empty() ? 1 : builtInTopics[0], 0xAD01u)},
                                    {"layers", topicLayers}});

      // The model in her defaults and a dress of the first topic, floating on a stage.
      json modelLayers = json::array();
      // Shrinks the figure to 0.62 and moves it: the point (375, 705) lands on (375, 625) and all
      // else closes in around it. A part at y = 905 ends up at 625 + 200 * 0.62 = 749.
      const double k = 0.62, ax = 375, ay = 705, toY = 625;
      auto modelLayer = [&](const std::string& contentPath, int type, double posX, double posY) {
        // Brings each part to common units first: positions of types on the four-times canvas are
        // divided by 4, and the pixel width is divided by the picture's own scale. A picture 800
        // pixels wide with scale 2 counts as 400 and appears 248 wide.
        double scale = art::pictureScale(type), x = posX, y = posY;
        if (art::onFourTimesCanvas(type)) x /= 4, y /= 4;
        double w = pngWidth(contentPath) / scale;
        // Layers are appended in call order, so the order of the calls below is the order of the
        // body parts in the creative.
        modelLayers.push_back(layer(contentPath, ax + (x - ax) * k, toY + (y - ay) * k, w * k, 0, 15, "float"));
      };
      modelLayer(modelImage, 0, art::kBodyCentreX, art::kBodyCentreY);
      // Default items by type id, for direct lookup. If a type occurred twice, the later one would
      // win.
      std::map<int, json> parts;
      for (const auto& d : defaults) parts[d["type_id"].get<int>()] = d;
      int firstTopic = builtInTopics.empty() ? 1 : builtInTopics[0];
      // Remains null when the topic has no type 1 list with at least four items; the default piece
      // of type 1 then takes its place, if there is one.
      json dress;
      for (const auto& tl : topics[firstTopic].itemFile["types"])
        if (tl["type"] == 1 && tl["items"].size() > 3) dress = tl["items"][3];
      // Added after the body and before the dress. Types without a default picture are skipped.
      for (int type : {4, 20, 17, 21}) {
        if (!parts.count(type)) continue;
        const json& d = parts[type];
        modelLayer(d["image"], type, d["pos_x"], d["pos_y"]);
      }
      if (dress.is_object())
        modelLayer(dress["image"], 1, dress["pos_x"], dress["pos_y"]);
      else if (parts.count(1))
        modelLayer(parts[1]["image"], 1, parts[1]["pos_x"], parts[1]["pos_y"]);
      // Added last of the worn parts, after the dress.
      if (parts.count(19)) modelLayer(parts[19]["image"], 19, parts[19]["pos_x"], parts[19]["pos_y"]);
      modelLayers.push_back(layer("ui/sparkle.png.bytes", 190, 330, 90, 1, 14, "pulse"));
      modelLayers.push_back(layer("ui/sparkle.png.bytes", 560, 520, 70, 2, 15, "pulse"));
      houseCreatives.push_back(json{{"id", "stylora_model"}, {"title", "Stylora"},
                                    {"icon", "uploads/topic/topic_" + std::to_string(firstTopic) + ".png.bytes"},
                                    {"backdrop", backdrop(res, "backdrop_model", builtInTopics.size() > 1 ? builtInTopics[1] : 1, 0xAD02u)},
                                    {"layers", modelLayers}});

      // One creative per other game: its banner, then its icon.
      int gameIndex = 0;
      for (const auto& g : list) {
        std::string key = g["icon"].get<std::string>();
        // Recovers the game's key from its icon path: uploads/moregames/icon_bakery.png.bytes is
        // cut to bakery.png.bytes and then, at the first dot, to bakery. A key must therefore
        // contain no dot.
        key = key.substr(key.find("icon_") + 5);
        key = key.substr(0, key.find('.'));
        // The same four colours as for the game's icon and banner, so the backdrop matches them.
        art::Palette gp{parseColor(games[size_t(gameIndex)].c1), parseColor(games[size_t(gameIndex)].c2), kWhite,
                        mixColor(parseColor(games[size_t(gameIndex)].c1), kBlack, 0.4)};
        std::string bd = "uploads/ads/backdrop_" + key + ".png.bytes";
        res.write(pictureFileOf(bd), art::drawAdBackdrop(gp, games[size_t(gameIndex)].motif, mixHash(uint32_t(gameIndex), 0xAD10u)).png);
        // In the order of the games table. A fourth game would show its key as title until a name
        // is added here and the bound below is raised.
        static const char* titles[] = {"Sweet Bakery", "Pet Salon", "Nail Studio"};
        houseCreatives.push_back(json{
            {"id", "more_games_" + key},
            {"title", gameIndex < 3 ? titles[gameIndex] : key},
            {"icon", g["icon"]},
            {"backdrop", bd},
            {"layers", json::array({layer(g["banner"], 375, 430, 690, 0, 15, "zoom"),
                                    layer(g["icon"], 375, 800, 260, 0.6, 15, "pop")})}});
        ++gameIndex;
      }
    }
    // video_seconds matches the end time of 15 used in the layers above. A new length means
    // changing those times and the slot computation as well.
    settings["house_ads"] = json{
        {"platform", "house"},
        {"network", "StyloraHouse"},
        {"seed", 20261224},
        {"instances", json::array({json{{"name", "house_cross_promo"}, {"ecpm", 6.5}},
                                   json{{"name", "house_events"}, {"ecpm", 4.2}},
                                   json{{"name", "house_brand"}, {"ecpm", 9.0}}})},
        {"fill_pattern", json::array({1, 1, 1, 0})},
        {"load_seconds", 1.5},
        {"retry_seconds", 8},
        {"video_seconds", 15},
        {"skip_after_seconds", 5},
        {"caps", json{{"*", json{{"per_day", 60}, {"pacing_seconds", 0}}},
                      {"chest", json{{"per_day", 12}, {"pacing_seconds", 20}}},
                      {"more_spin", json{{"per_day", 6}, {"pacing_seconds", 30}}},
                      {"shop_free_cash", json{{"per_day", 20}, {"pacing_seconds", 0}}}}},
        {"manifest", "house_ads.json"},
        {"creatives", houseCreatives}};
    }
    // One file per key. The server's config further down repeats most of these values from the
    // same map, so the built-in defaults and the remote values agree.
    for (const auto& [key, value] : settings) res.writeJson("settings/" + key + ".json", value);
    // The house network's app key: not a secret (it only names this game to its own network), but a
    // setting all the same, so a deployment can point the game at another network's key.
    res.write("settings/ad_app_key.txt", std::string("stylora-house-2c7e41\n"));

    // ---- Example event schedule (server only) ------------------------------------------------------
    // Fixed dates keep the output reproducible: one event finished before the content's date, one live
    // across it and one that opens after it.
    json eventMode;
    {
      // Times are in seconds, and topicIndex is a position in the list of event topics, not a
      // topic id.
      struct Ev { int id; int topicIndex; long long start, end; const char* desc; int vip; };
      const long long kDay = 86400;
      const long long kDec1 = 1796083200;  // 2026-12-01 00:00 UTC
      // Event 1002 ends a day before the reference date, 1001 runs for 90 days from it, and 1003
      // starts at the very second 1001 ends.
      std::vector<Ev> evs = {
          {1002, 1, kDec1 - 30 * kDay, kDec1 - 1 * kDay, "Dress up for a spooky night and climb the ranks!", 0},
          {1001, 0, kDec1, kDec1 + 90 * kDay, "Win hearts with your most romantic look!", 1},
          {1003, 2, kDec1 + 90 * kDay, kDec1 + 120 * kDay, "Celebrate spring under the blossoms!", 0},
      };
      // Only event 1003 goes into next. The finished event stays in current beside the live one.
      json current = json::array(), next = json::array();
      for (const auto& e : evs) {
        // The at() call throws when the catalog flags fewer than three topics for events, which
        // ends the run with exit code 1 instead of reading past the list.
        int tid = eventTopics.at(size_t(e.topicIndex));
        const auto& t = topics[tid];
        std::vector<art::Rgba> pal;
        int motif = 0;
        for (const auto& ts : src["topics"])
          if (ts["id"] == tid) {
            for (const auto& c : ts["palette"]) pal.push_back(parseColor(c));
            motif = ts["motifs"].at(0);
          }
        art::Palette ep{pal[0], pal[1], pal[2], pal[3]};
        uint32_t es = mixHash(uint32_t(e.id), 0xE7E7u);
        std::string base = "uploads/event/" + std::to_string(e.id) + "/";
        srv.write(pictureFileOf(base + "banner.png.bytes"), art::drawEventBanner(ep, motif, es).png);
        srv.write(pictureFileOf(base + "icon.png.bytes"), art::drawEventIcon(ep, motif, es).png);
        srv.write(pictureFileOf(base + "thumb.png.bytes"), art::drawEventThumb(ep, motif, es).png);
        // Only the live event gets an ad. Its pictures go to the server root, and the creative
        // goes into the server's own list.
        if (e.id == 1001) {
          std::string bd = "uploads/ads/event_" + std::to_string(e.id) + "/backdrop.png.bytes";
          // Flipping a few bits gives the backdrop a seed of its own, different from the event's
          // banner, icon and thumbnail.
          srv.write(pictureFileOf(bd), art::drawAdBackdrop(ep, motif, es ^ 0xADu).png);
          // Like layer() above but without rounding, since its callers pass short constants.
          auto lj = [](const std::string& pic, double x, double y, double w, double a, double b, const char* m) {
            return json{{"picture", pic}, {"x", x}, {"y", y}, {"width", w}, {"start", a}, {"end", b}, {"motion", m}};
          };
          serverCreatives.push_back(json{
              {"id", "event_" + std::to_string(e.id)},
              {"title", t.topic["name"]},
              {"backdrop", bd},
              {"layers", json::array({lj(base + "banner.png.bytes", 375, 400, 690, 0, 15, "zoom"),
                                      lj("uploads/topic/topic_" + std::to_string(tid) + ".png.bytes", 375, 800, 380, 0.8, 15, "pop")})}});
        }
        json rewards = json::array();
        // The rank ranges join without gaps or overlaps from 1 to 100, and both rewards fall from
        // each range to the next. Keep it so when editing.
        for (auto [from, to, gem, ticket] : std::vector<std::tuple<int, int, int, int>>{
                 {1, 1, 50, 3000}, {2, 3, 30, 2000}, {4, 10, 20, 1200}, {11, 30, 10, 600}, {31, 100, 5, 300}})
          rewards.push_back(json{{"from", from}, {"to", to}, {"reward_gem", gem}, {"reward_ticket", ticket}});
        // Exactly enough for the # sign, six hex digits and the closing zero.
        char color[8];
        std::snprintf(color, sizeof color, "#%02X%02X%02X", mixColor(ep.main, kWhite, 0.6).r, mixColor(ep.main, kWhite, 0.6).g,
                      mixColor(ep.main, kWhite, 0.6).b);
        json ev{{"event_id", e.id}, {"name", t.topic["name"]}, {"description", e.desc}, {"topic_id", tid}, {"min_score", 0},
                {"max_score", 5000}, {"banner", base + "banner.png.bytes"}, {"icon", base + "icon.png.bytes"},
                {"thumb", base + "thumb.png.bytes"}, {"bg_color", color}, {"level_unlock", 3}, {"unlock_by_gem", 10},
                {"unlock_by_ticket", 500}, {"unlock_by_ads", 1}, {"entry_fee_gem", 2}, {"entry_by_ads", 1},
                {"countries", json::array({"ALL"})}, {"start_date", e.start}, {"end_date", e.end}, {"vip", e.vip}, {"rewards", rewards}};
        (e.id == 1003 ? next : current).push_back(ev);
      }
      eventMode = json{{"current", current}, {"next", next}};
    }

    // ---- Remote settings served by the content server ----------------------------------------------
    // Text values exactly as the remote configuration would deliver them. The server and time-service
    // addresses and the ad key are left to the game's own defaults: they depend on where things run.
    json config = json::object();
    // All values are stored as strings. JSON settings are dumped into their string, so sort_item
    // arrives as the text {"level":3,"itemCount":4} and has to be parsed a second time by the
    // reader.
    auto text = [&](const char* k, const std::string& v) { config[k] = v; };
    text("data_change_log", settings["data_change_log"].dump());
    text("lost_percent_reward", "0.25");
    text("init_soft_currency", "1000");
    text("init_hard_currency", "20");
    text("chest_reward_data", settings["chest_reward_data"].dump());
    text("country_filter", "ALL");
    text("hire_time", "12");
    text("item_removed", "");
    text("level_show_rate_panel", "1");
    text("value_exceeds", "0.001");
    text("more_games_data", settings["more_games_data"].dump());
    text("topic_id_tutorial", "2");
    text("daily_mission_json", settings["daily_mission_json"].dump());
    text("road_map_json", settings["road_map_json"].dump());
    text("level_unlock_daily_spin", "7");
    // One number per avatar, 31 in all, in rising order.
    text("avatar_level_unlock", "0,0,4,4,12,12,20,20,26,26,37,37,44,44,53,53,63,63,72,72,82,82,90,90,99,99,109,109,121,128,138");
    text("daily_spin_values", settings["daily_spin_values"].dump());
    text("sleep_mode", "0");
    text("reset_full_in_reward", "1");
    text("topic_duplicate", "0");
    text("is_show_feature_tut", "1");
    text("is_show_social_link", "0");
    text("use_old_find_competitor", "1");
    text("item_soft_price_ratio", "1");
    text("change_free_item_price", "0");
    text("sort_item", settings["sort_item"].dump());
    text("models", settings["models"].dump());
    text("topics_data", settings["topics_data"].dump());
    text("group_level_data", settings["group_level_data"].dump());
    text("group_type_level_data", settings["group_type_level_data"].dump());
    text("group_topic_level_data", settings["group_topic_level_data"].dump());
    text("show_price_item", "1");
    text("play_bgm_noel", "0");
    text("rate_in_close_button", "0");
    text("package_detail", settings["package_detail"].dump());
    text("event_join_required", "1");
    text("event_rewards", "0");
    text("level_unlock_event", "0");
    // The schedule is delivered only through this config; no copy of it is written to the built-in
    // settings.
    text("event_mode", eventMode.dump());
    text("house_ads", settings["house_ads"].dump());
    srv.writeJson("config.json", config);
    // The content server's own creatives, fetched by the house network through the content loader.
    srv.writeJson("export/house_ads.json", json{{"creatives", serverCreatives}});

    // ---- Sounds -------------------------------------------------------------------------------------
    const auto& clips = soundClips();
    // Sized up front so each worker fills its own slot and the vector never moves while the
    // threads run.
    std::vector<std::vector<uint8_t>> encoded(clips.size());
    runParallel(clips.size(), [&](size_t i) {
      encoded[i] = encodeOggVorbis(synthesizeClip(clips[i].name), 0.3f);
    });
    // Writing waits until all clips are encoded, because Output may be used by one thread only.
    for (size_t i = 0; i < clips.size(); ++i) {
      // An empty result stands for an encoder failure. Returning here skips both finish() calls,
      // so the old file lists stay and nothing is removed.
      if (encoded[i].empty()) {
        std::cerr << "contentgen: could not encode " << clips[i].name << "\n";
        return 1;
      }
      res.write("sounds/" + clips[i].name + ".ogg", encoded[i]);
    }

    // ---- Names ---------------------------------------------------------------------------------------
    auto display = readLines(namesDir / "display_names.txt");
    auto competitors = readLines(namesDir / "competitor_names.txt");
    // Blank lines were already dropped, so this counts real names. The number is a fixed
    // requirement: adding or removing a name stops the run.
    if (display.size() != 213) {
      std::cerr << "contentgen: display_names.txt must hold 213 names, found " << display.size() << "\n";
      return 1;
    }
    res.write("names/display_names.json", json(display).dump(1, '\t') + "\n");
    res.write("names/competitor_names.json", json(competitors).dump(1, '\t') + "\n");

    // Must stay after the last write of either root, because files not recorded by now are
    // deleted.
    res.finish(".contentgen-files");
    srv.finish(".contentgen-files");
    // Checked after the cleanup, so the lists on disk describe what was really written even when
    // the run fails.
    if (res.failed || srv.failed) return 1;

    size_t itemCount = jobs.size();
    std::printf("stylora-contentgen: %zu topics (%zu built in), %zu tasks, %zu items, %zu sounds\n", topics.size(),
                size_t(std::count_if(topics.begin(), topics.end(), [](auto& p) { return p.second.inLocal; })), tasks.size(), itemCount,
                clips.size());
    std::printf("stylora-contentgen: built-in content %.2f MB in %zu files (%s); server-only %.2f MB in %zu files\n",
                double(res.bytes) / 1e6, res.written.size(), resources.string().c_str(), double(srv.bytes) / 1e6, srv.written.size());
    // Only the built-in part is limited; server content may grow. The files are already on disk at
    // this point, but the exit code stops the build.
    if (res.bytes > 15ull * 1000 * 1000) {
      std::fprintf(stderr, "stylora-contentgen: built-in content is over 15 MB\n");
      return 1;
    }
    // Written last, so a failed run never refreshes it and a build that watches the stamp knows
    // the step is still to be done.
    if (!stamp.empty()) {
      std::ofstream s(stamp, std::ios::trunc);
      s << "ok\n";
    }
  } catch (const std::exception& e) {
    // Catches what the main thread throws: a missing or malformed catalog, an absent key or wrong
    // type in it, an unreadable name file or too few event topics.
    std::cerr << "contentgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
