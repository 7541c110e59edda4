// start-match and wear through the real game binary: a script sets a match up, puts a long dress
// and boots on, and the tree dump names the worn pictures and the mask they are shown inside.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

struct GameRun {
  int exitCode;
  std::string output;
};

// Runs the game through the shell and waits for it to end. Both output streams go to one file, so
// messages written to stderr can be searched in `output` as well.
GameRun runScript(const fs::path& dir, const std::string& script) {
  // The temporary stream closes at the end of this statement, so the script is fully on disk
  // before the game starts.
  std::ofstream(dir / "s.txt") << script;
  fs::path out = dir / "out.txt";
  std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") + STYLORA_BINARY_DIR +
                    "/stylora' --headless --offline --seed 2 --scene GamePlay --data-dir '" + (dir / "data").string() +
                    "' --script '" + (dir / "s.txt").string() + "' >'" + out.string() + "' 2>&1";
  int rc = std::system(cmd.c_str());
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  // An end by signal has no exit status and becomes -1, which neither the expected 0 nor the
  // expected 1 can match.
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ss.str()};
}

// Depth-first search by full path. Every node visited needs a "children" key, because operator[]
// on a const json does not add a missing one. The result points into the tree, so the tree must
// outlive it.
const nlohmann::json* findNode(const nlohmann::json& n, const std::string& path) {
  if (n.value("path", "") == path) return &n;
  for (const auto& c : n["children"])
    if (auto* f = findNode(c, path)) return f;
  return nullptr;
}

class DriverVerbs : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's files.
    dir = fs::temp_directory_path() / ("stylora-verbs-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    // With an error code, a failed clean-up does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

TEST_F(DriverVerbs, StartMatchAndWearPutALongDressInsideTheBootsMask) {
  // Item 10103 is topic 1's first long dress, 10403 its first boots (black markers both).
  GameRun r = runScript(dir, "set-pref IS_TUT_DONE int 0\n"
                         "start-match 101\n"
                         "wear 10103\n"
                         "wear 10403\n"
                         "wait 0.2\n"
                         "dump-tree " + (dir / "tree.json").string() + "\n");
  // Stops here on failure, since the dump read next is written by the script's last line.
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::ifstream in(dir / "tree.json");
  auto tree = nlohmann::json::parse(in);
  EXPECT_EQ(tree["scene"], "GamePlay");
  const nlohmann::json* cover = nullptr;
  for (const auto& root : tree["persistent"])
    if (root["name"] == "Transistion") cover = findNode(root, "Transistion/Cover");
  ASSERT_TRUE(cover) << "the match is entered behind the transition cover";
  // The default is the failing value: a dump without "active" reads as true and fails here.
  EXPECT_FALSE(cover->value("active", true)) << "and the cover is lifted once the match is up";
  const nlohmann::json* stage = nullptr;
  for (const auto& root : tree["roots"])
    if (root["name"] == "Stage") stage = &root;
  ASSERT_TRUE(stage);
  // Only the dress is clipped by the mask; the boots draw unclipped, and the top, which the script
  // never sets, shows its default picture.
  struct Case {
    const char* path;
    const char* sprite;
    const char* interaction;
  } cases[] = {
      {"Stage/Player/Types/DressSet", "uploads/item/1/10103.png", "VisibleInsideMask"},
      {"Stage/Player/Types/Shoes", "uploads/item/1/10403.png", "None"},
      {"Stage/Player/Types/Top", "default_Top", "None"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const nlohmann::json* n = findNode(*stage, c.path);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->value("sprite", ""), c.sprite);
    EXPECT_EQ(n->value("maskInteraction", ""), c.interaction);
  }
  const nlohmann::json* mask = findNode(*stage, "Stage/Player/ShoesMask");
  ASSERT_TRUE(mask);
  EXPECT_TRUE(mask->value("active", false));
}

// The first three scripts are malformed; the last two parse but name a task or an item that is not
// there. Expecting exactly 1 also tells a reported error from a crash, which gives -1.
TEST_F(DriverVerbs, BadLinesFailBeforeTheFirstFrameAndUnknownItemsFailTheirLine) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"start-match soon\n", "TASK is not a whole number"},
      {"start-match 101 party\n", "the second word can only be"},
      {"wear\n", "wear takes ITEM_ID"},
      {"start-match 999\n", "no task 999"},
      {"start-match 101\nwear 424242\n", "item 424242 is not offered in this match"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    GameRun r = runScript(dir, c.script);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
}

}  // namespace
