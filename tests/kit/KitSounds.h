#pragma once

// What the kit's tests hear: the stems of the sounds the game plays.

#include <cstddef>
#include <functional>
#include <set>
#include <string>

#include "foundation/Strings.h"
#include "kit/GameKit.h"

// A sound's file name, lower case, up to its first dot: "game:/…/gdmattack.wav" is "gdmattack".
inline std::string SoundStem(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  return ToLower(file.substr(0, file.find('.')));
}

// The stems of the sounds playing now join `heard`.
inline void ListenTo(const GameKit& kit, std::set<std::string>& heard) {
  for (const KitSound& sound : kit.PlayingSounds()) heard.insert(SoundStem(sound.name));
}

// Steps until `done`, listening after every frame.
inline bool StepListening(GameKit& kit, std::set<std::string>& heard, const std::function<bool()>& done,
                          int limit) {
  return kit.StepUntil(
      [&] {
        ListenTo(kit, heard);
        return done();
      },
      limit);
}
