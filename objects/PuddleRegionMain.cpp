/*
 * Reads a water region's settings and hangs one marker node under the region, asking GetPuddle on
 * each load whether it is still there.
 */
#include "objects/PuddleRegionMain.h"

#include <string>

#include "foundation/TextData.h"
#include "render/assets/MaterialCache.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(PuddleRegionMain);

PuddleRegionMain::PuddleRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}

PuddleRegionMain::~PuddleRegionMain() = default;

TorvaPuddle* PuddleRegionMain::GetPuddle() const {
  const TorvaSceneNode* node = GetNode();
  // puddle_ is not cleared when the child goes, so the pointer is handed out only after the node
  // confirms it as a live child.
  return node != nullptr && node->HasLiveChild(puddle_) ? puddle_ : nullptr;
}

void PuddleRegionMain::LoadVariables(const TextData& section) {
  materialId = section.GetInt("materialid", 0);
  density = static_cast<float>(section.GetFloat("waterdensity", 1.0));
  fieldSize = section.GetInt("waterfieldsize", 64);
  // Only warms the cache: the puddle itself keeps no material.
  if (MaterialCache* materials = GetMaterialCache(); materials != nullptr && materialId != 0) {
    materials->Get(std::to_string(materialId));
  }
  TorvaSceneNode* node = GetNode();
  // The settings above are refreshed on every load; only making a second puddle is skipped.
  if (node == nullptr || GetPuddle() != nullptr) return;
  puddle_ = new TorvaPuddle();
  node->AddChild(puddle_);
}
