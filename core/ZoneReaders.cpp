// The readers that turn a zone's sections into scene objects during a level
// load: zone numbers, area settings, the sky, objects, particles, ambient
// sounds and cameras.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/AmbientSound.h"
#include "core/FrameworkInterface.h"
#include "core/Globals.h"
#include "core/LevelFramework.h"
#include "core/LevelManager.h"
#include "core/RandomFloatInRange.h"
#include "core/ZoneDataReports.h"
#include "core/ZoneNameMap.h"
#include "foundation/FileSystem.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/math/Color.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "render/effects/TorvaSky.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelCache.h"
#include "scene/AreaLoadServices.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationCache.h"
#include "world/AnimationClip.h"

namespace {

constexpr float kDefaultFarPlane = 10000.0f;
constexpr float kDefaultFog = 100000.0f;
constexpr float kWorldScale = 0.01f;
constexpr float kDefaultCameraFov = 1.3f;
constexpr float kDefaultSoundRange = 500.0f;
constexpr int32_t kDefaultSoundVolume = 100;
// Effects made from level data update only while drawn.
constexpr uint32_t kFlagUpdateWhenDrawn = 0x400;
// Sent to a dust mote when it is made.
constexpr int32_t kMessageMoteMade = 20;

void PumpZoneScreen(LoadScreen* screen) { AreaLoadServices::Get().PumpLoadScreen(screen); }

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && ToLower(text.substr(0, prefix.size())) == ToLower(prefix);
}

// The text after the last '/' or '\'.
std::string FileNamePart(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Object types name asset files: none may reach outside the level's folders.
bool IsSafeAssetName(std::string_view name) {
  return !name.empty() && name.find_first_of(":/\\") == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

SceneManager* GetScene() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? engine->GetSceneManager() : nullptr;
}

void AddUnderRoot(TorvaSceneNode* node) {
  if (SceneManager* scene = GetScene()) scene->AddNode(node, 0);
}

ModelHandle FindModel(std::string_view name) {
  ModelCache* cache = GetModelCache();
  return cache != nullptr ? cache->Get(name) : ModelHandle();
}

AnimationCache* GetAnimations() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
}

// A clip that may be missing without a report.
AssetHandle<AnimationClip> FindClipQuietly(std::string_view name) {
  AnimationCache* cache = GetAnimations();
  if (cache == nullptr) return {};
  const bool report = cache->reportMissing;
  cache->reportMissing = false;
  AssetHandle<AnimationClip> clip = cache->Get(name);
  cache->reportMissing = report;
  return clip;
}

// A type ending in digits ("crate01") is an instance of the type without them, unless the
// whole type is a class of its own ("bead2", a bigger bead): then it keeps its digits.
std::string ObjectClassName(const std::string& type) {
  if (NodeTypeRegistry::Instance().IsRegistered(type) || ScriptManager::Instance().IsClassRegistered(type + "Main")) {
    return type;
  }
  return StripTrailingDigits(type);
}

// Location and Rotation of a block, identity when absent.
Vector3 ReadBlockLocation(const TextData& block) { return block.GetVector3("Location", Vector3{0.0f, 0.0f, 0.0f}); }
Quaternion ReadBlockRotation(const TextData& block) {
  const Vector4 q = block.GetVector4("Rotation", Vector4{0.0f, 0.0f, 0.0f, 1.0f});
  return Quaternion{q.x, q.y, q.z, q.w};
}

void ReadColour(const TextData& section, std::string_view key, float out[3]) {
  const Vector3 c = section.GetVector3(key, Vector3{out[0], out[1], out[2]});
  out[0] = c.x;
  out[1] = c.y;
  out[2] = c.z;
}

// One line for the objects a zone left out because their models were not found, naming the
// level's model bundle when that is what is missing.
void ReportObjectsWithoutModel(const CurrentLevel& level, int32_t count, const std::string& firstModel) {
  const std::string bundle = DataFilePath(level.levelPath + "\\Common\\ModelsAndAnims.hot");
  std::error_code error;
  const bool bundleThere = std::filesystem::is_regular_file(bundle, error);
  std::fprintf(stderr, "taddo: the zone \"%s\" left out %d objects whose models are missing (the first \"%s\")%s%s\n",
               level.areaName.c_str(), static_cast<int>(count), firstModel.c_str(), bundleThere ? "" : ": ",
               bundleThere ? "" : (bundle + " is missing").c_str());
}

}  // namespace

void LevelManager::ReadZones(CurrentLevel& level, const TextData& world) {
  const TextData& zones = *world.FindSection("Zones");
  for (const TextDataValue* value : zones.GetValues()) {
    // The first number given for a name stays.
    level.zoneMap.emplace(value->GetName(), value->GetInt());
  }
}

void LevelManager::ReadAreaSettings(CurrentLevel& level, const TextData& world) {
  const TextData& settings = *world.FindSection("Settings");
  const float farPlane = static_cast<float>(settings.GetFloat("areafarplane", kDefaultFarPlane)) * kWorldScale;
  const float fogNear = static_cast<float>(settings.GetFloat("areafognear", kDefaultFog)) * kWorldScale;
  const float fogFar = static_cast<float>(settings.GetFloat("areafogfar", kDefaultFog)) * kWorldScale;
  float fogColour[3] = {0.0f, 0.0f, 0.0f};
  ReadColour(settings, "areafogcolor", fogColour);

  SceneManager* scene = GetScene();
  RootNode* root = scene != nullptr ? scene->GetRoot() : nullptr;
  if (root != nullptr && fogFar - fogNear > 0.0f) {
    root->fogNear = fogNear;
    root->fogFar = fogFar;
    root->fogStart = fogNear;
    root->fogFactor = farPlane / (fogFar - fogNear);
    root->fogColor = Vector3ToColor(Vector3{fogColour[0] / 255.0f, fogColour[1] / 255.0f, fogColour[2] / 255.0f});
  }
  CoreServices::GetLevelFramework().SetCameraFarPlane(farPlane);

  level.skyName = settings.GetString("sky", "sky_" + FileNamePart(level.levelPath));
  level.skyEffect = settings.GetString("skyEffect", "");

  if (settings.FindValue("areataddoambient", true) != nullptr) {
    float ambient[3] = {0.0f, 0.0f, 0.0f};
    ReadColour(settings, "areataddoambient", ambient);
    for (int i = 0; i < 3; ++i) level.heroAmbientColour[i] = ambient[i] / 255.0f;
  } else {
    for (int i = 0; i < 3; ++i) level.heroAmbientColour[i] = GetGlobals().taddoAmbientColor[i];
  }
}

void LevelManager::ReadSky(CurrentLevel& level, const std::string& /*zone*/) {
  const Globals& globals = GetGlobals();
  const ModelHandle sky = IsSafeAssetName(level.skyName) ? FindModel(level.skyName + "_base") : ModelHandle();
  if (sky.Get() != nullptr) {
    const ModelHandle bottom = FindModel(level.skyName + "_cloudPlane_bottom_base");
    const ModelHandle top = FindModel(level.skyName + "_cloudPlane_top_base");
    auto* node = new TorvaSky(sky, bottom, top);
    node->cloudOffset = globals.cloudVertOffset;
    node->topScrollSpeed[0] = globals.cloudSpeedUTop;
    node->topScrollSpeed[1] = globals.cloudSpeedVTop;
    node->bottomScrollSpeed[0] = globals.cloudSpeedUBottom;
    node->bottomScrollSpeed[1] = globals.cloudSpeedVBottom;
    node->cloudTiling[0] = static_cast<float>(globals.cloudTileCountU);
    node->cloudTiling[1] = static_cast<float>(globals.cloudTileCountV);
    node->dayNight = ToLower(level.skyEffect) == "daynightsky";
    AddUnderRoot(node);
  }
  SetSkyEnabled(globals.systemEnableSky != 0);
}

void LevelManager::ReadObjects(CurrentLevel& level, const TextData& zoneState, LoadScreen* screen) {
  level.progress.ClustersRemaining = 0;
  level.progress.JugsRemaining = 0;
  FrameworkInterface& framework = CoreServices::GetFramework();
  LevelFramework& objects = CoreServices::GetLevelFramework();
  bool heroStartSet = false;
  // Objects left out for want of their model: said once the zone's objects are read.
  int32_t withoutModel = 0;
  std::string firstMissingModel;

  const TextData& section = *zoneState.FindSection("Objects");
  for (const auto& child : section.GetChildren()) {
    const TextData& block = *child;
    PumpZoneScreen(screen);
    const std::string& blockName = block.GetName();
    const std::string instanceName = block.GetString("instancename", "");
    const size_t underscore = blockName.rfind('_');
    std::string type = underscore == std::string::npos ? blockName : blockName.substr(0, underscore);
    if (!type.empty()) type[0] = static_cast<char>(ToLower(type.substr(0, 1))[0]);

    if (StartsWithIgnoringCase(type, "DustCluster")) {
      ++level.progress.ClustersRemaining;
      TorvaSceneNode* node = framework.SpawnCritterFromData("DustCluster", "DustCluster", "DustCluster",
                                                            FindModel("dustBag_base"), block);
      if (node == nullptr) continue;
      const AssetHandle<AnimationClip> idle = FindClipQuietly("dustBag_idle");
      objects.SetIdleClip(node, idle);
      if (auto* gator = dynamic_cast<GatorNode*>(node); gator != nullptr && idle.Get() != nullptr) {
        gator->SetAnimation(idle, true, false);
      }
      objects.SetDataNames(node, blockName, instanceName);
      node->SetRotation(Quaternion());
      AddCritterToNameMap(instanceName, node->GetName());
    } else if (StartsWithIgnoringCase(type, "dustmote")) {
      ++level.progress.ClustersRemaining;
      TorvaSceneNode* node = framework.SpawnCritterFromData("dustmote", "dustmote", "dustmote", ModelHandle(), block);
      if (node == nullptr) continue;
      objects.SetDataNames(node, blockName, instanceName);
      AddCritterToNameMap(instanceName, node->GetName());
      if (TorvaScript* script = node->GetScript()) script->HandleMessage(nullptr, kMessageMoteMade, MessageArgument());
    } else if (type == "taddo") {
      if (heroStartSet) continue;
      heroStartSet = true;
      level.heroStartFound = true;
      level.heroStartPosition = ReadBlockLocation(block);
      level.heroStartRotation = ReadBlockRotation(block);
      level.heroStartZone = block.GetInt("Zone", 0);
    } else {
      if (!IsSafeAssetName(type)) continue;
      const ModelHandle model = FindModel(type + "_base.gator");
      PumpZoneScreen(screen);
      if (model.Get() == nullptr) {
        if (withoutModel++ == 0) firstMissingModel = type + "_base.gator";
        continue;
      }
      const std::string className = ObjectClassName(type);
      TorvaSceneNode* node = framework.SpawnCritterFromData(instanceName.empty() ? type : instanceName, className,
                                                            className.c_str(), model, block);
      if (node == nullptr) continue;
      objects.SetDataNames(node, blockName, instanceName);
      AddCritterToNameMap(instanceName, node->GetName());
      auto* gator = dynamic_cast<GatorNode*>(node);
      if (gator != nullptr) {
        const float range = static_cast<float>(block.GetFloat("soundrange", kDefaultSoundRange)) * kWorldScale;
        const float volume = static_cast<float>(block.GetInt("soundvolume", kDefaultSoundVolume)) / 100.0f;
        gator->SetSoundSettings(range, volume, gator->GetSoundFlags());
      }
      const AssetHandle<AnimationClip> idle = FindClipQuietly(type + "_idle.anim");
      PumpZoneScreen(screen);
      if (idle.Get() == nullptr) continue;
      objects.SetIdleClip(node, idle);
      if (gator != nullptr && gator->GetAnimation() == nullptr) {
        gator->SetAnimation(idle, true, false);
        AnimationInstanceRef playing = gator->GetAnimation();
        if (playing != nullptr && !block.GetBool("NonRandomIdle", false)) {
          playing->SetTime(RandomFloatInRange(0.0f, idle.Get()->GetDuration()));
        }
      }
    }
  }
  if (withoutModel > 0) ReportObjectsWithoutModel(level, withoutModel, firstMissingModel);
}

void LevelManager::ReadParticles(CurrentLevel& /*level*/, const TextData& world, LoadScreen* screen) {
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  const TextData& section = *world.FindSection("Particles");
  for (const auto& child : section.GetChildren()) {
    const TextData& block = *child;
    PumpZoneScreen(screen);
    if (particles == nullptr) continue;
    std::string name = block.GetString("instancename", "");
    if (name.empty()) name = block.GetName();
    FireFlyNode* effect =
        particles->SpawnEffectInZone(name, block.GetName(), block.GetInt("Zone", 0), block.GetBool("autostart", true));
    if (effect == nullptr) continue;
    effect->SetPosition(ReadBlockLocation(block));
    effect->SetRotation(ReadBlockRotation(block));
    effect->SetFlags(kFlagUpdateWhenDrawn, true, false);
  }
}

void LevelManager::ReadAmbientSounds(CurrentLevel& /*level*/, const TextData& world, LoadScreen* screen) {
  const TextData& section = *world.FindSection("AmbientSounds");
  for (const auto& child : section.GetChildren()) {
    PumpZoneScreen(screen);
    AmbientSound::CreateFromData(*child);
  }
}

void LevelManager::ReadCameras(CurrentLevel& /*level*/, const std::string& /*levelPath*/, const TextData& world) {
  const TextData& section = *world.FindSection("Cameras");
  for (const auto& child : section.GetChildren()) {
    const TextData& block = *child;
    std::string name = block.GetString("instancename", "");
    if (name.empty()) name = block.GetName();
    const Quaternion q = ReadBlockRotation(block);
    const Quaternion rotation = Quaternion::FromDirection(q.Rotate(Vector3{0.0f, 0.0f, -1.0f}));
    const Vector3 up = q.Rotate(Vector3{0.0f, 1.0f, 0.0f});
    const float fov = static_cast<float>(block.GetFloat("FOV", kDefaultCameraFov));
    TorvaSceneNode* camera = CoreServices::GetLevelFramework().AddAnimCamera(
        name, ReadBlockLocation(block), rotation, up, fov, block.GetInt("Animated", 0) != 0);
    if (camera == nullptr) continue;
    // An unregistered block class still gives a plain script.
    const std::string ownClass = name + "Main";
    camera->AttachScriptByName(ScriptManager::Instance().IsClassRegistered(ownClass) ? ownClass
                                                                                    : block.GetName() + "Main");
  }
}
