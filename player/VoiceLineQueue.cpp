/*
 * Starts the hero's queued voice lines one by one: Queue() adds at the back, and Step(), run once
 * per frame, hands out the front line after a quiet gap.
 */
#include "player/VoiceLineQueue.h"

bool VoiceLineQueue::Queue(const std::string& cue, const std::string& hintKey, const std::string& playingCue) {
  if (!lines_.empty() && (lines_.back().cue == cue || lines_.back().hintKey == hintKey)) return false;
  if (!playingCue.empty() && playingCue == cue) return false;
  lines_.push_back({cue, hintKey});
  return true;
}

bool VoiceLineQueue::Step(float frameTime, bool speaking, float quietSeconds, VoiceLine& line) {
  if (speaking) {
    quietTime = quietSeconds;
    busy = true;
    return false;
  }
  busy = false;
  // Runs on below 0 while nothing is queued, so a line added after a long silence starts at the
  // next step.
  quietTime -= frameTime;
  if (quietTime > 0.0f || lines_.empty()) return false;
  line = std::move(lines_.front());
  lines_.pop_front();
  quietTime = quietSeconds;
  return true;
}

void VoiceLineQueue::Clear(bool speaking, float quietSeconds) {
  lines_.clear();
  quietTime = speaking ? quietSeconds : 0.0f;
}
