#pragma once
// The chosen language (preference "LANGUAGE", a two-letter code, "EN" when unset) applied to two
// kinds of text: catalog texts carried in the data as LanguageString, and the few built-in texts
// that code assembles into messages (download titles, event time prefixes).
#include <string>
#include <string_view>

#include "game/data/profile/PrefKeys.h"
#include "game/data/catalog/Records.h"

namespace stylora {

class LanguageData {
public:
  static constexpr const char* LANGUAGE = PrefKeys::LANGUAGE;
  static constexpr const char* kDefaultLanguage = "EN";
  // The codes in the order of the screens' localization tables.
  static constexpr const char* kLanguageCodes[] = {"CN", "EN", "FR", "PT", "ES", "VN"};

  // The catalog text for the chosen language; the English text when that one is empty.
  static std::string GetLocaleString(const LanguageString& text);
  // Fills the built-in texts for the chosen language; a code outside the list changes nothing.
  static void LoadLanguageData();
  // The chosen code as stored.
  static std::string CurrentLanguage();
  // Index of a code in kLanguageCodes, -1 for another code.
  static int LocaleIndex(std::string_view code);

  inline static std::string downloadTitle_NoConnection;
  inline static std::string downloadTitle_UpdateAssets;
  inline static std::string downloadTitle_DownloadAssets;
  inline static std::string downloadTitle_Fetching;
  inline static std::string downloadTitle_Downloading;
  inline static std::string downloadTitle_Success;
  inline static std::string eventTimeLeftPrefix;
  inline static std::string eventTimeStartPrefix;
  inline static std::string eventTimeEndedPrefix;
  inline static std::string eventReachLevel;
  inline static std::string notEnoughCoinRemainText;

  // Empties every built-in text (tests; a fresh start has them empty).
  static void ClearForTests();
};

}  // namespace stylora
