#pragma once

// Sound descriptions, text data, mixed into PCM wave files. A wave is 8- or 16-bit PCM, mono
// or stereo; a "PAAD" chunk puts its samples at byte 72, where a bundle's wave must have them.
//
// ".wav.tdf":
//   SampleRate = 22050;     8000..48000
//   Channels = 1;           1 or 2
//   Bits = 16;              8 or 16
//   Duration = 2;           seconds, the whole wave (up to 600)
//   Volume = 1;             the mix's gain; the sum is clipped to full scale
// then voices, mixed together, each in a section:
//   [Tone]  { Wave = sine; Frequency = 440; Glide = 880; ... }   Wave: sine, square, saw,
//           triangle; Glide, when given, is the frequency the tone slides to by its end
//   [Noise] { Seed = 3; Smooth = 0.8; ... }                       white noise, Smooth 0..0.99
//           low-passes it
//   [Tune]  { Wave = triangle; Beat = 0.25; Notes = C4 E4 G4:2 . C5; ... }   note
//           names (C, C#, Db .. B with octave 0..8), ":n" for n beats, "." a beat's rest
// and every voice takes
//   Start = 0;  Length = 1;  Volume = 0.5;  Pan = 0;    seconds, gain, -1 left .. 1 right
//   Attack = 0.01;  Decay = 0;  Sustain = 1;  Release = 0.05;    the envelope, in seconds
//   and the sustain level; in a [Tune] it shapes every note
// A voice without Length lasts to the end of the wave. Voices past the end are cut there.

#include <cstdint>
#include <vector>

#include "tools/databuild/DataBuilder.h"

struct WavePcm {
  std::uint32_t sampleRate = 22050;
  std::uint16_t channels = 1;
  std::uint16_t bits = 16;
  // Interleaved samples in -1..1.
  std::vector<float> samples;
};

// The RIFF bytes: "fmt ", a "PAAD" chunk that puts the samples at byte 72, then "data".
std::vector<std::uint8_t> WritePcmWave(const WavePcm& wave);

bool BuildWave(const TextData& description, const DataBuildSource& source, std::vector<std::uint8_t>& out,
               DataBuildError& error);

// ".wav.tdf" -> ".wav".
void RegisterSoundBuilders(DataBuilderRegistry& registry);
