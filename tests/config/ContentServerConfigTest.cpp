// The client against the real content server's GET /config.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine/config/RemoteConfig.h"
#include "tests/net/ContentServerProcess.h"
#include "tests/net/LoopbackServer.h"

namespace fs = std::filesystem;

namespace {

TEST(ContentServerConfig, TheServedSettingsBecomeTheActivatedValues) {
  if (!testing_support::ContentServerProcess::available()) GTEST_SKIP() << "stylora-server is not built";
  char tmpl[] = "/tmp/stylora-config-e2e-XXXXXX";
  // mkdtemp() fills in the X characters in place, which is why the template is a writable array
  // and not a string literal.
  fs::path dir = mkdtemp(tmpl);
  fs::create_directories(dir / "root");
  // The temporary stream closes at the end of this statement, so config.json is complete before
  // the server starts.
  std::ofstream(dir / "root" / "config.json") << R"({"init_soft_currency": "2500", "country_filter": "IN"})";
  testing_support::ContentServerProcess server;
  ASSERT_TRUE(server.start(dir / "root"));

  eng::HttpClient http;
  {
    // The inner scope destroys the client before the http object it points to is shut down and
    // before its folder is removed.
    eng::RemoteConfig config(dir / "data", &http);
    config.setUrl(server.base() + "config");
    // The served file has no hire_time, so 12 must come from here, while 2500 must win over 1000.
    config.setDefaults({{"init_soft_currency", "1000"}, {"hire_time", "12"}});
    std::optional<bool> ok;
    config.fetch(0, [&](bool r) { ok = r; });
    ASSERT_TRUE(testing_support::pumpUntil([&] { return ok.has_value(); }));
    ASSERT_TRUE(*ok);
    config.activate();
    EXPECT_EQ(config.getNumber("init_soft_currency"), 2500);
    EXPECT_EQ(config.getString("country_filter"), "IN");
    EXPECT_EQ(config.getNumber("hire_time"), 12);
  }
  http.shutdown();
  server.stop();
  fs::remove_all(dir);
}

}  // namespace
