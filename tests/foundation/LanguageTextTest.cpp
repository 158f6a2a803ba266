/*
 * Checks how a language code is chosen and how times and dates are written. The code comes from an
 * exact game language name, from a locale string, or from the environment's locale variables, with
 * "en" as the fallback for whatever is not recognized. The environment test changes variables of
 * the whole process, so a scope object restores them after each case.
 */
#include "foundation/LanguageText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

TEST(LanguageText, GameLanguageIsMatchedExactly) {
  // Matching is case-sensitive and covers the whole word: "French" and "frenchx" both fall back to
  // "en".
  const std::pair<const char*, const char*> cases[] = {
      {"french", "fr"}, {"german", "de"}, {"spanish", "es"}, {"English", "en"},
      {"French", "en"}, {"frenchx", "en"}, {"", "en"},
  };
  for (const auto& [language, code] : cases) {
    EXPECT_EQ(LanguageCodeForGameLanguage(language), code) << language;
  }
}

TEST(LanguageText, LocaleNeedsLanguageAndRegion) {
  // The two language letters match in either case, but a '-' or '_' must follow directly. So "es_"
  // is enough even with nothing after it, while "fr" and "fr.UTF-8" give "en".
  const std::pair<const char*, const char*> cases[] = {
      {"de-AT", "de"},       {"de_AT.UTF-8", "de"}, {"DE-de", "de"}, {"fR_CA", "fr"},
      {"es-419", "es"},      {"es_", "es"},         {"fr", "en"},    {"fr.UTF-8", "en"},
      {"it_IT.UTF-8", "en"}, {"C", "en"},           {"POSIX", "en"}, {"", "en"},
      {"xfr-FR", "en"},
  };
  for (const auto& [locale, code] : cases) {
    EXPECT_EQ(LanguageCodeForLocale(locale), code) << locale;
  }
}

namespace {

// Sets or clears one environment variable for the life of a test.
class ScopedVariable {
 public:
  // Only the name pointer is kept, so the string must outlive the object; the callers pass
  // literals.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      // An empty string sets the variable to empty, which differs from a null value that removes
      // it.
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  // Empty when the variable was not set before, so the destructor can tell that from a variable
  // set to an empty string.
  std::optional<std::string> old_;
};

}  // namespace

TEST(LanguageText, LanguageCodeFollowsTheLocaleVariablesInOrder) {
  struct Case {
    const char* all;
    const char* messages;
    const char* lang;
    const char* code;
  };
  // The first variable with text wins; an empty one is passed over just like an unset one, as the
  // third case shows.
  const Case cases[] = {
      {"fr_FR.UTF-8", "de_DE.UTF-8", "es_ES.UTF-8", "fr"},
      {nullptr, "de_DE.UTF-8", "es_ES.UTF-8", "de"},
      {"", "", "es_MX.UTF-8", "es"},
      {nullptr, nullptr, nullptr, "en"},
  };
  for (const Case& c : cases) {
    ScopedVariable all("LC_ALL", c.all);
    ScopedVariable messages("LC_MESSAGES", c.messages);
    ScopedVariable lang("LANG", c.lang);
    EXPECT_EQ(GetLanguageCode(), c.code) << c.code;
  }
}

TEST(LanguageText, ClockTimeUsesTwelveHours) {
  struct Case {
    int hours, minutes, seconds;
    std::u16string text;
  };
  // Seconds of -1 are left out. Hour 0 becomes 12 AM, and hours above 12 lose 12 without wrapping
  // round the day, so 25 is written as 13 PM.
  const Case cases[] = {
      {0, 5, -1, u"12:05 AM"},   {12, 0, -1, u"12:00 PM"},   {23, 59, 7, u"11:59:07 PM"},
      {11, 59, 59, u"11:59:59 AM"}, {1, 2, 0, u"01:02:00 AM"}, {25, 0, -1, u"13:00 PM"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatClockTime(c.hours, c.minutes, c.seconds), c.text) << c.hours << ":" << c.minutes;
  }
}

TEST(LanguageText, DateIsMonthFirst) {
  EXPECT_EQ(FormatDate(2017, 4, 21), u"04/21/2017");
  // The year is padded to four digits, so 999 becomes 0999.
  EXPECT_EQ(FormatDate(999, 12, 1), u"12/01/0999");
}
