/*
 * Looks up texts by the language code held in the preferences, which is read afresh on each call.
 * GetLocaleString picks a catalog text at the time of asking, so a changed preference takes effect
 * with the next call. The built-in texts are static strings instead: LoadLanguageData copies one
 * row of kTexts into them, and they keep the old language until it runs again.
 */
#include "game/data/texts/LanguageData.h"

#include <array>

#include "engine/store/PrefStore.h"

namespace stylora {

namespace {

// Rows of kTexts fill these members by position. All of them are const char*, so two swapped texts
// would still compile and show up in the wrong message; a member added or moved here needs the
// same change in each row.
struct BuiltInTexts {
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
  const char* notEnoughCoinRemain;
};

// Trailing spaces and the open bracket belong to the texts: code appends to them.
constexpr std::array<BuiltInTexts, 6> kTexts{{
    {"EN", "Update Assets", "Download Assets", "Fetching Data...", "Downloading... (", "Success", "Ends in: ",
     "Start in: ", "Ended: ", "Reach ", "Watch"},
    {"FR", "Mettre à jour les actifs", "Télécharger les ressources", "Récupération des données...",
     "Téléchargement... (", "Succès", "Fini dans: ", "Commencez dans: ", "Terminé: ", "Atteindre ", "Regarder"},
    {"PT", "Atualizar Ativos", "Baixar Recursos", "Obtendo Dados...", "Baixando... (", "Sucesso", "Termina em: ",
     "Começar: ", "Terminou: ", "Alcançar ", "Assistir"},
    {"ES", "Actualizar Activos", "Descargar Activos", "Recuperacion De Datos...", "Descargando... (", "Éxito",
     "Termina en: ", "Empezar en: ", "Terminada: ", "Alcanzar ", "Ver"},
    {"VN", "Cập nhật dữ liệu", "Tải dữ liệu", "Đang lấy thông tin...", "Đang tải... (", "Hoàn thành",
     "Kết thúc trong: ", "Bắt đầu trong: ", "Đã kết thúc: ", "Đạt ", "Xem"},
    {"CN", "更新资产", "下载资产", "正在获取数据...", "正在下载... (", "成功", "结束于：", "开始于：", "结束时间：",
     "抵达 ", "看"},
}};

}  // namespace

std::string LanguageData::CurrentLanguage() { return eng::prefs().getString(LANGUAGE, kDefaultLanguage); }

// The index follows kLanguageCodes, which is ordered differently from kTexts: "FR" is 2 here but
// sits at position 1 in kTexts, so the result must not be used to index that table.
int LanguageData::LocaleIndex(std::string_view code) {
  for (int i = 0; i < int(std::size(kLanguageCodes)); ++i)
    if (code == kLanguageCodes[i]) return i;
  return -1;
}

std::string LanguageData::GetLocaleString(const LanguageString& text) {
  std::string code = CurrentLanguage();
  // English is the starting choice, so "EN" and a code without a branch below both end there. With
  // "FR" chosen and an empty fr text, the last line also returns en; the result is empty only when
  // en is empty too.
  const std::string* chosen = &text.en;
  if (code == "CN") chosen = &text.cn;
  else if (code == "FR") chosen = &text.fr;
  else if (code == "PT") chosen = &text.pt;
  else if (code == "ES") chosen = &text.es;
  else if (code == "VN") chosen = &text.vi;
  return chosen->empty() ? text.en : *chosen;
}

void LanguageData::LoadLanguageData() {
  std::string code = CurrentLanguage();
  for (const auto& t : kTexts) {
    // The stored code is a std::string, so this compares characters, not pointers. The match is
    // exact: "fr" finds no row.
    if (code != t.code) continue;
    downloadTitle_UpdateAssets = t.updateAssets;
    downloadTitle_DownloadAssets = t.downloadAssets;
    downloadTitle_Fetching = t.fetching;
    downloadTitle_Downloading = t.downloading;
    downloadTitle_Success = t.success;
    eventTimeLeftPrefix = t.timeLeft;
    eventTimeStartPrefix = t.timeStart;
    eventTimeEndedPrefix = t.timeEnded;
    eventReachLevel = t.reachLevel;
    notEnoughCoinRemainText = t.notEnoughCoinRemain;
    return;
  }
}

void LanguageData::ClearForTests() {
  // The list holds pointers so that clear() reaches the members themselves; a list of strings
  // would empty copies.
  for (auto* s : {&downloadTitle_NoConnection, &downloadTitle_UpdateAssets, &downloadTitle_DownloadAssets,
                  &downloadTitle_Fetching, &downloadTitle_Downloading, &downloadTitle_Success, &eventTimeLeftPrefix,
                  &eventTimeStartPrefix, &eventTimeEndedPrefix, &eventReachLevel, &notEnoughCoinRemainText})
    s->clear();
}

}  // namespace stylora
