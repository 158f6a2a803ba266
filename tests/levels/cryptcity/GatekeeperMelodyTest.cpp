// The harp puzzle's melody: the sequence text read into notes and cumulative phrase
// ends, keeping only bars 0..5 and no empty phrase; the timing text read as seconds;
// and the zone script that rebuilds the melody at its first entry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GatekeeperTestSupport.h"
#include "core/CutsceneMusic.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperJamRegionMain.h"
#include "scene/SoundStreamer.h"

namespace {

using gatekeeper_test::GatekeeperFixture;

struct MelodyCase {
  const char* sequence;
  std::vector<uint8_t> notes;
  std::vector<uint8_t> ends;
};

TEST(GatekeeperMelody, TheSequenceGivesNotesAndCumulativePhraseEnds) {
  const MelodyCase cases[] = {
      {"00,1,2,33,444", {0, 0, 1, 2, 3, 3, 4, 4, 4}, {2, 3, 4, 6, 9}},
      // A group that adds no note makes no phrase.
      {"0,", {0}, {1}},
      {"", {}, {}},
      {",,", {}, {}},
      // What is no bar 0..5 is dropped, and a phrase of nothing else with it.
      {"0a,1", {0, 1}, {1, 2}},
      {"7,1", {1}, {1}},
      {"5,6,9,2", {5, 2}, {1, 2}},
  };
  for (const MelodyCase& c : cases) {
    GatekeeperMelody melody;
    melody.phraseEnds = {7};
    melody.notes = {3};
    melody.Parse(c.sequence);
    EXPECT_EQ(melody.notes, c.notes) << c.sequence;
    EXPECT_EQ(melody.phraseEnds, c.ends) << c.sequence;
    EXPECT_EQ(melody.phraseCount, c.ends.size()) << c.sequence;
  }
}

TEST(GatekeeperMelody, AnOverlongSequenceStopsAtTheTablesByteLimit) {
  GatekeeperMelody melody;
  melody.Parse(std::string(300, '1') + ",2");
  EXPECT_EQ(melody.notes.size(), 255u);
  EXPECT_EQ(melody.phraseEnds, std::vector<uint8_t>{255});
}

TEST(GatekeeperMelody, TheTimingIsReadAsMillisecondsPerPiece) {
  struct TimingCase {
    const char* timing;
    std::vector<float> seconds;
  };
  const TimingCase cases[] = {
      {"0,500,750,1000,1250,1500,1750,2000,2250", {0.0f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 2.25f}},
      // Leading digits only; a piece without any is 0.
      {"250ms,x,,40", {0.25f, 0.0f, 0.0f, 0.04f}},
      {"", {0.0f}},
  };
  for (const TimingCase& c : cases) {
    const std::vector<float> times = ParseGatekeeperNoteTimes(c.timing);
    ASSERT_EQ(times.size(), c.seconds.size()) << c.timing;
    for (size_t i = 0; i < times.size(); ++i) EXPECT_FLOAT_EQ(times[i], c.seconds[i]) << c.timing << " " << i;
  }
}

class GatekeeperZoneTest : public GatekeeperFixture {
 protected:
  GatekeeperJamRegionMain* MakeZone() {
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    Scene().AddNode(node, 0);
    auto* zone = new GatekeeperJamRegionMain(node);
    node->AttachScript(zone);
    return zone;
  }

  static std::string PreparedMusic() {
    const SoundStreamer* stream = GetCutsceneMusicStreamer();
    return stream != nullptr ? ToLower(stream->GetName()) : "";
  }
};

TEST_F(GatekeeperZoneTest, TheFirstEntryParsesTheMelodyOnceAndLaterEntriesTakeAChangedRow) {
  ReadLocators(false);
  GatekeeperJamRegionMain* zone = MakeZone();
  GetGlobals().gatekeeperNoteSequence = "12,3";
  zone->OnEnter(hero);
  EXPECT_EQ(GetGatekeeperMelody().notes, (std::vector<uint8_t>{1, 2, 3}));
  // Entering again without leaving reads nothing.
  GetGlobals().gatekeeperNoteSequence = "4";
  zone->OnEnter(hero);
  EXPECT_EQ(GetGatekeeperMelody().notes, (std::vector<uint8_t>{1, 2, 3}));
  zone->OnExit(hero);
  zone->OnEnter(hero);
  EXPECT_EQ(GetGatekeeperMelody().notes, std::vector<uint8_t>{4});
  EXPECT_EQ(GetGatekeeperMelody().phraseEnds, std::vector<uint8_t>{1});
}

TEST_F(GatekeeperZoneTest, TheMusicReadiedFollowsTheArrivalsFlyThroughAndALeftOverDoubleGoes) {
  for (const bool flown : {false, true}) {
    locators->Clear();
    ReadLocators(flown);
    Critter* leftOver = Make<gatekeeper_test::MessageLog>("taddopinhit")->GetCritter();
    MakeZone()->OnEnter(hero);
    EXPECT_FALSE(leftOver->IsAlive()) << flown;
    const std::string music = PreparedMusic();
    EXPECT_NE(music.find(flown ? "thegatesopen" : "gatekeeper_intro"), std::string::npos) << music;
    scene_delete_test::FlushSceneDeletes();
  }
}

}  // namespace
