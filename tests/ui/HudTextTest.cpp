#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "UiTestSupport.h"
#include "core/TaddoGameOptions.h"
#include "ui/HUDUI.h"
#include "ui/SubtitleParts.h"

namespace {

using ui_test::UiFixture;

struct SplitCase {
  std::u16string text;
  float seconds = 0.0f;
  std::vector<SubtitlePart> parts;
};

void ExpectParts(const std::vector<SubtitlePart>& got, const std::vector<SubtitlePart>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].text, want[i].text) << i;
    EXPECT_FLOAT_EQ(got[i].seconds, want[i].seconds) << i;
  }
}

TEST(SubtitleParts, SplitsTheTimedPartSyntax) {
  const SplitCase cases[] = {
      // A timed part uses up its time; the untimed rest takes what is left.
      {u"{a}1.5{b}", 4.0f, {{u"a", 1.5f}, {u"b", 2.5f}}},
      // A zero part takes the whole remaining total without using it up.
      {u"{a}0{b}2", 3.0f, {{u"a", 3.0f}, {u"b", 2.0f}}},
      {u"plain words", 2.0f, {{u"plain words", 2.0f}}},
      {u"no {braces} first", 2.0f, {{u"no {braces} first", 2.0f}}},
      {u"", 1.0f, {{u"", 1.0f}}},
      // White space before the number, an exponent, a sign.
      {u"{a} 2.5e-1{b}", 1.0f, {{u"a", 0.25f}, {u"b", 0.75f}}},
      {u"{a}+1{b}-1", 1.0f, {{u"a", 1.0f}, {u"b", -1.0f}}},
      // Only a '.' is a decimal point: "1,5" is 1 and then text.
      {u"{a}1,5{b}", 4.0f, {{u"a", 1.0f}, {u"b", 3.0f}}},
      // What is not a finite number is 0.
      {u"{a}1e999{b}", 4.0f, {{u"a", 4.0f}, {u"b", 4.0f}}},
      {u"{a}nan{b}", 4.0f, {{u"a", 4.0f}, {u"b", 4.0f}}},
      {u"{a}.{b}", 4.0f, {{u"a", 4.0f}, {u"b", 4.0f}}},
      // Text between a part's number and the next "{" is skipped.
      {u"{a}1 and then {b}", 4.0f, {{u"a", 1.0f}, {u"b", 3.0f}}},
      // An unclosed "{" ends the series.
      {u"{a", 4.0f, {}},
      {u"{a}1{b", 4.0f, {{u"a", 1.0f}}},
      {u"{}{}", 2.0f, {{u"", 2.0f}, {u"", 2.0f}}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    ExpectParts(SplitSubtitle(c.text, c.seconds), c.parts);
  }
}

// Long parts use up at most the whole float range: what is left for an untimed part stays
// finite, never an endless part.
TEST(SubtitleParts, WhatLongPartsLeaveStaysFinite) {
  const struct {
    std::u16string_view text;
    float rest;
  } cases[] = {
      {u"{a}3e38{b}3e38{c}", std::numeric_limits<float>::lowest()},
      {u"{a}-3e38{b}-3e38{c}", std::numeric_limits<float>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    const std::vector<SubtitlePart> parts = SplitSubtitle(c.text, 4.0f);
    ASSERT_EQ(parts.size(), 3u);
    for (const SubtitlePart& part : parts) EXPECT_TRUE(std::isfinite(part.seconds)) << part.seconds;
    EXPECT_EQ(parts[2].seconds, c.rest);
  }
}

// The process locale may use a comma: the times are read as the text writes them.
TEST(SubtitleParts, TimesAreReadWhateverTheProcessLocale) {
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  bool switched = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      switched = true;
      break;
    }
  }
  ExpectParts(SplitSubtitle(u"{a}1.5{b}", 4.0f), {{u"a", 1.5f}, {u"b", 2.5f}});
  if (switched) std::setlocale(LC_NUMERIC, previous.c_str());
}

class HudTextTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    MakeHud();
  }
  // Steps of 1/8 s, exact in binary.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame(0.125f, 0.125f);
  }
};

TEST_F(HudTextTest, AFortyCharacterLineStaysFourSecondsThenLeaves) {
  const std::u16string text(40, u'x');
  hud->AddOnScreenText(text, 0);
  ASSERT_EQ(hud->GetOnScreenLines().size(), 1u);
  EXPECT_FLOAT_EQ(hud->GetOnScreenLines()[0].timeLeft, 4.0f);
  Frames(31);
  EXPECT_TRUE(hud->HasOnScreenText(text));
  Frames(1);
  EXPECT_FALSE(hud->HasOnScreenText(text));
  // It fades and sinks out, then goes.
  ASSERT_EQ(hud->GetOnScreenLines().size(), 1u);
  const float y = hud->GetOnScreenLines()[0].y;
  Frames(2);
  ASSERT_EQ(hud->GetOnScreenLines().size(), 1u);
  EXPECT_GT(hud->GetOnScreenLines()[0].y, y);
  EXPECT_LT(hud->GetOnScreenLines()[0].alpha, 1.0f);
  Frames(8);
  EXPECT_TRUE(hud->GetOnScreenLines().empty());
}

TEST_F(HudTextTest, LinesPopOvershootSettleAndBob) {
  hud->AddOnScreenText(u"pop", 0);
  float highest = 0.0f;
  for (int i = 0; i < 64; ++i) {
    Frame(1.0f / 64.0f, 1.0f / 64.0f);
    highest = std::max(highest, hud->GetOnScreenLines()[0].scale);
  }
  const HUDUI::OnScreenLine& line = hud->GetOnScreenLines()[0];
  EXPECT_GT(highest, 1.0f);
  EXPECT_FLOAT_EQ(line.scale, 1.0f);
  EXPECT_FLOAT_EQ(line.alpha, 1.0f);
  EXPECT_GT(line.phase, 0.0f);
  // The pop made its effect under the HUD scene, once.
  EXPECT_NE(line.effect, nullptr);
  EXPECT_EQ(SoundsPlayed("textappears"), 1);
}

TEST_F(HudTextTest, ASecondLineSitsTwoRowsLowerAndRowsAreNotCompacted) {
  ASSERT_GT(hud->GetRowHeight(), 0.0f);
  hud->AddOnScreenText(u"short", 0);
  Frames(8);
  hud->AddOnScreenText(std::u16string(100, u'y'), 1);
  const float first = hud->GetOnScreenLines()[0].y;
  EXPECT_FLOAT_EQ(first, 810.0f);  // three quarters of the way down
  EXPECT_FLOAT_EQ(hud->GetOnScreenLines()[1].y - first, 2.0f * hud->GetRowHeight());
  // The first goes; a third still counts the lines listed, not the rows in use.
  Frames(40);
  ASSERT_EQ(hud->GetOnScreenLines().size(), 1u);
  hud->AddOnScreenText(u"third", 0);
  EXPECT_FLOAT_EQ(hud->GetOnScreenLines()[1].y, 810.0f + 2.0f * hud->GetRowHeight());
}

TEST_F(HudTextTest, TheHoldFlagStopsTheCountdownButNotThePop) {
  hud->holdOnScreenText = true;
  hud->AddOnScreenText(u"held", 0);
  Frames(80);
  ASSERT_EQ(hud->GetOnScreenLines().size(), 1u);
  EXPECT_FLOAT_EQ(hud->GetOnScreenLines()[0].timeLeft, 2.2f);
  EXPECT_FLOAT_EQ(hud->GetOnScreenLines()[0].scale, 1.0f);
  hud->holdOnScreenText = false;
  Frames(18);
  EXPECT_FALSE(hud->HasOnScreenText(u"held"));
}

TEST_F(HudTextTest, NarrowTextIsUtf8OfAnyLength) {
  std::string narrow = "\xC3\xA9t\xC3\xA9 ";
  while (narrow.size() < 600) narrow += "long ";
  hud->AddOnScreenTextNarrow(narrow, 0);
  const std::u16string& text = hud->GetOnScreenLines()[0].text;
  EXPECT_EQ(text.substr(0, 4), u"\u00e9t\u00e9 ");
  EXPECT_EQ(text.size(), narrow.size() - 2);
}

TEST_F(HudTextTest, ClearingWithTheFlagDestroysTheLinesEffects) {
  for (const bool destroyEffects : {false, true}) {
    SCOPED_TRACE(destroyEffects);
    hud->AddOnScreenText(u"a line", 0);
    Frames(4);
    TorvaSceneNode* effect = hud->GetOnScreenLines().back().effect;
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(hud->GetHudRoot()->HasLiveChild(effect));
    hud->ClearOnScreenText(destroyEffects);
    EXPECT_TRUE(hud->GetOnScreenLines().empty());
    EXPECT_EQ(hud->GetHudRoot()->HasLiveChild(effect), !destroyEffects);
    if (!destroyEffects) effect->Destroy();
  }
}

TEST_F(HudTextTest, SubtitlesQueueRunOneAtATimeAndTimeOutEvenWithTheOptionOff) {
  TaddoGameOptions& options = GetGameOptions();
  const int32_t saved = options.subtitles;
  for (const int32_t option : {1, 0}) {
    SCOPED_TRACE(option);
    options.subtitles = option;
    hud->QueueSubtitle(u"{first}1.5{second}", 4.0f);
    hud->QueueSubtitle(u"third", 0.5f);
    ASSERT_EQ(hud->GetSubtitles().size(), 3u);
    Frames(12);
    ASSERT_EQ(hud->GetSubtitles().size(), 3u);
    Frames(1);
    ASSERT_EQ(hud->GetSubtitles().size(), 2u);
    EXPECT_EQ(hud->GetSubtitles()[0].text, u"second");
    Frames(21);
    ASSERT_EQ(hud->GetSubtitles().size(), 1u);
    hud->DropSubtitle();
    EXPECT_TRUE(hud->GetSubtitles().empty());
    hud->DropSubtitle();
  }
  options.subtitles = saved;
}

TEST_F(HudTextTest, TextAndSubtitlesStandStillWhileThePauseIsOpen) {
  hud->AddOnScreenText(u"line", 0);
  hud->QueueSubtitle(u"words", 1.0f);
  hud->OpenPause();
  for (int i = 0; i < 40; ++i) Frame(0.125f, 0.125f);
  EXPECT_EQ(hud->GetSubtitles().size(), 1u);
  EXPECT_FLOAT_EQ(hud->GetOnScreenLines()[0].timeLeft, 2.2f);
  EXPECT_FLOAT_EQ(hud->GetOnScreenLines()[0].scale, 0.01f);
}

}  // namespace
