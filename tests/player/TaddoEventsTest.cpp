// What the hero's clips tell his main script through their events: attack timing, the
// boomerang's release, and footprints in mud and moss.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "player/HeroTestSupport.h"
#include "player/TaddoMain.h"
#include "render/GatorNodeTestSupport.h"
#include "render/assets/MaterialCache.h"
#include "render/effects/Decal.h"
#include "scene/ScriptManager.h"
#include "world/CollideTestSupport.h"

namespace {

// The messages a node's script gets, as "<number>".
class NumberLog final : public TorvaScript {
 public:
  // The log is taken by reference, so the vector has to outlive each message the node can still
  // receive.
  NumberLog(TorvaSceneNode* node, std::vector<int32_t>& log) : TorvaScript(node), log_(log) {}
  void HandleMessage(TorvaScript*, int32_t number, MessageArgument) override { log_.push_back(number); }

 private:
  std::vector<int32_t>& log_;
};

class TaddoEvents : public hero_test::HeroMainFixture {
 protected:
  void SetUp() override {
    HeroMainFixture::SetUp();
    materials = std::make_unique<MaterialCache>();
  }
  void TearDown() override {
    // The fixture's own teardown comes first, while the model that the hero's handle was built
    // from still exists; the model and then the materials go after it, the reverse of how they
    // were made.
    HeroMainFixture::TearDown();
    model.reset();
    materials.reset();
  }

  // The decals under the root.
  std::vector<Decal*> Footprints() const {
    std::vector<Decal*> found;
    for (TorvaSceneNode* child : root->GetChildren()) {
      // Only direct children of the root are looked at, and the cast drops everything that is not
      // a decal.
      if (auto* decal = dynamic_cast<Decal*>(child)) found.push_back(decal);
    }
    return found;
  }

  std::unique_ptr<MaterialCache> materials;
  // Owned by the fixture and not by the test body, because the hero keeps a handle to it until
  // teardown.
  std::unique_ptr<GatorModel> model;
};

TEST_F(TaddoEvents, TriggerEventsOpenTheComboWindowAndEndTheAttack) {
  // The spin goes first: the window must still be closed after its event, so the slap's event
  // alone accounts for it being open below.
  main->SetState(TaddoMain::kSpin);
  main->OnAnimationEvent("triggerstart", 1.0f, 0.0f, 0);
  EXPECT_FALSE(main->comboWindowOpen);
  main->SetState(TaddoMain::kSlap);
  main->OnAnimationEvent("triggerstart", 1.0f, 0.0f, 0);
  EXPECT_TRUE(main->comboWindowOpen);

  struct Case {
    int32_t state;
    bool stillAttacking;
  };
  for (const Case& c : {Case{TaddoMain::kSlap, true}, Case{TaddoMain::kHeadslamImpact, false}}) {
    SCOPED_TRACE(c.state);
    main->SetState(c.state);
    // Both flags are set by hand after the state change, each opposite to what the event may do.
    // Without this the second case would start with the first one's ended trigger and pass for
    // nothing.
    main->attackTriggerEnded = false;
    main->attackInProgress = true;
    main->OnAnimationEvent("triggerend", 1.0f, 0.0f, 0);
    EXPECT_TRUE(main->attackTriggerEnded);
    EXPECT_EQ(main->attackInProgress, c.stillAttacking);
  }
}

TEST_F(TaddoEvents, TheThrowLetsTheBoomerangGoAsTheEventComesOnInTheThrowOnly) {
  std::vector<int32_t> heard;
  auto* boomerang = new Critter();
  boomerang->SetName("boomerang");
  boomerang->AttachScript(new NumberLog(boomerang, heard));
  hero->AddChild(boomerang);
  hero->boomerang = boomerang;
  struct Case {
    int32_t state;
    float value;
    float previous;
    bool released;
  };
  // Only the rise from 0 to 1 during the throw releases. A value held at 1, a fall back to 0, and
  // the same rise while idle each fail one part of that condition.
  const Case cases[] = {{TaddoMain::kThrow, 1.0f, 0.0f, true},
                        {TaddoMain::kThrow, 1.0f, 1.0f, false},
                        {TaddoMain::kThrow, 0.0f, 1.0f, false},
                        {TaddoMain::kIdle, 1.0f, 0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " " << c.value << " after " << c.previous);
    main->SetState(c.state);
    // Only what the event does (without its clip here, the throw's entry lets go itself).
    heard.clear();
    main->OnAnimationEvent("throw", c.value, c.previous, 0);
    EXPECT_EQ(heard, c.released ? std::vector<int32_t>{25} : std::vector<int32_t>{});
  }
  // The log is a local of this body while the node stays under the hero, so the hero's pointer to
  // it is dropped before the log goes.
  hero->boomerang = nullptr;
}

TEST_F(TaddoEvents, AFootprintIsLeftOnlyInMudOrMoss) {
  // His model: one bone at his feet.
  model = std::make_unique<GatorModel>("taddo.gator");
  ASSERT_TRUE(model->LoadFromImage(gator_node_test::ChainModel(1).Build(), nullptr));
  hero->SetModel(ModelHandle(model.get()));
  hero->Update(0);
  hero->Update(1);
  auto mud = std::make_unique<TextureAsset>("footprint_mud");
  auto moss = std::make_unique<TextureAsset>("footprint_mossgrass");
  main->footprintMud = TextureHandle(mud.get());
  main->footprintMoss = TextureHandle(moss.get());
  struct Case {
    const char* ground;
    uint32_t flags;
    const TextureAsset* texture;
  };
  // The four floors share the low bit and differ from 0x10000 up: 2 there is mud, 5 moss, 1 grass
  // and 0 plain. Grass shows that a nonzero ground value is not enough for a print.
  const Case cases[] = {{"mud", 0x20001, mud.get()},
                        {"moss", 0x50001, moss.get()},
                        {"grass", 0x10001, nullptr},
                        {"plain", 0x1, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ground);
    SetWorld(collide_test::MakeFloor(0.0f, 5.0f, c.flags));
    main->OnAnimationEvent("trigger_footprint", 1.0f, 0.0f, 0);
    const std::vector<Decal*> prints = Footprints();
    ASSERT_EQ(prints.size(), c.texture != nullptr ? 1u : 0u);
    if (c.texture == nullptr) continue;
    EXPECT_EQ(prints[0]->GetTexture().Get(), c.texture);
    // The floor is at y = 0, so the print lies 0.005 above it.
    EXPECT_NEAR(prints[0]->GetWorldPosition().y, 0.005f, 1e-4f);
    EXPECT_FLOAT_EQ(prints[0]->GetScale()->x, 0.075f);
    EXPECT_FLOAT_EQ(prints[0]->GetLifetime(), 4.0f);
    // Destroyed and flushed before the next floor; otherwise the moss case would count the mud
    // print too and find two.
    prints[0]->Destroy();
    Flush();
  }
  // Nothing under the foot within reach: no print.
  hero->SetWorldPosition(Vector3(0.0f, 1.0f, 0.0f));
  main->OnAnimationEvent("trigger_footprint", 1.0f, 0.0f, 0);
  EXPECT_TRUE(Footprints().empty());
  // The textures are locals of this body, but the script lives until teardown, so its handles are
  // emptied first.
  main->footprintMud = TextureHandle();
  main->footprintMoss = TextureHandle();
}

TEST_F(TaddoEvents, HisGlowFlagFollowsThePowerGlow) {
  // True before false, so the flag is seen to be cleared again and not just set.
  for (bool glow : {true, false}) {
    hero->powerGlow = glow;
    main->UpdateJumpAndHits();
    EXPECT_EQ(hero->TestFlags(0x10), glow);
  }
}

}  // namespace
