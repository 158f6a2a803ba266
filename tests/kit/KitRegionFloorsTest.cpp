// Every box region of every zone in our data reaches 0.1 under the floor it stands on: the
// hero stands, lands and is set down on a floor within float noise of it, and a hero a hair
// under the floor must still be inside. A region that holds a heat shimmer draws its box and
// is entered at no height of its own, so it keeps its foot on the floor.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "SourceRoot.h"
#include "foundation/Strings.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "kit/GameKit.h"
#include "scene/RegionTrigger.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/TorvaScript.h"
#include "world/CollisionQueries.h"

namespace kit_region_floors {

constexpr float kBelowFloor = 0.1f;
// A region's foot this far over a floor misses a hero standing on it as well.
constexpr float kAboveFloor = 0.05f;
constexpr int kSamples = 5;

// Every zone the data folder holds: levels/<level>/Area_<zone>/world.hot.
std::vector<std::pair<std::string, std::string>> Zones() {
  std::vector<std::pair<std::string, std::string>> zones;
  const std::filesystem::path levels = GeneratedDataRoot() / "levels";
  for (const auto& level : std::filesystem::directory_iterator(levels)) {
    if (!level.is_directory()) continue;
    for (const auto& area : std::filesystem::directory_iterator(level.path())) {
      const std::string name = area.path().filename().string();
      if (name.rfind("Area_", 0) != 0 || !std::filesystem::exists(area.path() / "world.hot")) continue;
      zones.emplace_back(level.path().filename().string(), name.substr(5));
    }
  }
  std::sort(zones.begin(), zones.end());
  return zones;
}

void CollectBoxRegions(TorvaSceneNode& node, std::vector<RegionTrigger*>& out) {
  if (auto* region = dynamic_cast<RegionTrigger*>(&node)) {
    if (region->GetShape() == RegionTrigger::kShapeBox || region->GetShape() == RegionTrigger::kShapeOrientedBox) {
      out.push_back(region);
    }
  }
  for (TorvaSceneNode* child : node.GetChildren()) CollectBoxRegions(*child, out);
}

// Points spread over the box's lowest face, as the data places and turns it.
std::vector<Vector3> FootPoints(const RegionTrigger& region) {
  const Quaternion& turn = region.GetLoadedRotation();
  const Vector3 half = region.GetLoadedScale() * 0.5f;
  const float halves[3] = {half.x, half.y, half.z};
  int axis = 0;
  float sign = 1.0f;
  float lowest = 2.0f;
  for (int a = 0; a < 3; ++a) {
    for (float s : {-1.0f, 1.0f}) {
      Vector3 normal;
      (a == 0 ? normal.x : a == 1 ? normal.y : normal.z) = s;
      const float down = turn.Rotate(normal).y;
      if (down < lowest) {
        lowest = down;
        axis = a;
        sign = s;
      }
    }
  }
  const int u = (axis + 1) % 3;
  const int v = (axis + 2) % 3;
  std::vector<Vector3> points;
  for (int i = 0; i < kSamples; ++i) {
    for (int j = 0; j < kSamples; ++j) {
      float local[3];
      local[axis] = sign * halves[axis];
      local[u] = halves[u] * ((2.0f * i + 1.0f) / kSamples - 1.0f);
      local[v] = halves[v] * ((2.0f * j + 1.0f) / kSamples - 1.0f);
      points.push_back(region.GetLocation() + turn.Rotate(Vector3(local[0], local[1], local[2])));
    }
  }
  return points;
}

bool HoldsShimmer(const RegionTrigger& region) {
  const TorvaScript* script = region.GetScript();
  return script != nullptr && ToLower(script->GetClassName()) == "shimmerregionmain";
}

TEST(KitRegionFloors, EveryBoxRegionReachesUnderTheFloorItStandsOn) {
  GameKit kit;
  ASSERT_TRUE(kit.Start()) << kit.Error();
  const auto zones = Zones();
  ASSERT_GT(zones.size(), 40u);
  size_t checked = 0;
  for (const auto& [level, zone] : zones) {
    SCOPED_TRACE(level + "/" + zone);
    // Loaded by hand: this tests the zone's region data against its floors alone.
    ASSERT_TRUE(kit.LoadLevel(level, zone)) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    std::vector<RegionTrigger*> regions;
    CollectBoxRegions(*SceneServices::GetSceneManager()->GetRoot(), regions);
    for (const RegionTrigger* region : regions) {
      if (HoldsShimmer(*region)) continue;
      ++checked;
      for (const Vector3& foot : FootPoints(*region)) {
        // A floor of the world between a hair above the foot and a tenth less a hair under it.
        RefHandle<CollisionHit> hit;
        Collide(hit, foot + Vector3(0.0f, kBelowFloor - 1e-3f, 0.0f), foot - Vector3(0.0f, kAboveFloor, 0.0f), 0.0f,
                nullptr, kCollideSkipModels);
        // A start inside a solid floor meets it at once: the foot is deep enough there.
        if (!hit->IsHit() || hit->fraction <= 1e-4f || hit->Normal().y < 0.5f) continue;
        const float floor = foot.y + kBelowFloor - 1e-3f - (kBelowFloor - 1e-3f + kAboveFloor) * hit->fraction;
        ADD_FAILURE() << region->GetName() << ": its foot at " << foot.y << " over (" << foot.x << ", " << foot.z
                      << ") does not reach " << kBelowFloor << " under the floor at " << floor;
        break;
      }
    }
  }
  EXPECT_GT(checked, 100u);
}

}  // namespace kit_region_floors
