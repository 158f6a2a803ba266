/*
 * Keeps one heat shimmer node under a region and moves its tuning values between the level text
 * and the node. The shimmer itself holds the pass values and the hidden flag, so loading writes
 * them into it and saving reads them back through GetPass. Each access goes through a live-child
 * check, which means the shimmer has to be attached before SetPass has any effect.
 */
#include "objects/ShimmerRegionMain.h"

#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"
#include "render/effects/HeatShimmer.h"
#include "scene/RegionTrigger.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(ShimmerRegionMain);

namespace {


Vector3 RegionExtent(const TorvaSceneNode* node) {
  const auto* region = dynamic_cast<const RegionTrigger*>(node);
  return region != nullptr ? region->GetSize() : Vector3();
}

// Up to six numbers over the defaults, as the level text gives them.
void ReadPass(const TextData& section, const char* key, const ShimmerRegionMain::PassValues& defaults,
              ShimmerRegionMain* script, int pass) {
  // A missing key leaves the pass as it is, so a reload without it keeps the values set earlier.
  const TextDataValue* value = section.FindValue(key, true);
  if (value == nullptr) return;
  // Short text keeps the defaults for the rest: "5 6" for the second pass gives 5, 6, 0, 0.87, 2,
  // 2.
  ShimmerRegionMain::PassValues values = defaults;
  TextDataParse::ScanFloats(value->GetText(), ' ', values.data(), static_cast<int>(values.size()));
  script->SetPass(pass, values);
}

void AppendPass(std::string& out, const char* key, const ShimmerRegionMain::PassValues& values) {
  out += key;
  out += " =";
  for (float v : values) {
    out += ' ';
    AppendFixedFloat(out, v);
  }
  out += ";\n";
}

}  // namespace

ShimmerRegionMain::ShimmerRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}

ShimmerRegionMain::~ShimmerRegionMain() = default;

HeatShimmer* ShimmerRegionMain::GetShimmer() const {
  const TorvaSceneNode* node = GetNode();
  return node != nullptr && node->HasLiveChild(shimmer_) ? shimmer_ : nullptr;
}

ShimmerRegionMain::PassValues ShimmerRegionMain::GetPass(int pass) const {
  PassValues values{};
  HeatShimmer* shimmer = GetShimmer();
  // Without a shimmer, or for a pass other than 0 and 1, the result is six zeros.
  if (shimmer == nullptr || pass < 0 || pass > 1) return values;
  for (int v = 0; v < HeatShimmer::kParameterCount; ++v) {
    // Each parameter row holds both passes side by side. For pass 1 and v = 2, values[4] and
    // values[5] come from parameters[2][2] and parameters[2][3].
    values[2 * v] = shimmer->parameters[v][2 * pass];
    values[2 * v + 1] = shimmer->parameters[v][2 * pass + 1];
  }
  return values;
}

void ShimmerRegionMain::SetPass(int pass, const PassValues& values) {
  HeatShimmer* shimmer = GetShimmer();
  if (shimmer == nullptr || pass < 0 || pass > 1) return;
  for (int v = 0; v < HeatShimmer::kParameterCount; ++v) {
    shimmer->parameters[v][2 * pass] = values[2 * v];
    shimmer->parameters[v][2 * pass + 1] = values[2 * v + 1];
  }
}

void ShimmerRegionMain::LoadVariables(const TextData& section) {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  // A second load (a reloaded block) keeps the one shimmer rather than stacking another.
  if (node == nullptr || !node->HasLiveChild(shimmer_)) {
    shimmer_ = new HeatShimmer(RegionExtent(node));
    node->AddChild(shimmer_);
  }
  // Repeated for a shimmer that was kept, since the region's size may differ from the one it was
  // built with.
  shimmer_->SetExtent(RegionExtent(node));
  // The saved switch is the inverse of the flag: shimmeron false hides the node, and a missing key
  // shows it.
  shimmer_->SetFlags(TorvaSceneNode::kFlagHidden, !section.GetBool("shimmeron", true), false);
  ReadPass(section, "shimmerpass1", kPass1Defaults, this, 0);
  ReadPass(section, "shimmerpass2", kPass2Defaults, this, 1);
}

std::string ShimmerRegionMain::SaveVariables() {
  std::string out = TorvaScript::SaveVariables();
  const HeatShimmer* shimmer = GetShimmer();
  if (shimmer == nullptr) return out;
  // Without the variables' leading tabs; the reader trims them either way.
  out += shimmer->TestFlags(TorvaSceneNode::kFlagHidden) ? "shimmeron = 0;\n" : "shimmeron = 1;\n";
  AppendPass(out, "shimmerpass1", GetPass(0));
  AppendPass(out, "shimmerpass2", GetPass(1));
  return out;
}

void ShimmerRegionMain::SetNode(TorvaSceneNode* node) {
  TorvaSceneNode* old = GetNode();
  // Checked against the old node before the base class switches over; passing the same node or
  // null moves nothing.
  if (node != nullptr && node != old && old != nullptr && old->HasLiveChild(shimmer_)) {
    node->AddChild(shimmer_);
    shimmer_->SetExtent(RegionExtent(node));
  }
  TorvaScript::SetNode(node);
}
