/*
 * Turns two comma-separated tuning strings into the harp puzzle's data: bar numbers with
 * cumulative phrase ends, and note times in seconds.
 */
#include "levels/cryptcity/gatekeeperjam/GatekeeperMelody.h"

#include <limits>

namespace {

constexpr char kLastBar = '5';
// Both tables hold bytes: a longer melody is cut there.
constexpr size_t kMaxNotes = std::numeric_limits<uint8_t>::max();

}  // namespace

void GatekeeperMelody::Parse(std::string_view sequence) {
  phraseEnds.clear();
  notes.clear();
  phraseCount = 0;
  size_t lastEnd = 0;
  for (size_t i = 0; i <= sequence.size(); ++i) {
    // The end of the text closes a group just as a comma does. "01,23,,9" gives notes 0 1 2 3 and
    // ends 2 and 4; the empty group and the 9 add no note, so line up with no phrase.
    const bool groupEnds = i == sequence.size() || sequence[i] == ',';
    if (!groupEnds) {
      const char c = sequence[i];
      if (c >= '0' && c <= kLastBar && notes.size() < kMaxNotes) notes.push_back(static_cast<uint8_t>(c - '0'));
      continue;
    }
    if (notes.size() == lastEnd) continue;
    lastEnd = notes.size();
    phraseEnds.push_back(static_cast<uint8_t>(lastEnd));
    ++phraseCount;
  }
}

GatekeeperMelody& GetGatekeeperMelody() {
  static GatekeeperMelody melody;
  return melody;
}

std::vector<float> ParseGatekeeperNoteTimes(std::string_view timing) {
  std::vector<float> times;
  size_t start = 0;
  while (start <= timing.size()) {
    size_t end = timing.find(',', start);
    if (end == std::string_view::npos) end = timing.size();
    int64_t value = 0;
    // The limit is tested before each digit is added, so value stays below 1000000000.
    // "250,x,1500" gives 0.25, 0 and 1.5; an empty text still gives one 0.
    for (size_t i = start; i < end && timing[i] >= '0' && timing[i] <= '9' && value < 100000000; ++i) {
      value = value * 10 + (timing[i] - '0');
    }
    times.push_back(static_cast<float>(value) * 0.001f);
    start = end + 1;
  }
  return times;
}
