// The real game on the ads test scene: a free offer watched to the end pays and cools down, and
// with --ads-fill 0 no video ever comes, the offer says so and a tap shows nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Starts the built game as a child process once per case and lets a script inside it tap, wait and
// check. Each turn writes the case's script into an emptied temp folder, runs the binary headless
// with the case's flags, and sends all its output to a file. The only check on this side is the
// exit status; the output is read back just to explain a failure.
TEST(AdsScene, AFreeOfferPaysOnceItsVideoEndsAndNothingShowsWithoutFill) {
  struct Case {
    const char* flags;
    const char* script;
  };
  // Both cases start from the same balance: 1000 stays untouched without fill, so 1100 after the
  // watched video means one payment of 100.
  const Case cases[] = {
      {"", "wait 5\n"
           "tap Canvas/ShopPanel/Window/FreeOffers/Offer1/Button\n"
           "wait 1\n"
           "expect Ads/Video visible\n"
           "expect Ads/Video/Skip hidden\n"
           "wait 5\n"
           "expect Ads/Video/Skip visible\n"
           "expect Ads/Video/Close hidden\n"
           "wait 9.5\n"
           "expect Ads/Video/Close visible\n"
           "tap Ads/Video/Close\n"
           "wait 3\n"
           "expect Ads/Video hidden\n"
           "expect Canvas/ShopPanel/Window/SoftText text 1100\n"
           "expect Canvas/ShopPanel/Window/FreeOffers/Offer1/Time text 09m57s\n"
           "expect Canvas/ShopPanel/Window/FreeOffers/Offer2/Time visible\n"},
      {"--ads-fill 0", "wait 6\n"
                       "expect Canvas/ShopPanel/Window/FreeOffers/Offer1/NoVideoMarker visible\n"
                       "tap Canvas/ShopPanel/Window/FreeOffers/Offer1/Button\n"
                       "wait 1\n"
                       "expect Ads/Video hidden\n"
                       "expect Canvas/ShopPanel/Window/SoftText text 1000\n"},
  };
  fs::path dir = fs::temp_directory_path() / ("stylora-ads-scene-" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    // Emptied before each case, so that the balance and cooldown saved by the first run cannot
    // reach the second.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The stream is a temporary, so the script is flushed and closed at the end of this statement,
    // before the child process reads it.
    std::ofstream(dir / "script.txt") << c.script;
    // The flags stand outside the quotes on purpose: "--ads-fill 0" must split into two arguments
    // and an empty string must add none.
    std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") + STYLORA_BINARY_DIR +
                      "/stylora' --headless --offline --seed 1 --dt 0.05 --scene AdsTest " + c.flags + " --data-dir '" +
                      (dir / "data").string() + "' --script '" + (dir / "script.txt").string() + "' > '" +
                      (dir / "out.txt").string() + "' 2>&1";
    int rc = std::system(cmd.c_str());
    std::ifstream out(dir / "out.txt");
    std::string text((std::istreambuf_iterator<char>(out)), {});
    // Only the last 2000 characters are printed: an output of 5000 starts at 3000, a shorter one
    // at 0.
    EXPECT_EQ(rc, 0) << c.flags << "\n" << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
  }
  fs::remove_all(dir);
}

}  // namespace
