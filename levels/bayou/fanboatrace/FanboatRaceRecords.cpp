/*
 * Reads the saved best race and lap times, keeps the better race time, and turns times into
 * display text. The record book stores nothing itself: its methods read and write
 * FanboatRaceState, and its one static instance makes itself known through CoreServices. Zero
 * means "no record" throughout, from a failed parse through SubmitRaceTime to the dashes of
 * FormatRecordTime.
 */
#include "levels/bayou/fanboatrace/FanboatRaceRecords.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "foundation/TextData.h"
#include "levels/bayou/fanboatrace/FanboatRaceState.h"

namespace {

// A saved best time as the save writes it ("%f" in the C locale); anything that
// is not a finite, non-negative number reads as none.
float ReadFanboatRecordTime(const TextData& block, std::string_view key) {
  const std::string text = block.GetString(key, "");
  const char* first = text.data();
  const char* last = text.data() + text.size();
  while (first != last && (*first == ' ' || *first == '\t')) ++first;
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
  if (first != last && *first == '+') ++first;
  float value = 0.0f;
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  if (error != std::errc() || end == first) return 0.0f;
  const char* rest = end;
  while (rest != last && (*rest == ' ' || *rest == '\t')) ++rest;
  // The whole text must be a number: "12.5 " reads as 12.5, but "12.5x" reads as none.
  if (rest != last) return 0.0f;
  // The general format also parses "inf" and "nan", which would otherwise pass as times.
  if (!std::isfinite(value) || value < 0.0f) return 0.0f;
  return value;
}

// The truncated parts of a time; a time past any race's length shows its largest.
struct FanboatTimeParts {
  int minutes = 0;
  int seconds = 0;
  int tenths = 0;
};

// Truncates rather than rounds: 83.47 splits into 1 minute, 23 seconds and 4 tenths. The limit
// keeps the minutes to two digits and the casts within int. A negative time gives negative parts,
// so FormatRaceGap passes the absolute value.
FanboatTimeParts SplitFanboatTime(float t) {
  constexpr float kLongest = 99.0f * 60.0f + 59.9f;
  if (!std::isfinite(t)) t = 0.0f;
  if (t > kLongest) t = kLongest;
  if (t < -kLongest) t = -kLongest;
  FanboatTimeParts parts;
  parts.minutes = static_cast<int>(std::trunc(t / 60.0f));
  const float rest = t - 60.0f * static_cast<float>(parts.minutes);
  parts.seconds = static_cast<int>(std::trunc(rest));
  parts.tenths = static_cast<int>(std::trunc((rest - static_cast<float>(parts.seconds)) * 10.0f));
  return parts;
}

FanboatRaceRecordBook gFanboatRaceRecordBook;

}  // namespace

FanboatRaceRecordBook::FanboatRaceRecordBook() { CoreServices::SetFanboatRaceRecords(this); }

FanboatRaceRecordBook::~FanboatRaceRecordBook() {
  // Unregisters only itself, so a book that was registered later stays in place.
  if (&CoreServices::GetFanboatRaceRecords() == this) CoreServices::SetFanboatRaceRecords(nullptr);
}

void FanboatRaceRecordBook::Read(const TextData& block) {
  FanboatRaceState& race = GetFanboatRaceState();
  // A missing or unreadable entry overwrites the current record with zero, so no time survives
  // from a previously loaded save.
  race.bestLap = ReadFanboatRecordTime(block, "bestlap");
  race.bestRace = ReadFanboatRecordTime(block, "bestrace");
}

float FanboatRaceRecordBook::GetBestRace() const { return GetFanboatRaceState().bestRace; }

float FanboatRaceRecordBook::GetBestLap() const { return GetFanboatRaceState().bestLap; }

void FanboatRaceRecordBook::Clear() { Reset(); }

void FanboatRaceRecordBook::Reset() {
  FanboatRaceState& race = GetFanboatRaceState();
  race.bestLap = 0.0f;
  race.bestRace = 0.0f;
}

void SubmitRaceTime(float time) {
  FanboatRaceState& race = GetFanboatRaceState();
  // The first time is taken whatever it is; after that only a lower one counts, and a tie changes
  // nothing.
  if (race.bestRace == 0.0f || time < race.bestRace) race.bestRace = time;
}

std::string FormatRaceTime(float seconds) {
  const FanboatTimeParts parts = SplitFanboatTime(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d.%d", parts.minutes, parts.seconds, parts.tenths);
  return text;
}

std::string FormatRecordTime(float seconds) { return seconds > 0.0f ? FormatRaceTime(seconds) : "--:--.-"; }

std::string FormatRaceGap(float gap) {
  // The sign is taken from the gap itself, so it survives when the parts are small: -3.27 gives
  // "-00:03.2" and -0.04 gives "-00:00.1". An exact tie shows as "+00:00.1".
  const char sign = gap >= 0.0f ? '+' : '-';
  FanboatTimeParts parts = SplitFanboatTime(std::fabs(gap));
  // The line never reads zero.
  if (parts.minutes == 0 && parts.seconds == 0 && parts.tenths == 0) parts.tenths = 1;
  char text[32];
  std::snprintf(text, sizeof text, "%c%02d:%02d.%d", sign, parts.minutes, parts.seconds, parts.tenths);
  return text;
}
