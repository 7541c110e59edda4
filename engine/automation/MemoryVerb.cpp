/*
 * Reads the process's memory sizes from /proc and puts them behind two script verbs, one that
 * reports and one that checks. Each verb has a parser that refuses a badly formed line while the
 * script is read, and a runner that finishes in a single call. The reporting runner stores the
 * current size under its label in a table that lasts for the run, and the growth check looks it up
 * there, so the labelled line has to come first.
 */
#include "engine/automation/MemoryVerb.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/automation/Driver.h"
#include "engine/core/Heap.h"
#include "engine/core/LargeBlocks.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"

namespace eng::automation {

// Goes through the file once and tries each key on each line, so the order of the fields does not
// matter. The current and peak sizes must both turn up; the anon, file and shmem parts are
// optional and stay 0 when the kernel does not list them.
std::optional<ResidentMemory> residentMemory() {
  std::ifstream in("/proc/self/status");
  if (!in) return std::nullopt;
  ResidentMemory m;
  bool sawRss = false, sawPeak = false;
  std::string line;
  while (std::getline(in, line)) {
    // "VmRSS:     81234 kB"
    auto read = [&](const char* key, uint64_t& out, bool* seen) {
      const std::string k = key;
      if (line.compare(0, k.size(), k) != 0) return;
      std::istringstream s(line.substr(k.size()));
      uint64_t kb = 0;
      if (s >> kb) {
        // The kernel's kB is 1024 bytes, so 81234 kB is stored as 83183616.
        out = kb * 1024;
        if (seen) *seen = true;
      }
    };
    read("VmRSS:", m.current, &sawRss);
    read("VmHWM:", m.peak, &sawPeak);
    read("RssAnon:", m.anon, nullptr);
    read("RssFile:", m.file, nullptr);
    read("RssShmem:", m.shmem, nullptr);
  }
  if (!sawRss || !sawPeak) return std::nullopt;
  return m;
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The number has to use up the whole text: "300" passes, while "300x", "-5" and an empty string
// are refused. `out` is written even on a refusal, so callers look at the result first.
bool parseMb(const std::string& s, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end && *end == 0 && out >= 0;
}

// The resident size at each labelled line of this run.
std::map<std::string, uint64_t>& samples() {
  static std::map<std::string, uint64_t> s;
  return s;
}

std::string kb(uint64_t bytes) { return std::to_string(bytes / 1024); }

// Resident bytes of the main heap's mapping: against the heap in use it shows how much freed space
// is still held in memory (malloc's free figure also counts pages already given back).
uint64_t heapResident() {
  std::ifstream in("/proc/self/smaps");
  std::string line;
  bool inHeap = false;
  while (std::getline(in, line)) {
    // A mapping starts with a header like "55d0c000-55d2d000 rw-p ...". The first character alone
    // can't tell it from a field, since "AnonHugePages:" also begins with a hex digit; the dash
    // before the first space does.
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') != std::string::npos &&
        line.find(' ') > line.find('-')) {
      // The length test keeps `size() - 6` from wrapping on a short header. The next mapping's
      // header clears the flag again, so another mapping's Rss is not taken for the heap's.
      inHeap = line.size() >= 6 && line.compare(line.size() - 6, 6, "[heap]") == 0;
    } else if (inHeap && line.rfind("Rss:", 0) == 0) {
      return std::strtoull(line.c_str() + 4, nullptr, 10) * 1024;
    }
  }
  return 0;
}

// The one memory line: the kernel's view, then what the allocator, the large blocks and the
// textures account for.
std::string describe(const std::string& label, const ResidentMemory& m) {
  const HeapUse heap = heapUse();
  const Texture::MemoryUse tex = Texture::memoryUse();
  std::string text = label.empty() ? "Memory: " : "Memory " + label + ": ";
  text += "rss " + kb(m.current) + " KB (anon " + kb(m.anon) + ", file " + kb(m.file) + ", shmem " + kb(m.shmem) +
          "), peak " + kb(m.peak) + " KB; heap in use " + kb(heap.inUse) + " KB, free " + kb(heap.free) + " KB, main heap resident " +
          kb(heapResident()) +
          " KB, own mappings " + kb(heap.mapped) + " KB; " + std::to_string(largeBlocksHeld()) + " large blocks " +
          kb(largeBlockBytesHeld()) + " KB; " + std::to_string(tex.textures) + " textures " + kb(tex.cpu) +
          " KB of pixels, " + kb(tex.gpu) + " KB on the renderer";
  return text;
}

// Counts in 10^6 bytes, unlike `kb` above, which divides by 1024: 83183616 bytes read "83.2 MB"
// here and "81234" there.
std::string mb(double bytes) {
  char s[32];
  std::snprintf(s, sizeof s, "%.1f MB", bytes / 1e6);
  return s;
}

VerbResult runMemory(VerbCall& call) {
  const auto& args = call.command.args;
  auto m = residentMemory();
  if (!m) {
    call.failure = "no /proc/self/status to read the resident size from";
    return VerbResult::Done;
  }
  // -1 stands for no limit. `parseMb` accepts nothing below zero, so a limit of 0 still counts as
  // one.
  double limit = -1;
  std::string label;
  if (!args.empty()) {
    // A word that is wholly a number is the limit, anything else is a label: "300" sets a limit,
    // "300b" names a sample.
    if (double mbs = 0; parseMb(args[0], mbs)) limit = mbs;
    else label = args[0];
  }
  const std::string text = describe(label, *m);
  // On stdout as well as in the log, so a measuring script can grep it from a quiet run.
  std::printf("%s\n", text.c_str());
  // When stdout is a pipe it is buffered, and the flush lets a reader see the line at once.
  std::fflush(stdout);
  logInfo(text);
  // Keeps the current size, not the peak, so growth can be measured between two moments. Reusing a
  // label replaces its earlier sample.
  if (!label.empty()) samples()[label] = m->current;
  if (limit >= 0 && m->peak / 1e6 > limit) call.failure = "peak " + mb(double(m->peak)) + " is over " + args[0] + " MB";
  return VerbResult::Done;
}

VerbResult runExpectMemory(VerbCall& call) {
  const auto& args = call.command.args;
  double limit = 0;
  // The parser has already accepted this last word as a number, so the result needs no check.
  parseMb(args.back(), limit);
  if (kSanitized) {
    logInfo("Automation: expect-memory: an AddressSanitizer build keeps freed memory, nothing checked");
    return VerbResult::Done;
  }
  auto m = residentMemory();
  if (!m) {
    call.failure = "no /proc/self/status to read the resident size from";
    return VerbResult::Done;
  }
  if (args[0] == "peak") {
    if (m->peak / 1e6 > limit) call.failure = "peak " + mb(double(m->peak)) + " is over " + args[1] + " MB";
    return VerbResult::Done;
  }
  // `find` rather than `[]`, which would add an unknown label with size 0 and count the whole
  // process as growth.
  auto it = samples().find(args[1]);
  if (it == samples().end()) {
    call.failure = "no `memory " + args[1] + "` line ran before";
    return VerbResult::Done;
  }
  // Subtracted as doubles because the size may have shrunk, and unsigned values would wrap: from
  // 90 MB to 80 MB gives -10 MB, which passes.
  const double grown = double(m->current) - double(it->second);
  logInfo("Automation: expect-memory: the resident size grew by ", mb(grown), " since ", args[1]);
  if (grown / 1e6 > limit) call.failure = "the resident size grew by " + mb(grown) + " since " + args[1] + ", over " + args[2] + " MB";
  return VerbResult::Done;
}

}  // namespace

void registerMemoryVerb() {
  static bool done = false;
  if (done) return;
  done = true;
  registerVerb(
      "memory",
      [](const Command& c, std::string& error) {
        if (c.args.size() > 1) error = "memory takes one LABEL or MAX_PEAK_MB at most";
        return error.empty();
      },
      runMemory);
  registerVerb(
      "expect-memory",
      [](const Command& c, std::string& error) {
        double limit = 0;
        const auto& a = c.args;
        const bool peak = a.size() == 2 && a[0] == "peak", growth = a.size() == 3 && a[0] == "growth";
        if (!peak && !growth) error = "expect-memory takes `peak MAX_MB` or `growth LABEL MAX_MB`";
        else if (!parseMb(a.back(), limit)) error = "not a number of MB: " + a.back();
        return error.empty();
      },
      runExpectMemory);
}

}  // namespace eng::automation
