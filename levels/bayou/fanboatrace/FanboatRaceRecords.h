#pragma once

// The race's best times as the save game keeps them (in the "jimmysfanboat" area
// block), how the race shows times, and the best-race submission.

#include <string>

#include "core/ProgressRecords.h"

class TextData;

// The installed records: reads and gives back the best times of the race state.
// The bayou installs one at start-up.
class FanboatRaceRecordBook : public FanboatRaceRecords {
 public:
  FanboatRaceRecordBook();
  ~FanboatRaceRecordBook() override;

  // "bestrace" and "bestlap", read the way the save writes them whatever the
  // locale; a missing or unreadable value is 0.
  void Read(const TextData& block) override;
  float GetBestRace() const override;
  float GetBestLap() const override;
  // The core empties the progress table for another game.
  void Clear() override;
  // Forgets both best times.
  static void Reset();
};

// bestRace = time when there is none yet or the time is smaller.
void SubmitRaceTime(float time);

// "%02d:%02d.%d" of minutes, seconds and tenths, each truncated.
std::string FormatRaceTime(float seconds);
// A best time: "--:--.-" while none (not above 0).
std::string FormatRecordTime(float seconds);
// The gap line: '+' or '-', then the time of |gap|; never reads zero (tenths 1).
std::string FormatRaceGap(float gap);
