// The packed resource archive: a folder packed and read back through the resource seam gives the
// same bytes by the same names; a pack that breaks the format is refused with the reason, and the
// resources in use stay in use.
#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL2/SDL_rwops.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/ResourcePack.h"
#include "engine/core/Resources.h"

namespace {

namespace fs = std::filesystem;

// Appends the low bytes of v, least significant first: put(out, 0x1234, 2) adds 0x34 and then
// 0x12. Higher bytes that do not fit are dropped.
void put(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}
// FNV-1a over the bytes: XOR first, then multiply, wrapping at 64 bits. The loop takes unsigned
// char so that bytes from 0x80 up are not sign-extended before the XOR.
uint64_t fnv(const std::string& s) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

struct RawEntry {
  std::string name;
  // The offset counts from the start of the file, not from the start of the data.
  uint64_t offset, size;
};
// A pack written by hand, with a correct header unless told otherwise, so each case breaks one rule.
std::string rawPack(const std::vector<RawEntry>& entries, const std::string& data, int64_t countDelta = 0,
                    const std::string& indexTail = "") {
  // Each index record is a 2-byte name length, the name, an 8-byte offset and an 8-byte size.
  std::string index;
  for (const auto& e : entries) {
    put(index, e.name.size(), 2);
    index += e.name;
    put(index, e.offset, 8);
    put(index, e.size, 8);
  }
  index += indexTail;
  // The header takes 8 + 4 + 4 + 8 + 8 = 32 bytes: magic, entry count, index size, whole file size
  // and index hash. The hash is taken after indexTail is added, so stray bytes pass the hash check
  // and have to be caught while the entries are read.
  std::string out(eng::kPackMagic, 8);
  put(out, uint64_t(int64_t(entries.size()) + countDelta), 4);
  put(out, index.size(), 4);
  put(out, 32 + index.size() + data.size(), 8);
  put(out, fnv(index), 8);
  return out + index + data;
}
// Where the data of a hand-written pack starts.
uint64_t dataStart(const std::vector<RawEntry>& entries) {
  // Starts at the 32-byte header and adds 18 bytes plus the name for each entry, so a single
  // "a.json" gives 32 + 2 + 6 + 16 = 56. Offsets and sizes are not looked at, which lets callers
  // pass zeros to find out where the data will begin.
  uint64_t n = 32;
  for (const auto& e : entries) n += 2 + e.name.size() + 16;
  return n;
}

class ResourcePackTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The resource root is shared by the whole process, so it is remembered here and put back in
    // TearDown before the folder is deleted.
    previous = eng::resourceRoot();
    dir = fs::temp_directory_path() / ("stylora_pack_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    write("folder/tasks.json", "{\"version\":3}");
    // The explicit length of 7 keeps the zero byte and what follows it; without it the string
    // would end after four bytes.
    write("folder/uploads/item/1/101.png", std::string("\x89PNG\0\1\2", 7));
    write("folder/sounds/tap.wav", "RIFF....WAVE");
    write("folder/empty.txt", "");
  }
  void TearDown() override {
    eng::setResourceRoot(previous);
    fs::remove_all(dir);
  }
  void write(const std::string& rel, const std::string& bytes) {
    fs::create_directories((dir / rel).parent_path());
    // The stream is a temporary, so the file is flushed and closed by the end of the statement and
    // can be read at once.
    std::ofstream(dir / rel, std::ios::binary) << bytes;
  }
  fs::path previous, dir;
};

TEST_F(ResourcePackTest, APackedFolderReadsBackByTheSameNamesAndBytes) {
  std::string error;
  ASSERT_TRUE(eng::writeResourcePack(dir / "folder", dir / "resources.pak", &error)) << error;
  ASSERT_TRUE(eng::setResourceRoot(dir / "folder"));
  // The folder's own listing serves as the expected result for the pack, so both must give the
  // same names in the same order.
  const auto folderNames = eng::listResources();
  ASSERT_TRUE(eng::setResourceRoot(dir / "resources.pak", &error)) << error;
  EXPECT_EQ(eng::listResources(), folderNames);
  EXPECT_EQ(eng::readResourceText("tasks").value_or(""), "{\"version\":3}") << "found without its extension";
  EXPECT_EQ(eng::findResource("uploads/item/1/101").value_or(""), "uploads/item/1/101.png");
  EXPECT_EQ(eng::readResourceBytes("uploads/item/1/101.png")->size(), 7u);
  EXPECT_EQ(eng::resourceSize("empty.txt"), 0u);
  // An empty resource counts as found: the fallback "x" would show up if it were treated as
  // missing.
  EXPECT_EQ(eng::readResourceText("empty").value_or("x"), "");
  // The path leads back to a file that does exist on disk, so the refusal comes from the path
  // leaving the root.
  EXPECT_FALSE(eng::findResource("../folder/tasks.json"));
  EXPECT_FALSE(eng::findResource("missing"));

  // Streams own their bytes: read after the call, closed by whoever loads from them.
  SDL_RWops* rw = eng::openResourceStream("sounds/tap.wav");
  ASSERT_TRUE(rw);
  char buf[16] = {};
  // Asks for 16 bytes and gets the 12 the resource has, so the stream ends with its own entry.
  EXPECT_EQ(SDL_RWread(rw, buf, 1, sizeof buf), 12u);
  EXPECT_EQ(std::string(buf, 12), "RIFF....WAVE");
  SDL_RWclose(rw);
  rw = eng::openResourceStream("empty.txt");
  ASSERT_TRUE(rw);
  EXPECT_EQ(SDL_RWread(rw, buf, 1, sizeof buf), 0u);
  SDL_RWclose(rw);

  // Packing an unchanged folder again leaves the pack as it was.
  auto stamp = fs::last_write_time(dir / "resources.pak");
  ASSERT_TRUE(eng::writeResourcePack(dir / "folder", dir / "resources.pak", &error));
  // An equal write time shows that the second call did not rewrite the file.
  EXPECT_EQ(fs::last_write_time(dir / "resources.pak"), stamp);
}

TEST_F(ResourcePackTest, BrokenPacksAreRefusedWithTheReasonAndTheResourcesInUseStay) {
  const std::string data = "abcdefgh";
  // The one entry starts at 56 and covers all 8 bytes of data, so the whole pack is 64 bytes long.
  const std::vector<RawEntry> good = {{"a.json", dataStart({{"a.json", 0, 0}}), 8}};
  const uint64_t start = dataStart(good);
  const uint64_t start2 = dataStart({{"a.json", 0, 0}, {"b.json", 0, 0}});
  const std::string valid = rawPack(good, data);
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  std::string garbledIndex = valid;
  // Byte 40 is the lowest byte of the entry's offset: 32 for the header, 2 for the length, 6 for
  // the name. The flip turns 56 into 24, yet the reason expected is damage, so the hash must be
  // checked before the entries are.
  garbledIndex[40] ^= 0x20;
  // Each case pairs its bytes with a part of the expected message. A size of 9 at offset 56 ends
  // at 65, one past the file. The wrapping offset plus 8 comes to 4 in 64 bits, so a plain
  // comparison of the sum would let it through. The stray bytes push the data back by two, which
  // is why that entry uses start + 2.
  const Case cases[] = {
      {"empty file", "", "too short"},
      {"not a pack", "PK\3\4 a zip file, not ours, long enough for a header....", "wrong magic"},
      {"cut off in the data", valid.substr(0, valid.size() - 3), "truncated"},
      {"cut off in the index", valid.substr(0, 40), "truncated"},
      {"padded", valid + "x", "truncated or padded"},
      {"index damaged", garbledIndex, "damaged"},
      {"data past the end", rawPack({{"a.json", start, 9}}, data), "outside the data"},
      {"offset past the end", rawPack({{"a.json", start + 100, 1}}, data), "outside the data"},
      {"offset that wraps around", rawPack({{"a.json", ~uint64_t(0) - 3, 8}}, data), "outside the data"},
      {"offset inside the index", rawPack({{"a.json", 4, 8}}, data), "outside the data"},
      {"more entries than the index holds", rawPack(good, data, +1), "cut off"},
      {"stray bytes after the entries", rawPack({{"a.json", start + 2, 8}}, data, 0, "zz"), "stray bytes"},
      {"names out of order", rawPack({{"b.json", start2, 1}, {"a.json", start2 + 1, 1}}, data), "out of order"},
      {"a name twice", rawPack({{"a.json", start2, 1}, {"a.json", start2 + 1, 1}}, data), "repeated"},
      {"a name leaving the root", rawPack({{"../a.json", start, 8}}, data), "unsafe name"},
      {"an empty name", rawPack({{"", start, 8}}, data), "name of 0 bytes"},
  };
  ASSERT_TRUE(eng::setResourceRoot(dir / "folder"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir / "bad.pak", std::ios::binary | std::ios::trunc) << c.bytes;
    std::string error;
    // Made anew for each case, so a line logged for an earlier pack cannot satisfy this check.
    eng::LogCapture log;
    EXPECT_FALSE(eng::setResourceRoot(dir / "bad.pak", &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_NE(error.find("bad.pak"), std::string::npos) << "names the file: " << error;
    EXPECT_TRUE(log.contains(c.reason));
    EXPECT_EQ(eng::readResourceText("tasks").value_or(""), "{\"version\":3}") << "the folder stays in use";
  }
  // The hand-written pack itself is good: the cases above fail for their one fault.
  std::ofstream(dir / "good.pak", std::ios::binary | std::ios::trunc) << valid;
  std::string error;
  ASSERT_TRUE(eng::setResourceRoot(dir / "good.pak", &error)) << error;
  EXPECT_EQ(eng::readResourceText("a").value_or(""), data);
  EXPECT_FALSE(eng::setResourceRoot(dir / "nothing-here", &error));
  EXPECT_NE(error.find("No resource folder or pack"), std::string::npos) << error;
}

}  // namespace
