#include "objects/WaterRegionMain.h"

#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "foundation/TextData.h"
#include "foundation/math/Plane.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "particles/TorvaParticleManager.h"
#include "render/assets/MaterialCache.h"
#include "render/effects/TorvaWaterNode.h"
#include "render/models/ModelCache.h"
#include "scene/RegionTrigger.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "world/collision/CollisionBsp.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_SCRIPT(WaterRegionMain);

namespace {


const GatorModel* LoadedModel(const TorvaWaterNode* water) {
  if (water == nullptr) return nullptr;
  const GatorModel* model = water->GetModel().Get();
  return model != nullptr && model->IsLoaded() ? model : nullptr;
}

}  // namespace

WaterRegionMain::WaterRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}

WaterRegionMain::~WaterRegionMain() = default;

TorvaWaterNode* WaterRegionMain::GetWater() const {
  const TorvaSceneNode* node = GetNode();
  return node != nullptr && node->HasLiveChild(water_) ? water_ : nullptr;
}

void WaterRegionMain::LoadVariables(const TextData& section) {
  materialId = section.GetInt("materialid", 0);
  density = static_cast<float>(section.GetFloat("waterdensity", 1.0));
  fieldSize = section.GetInt("waterfieldsize", 32);
  model = GetSavedString(section, "model", "");
  safeDepth = static_cast<float>(section.GetFloat("watersafedepth", 0.05));

  MaterialHandle material;
  if (MaterialCache* materials = GetMaterialCache(); materials != nullptr && materialId != 0) {
    material = materials->Get(std::to_string(materialId));
  }
  ModelHandle modelHandle;
  if (ModelCache* models = GetModelCache(); models != nullptr && !model.empty()) modelHandle = models->Get(model);

  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  // A reloaded block keeps its one water node; the node cannot change its model or
  // material, so a different one replaces it.
  TorvaWaterNode* water = GetWater();
  if (water != nullptr && !(water->GetModel() == modelHandle && water->GetMaterial() == material)) {
    water->Destroy();
    water = nullptr;
  }
  if (water == nullptr) {
    water_ = new TorvaWaterNode(modelHandle, material, density, static_cast<float>(fieldSize));
    node->AddChild(water_);
  }
  FitToModel();
}

void WaterRegionMain::FitToModel() {
  TorvaSceneNode* node = GetNode();
  TorvaWaterNode* water = GetWater();
  if (node == nullptr || water == nullptr) return;
  auto* region = dynamic_cast<RegionTrigger*>(node);
  const GatorModel* gator = LoadedModel(water);
  if (gator == nullptr) {
    water->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    if (region != nullptr) region->SetEnabled(false);
    return;
  }

  const BoundingBox& box = gator->GetBoundingBox();
  const Vector3 size = box.max - box.min;
  const Vector3 centre = box.min + size * 0.5f;
  const Vector3 regionPosition(centre.x, centre.y - safeDepth, centre.z);
  if (region != nullptr) {
    // The plane keeps the region's own turn while the node itself stands straight;
    // a second fit (the node already straight) keeps the first turn.
    if (!fitted_) {
      planeRotation_ = *node->GetRotation();
      fitted_ = true;
    }
    // Its inverse turn becomes the conjugate of this over its length.
    region->SetOrientedShape(regionPosition, planeRotation_, size, false);
  }
  node->SetRotation(Quaternion());
  node->SetPosition(regionPosition);
  // The model is in world coordinates: the water node stays at the origin.
  water->SetPosition(Vector3(-centre.x, safeDepth - centre.y, -centre.z));
}

const CollisionBsp* WaterRegionMain::FindWaterTree() const {
  const GatorModel* gator = LoadedModel(GetWater());
  if (gator == nullptr || !gator->HasCollisionParts()) return nullptr;
  for (uint32_t bone = 0; bone < gator->GetBoneCount(); ++bone) {
    const CollisionBsp* tree = gator->GetCollisionPart(bone);
    if (tree != nullptr && tree->IsLoaded()) return tree;
  }
  return nullptr;
}

void WaterRegionMain::OnExit(TorvaSceneNode* node) {
  TorvaSceneNode* self = GetNode();
  if (node == nullptr || self == nullptr) return;
  // Sinking through the plane beside the water mesh (an island, a bay) is no drowning;
  // without a tree to ask there is no water to drown in.
  const CollisionBsp* tree = FindWaterTree();
  if (tree == nullptr) return;
  const Vector3 up = self->GetRotation()->Rotate(Vector3(0.0f, 1.0f, 0.0f));
  const Vector4 plane = PlaneFromPointNormal(*self->GetPosition(), up);
  const Vector3 normal = plane.XYZ();
  const Vector3 p = *node->GetPosition();
  const Vector3 start = p - normal * PlaneDistance(plane, p) + normal;
  const RefHandle<CollisionHit> hit = tree->TraceSegment(start, p, 0);
  if (!hit || hit->flags == 0) return;

  if (node == GetCritterManagerInterface().GetHero() && GetGlobals().taddoImmortal == 0) {
    const Vector3 splash(p.x, self->GetPosition()->y, p.z);
    PlaySound("vsplash", 32, node, true, 0.0f, 0.0f);
    if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
      particles->SpawnEffectAt("taddoWaterSplash", splash);
    }
    HeroInterface& hero = CoreServices::GetHero();
    hero.GetFields().waterDeath = true;
    hero.StartDeath();
    return;
  }
  if (TorvaScript* script = node->GetScript()) script->HandleMessage(this, kMessageWater, 0);
}

std::string WaterRegionMain::SaveVariables() {
  std::string out = TorvaScript::SaveVariables();
  // Without the variables' leading tabs; the reader trims them either way.
  out += "model = " + EncodeSavedString(model) + ";\n";
  return out;
}

void WaterRegionMain::SetNode(TorvaSceneNode* node) {
  TorvaSceneNode* old = GetNode();
  const bool carry = node != nullptr && node != old && old != nullptr && old->HasLiveChild(water_);
  TorvaScript::SetNode(node);
  if (!carry) return;
  node->AddChild(water_);
  FitToModel();
}
