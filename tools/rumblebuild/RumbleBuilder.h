#pragma once

// Rumble patterns (".rbl", text data) from descriptions: the pattern's own keys, checked, and
// written back in one fixed form with "Version = 1;" first.
//
//   Duration = 1.5;      seconds, above 0
//   SampleRate = 20;     samples a second, 1..1000 (10 when absent); at most 65535 samples
//   Looped = false;
//   [LeftMotor]          and/or [RightMotor]; a motor without a section stays still
//   {
//     pattern = sine;    fixed, random, sine, square, sawtoothleft, sawtoothright, adsr
//     min = 0;  max = 100;                 percent of full strength, 0..100
//     cyclelength = 0.5;  cycleoffset = 0; seconds; sine, square and the sawtooths need a
//                                          cycle length above 0
//     sustain = 60;  attacktime = 0.1;  decaytime = 0.1;  sustaintime = 1;  releasetime = 0.2;
//                                          adsr only; the times 0 or more
//   }

#include <cstdint>
#include <vector>

#include "tools/databuild/DataBuilder.h"

bool BuildRumblePattern(const TextData& description, const DataBuildSource& source, std::vector<std::uint8_t>& out,
                        DataBuildError& error);

// ".rbl.tdf" -> ".rbl".
void RegisterRumbleBuilders(DataBuilderRegistry& registry);
