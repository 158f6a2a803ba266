// The hero's voice-line queue: which lines it keeps and the quiet gap between them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/VoiceLineQueue.h"

namespace {

std::vector<std::string> Cues(const VoiceLineQueue& queue) {
  std::vector<std::string> cues;
  for (const VoiceLine& line : queue.GetLines()) cues.push_back(line.cue + "|" + line.hintKey);
  return cues;
}

TEST(VoiceLineQueue, RepeatsOfTheLastCueOrKeyAndTheLinePlayingAreDropped) {
  struct Case {
    const char* name;
    std::vector<VoiceLine> queued;
    const char* playing;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"the same cue twice", {{"a", "k1"}, {"a", "k2"}}, "", {"a|k1"}},
      // Two keyless lines count as repeats: the second is lost.
      {"different cues, empty keys", {{"a", ""}, {"b", ""}}, "", {"a|"}},
      {"different keys", {{"a", "k1"}, {"b", "k2"}}, "", {"a|k1", "b|k2"}},
      {"the cue playing now", {{"a", "k1"}, {"b", "k2"}}, "b", {"a|k1"}},
      {"only the last entry counts", {{"a", "k1"}, {"b", "k2"}, {"a", "k3"}}, "", {"a|k1", "b|k2", "a|k3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VoiceLineQueue queue;
    for (const VoiceLine& line : c.queued) queue.Queue(line.cue, line.hintKey, c.playing);
    EXPECT_EQ(Cues(queue), c.kept);
  }
}

TEST(VoiceLineQueue, ALineStartsOnlyAfterTheQuietTimeThatFollowsSpeech) {
  constexpr float kQuiet = 3.5f;
  constexpr float kStep = 0.25f;
  VoiceLineQueue queue;
  queue.Queue("first", "k1", "");
  queue.Queue("second", "k2", "");
  VoiceLine line;
  ASSERT_TRUE(queue.Step(kStep, false, kQuiet, line));
  EXPECT_EQ(line.cue, "first");
  EXPECT_FLOAT_EQ(queue.quietTime, kQuiet);

  // While the first plays the gap is held full and he is busy.
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(queue.Step(kStep, true, kQuiet, line));
  EXPECT_TRUE(queue.busy);
  // After it ends: 13 steps of 0.25 s leave 0.25 s, the 14th starts the next line.
  for (int i = 0; i < 13; ++i) EXPECT_FALSE(queue.Step(kStep, false, kQuiet, line)) << i;
  EXPECT_FALSE(queue.busy);
  ASSERT_TRUE(queue.Step(kStep, false, kQuiet, line));
  EXPECT_EQ(line.cue, "second");
  EXPECT_EQ(line.hintKey, "k2");
  EXPECT_TRUE(queue.GetLines().empty());
}

TEST(VoiceLineQueue, ClearingKeepsTheGapOnlyWhileHeStillSpeaks) {
  VoiceLineQueue queue;
  queue.Queue("a", "", "");
  queue.Clear(true, 3.5f);
  EXPECT_TRUE(queue.GetLines().empty());
  EXPECT_FLOAT_EQ(queue.quietTime, 3.5f);
  queue.Clear(false, 3.5f);
  EXPECT_FLOAT_EQ(queue.quietTime, 0.0f);
}

}  // namespace
