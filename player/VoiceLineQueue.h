#pragma once

// The hero's queue of voice lines: each a sound cue (also the key of its
// subtitle) and a hint key (a text shown on screen, or empty), started one at a
// time with a quiet gap after whatever he last said.

#include <deque>
#include <string>

struct VoiceLine {
  std::string cue;
  std::string hintKey;
};

class VoiceLineQueue {
 public:
  // Appends the line unless the last queued one has the same cue or the same hint
  // key (two empty keys count as the same), or the cue is the one playing now.
  // False when it was dropped.
  bool Queue(const std::string& cue, const std::string& hintKey, const std::string& playingCue);
  // One frame. While he speaks (a line or a quip plays) the quiet time is held at
  // quietSeconds. Otherwise it runs down, and once it is out the front line is taken
  // into `line`, the quiet time starts again and true is returned.
  bool Step(float frameTime, bool speaking, float quietSeconds, VoiceLine& line);
  // Empties the queue; the quiet time is quietSeconds while he still speaks, else 0.
  void Clear(bool speaking, float quietSeconds);

  const std::deque<VoiceLine>& GetLines() const { return lines_; }
  float quietTime = 0.0f;
  bool busy = false;

 private:
  std::deque<VoiceLine> lines_;
};
