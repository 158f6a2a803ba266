#include "render/world/FogZone.h"

#include "foundation/TextData.h"

FogZone::FogZone(const TextData& section) : TorvaSceneNode(kKindFogZone) {
  SetName(section.GetName());
  SetFlags(kFogZoneFlags, true, false);
}
