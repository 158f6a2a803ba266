#pragma once

// A particle effect description in text data, as torva_flybuild reads it:
//
//   Flags = 2;                     effect flags (1 static bounds, 2 remove when done,
//   Duration = 3;                  4 limited duration) and the duration in seconds
//   Force = 0  0 -9.8 0;           an effect-wide force record (repeatable), below
//   [Emitter]                      one section per emitter, in order
//   {
//     Position = x y z;  Rotation = x y z w;       the record's place (quaternion)
//     Surface = 2;                 0 none, 1 point, 2 sphere, 3 ellipse, 4 ring,
//                                  5 plane, 6 aligned sphere
//     Flags = 0x50;                emitter flags
//     MaxParticles = 100;  Burst = 10;  MaxSize = 1;
//     Bounds = minx miny minz maxx maxy maxz;
//     A = min max;  B = min max;  Rate = min max;  Life = min max;  Cone = min max;
//     Speed = min max;  Alpha = min max;  Frame = min max;  Size = min max;
//     EndAlpha = ...;  EndFrame = ...;  EndSize = ...;             two numbers each
//     Offset = x y z x y z;  Angles = ...;  Colour = ...;  EndColour = ...;  six each
//     Pivot = x y z;  Normal = x y z;  Acceleration = x y z;
//     Kind5 = 2;                   a target's controller kind (0 none, 1 min-max,
//                                  2 linear, 3 cubic); targets 5..12 default to 1
//     Texture = smoke.dds;         repeatable, in order
//     Force = 1  0 0.5 0  2;       repeatable
//     [Controller]                 repeatable; its kind also becomes the target's kind
//     {
//       Target = 5;  Kind = 2;  Loop = 0;  Channels = 1;
//       Keys0 = time value in out  time value in out ...;  Keys1 = ...;  Keys2 = ...;
//     }
//   }
//
// Forces: "type numbers...": 0 ax ay az; 1 wind x y z, speed limit; 2 restitution,
// height; 3 cone, strength, axis x y z, centre x y z; 4 strength, inner, outer,
// centre x y z. Any other type is written with its numbers from offset 4 on.

#include <string>

#include "tools/databuild/DataBuilder.h"
#include "tools/flybuild/FlyBuilder.h"

class TextData;

// Fills the description from the text data; false (with the reason) on a malformed value.
bool ReadFlyDescription(const TextData& source, FlyDescription& description, std::string* error = nullptr);

// The data builder's entry: ".fly.tdf" descriptions of the form above build ".fly" effects.
bool BuildFlyEffect(const TextData& description, const DataBuildSource& source, std::vector<uint8_t>& out,
                    DataBuildError& error);
void RegisterFlyBuilders(DataBuilderRegistry& registry);
