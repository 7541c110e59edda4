/*
 * Checks the lookups built over catalogue records: indexes whose find gives null for an absent
 * key, the order they iterate in, the file name a change-log path is reduced to, and the country
 * rule. Each test builds its own input, so none depends on another having run.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/data/catalog/CatalogIndex.h"

using namespace stylora;

TEST(CatalogIndex, RepeatedIdIsADataErrorAndTheFirstRecordIsKept) {
  eng::LogCapture log;
  std::vector<Topic> topics{{.id = 5, .name = "first"}, {.id = 2, .name = "two"}, {.id = 5, .name = "second"}};
  TopicIndex index = indexTopics(topics);
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index.find(5)->name, "first");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("topics_data"), std::string::npos);
  // The line must carry the repeated id as well as the table's name, or the bad record could not
  // be found in the data.
  EXPECT_NE(log.lines()[0].find("5"), std::string::npos);
  EXPECT_EQ(index.find(7), nullptr);
}

TEST(CatalogIndex, BandsKeepTheSettingsArrayOrder) {
  std::vector<GroupTaskLevel> bands{{.id = 9, .from = 0, .to = 99999}, {.id = 3, .from = 0, .to = 4},
                                    {.id = 1, .from = 5, .to = 20}};
  std::vector<int> order;
  // An index sorted by ascending id would give 1, 3, 9 here.
  for (const auto& [id, band] : indexGroupTaskLevels(bands)) order.push_back(id);
  EXPECT_EQ(order, (std::vector<int>{9, 3, 1}));
  EXPECT_TRUE(isCatchAllBand(bands[0]));
  EXPECT_FALSE(isCatchAllBand(bands[1]));
  // The upper end alone does not make a catch-all; the band must also start at 0.
  EXPECT_FALSE(isCatchAllBand({.from = 1, .to = 99999}));
}

TEST(CatalogIndex, ChangeLogIsKeyedByTheFileNameAlone) {
  ChangeLog log{{{"export/tasks.json", 4}, {"topic_3.json", 2}, {"a/b/outfit_3.json", 1}}};
  auto index = indexChangeLog(log);
  ASSERT_NE(index.find("tasks.json"), nullptr);
  EXPECT_EQ(index.find("tasks.json")->version, 4);
  EXPECT_EQ(index.find("outfit_3.json")->version, 1);
  EXPECT_EQ(index.find("export/tasks.json"), nullptr);
  EXPECT_EQ(fileNameOf("tasks.json"), "tasks.json");
  EXPECT_EQ(fileNameOf("dir/"), "");
}

// ALL works as a wildcard in the record's list only. As the setting it has to be listed itself, so
// {IN} is refused for it, and an empty list admits nobody.
TEST(CatalogIndex, CountryListAdmission) {
  const struct {
    std::vector<std::string> countries;
    const char* setting;
    bool offered;
  } cases[] = {
      {{"ALL"}, "ALL", true}, {{"ALL"}, "IN", true},        {{"IN"}, "IN", true},
      {{"IN"}, "ALL", false}, {{"IN"}, "US", false},        {{"ALL", "US"}, "IN", true},
      {{}, "ALL", false},     {{"US", "IN"}, "IN", true},
  };
  for (const auto& c : cases) EXPECT_EQ(offeredIn(c.countries, c.setting), c.offered) << c.setting;
}
