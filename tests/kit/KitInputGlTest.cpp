// The kit's pad and keys drive the game on the OpenGL device (offscreen) as they drive it on
// the headless window: a new game's hero walked through the courtyard by the keys, then by
// the pad on to its first power icon. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "kit/KitCourtyardWalk.h"
#include "kit/KitGlSupport.h"
#include "platform/Window.h"
#include "player/Taddo.h"
#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"

namespace {

TEST(KitInputGl, TheKeysAndThePadWalkTheHeroThroughTheCourtyard) {
  OffscreenGl gl;
  FileTestFolder folder;
  GameKit kit;
  TorvaRenderer* renderer = nullptr;
  if (!StartNewGameOnScreen(kit, folder, {"16:9", 320, 180}, 1, renderer)) {
    GTEST_SKIP() << "no OpenGL 4.5 device: " << kit.Error();
  }
  ASSERT_EQ(TorvaEngine::Instance()->GetWindow()->GetBackend(), platform::WindowBackend::Sdl);
  ASSERT_TRUE(kit.StepUntilLoaded());
  ASSERT_EQ(kit.CurrentZone(), "courtyard");
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  auto* hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->onGround && hero->controlEnabled; }, 240));

  // A second on the keys toward the gap in the west wall.
  const Vector3 start = hero->GetWorldPosition();
  for (int frame = 0; frame < 60; ++frame) {
    kit_autopilot::KeysToward(kit, hero->GetWorldPosition(), Vector3(1.0f, 0.0f, 12.0f));
    ASSERT_TRUE(kit.Step());
  }
  kit_autopilot::LetGoOfTheKeys(kit);
  ASSERT_TRUE(kit.Step(10));
  EXPECT_TRUE(TorvaEngine::Instance()->GetInputManager()->IsKeyboardMouseActive());
  // He starts slowly: half a unit in the second.
  EXPECT_GT(kit_courtyard::FlatDistance(hero->GetWorldPosition(), start), 0.2f);

  // The pad takes him the rest of the way, into the icon's cutscene.
  ASSERT_TRUE(kit_autopilot::Walk(kit, {Vector3(1.0f, 0.0f, 12.0f), Vector3(-3.0f, 0.0f, 12.0f)}, [&] {
    return kit_courtyard::Running<FirstZumboIconCutscene>(kit, "FirstZumboIconCutscene") != nullptr;
  }, 1200)) << "he stopped at " << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z;
  EXPECT_FALSE(TorvaEngine::Instance()->GetInputManager()->IsKeyboardMouseActive());
}

}  // namespace
