#include "foundation/LanguageText.h"

#include "foundation/Strings.h"
#include "platform/UserLocale.h"

namespace {

bool StartsWithLanguage(std::string_view name, char first, char second) {
  if (name.size() < 3) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // Linux locales write "de_AT" where the Windows name is "de-AT".
  return lower(name[0]) == first && lower(name[1]) == second && (name[2] == '-' || name[2] == '_');
}

}  // namespace

std::string GetLanguageCode() {
  // The store client never runs on this platform, so its game language is
  // never available and the locale decides.
  return LanguageCodeForLocale(platform::GetUserLocaleName());
}

std::string LanguageCodeForGameLanguage(std::string_view gameLanguage) {
  if (gameLanguage == "french") return "fr";
  if (gameLanguage == "german") return "de";
  if (gameLanguage == "spanish") return "es";
  return "en";
}

std::string LanguageCodeForLocale(std::string_view localeName) {
  if (StartsWithLanguage(localeName, 'f', 'r')) return "fr";
  if (StartsWithLanguage(localeName, 'd', 'e')) return "de";
  if (StartsWithLanguage(localeName, 'e', 's')) return "es";
  return "en";
}

std::u16string FormatClockTime(int hours, int minutes, int seconds) {
  const char* suffix = " AM";
  if (hours >= 12) {
    hours -= 12;
    suffix = " PM";
  }
  if (hours == 0) hours = 12;
  if (seconds < 0) return FormatWideString("%02i:%02i%s", hours, minutes, suffix);
  return FormatWideString("%02i:%02i:%02i%s", hours, minutes, seconds, suffix);
}

std::u16string FormatDate(int year, int month, int day) {
  return FormatWideString("%02i/%02i/%04i", month, day, year);
}
