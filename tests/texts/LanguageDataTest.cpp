/*
 * Checks the two ways texts are picked by the language code kept in the prefs. LoadLanguageData
 * fills static fields with built-in texts, so the code has to be chosen before the load;
 * GetLocaleString picks one field of a catalog text and needs no load. The static fields outlive a
 * test, which is why the fixture clears them before and after each one and installs a fresh store
 * in memory.
 */
#include "game/data/texts/LanguageData.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/store/PrefStore.h"

using stylora::LanguageData;
using stylora::LanguageString;

namespace {

class LanguageDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A new, empty store, so no language choice carries over from an earlier test.
    eng::installPrefs(std::make_unique<eng::MemoryPrefStore>());
    LanguageData::ClearForTests();
  }
  void TearDown() override { LanguageData::ClearForTests(); }
  static void choose(const char* code) { eng::prefs().setString(LanguageData::LANGUAGE, code); }
};

// Rows are filled by position, so a new field must go in at the same place here and in each row of
// the table below.
struct TextsRow {
  const char* code;
  const char* updateAssets;
  const char* downloadAssets;
  const char* fetching;
  const char* downloading;
  const char* success;
  const char* timeLeft;
  const char* timeStart;
  const char* timeEnded;
  const char* reachLevel;
  const char* watch;
};
// GoogleTest finds this by argument type and prints the code instead of the raw bytes of the row.
void PrintTo(const TextsRow& c, std::ostream* os) { *os << c.code; }


// Adds only the parameter interface, because LanguageDataTest already derives from Test and
// TestWithParam would bring in a second Test base.
class BuiltInTextsTest : public LanguageDataTest, public ::testing::WithParamInterface<TextsRow> {};

TEST_P(BuiltInTextsTest, EveryLanguageFillsItsTexts) {
  const TextsRow& r = GetParam();
  choose(r.code);
  LanguageData::LoadLanguageData();
  EXPECT_EQ(LanguageData::downloadTitle_UpdateAssets, r.updateAssets);
  EXPECT_EQ(LanguageData::downloadTitle_DownloadAssets, r.downloadAssets);
  EXPECT_EQ(LanguageData::downloadTitle_Fetching, r.fetching);
  EXPECT_EQ(LanguageData::downloadTitle_Downloading, r.downloading);
  EXPECT_EQ(LanguageData::downloadTitle_Success, r.success);
  EXPECT_EQ(LanguageData::eventTimeLeftPrefix, r.timeLeft);
  EXPECT_EQ(LanguageData::eventTimeStartPrefix, r.timeStart);
  EXPECT_EQ(LanguageData::eventTimeEndedPrefix, r.timeEnded);
  EXPECT_EQ(LanguageData::eventReachLevel, r.reachLevel);
  EXPECT_EQ(LanguageData::notEnoughCoinRemainText, r.watch);
  EXPECT_EQ(LanguageData::downloadTitle_NoConnection, "") << "never filled";
}

// The comparison is exact, so spaces at the end and the open bracket are part of the expected
// texts. The last argument names each case after its code, which therefore has to be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, BuiltInTextsTest,
    ::testing::Values(
        TextsRow{"EN", "Update Assets", "Download Assets", "Fetching Data...", "Downloading... (", "Success",
                 "Ends in: ", "Start in: ", "Ended: ", "Reach ", "Watch"},
        TextsRow{"FR", "Mettre à jour les actifs", "Télécharger les ressources", "Récupération des données...",
                 "Téléchargement... (", "Succès", "Fini dans: ", "Commencez dans: ", "Terminé: ", "Atteindre ",
                 "Regarder"},
        TextsRow{"PT", "Atualizar Ativos", "Baixar Recursos", "Obtendo Dados...", "Baixando... (", "Sucesso",
                 "Termina em: ", "Começar: ", "Terminou: ", "Alcançar ", "Assistir"},
        TextsRow{"ES", "Actualizar Activos", "Descargar Activos", "Recuperacion De Datos...", "Descargando... (",
                 "Éxito", "Termina en: ", "Empezar en: ", "Terminada: ", "Alcanzar ", "Ver"},
        TextsRow{"VN", "Cập nhật dữ liệu", "Tải dữ liệu", "Đang lấy thông tin...", "Đang tải... (", "Hoàn thành",
                 "Kết thúc trong: ", "Bắt đầu trong: ", "Đã kết thúc: ", "Đạt ", "Xem"},
        TextsRow{"CN", "更新资产", "下载资产", "正在获取数据...", "正在下载... (", "成功", "结束于：", "开始于：",
                 "结束时间：", "抵达 ", "看"}),
    [](const auto& info) { return std::string(info.param.code); });

// Nothing is written to the prefs here, so both the load and the catalog lookup have to fall back
// to English by themselves.
TEST_F(LanguageDataTest, WithoutAChoiceTheTextsAreEnglish) {
  LanguageData::LoadLanguageData();
  EXPECT_EQ(LanguageData::eventTimeLeftPrefix, "Ends in: ");
  LanguageString title{"Bãi biển", "Beach", "海滩", "Praia", "Playa", "Plage"};
  EXPECT_EQ(LanguageData::GetLocaleString(title), "Beach");
}

// A load with an unknown code writes nothing: the fields stay empty after ClearForTests and stay
// French after a French load. Catalog texts do not depend on the last load and turn to English
// instead.
TEST_F(LanguageDataTest, AnUnknownCodeKeepsTheBuiltInTextsAndReadsCatalogTextsInEnglish) {
  choose("DE");
  LanguageData::LoadLanguageData();
  EXPECT_EQ(LanguageData::downloadTitle_Success, "") << "empty at first start";
  choose("FR");
  LanguageData::LoadLanguageData();
  choose("XX");
  LanguageData::LoadLanguageData();
  EXPECT_EQ(LanguageData::downloadTitle_Success, "Succès") << "the previous texts stay";
  EXPECT_EQ(LanguageData::GetLocaleString({"vi", "en", "cn", "pt", "es", "fr"}), "en");
}

TEST_F(LanguageDataTest, CatalogTextsFollowTheCodeAndFallBackToEnglishWhenEmpty) {
  // Field order of LanguageString: vi, en, cn, pt, es, fr.
  LanguageString full{"vi", "en", "cn", "pt", "es", "fr"};
  LanguageString onlyEnglish{"", "Office", "", "", "", ""};
  struct Case {
    const char* code;
    const char* expected;
  };
  for (auto c : {Case{"CN", "cn"}, Case{"EN", "en"}, Case{"FR", "fr"}, Case{"PT", "pt"}, Case{"ES", "es"},
                 Case{"VN", "vi"}}) {
    choose(c.code);
    // There is no LoadLanguageData in this loop: the lookup follows the code in the prefs as soon
    // as it changes.
    EXPECT_EQ(LanguageData::GetLocaleString(full), c.expected) << c.code;
    EXPECT_EQ(LanguageData::GetLocaleString(onlyEnglish), "Office") << c.code;
  }
  // These indexes do not follow the field order of LanguageString: CN is 0 though cn is its third
  // field, and VN is 5 though vi is its first. An unknown code gives -1.
  EXPECT_EQ(LanguageData::LocaleIndex("CN"), 0);
  EXPECT_EQ(LanguageData::LocaleIndex("VN"), 5);
  EXPECT_EQ(LanguageData::LocaleIndex("DE"), -1);
}

}  // namespace
