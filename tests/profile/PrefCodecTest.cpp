/*
 * Pins down the text format in which lists, flags and records are kept in the preference store,
 * byte for byte, because saved profiles must stay readable. Values are checked in both directions,
 * through the bare codec functions and through the store. Damaged or missing data must read as an
 * empty list or no record, and damaged lists and records must also leave a log line naming the
 * key.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/data/profile/PrefCodec.h"

using namespace stylora;

namespace {
class PrefCodec : public ::testing::Test {
protected:
  void SetUp() override { eng::installPrefs(std::make_unique<eng::MemoryPrefStore>()); }
};
}  // namespace

TEST_F(PrefCodec, Base64MatchesTheStandardVectors) {
  // The last row gives its length explicitly, so the zero byte stays part of the string instead of
  // ending it.
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00", 3), "//4A"}};
  for (const auto& [bytes, coded] : vectors) {
    EXPECT_EQ(base64Encode(bytes), coded);
    EXPECT_EQ(base64Decode(coded), bytes);
  }
  // In turn: a length that is not a multiple of four, data after padding, too much padding, a
  // character outside the alphabet, leading padding, and a space.
  for (const char* bad : {"Zg=", "Zg=a", "Z===", "Zm9v!A==", "=Zm9", "Zm 9v"}) EXPECT_FALSE(base64Decode(bad)) << bad;
}

TEST_F(PrefCodec, IntListsEncodeToTheStoredBytes) {
  // Marker byte 1, then each element as 4 bytes, least significant first.
  const std::pair<std::vector<int>, const char*> cases[] = {
      {{}, "AQ=="},
      {{1}, "AQEAAAA="},
      {{5, 300}, "AQUAAAAsAQAA"},
      {{-1}, "Af////8="},
      {{2147483647, -2147483648}, "Af///38AAACA"},
  };
  // For {5, 300} the bytes are 01, 05 00 00 00, 2C 01 00 00, since 300 is 0x12C. An empty list is
  // still the marker byte, so its text is not empty.
  for (const auto& [values, text] : cases) {
    EXPECT_EQ(encodeIntList(values), text);
    EXPECT_EQ(decodeIntList(text), values) << text;
    setIntList("L", values);
    EXPECT_EQ(eng::prefs().getString("L"), text);
    EXPECT_EQ(getIntList("L"), values);
  }
}

TEST_F(PrefCodec, CorruptListsReadAsEmptyWithALogLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"not base64", "!!!!"},
      {"wrong marker", "AgEAAAA="},
      {"length not 1 + 4k (short)", "AQEAAA=="},
      {"length not 1 + 4k (long)", "AQEAAAAH"},
      {"padding only", "===="},
  };
  for (auto [name, text] : cases) {
    eng::prefs().setString("SAVE_BOUGHT_ITEM", text);
    // Created anew for each row, so an earlier row's message cannot satisfy a later check.
    eng::LogCapture log;
    EXPECT_TRUE(getIntList("SAVE_BOUGHT_ITEM").empty()) << name;
    EXPECT_TRUE(log.contains("SAVE_BOUGHT_ITEM")) << name;
  }
  eng::prefs().setInt("SAVE_BOUGHT_ITEM", 7);  // stored as another type
  EXPECT_TRUE(getIntList("SAVE_BOUGHT_ITEM").empty());
  EXPECT_TRUE(getIntList("MISSING").empty());
}

TEST_F(PrefCodec, BooleansAreOneAndZero) {
  EXPECT_FALSE(getBool("B"));
  EXPECT_TRUE(getBool("B", true));
  setBool("B", true);
  EXPECT_EQ(eng::prefs().getInt("B", -1), 1);
  setBool("B", false);
  EXPECT_EQ(eng::prefs().getInt("B", -1), 0);
  EXPECT_FALSE(getBool("B", true));  // a stored value beats the default
  eng::prefs().setInt("B", 2);
  // Only 1 reads as true. The 2 is a stored value, so the default of true does not apply either.
  EXPECT_FALSE(getBool("B", true));
}

TEST_F(PrefCodec, RecordsAreStoredAsJson) {
  RoadMapPrizeData data{{{5, 100, "SOFT"}, {9, 1, "RANDOM_ITEM"}}};
  setRecord("R", data);
  // Compared as exact text, so member names, their order and the absence of spaces all belong to
  // the format.
  EXPECT_EQ(eng::prefs().getString("R"),
            R"({"roadMapPrize":[{"level":5,"rewardValue":100,"rewardType":"SOFT"},{"level":9,"rewardValue":1,"rewardType":"RANDOM_ITEM"}]})");
  EXPECT_EQ(getRecord<RoadMapPrizeData>("R"), data);
  EXPECT_FALSE(getRecord<RoadMapPrizeData>("MISSING"));
  eng::prefs().setString("R", "{broken");
  eng::LogCapture log;
  EXPECT_FALSE(getRecord<RoadMapPrizeData>("R"));
  EXPECT_TRUE(log.contains("R"));
}
