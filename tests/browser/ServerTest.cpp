// Thumbnails and rewards that come late because the content server is slow (stylora-server
// --delay-ms): the strip has moved on by the time they land.
#include "tests/browser/BrowserFixture.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/net/Http.h"
#include "tests/net/ContentServerProcess.h"

namespace browser_test {
namespace {

namespace fs = std::filesystem;

class SlowServer : public BrowserTest {
protected:
  void SetUp() override {
    BrowserTest::SetUp();
    if (!testing_support::ContentServerProcess::available()) GTEST_SKIP() << "stylora-server is not built";
    root = fs::temp_directory_path() / ("stylora-browser-server-" + std::to_string(::getpid()));
    folder = "uploads/thumb/browser" + std::to_string(::getpid());
    fs::create_directories(root / folder);
    ASSERT_TRUE(server.start(root, {"--delay-ms", "400"}));
    eng::http().setOffline(false);
  }
  void TearDown() override {
    drain();
    eng::shutdownHttp();
    server.stop();
    std::error_code ec;
    fs::remove_all(root, ec);
    // The device cache keeps what the server sent; these pictures were only for this run.
    fs::remove_all(fs::temp_directory_path() / "stylora" / folder, ec);
    BrowserTest::TearDown();
  }

  // A type's thumbnails move to the server (copies of the built-in ones, under this run's folder).
  std::vector<Item*> shoesFromServer() { return fromServer(T::Shoes); }
  std::vector<Item*> fromServer(int type) {
    std::vector<Item*> out;
    auto& items = wardrobe->itemData[type];
    items.resize(std::min<size_t>(items.size(), 3));
    for (Item& i : items) {
      // Every picture of the item: it is worn from the server too.
      auto move = [&](std::string& path, const char* kind) {
        if (path.empty() || !stylora::LoadData::isBackPicture(path) && kind != std::string("thumb") && kind != std::string("front"))
          return;
        std::string name = stylora::pictureResourceName(path);
        auto bytes = eng::readResourceBytes(name);
        ASSERT_TRUE(bytes) << name;
        std::string rel = folder + "/" + std::to_string(i.id) + "_" + kind + ".png";
        std::ofstream(root / rel, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
        path = rel + ".bytes";
      };
      move(i.thumb_bottom, "thumb");
      move(i.image, "front");
      move(i.thumb_top, "back");
      i.in_local = 0;
      i.price = 0;
      out.push_back(&i);
    }
    auto settings = stylora::currentLoadDataSettings();
    settings.serverApiUrl = settings.serverResourceUrl = server.base();
    loader->settingsSource = [settings] { return settings; };
    return out;
  }

  // Real loopback I/O: runs the frame (game clock included) until the server has answered.
  static void drain() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (eng::http().activeCount() > 0 && std::chrono::steady_clock::now() < until) {
      eng::runMainThreadTasks();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    settle();
    eng::runMainThreadTasks();
    settle();
  }

  fs::path root;
  std::string folder;
  testing_support::ContentServerProcess server;
};

TEST_F(SlowServer, ThumbnailsThatLandAfterTheTypeChangedStayOffTheNewCells) {
  startWithScreen(101);
  auto shoes = fromServer(T::Shoes);
  auto dresses = fromServer(T::DressSet);
  open(T::Shoes);
  ASSERT_GT(eng::http().activeCount(), 0) << "the shoes' thumbnails are on their way";
  // The player moves on to the dresses, whose thumbnails are slow too: the same cells now wait for
  // the dresses' pictures while the shoes' replies (asked first) land first.
  advance(0.1);
  open(T::DressSet);
  drain();
  frame();
  int checked = 0;
  for (Item* d : dresses) {
    ItemCell* c = cell(d->id);
    if (!c) continue;
    ++checked;
    ASSERT_TRUE(c->thumb()->sprite()) << d->id;
    EXPECT_EQ(c->thumb()->sprite()->name, stylora::pictureResourceName(d->thumb_bottom)) << "cell of " << d->id;
  }
  EXPECT_EQ(checked, int(dresses.size()));
  cell(dresses[0]->id)->button()->click();
  drain();  // the dress's own pictures come from the slow server too
  EXPECT_EQ(wardrobe->idItemSelected[T::DressSet], dresses[0]->id) << "the dress cell kept its tap";
}

TEST_F(SlowServer, AHireRewardThatLandsWhileAnotherTypesPicturesAreLoadingPaysTheItemAsked) {
  startWithScreen(101);
  advance(2.5);  // the ad service starts and takes the network's reports
  auto& dresses = wardrobe->itemData[T::DressSet];
  dresses.resize(3);
  dresses[1].price = 90, dresses[1].price_unit = 1;
  const int asked = dresses[1].id;
  open(T::DressSet);
  tap(cell(asked));
  ASSERT_TRUE(popup->isOpen());
  popup->hireButton()->click();
  // While the video plays the player opens the shoes, whose thumbnails are slow to come.
  auto shoes = shoesFromServer();
  open(T::Shoes);
  ASSERT_GT(eng::http().activeCount(), 0);
  ads->reward();
  drain();
  frame();
  EXPECT_EQ(profile->saveHireID, std::vector<int>{asked});
  EXPECT_EQ(item(asked).price, -1);
  for (Item* s : shoes) EXPECT_EQ(s->price, 0) << "a shoe was paid instead";
  ItemCell* c = cell(shoes[0]->id);
  ASSERT_TRUE(c);
  EXPECT_FALSE(shown(c->priceObject()));
  EXPECT_TRUE(c->isLoadDone);
}

}  // namespace
}  // namespace browser_test
