// The pause legend's keys: the first character of a localized text, and the control column
// for the keyboard or a pad.
#include "ui/HelpUI.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "UiTestSupport.h"
#include "core/LocalizedStrings.h"
#include "foundation/Strings.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"

namespace {

TEST(HelpKeys, AKeyIsTheTextsFirstCharacterUpperCasedWhenItIsAnAsciiLetterOrDigit) {
  struct Case {
    const char16_t* text;
    int key;
  };
  for (const Case& c : {Case{u"Quit Level", 'Q'}, Case{u"sortir", 'S'}, Case{u"3 options", '3'},
                        Case{u"\u00C9chap", '?'}, Case{u" Quit", '?'}, Case{u"", '?'}, Case{u"[Y] quit", '?'},
                        Case{nullptr, '?'}}) {
    EXPECT_EQ(HelpUI::KeyOfText(c.text, '?'), c.key) << (c.text != nullptr ? ToNarrow(c.text) : "null");
  }
}

using HelpLegendTest = ui_test::UiFixture;

// With our data's English texts: "Quit Level" and "Options" give Q and O, the pad's words
// are its glyphs. Switching the device switches the column at the next call.
TEST_F(HelpLegendTest, TheLegendNamesKeysForTheKeyboardAndButtonGlyphsForAPad) {
  LocalizedStrings& strings = GetLocalizedStrings();
  strings.LoadGameStrings();
  ASSERT_EQ(std::u16string(strings.GetString("helpexit", false)), u"Quit Level");
  EXPECT_EQ(HelpUI::GetQuitKey(), 'Q');
  EXPECT_EQ(HelpUI::GetOptionsKey(), 'O');

  for (int round = 0; round < 2; ++round) {
    input->SetActiveDevice(input->devices[InputDevice::kKeyboardMouseIndex].get());
    EXPECT_EQ(HelpUI::GetControlTexts(), (std::array<std::u16string, 3>{u"Q", u"O", u"Esc"}));
    input->SetActiveDevice(input->devices[0].get());
    EXPECT_EQ(HelpUI::GetControlTexts(), (std::array<std::u16string, 3>{u"\u0103", u"\u0102", u"\u0104"}));
  }
}

}  // namespace
