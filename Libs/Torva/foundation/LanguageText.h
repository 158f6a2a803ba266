#pragma once

// The language to show and the clock and date texts of the HUD and the save
// screens, in a fixed 12-hour, month-first form.

#include <string>
#include <string_view>

// "fr", "de", "es" or "en". Without the store client's game language it goes
// by the user's locale.
std::string GetLanguageCode();

// The store client's game language: "french", "german" and "spanish" exactly;
// anything else is English.
std::string LanguageCodeForGameLanguage(std::string_view gameLanguage);

// A locale name such as "de-AT" or "de_AT.UTF-8": the language letters in
// either case followed by '-' or '_'. A bare "fr" has no region and is English.
std::string LanguageCodeForLocale(std::string_view localeName);

// "hh:mm AM" or, when seconds >= 0, "hh:mm:ss PM". Hours from 12 drop by 12
// once and hour 0 shows as 12; nothing above 23 is folded further.
std::u16string FormatClockTime(int hours, int minutes, int seconds);

// "mm/dd/yyyy".
std::u16string FormatDate(int year, int month, int day);
