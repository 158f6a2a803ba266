// The all-seeing eye's overlay: the interface it hides and shows again, the
// pickups it reveals, and the eye camera making it.

#include "ui/EyeUI.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "CounterTestSupport.h"
#include "core/AchievementsTestSupport.h"
#include "core/HeroInterface.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/EyeCam.h"
#include "scene/InputDevice.h"

namespace {

using counter_test::CounterFixture;

// Every interface node under the root and whether it is hidden.
std::map<const TorvaSceneNode*, bool> InterfaceState(TorvaSceneNode* node, std::map<const TorvaSceneNode*, bool> out = {}) {
  if (node->GetKind() == TorvaSceneNode::kKindInterface) out[node] = node->TestFlags(TorvaSceneNode::kFlagHidden);
  for (TorvaSceneNode* child : node->GetChildren()) out = InterfaceState(child, std::move(out));
  return out;
}

TEST_F(CounterFixture, TheEyeHidesTheInterfaceAndShowsAgainExactlyWhatWasShown) {
  // An interface node of the main scene, and the HUD with its widgets outside it.
  auto* marker = new TorvaSceneNode(TorvaSceneNode::kKindInterface);
  root->AddChild(marker);
  Widget<UINode>("lives")->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  const auto state = [&] { return InterfaceState(hud.get(), InterfaceState(root)); };
  const auto before = state();
  ASSERT_GE(before.size(), 8u) << "the marker, the HUD and its widgets";
  int shown = 0;
  for (const auto& [node, hidden] : before) shown += hidden ? 0 : 1;
  ASSERT_GT(shown, 0);

  auto* eye = new EyeUI();
  for (const auto& [node, hidden] : state()) EXPECT_TRUE(hidden);
  root->AddChild(eye);
  Frame();
  eye->Detach();
  eye->Destroy();
  Flush();
  EXPECT_EQ(state(), before);
}

TEST_F(CounterFixture, TheEyeRevealsOnlyLiveShownEyeVisibleCritters) {
  auto* eye = new EyeUI();
  root->AddChild(eye);
  Critter* shown = critters.SpawnCritter("bead", "plain", nullptr, ModelHandle(), Vector3(), Quaternion(), 0);
  Critter* hidden = critters.SpawnCritter("page", "plain", nullptr, ModelHandle(), Vector3(), Quaternion(), 0);
  Critter* collected = critters.SpawnCritter("heart", "plain", nullptr, ModelHandle(), Vector3(), Quaternion(), 0);
  critters.SpawnCritter("crate", "plain", nullptr, ModelHandle(), Vector3(), Quaternion(), 0);  // not for the eye
  for (Critter* c : {shown, hidden, collected}) c->eyeVisible = true;
  hidden->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  collected->Kill(false);
  Frame();
  EXPECT_EQ(eye->revealed, (std::vector<Critter*>{shown}));
  eye->Detach();
  eye->Destroy();
}

TEST_F(CounterFixture, HoldingTheEyesButtonMakesTheOverlayAndLettingGoBringsTheHudBack) {
  // The hero made and registered his eye camera.
  auto* eye = dynamic_cast<EyeCam*>(GetCameraManager()->FindCamera("EYECAM"));
  ASSERT_NE(eye, nullptr);
  GetCameraManager()->SetCurrentCamera("eyecam", 0.0f);
  InputDevice* pad = input->devices[0].get();
  input->SetActiveDevice(pad);
  taddo->fields.powers |= kMoveAllSeeingEye;
  achievements_test::ScopedRecordingAchievements achievements;
  Frame();
  EXPECT_TRUE(achievements->AmountsOf(EyeCam::kEyeUsedEvent).empty());
  auto* lives = Widget<UINode>("lives");
  lives->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  ASSERT_FALSE(hud->IsHidden());

  pad->current.leftTrigger = 255;
  Frame();
  // The game's interface makes the eye's overlay: the camera then reports the eye used.
  auto* overlay = dynamic_cast<EyeUI*>(eye->GetOverlay());
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(achievements->AmountsOf(EyeCam::kEyeUsedEvent), std::vector<int32_t>{1});
  EXPECT_TRUE(hud->IsHidden());
  EXPECT_TRUE(Widget<UINode>("health")->TestFlags(TorvaSceneNode::kFlagHidden));

  pad->current.leftTrigger = 0;
  Frame();
  EXPECT_EQ(eye->GetOverlay(), nullptr);
  EXPECT_EQ(achievements->events.size(), 1u) << "letting go reports nothing";
  EXPECT_FALSE(hud->IsHidden());
  EXPECT_FALSE(Widget<UINode>("health")->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_TRUE(lives->TestFlags(TorvaSceneNode::kFlagHidden)) << "what was hidden stays hidden";
}

}  // namespace
