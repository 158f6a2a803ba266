#pragma once

// The melody of the harp puzzle, rebuilt from GATEKEEPER_NOTE_SEQUENCE each time the
// zone is entered. Phrase k is the first phraseEnds[k] notes: every phrase repeats the
// melody from its start and adds its own group. Only bar numbers 0..5 are kept and a
// group that adds no note makes no phrase, so the ends rise strictly and the last one
// is the melody's length.

#include <cstdint>
#include <string_view>
#include <vector>

struct GatekeeperMelody {
  uint8_t phraseCount = 0;
  std::vector<uint8_t> phraseEnds;
  std::vector<uint8_t> notes;

  // Digits are bar numbers; each comma-separated group adds one phrase.
  void Parse(std::string_view sequence);
};

// The process-wide melody the jazz guy and the hero's jam script read.
GatekeeperMelody& GetGatekeeperMelody();

// GATEKEEPER_NOTE_TIMING in seconds: each comma-separated piece's leading digits as
// milliseconds (none gives 0).
std::vector<float> ParseGatekeeperNoteTimes(std::string_view timing);
