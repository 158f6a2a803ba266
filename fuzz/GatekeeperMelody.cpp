// The harp puzzle's melody and note timing rows: any text gives bars 0..5, phrase ends that
// rise to the melody's length, and one time a piece; nothing reads past a table.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "levels/cryptcity/gatekeeperjam/GatekeeperMelody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  GatekeeperMelody melody;
  melody.Parse(text);
  if (melody.phraseCount != melody.phraseEnds.size()) std::abort();
  size_t last = 0;
  for (const uint8_t end : melody.phraseEnds) {
    if (end <= last || end > melody.notes.size()) std::abort();
    last = end;
  }
  if (last != melody.notes.size()) std::abort();
  for (const uint8_t note : melody.notes) {
    if (note > 5) std::abort();
  }
  size_t pieces = 1;
  for (const char c : text) pieces += c == ',' ? 1 : 0;
  const std::vector<float> times = ParseGatekeeperNoteTimes(text);
  if (times.size() != pieces) std::abort();
  for (const float t : times) {
    if (!(t >= 0.0f)) std::abort();
  }
  return 0;
}
