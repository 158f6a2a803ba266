#pragma once

// What main street's scripts share: the levels' look-ups, and the hero's glow flag.

#include <cstdint>

#include "levels/common/LevelLookups.h"

namespace mainstreet {

// The hero's node flag that follows his power glow.
inline constexpr uint32_t kGlowFlag = 0x10;

using level_common::Hero;
using level_common::FindCritter;
using level_common::TopScriptOf;
using level_common::SendTo;
using level_common::Clip;
using level_common::Sound;
using level_common::Model;
using level_common::PlayClip;
using level_common::FindLocator;
using level_common::PlaceAt;
using level_common::SetHidden;
using level_common::QueueSoundSubtitle;
using level_common::SubtitleKey;
using level_common::SpawnSavedHidden;

}  // namespace mainstreet
