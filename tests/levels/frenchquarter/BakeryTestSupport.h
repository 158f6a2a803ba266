/*
 * Adds to main street's fixture the things bakery scripts look up by name: stub clips, constant
 * waves, a camera, locators and two small models. SetUp runs the base set-up first, because what
 * follows is put into the engine, sound and camera managers that exist by then. The clips and
 * models carry just enough data to load and to have a length or a size. Tests read back what is
 * playing from the sound nodes that hang under a scene node.
 */
#pragma once

// The bakery without its zone files: main street's fixture (clocked engine, critter
// manager, the hero, cameras, locators, a recording voice) with the bakery's clips,
// sounds, the blender's camera and the three monster places.

#include <string>
#include <vector>

#include "levels/frenchquarter/MainstreetTestSupport.h"
#include "levels/frenchquarter/bakery/OvenMain.h"
#include "scene/SoundNode.h"

namespace bakery_test {

inline const char* const kBakeryClips[] = {
    "blender_spinStart", "blender_spinCycle", "blender_spinTaddo", "taddo_blenderexit", "taddo_reaction_blender",
    "oven_doorOpen", "gingerdeadman_oven", "gingerdeadman_idle", "gingerdeadman_walk", "gingerdeadman_damage",
    "gingerdeadman_damageSpinAttack001", "gingerdeadman_attack01", "flourSack_walk", "flourSack_stuck",
    "flourSack_fall", "scale_taddoOn", "scale_taddoOff", "scale_sackOn", "scale_sackOff", "doorStorageRoom_open"};

inline const char* const kBakerySounds[] = {"qb_blendstr", "qb_blendrun", "qb_vgrind", "qb_blendstp", "qb_taddopop",
                                            "qb_conveyor", "gdmgrowl01", "gdmgrowl02", "gdmattack", "gdmdamage",
                                            "gdmdeath", "monsterpoof", "qb_sacktaduc", "qb_vscale", "qb_sacscale",
                                            "qb_doorpartial", "qb_doorOpen"};

class BakeryFixture : public mainstreet_test::MainstreetFixture {
 protected:
  void SetUp() override {
    MainstreetFixture::SetUp();
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const char* name : kBakeryClips) {
      AnimBuilder builder;
      builder.duration = mainstreet_test::kClipSeconds;
      // One track whose scale stays at 1 is enough: the clip moves nothing, and tests depend on
      // its name and its length.
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(std::string(name) + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);
    for (const char* name : kBakerySounds) {
      // The wave is stored under the normalised name, so the plain names in the list above must go
      // through the same step as a look-up does.
      auto wave = std::make_unique<WaveAsset>(sound->NormaliseName(name));
      ASSERT_TRUE(wave->LoadFromImage(MakeConstantWave(4800, 1000)));
      sound->Insert(std::move(wave));
    }
    auto* camera = new GameCam();
    Scene().AddNode(camera, 0);
    ASSERT_TRUE(GetCameraManager()->AddCamera("camera_blender", camera));
    ReadLocators(
        "[Locators] { [locator_monsterA] { Location = 2 0 0; } [locator_monsterB] { Location = 0 0 2; }"
        " [locator_monsterC] { Location = -2 0 0; } [locator_flourOnScale] { Location = 0 0.5 4; } }");
    // The counter is reached without an object and so outlives a test; zeroing it keeps one test's
    // count from leaking into the next.
    OvenMain::NameCounter() = 0;
    // The hero's pieces (six bones) and a gingerdead man 0.2 wide and 0.6 high.
    if (GetModelCache() == nullptr) ownModels_ = std::make_unique<ModelCache>(nullptr);
    ModelCache* models = GetModelCache();
    ASSERT_NE(models, nullptr);
    ModelBuilder pieces = gator_node_test::ChainModel(6);
    pieces.skinnedBones = static_cast<uint16_t>(pieces.bones.size());
    auto giblets = std::make_unique<GatorModel>(models->NormaliseName("taddo_giblets_base"));
    ASSERT_TRUE(giblets->LoadFromImage(pieces.Build(), nullptr));
    models->Insert(std::move(giblets));
    ModelBuilder man = gator_node_test::ChainModel(1);
    man.cylinderRadius = 0.2f;
    man.cylinderHalfHeight = 0.3f;
    auto ginger = std::make_unique<GatorModel>(models->NormaliseName("GingerDeadMan_base"));
    ASSERT_TRUE(ginger->LoadFromImage(man.Build(), nullptr));
    models->Insert(std::move(ginger));
  }

  void TearDown() override {
    MainstreetFixture::TearDown();
    // The cache goes after the base tear-down, so it still exists while the base takes its own
    // things down.
    ownModels_.reset();
  }


  // What the named sound nodes under the node play.
  static std::vector<std::string> SoundsUnder(const TorvaSceneNode* node) {
    std::vector<std::string> names;
    if (node == nullptr) return names;
    for (const TorvaSceneNode* child : node->GetChildren()) {
      if (dynamic_cast<const SoundNode*>(child) != nullptr && child->IsAlive()) names.push_back(ToLower(child->GetName()));
    }
    return names;
  }

 private:
  // Filled when no model cache existed at SetUp; otherwise it stays null and the models go into
  // the cache already there.
  std::unique_ptr<ModelCache> ownModels_;
};

}  // namespace bakery_test
