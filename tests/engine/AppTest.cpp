/*
 * Covers the command line, the letterbox arithmetic and the built game itself. The first two are
 * checked in-process; the rest start the executable through a shell with SDL's dummy video and
 * audio drivers and judge it by exit code, printed output and the PNG it saved. Runs that are
 * compared with each other share seed and frame count, because the tests demand identical bytes.
 * Temporary paths carry the process id to keep parallel test processes apart, and they are removed
 * at the end of a test, so a failed ASSERT leaves them behind.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include "engine/app/App.h"
#include "engine/app/AppConfig.h"

namespace fs = std::filesystem;

TEST(AppConfig, ParsesEveryFlagAndRejectsBadValues) {
  eng::AppConfig c;
  std::string err;
  ASSERT_TRUE(eng::parseAppArgs({"--headless", "--frames", "120", "--seed", "42", "--dt", "0.02", "--screenshot", "a.png",
                                 "--data-dir", "d", "--scene", "MainMenu", "--resources", "r", "--server",
                                 "http://127.0.0.1:8080/", "--offline", "--script", "s.txt", "--frame-stats", "--vsync", "0",
                                 "--verify-ui-cache", "--time-scale", "1000"},
                                c, err))
      << err;
  EXPECT_TRUE(c.headless);
  EXPECT_EQ(c.frames, 120);
  EXPECT_EQ(c.seed.value_or(0), 42u);
  EXPECT_DOUBLE_EQ(c.dt, 0.02);
  EXPECT_FLOAT_EQ(c.timeScale, 1000.f);
  EXPECT_EQ(c.screenshot, "a.png");
  EXPECT_EQ(c.dataDir, "d");
  EXPECT_EQ(c.scene, "MainMenu");
  EXPECT_EQ(c.resources, "r");
  EXPECT_EQ(c.server, "http://127.0.0.1:8080/");
  EXPECT_TRUE(c.offline);
  EXPECT_EQ(c.script, "s.txt");
  EXPECT_TRUE(c.frameStats);
  EXPECT_FALSE(c.vsync);
  EXPECT_TRUE(c.verifyUiCache);

  // Each row fails for one reason: a value left out, text that is not a number, a number outside
  // the flag's range, or an unknown flag.
  const std::vector<std::vector<std::string>> bad = {
      {"--frames"}, {"--frames", "ten"}, {"--frames", "-1"}, {"--seed", "-3"}, {"--seed", "1x"},
      {"--dt", "0"},  {"--dt", "nan"},     {"--dt", "-0.1"},  {"--fast"},        {"--screenshot"},
      {"--vsync"},    {"--vsync", "2"},    {"--vsync", "on"},    {"--time-scale", "0"}, {"--time-scale", "-2"},
      {"--time-scale", "fast"},
  };
  for (auto& args : bad) {
    eng::AppConfig d;
    // Emptied for each row, so a message left by the row before cannot satisfy the check below.
    err.clear();
    EXPECT_FALSE(eng::parseAppArgs(args, d, err)) << args[0];
    EXPECT_FALSE(err.empty()) << args[0];
  }
}

TEST(Letterbox, FitsTheWholeCanvasCentredAtAnyWindowSize) {
  struct Case {
    int w, h;
    float scale, x, y;
  };
  // The scale is the smaller of w/750 and h/1334, and the space left over is split evenly. For
  // 1920x1080 the height decides: 1080/1334 is about 0.81, the canvas becomes about 607 pixels
  // wide, and each side bar is (1920 - 607) / 2, about 656.
  const Case cases[] = {
      {750, 1334, 1.f, 0, 0},         // the design size
      {1500, 1334, 1.f, 375, 0},      // wide: bars left and right
      {750, 2668, 1.f, 0, 667},       // tall: bars above and below
      {375, 667, 0.5f, 0, 0},         // half size
      {1920, 1080, 1080.f / 1334, (1920 - 750 * (1080.f / 1334)) / 2, 0},
  };
  for (const Case& c : cases) {
    auto b = eng::Letterbox::fit(c.w, c.h);
    EXPECT_FLOAT_EQ(b.scale, c.scale) << c.w << "x" << c.h;
    EXPECT_NEAR(b.x, c.x, 1e-3) << c.w << "x" << c.h;
    EXPECT_NEAR(b.y, c.y, 1e-3) << c.w << "x" << c.h;
    // The canvas corners map back to 0 and to the canvas size.
    eng::Vec2 tl = b.toCanvas({b.x, b.y}), br = b.toCanvas({b.x + 750 * b.scale, b.y + 1334 * b.scale});
    EXPECT_NEAR(tl.x, 0, 1e-3);
    EXPECT_NEAR(br.x, 750, 1e-2);
    EXPECT_NEAR(br.y, 1334, 1e-2);
  }
  // A point on the bar lies outside the canvas.
  EXPECT_LT(eng::Letterbox::fit(1500, 1334).toCanvas({100, 10}).x, 0);
}

namespace {
struct GameRun {
  int exitCode;
  std::string output;
};

// Blocks until the game ends, so the output file is complete when it is read. Standard error is
// merged into it, which lets tests search for error text. The arguments reach the shell as
// written, so callers put quotes round their paths.
GameRun runGame(const std::string& args) {
  fs::path out = fs::temp_directory_path() / ("stylora_run_" + std::to_string(::getpid()) + ".txt");
  std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") + STYLORA_BINARY_DIR + "/stylora' " + args +
                    " >'" + out.string() + "' 2>&1";
  int rc = std::system(cmd.c_str());
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  fs::remove(out);
  // std::system returns a wait status, not the exit code itself. A shell that did not exit
  // normally gives -1, which matches none of the codes expected here.
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ss.str()};
}

// Binary mode keeps PNG and pack bytes unchanged. A file that cannot be opened reads as an empty
// string, so two missing files would compare equal.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

TEST(HeadlessRun, WritesTheCanvasAsPngAndRepeatsWithTheSameSeed) {
  fs::path dir = fs::temp_directory_path() / ("stylora_headless_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // 46 frames of 1/60 s: the star's routine has run 0.75 s of its 1.5 s leg, half way across.
  std::string common = "--headless --frames 46 --seed 7 --scene EngineTest --data-dir '" + (dir / "data").string() + "'";
  // Both runs use the same data folder, so the second one starts with whatever the first left
  // there and must still draw the same picture.
  GameRun a = runGame(common + " --screenshot '" + (dir / "a.png").string() + "'");
  ASSERT_EQ(a.exitCode, 0) << a.output;
  GameRun b = runGame(common + " --screenshot '" + (dir / "b.png").string() + "'");
  ASSERT_EQ(b.exitCode, 0) << b.output;

  int w = 0, h = 0, n = 0;
  // Asking for 4 channels gives RGBA whatever the file holds, which the pixel arithmetic below
  // relies on; n receives the file's own channel count.
  unsigned char* px = stbi_load((dir / "a.png").string().c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 750);
  EXPECT_EQ(h, 1334);
  // Rows run from the top and alpha is dropped. For (375, 187) the offset is (187 * 750 + 375) * 4
  // = 562500 bytes.
  auto at = [&](int x, int y) {
    const unsigned char* p = px + (size_t(y) * w + x) * 4;
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // Allows each channel to be off by up to 12, so filtering or blending at the sampled point does
  // not fail the test.
  auto near = [](std::vector<int> got, std::vector<int> want) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(got[i] - want[i]) > 12) return false;
    return true;
  };
  // The size checks above do not stop the test, so this keeps the fixed coordinates from reading
  // outside a smaller image.
  if (w == 750 && h == 1334) {
    const std::vector<int> hair{0x5a, 0x34, 0x22}, star{0xff, 0xd3, 0x4d};
    EXPECT_TRUE(near(at(375, 187), star)) << "the star moved by its routine";
    EXPECT_FALSE(near(at(75, 187), star)) << "the star left its start";
    EXPECT_TRUE(near(at(195, 510), hair)) << "hair inside the hat-shaped mask";
    EXPECT_FALSE(near(at(95, 727), hair)) << "hair outside the mask is hidden";
    EXPECT_TRUE(near(at(195, 900), {0xe0, 0x45, 0x7b})) << "the dress over the body";
  }
  stbi_image_free(px);
  EXPECT_EQ(readAll(dir / "a.png"), readAll(dir / "b.png"));
  // The debug log goes to the data folder as well as stderr.
  EXPECT_NE(readAll(dir / "data" / "debug.log").find("Screenshot saved"), std::string::npos);
  fs::remove_all(dir);
}

TEST(HeadlessRun, ClearErrorsForNoDisplayBadFlagsAndUnknownScenes) {
  // The dummy video driver offers no real display, so a run without --headless must stop and name
  // that flag. The exit codes keep the causes apart: 1 here, 64 for a bad flag, 2 for a missing
  // scene.
  GameRun window = runGame("--frames 1");
  EXPECT_EQ(window.exitCode, 1);
  EXPECT_NE(window.output.find("--headless"), std::string::npos) << window.output;

  GameRun flag = runGame("--frames many");
  EXPECT_EQ(flag.exitCode, 64);
  EXPECT_NE(flag.output.find("--frames needs a whole number"), std::string::npos) << flag.output;

  fs::path dir = fs::temp_directory_path() / ("stylora_noscene_" + std::to_string(::getpid()));
  GameRun scene = runGame("--headless --frames 1 --scene Nowhere --data-dir '" + dir.string() + "'");
  EXPECT_EQ(scene.exitCode, 2);
  EXPECT_NE(scene.output.find("Scene file not found: scenes/Nowhere"), std::string::npos) << scene.output;
  fs::remove_all(dir);
}

TEST(HeadlessRun, ThePackedResourcesDrawTheSamePixelsAsTheFolder) {
  fs::path dir = fs::temp_directory_path() / ("stylora_pack_run_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path pack = fs::path(STYLORA_BINARY_DIR) / "resources.pak";
  ASSERT_TRUE(fs::is_regular_file(pack)) << "the build writes the pack beside the folder";
  for (const char* scene : {"EngineTest", "Showcase"}) {
    SCOPED_TRACE(scene);
    std::string png[2];
    // Index 0 is the loose folder and index 1 the pack; the same index names the screenshot and
    // the data folder. Separate data folders keep the second run from picking up anything the
    // first one saved.
    const fs::path roots[2] = {fs::path(STYLORA_BINARY_DIR) / "resources", pack};
    for (int i = 0; i < 2; ++i) {
      fs::path shot = dir / (std::string(scene) + std::to_string(i) + ".png");
      GameRun run = runGame(std::string("--headless --offline --frames 50 --seed 5 --scene ") + scene + " --resources '" +
                            roots[i].string() + "' --data-dir '" + (dir / ("data" + std::to_string(i))).string() +
                            "' --screenshot '" + shot.string() + "'");
      ASSERT_EQ(run.exitCode, 0) << run.output;
      png[i] = readAll(shot);
    }
    // Without this, two screenshots that were never written would both read as empty and pass as
    // equal.
    ASSERT_FALSE(png[0].empty());
    // Comparing inside EXPECT_TRUE prints just the message on failure, where EXPECT_EQ would dump
    // both PNG files.
    EXPECT_TRUE(png[0] == png[1]) << "pixels differ between the folder and the pack";
  }

  // A pack cut short is a clear error at start, not a crash or a read past its end.
  {
    std::string bytes = readAll(pack);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the game opens it.
    std::ofstream(dir / "cut.pak", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  GameRun cut = runGame("--headless --offline --frames 1 --resources '" + (dir / "cut.pak").string() + "' --data-dir '" +
                        (dir / "data-cut").string() + "'");
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_NE(cut.output.find("truncated"), std::string::npos) << cut.output;
  EXPECT_NE(cut.output.find("cut.pak"), std::string::npos) << cut.output;
  fs::remove_all(dir);
}

// `cmake --install` lays the game out as a player gets it: the executable with one resource pack
// beside it, found without a flag; a damaged pack there stops the start with the reason.
TEST(HeadlessRun, TheInstalledGameStartsFromThePackBesideIt) {
  fs::path prefix = fs::temp_directory_path() / ("stylora_install_" + std::to_string(::getpid()));
  fs::remove_all(prefix);
  std::string install = "cmake --install '" STYLORA_BINARY_DIR "' --prefix '" + prefix.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(install.c_str()), 0) << install;
  const fs::path game = prefix / "bin" / "stylora", pack = prefix / "lib" / "stylora" / "resources.pak";
  ASSERT_TRUE(fs::is_regular_file(pack));
  EXPECT_FALSE(fs::exists(prefix / "lib" / "stylora" / "resources")) << "one file, not the folder";

  // Passes no --resources, so the game has to find the pack by itself. The tag picks a data folder
  // under the install prefix, one for each start.
  auto start = [&](const char* tag) {
    std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + game.string() +
                      "' --headless --offline --frames 1 --data-dir '" + (prefix / tag).string() + "' 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // Called after the pipe has been read to its end: a game still writing into a full pipe would
    // never exit, and pclose waits for it.
    int rc = pclose(p);
    return GameRun{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, out};
  };
  // The good start has to come first, because the pack is overwritten in place below.
  GameRun ok = start("data");
  EXPECT_EQ(ok.exitCode, 0) << ok.output;
  EXPECT_NE(ok.output.find("resources " + pack.string()), std::string::npos) << ok.output;

  std::string bytes = readAll(pack);
  // Cuts the last 100 bytes off the installed pack and leaves the one in the build folder whole
  // for other tests.
  std::ofstream(pack, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 100);
  GameRun cut = start("data-cut");
  EXPECT_EQ(cut.exitCode, 1) << cut.output;
  EXPECT_NE(cut.output.find("resources.pak"), std::string::npos) << cut.output;
  fs::remove_all(prefix);
}
