#pragma once

// Clip descriptions, built into "ANIM" clips.
//
// ".anim.tdf": tracks, one per bone in bone order, and event tracks.
//   Duration = 2;                    default: the last key time of any channel or event
//   [Tracks]
//   {
//     [root]                         the name only documents the bone
//     {
//       Translation = x y z;         constants of three channels; also Rotation (Euler
//                                    angles, radians) and Scale (default 1 1 1)
//       RotationY = 0:0 1:0.5 2:0;   one channel's keys, time:value, ascending times;
//                                    channels: TranslationX/Y/Z, RotationX/Y/Z, ScaleX/Y/Z,
//                                    Extra (default 0); a single key is a constant
//       Smooth = 1;                  keys joined by smooth curves (default 0: straight lines)
//     }
//   }
//   [Events]
//   {
//     [sound_croak] { Keys = 0:0 0.5:1 1:0; Bone = 1; Flags = 2; }
//                                    a step track named by its section (the events a model
//                                    node acts on: "sound_<sound>", "particle_<effect>",
//                                    "textureswap_<texture>_<replacement>", "rumble_<pattern>",
//                                    "visibility", "trigger_light"); Bone and Flags default 0
//   }
//
// ".campath.tdf": a camera path, one track of positions and Euler angles.
//   Duration = 6;                    default: the last key's time
//   Smooth = 1;                      default 1
//   Key = time  x y z  rx ry rz;     one per line, ascending times, at least one

#include <cstdint>
#include <string>
#include <vector>

#include "tools/animbuild/AnimBuilder.h"
#include "tools/databuild/DataBuilder.h"

class TextData;

// Fill `clip` from a description; false with `error` (line and reason) when it is bad.
bool ReadClipDescription(const TextData& description, const std::string& text, AnimBuilder& clip,
                         DataBuildError& error);
bool ReadCameraPathDescription(const TextData& description, const std::string& text, AnimBuilder& clip,
                               DataBuildError& error);

// The ".anim.tdf" -> ".anim" and ".campath.tdf" -> ".campath" builders.
bool BuildClipDescription(const TextData& description, const DataBuildSource& source,
                          std::vector<std::uint8_t>& out, DataBuildError& error);
bool BuildCameraPathDescription(const TextData& description, const DataBuildSource& source,
                                std::vector<std::uint8_t>& out, DataBuildError& error);

void RegisterClipBuilders(DataBuilderRegistry& registry);
