// The zone script, the counter display, the carried light and the crypts of the zombie
// guidance counselor, in a small scene. Messages that the zone's other objects would send
// are sent by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "levels/cryptcity/zombieguidancecounselor/ZombieGuidanceCounselorRegionMain.h"
#include "particles/FireFlyNode.h"
#include "scene/RootNode.h"
#include "render/lights/LightNode.h"
#include "ZgcTestSupport.h"

namespace {

using zgc_test::ZgcFixture;

// Checks the zone script, the counter display, the light and the crypts, mostly by sending one
// message and reading back what changed. The light's script holds the state the others depend on:
// its place and the saved, lost and whammy counts, which askers get written through a pointer
// argument. Nothing is spawned in advance, so each case builds only the objects it needs. Cases
// about the light's reappearance advance its timers with Run, and cases about deleted objects
// destroy the node and let a frame pass before they look.
class ZgcLightTest : public ZgcFixture {};

TEST_F(ZgcLightTest, TheZoneWidensTheHeroCameraWhileItRunsButNotWhenEnteredPaused) {
  heroCamera->SetFieldOfView(1.2f, 0.0f);
  TorvaSceneNode* root = Scene().GetRoot();
  auto* zone = dynamic_cast<ZombieGuidanceCounselorRegionMain*>(
      ScriptManager::Instance().CreateScript("zombieguidancecounselorRegionMain", root));
  ASSERT_NE(zone, nullptr);
  root->AttachScript(zone);
  EXPECT_TRUE(zone->UsesProgressHints());

  zone->OnEnter(root);
  // The factor is 1.05, so 1.2 becomes 1.26 while the zone runs.
  EXPECT_FLOAT_EQ(heroCamera->fieldOfView, 1.2f * 1.05f);
  zone->OnExit(root);
  EXPECT_FLOAT_EQ(heroCamera->fieldOfView, 1.2f);

  // Paused, the entry leaves the view; the exit puts back what was stored last.
  zone->SetPaused(true);
  // A value unlike the stored 1.2, so the last check can tell the stored view from the current
  // one. Had the paused entry stored it, the exit would leave 1.4.
  heroCamera->SetFieldOfView(1.4f, 0.0f);
  zone->OnEnter(root);
  EXPECT_FLOAT_EQ(heroCamera->fieldOfView, 1.4f);
  zone->OnExit(root);
  EXPECT_FLOAT_EQ(heroCamera->fieldOfView, 1.2f);

  // Message 20 is swallowed: the hints do not move on as 21 would make them.
  const int32_t hint = zone->GetHintIndex();
  // Both the hint index and the number of posted timers are compared, as a hint that moves on
  // could show in either.
  const size_t timers = ScriptManager::Instance().GetPostedTimerCount();
  zone->HandleMessage(nullptr, 20, 0);
  EXPECT_EQ(zone->GetHintIndex(), hint);
  EXPECT_EQ(ScriptManager::Instance().GetPostedTimerCount(), timers);
}

TEST_F(ZgcLightTest, TheCountersPulseOnAChangeAndRestartOnASecondOneInsideThePulse) {
  GbcmlMain* light = SpawnLight();
  ASSERT_NE(light, nullptr);
  // Made on the stack and not added to the scene, so it updates only where the case calls it.
  ZombieGuidanceCounselorHud hudNode;
  clock.step = 1.0f / 60.0f;

  hudNode.LateUpdate();
  // -1 marks a counter that is not pulsing; a running pulse holds its phase from 0 up to pi.
  EXPECT_EQ(hudNode.savedPulse, -1.0f);  // no change, no pulse
  EXPECT_EQ(hudNode.lostPulse, -1.0f);

  int32_t one = 1;
  Send(light, nullptr, zgc::kLightSetSaved, &one);
  hudNode.LateUpdate();
  EXPECT_EQ(hudNode.savedShown, 1);
  // The pulse starts at 0 and moves on in the same call by 16 times the step: 16 / 60, about 0.27.
  EXPECT_FLOAT_EQ(hudNode.savedPulse, 16.0f / 60.0f);
  EXPECT_EQ(hudNode.lostPulse, -1.0f);
  // The scale is 2 plus half the sine of the phase, so it swells to 2.5 at pi/2 and is back at 2
  // when the pulse ends. Without a pulse it is plainly 2.
  EXPECT_FLOAT_EQ(ZombieGuidanceCounselorHud::ScaleFor(hudNode.savedPulse), 2.0f + 0.5f * std::sin(16.0f / 60.0f));
  EXPECT_FLOAT_EQ(ZombieGuidanceCounselorHud::ScaleFor(-1.0f), 2.0f);

  // Within pi/16 s a second change starts the pulse again from 0.
  hudNode.LateUpdate();
  int32_t two = 2;
  Send(light, nullptr, zgc::kLightSetSaved, &two);
  hudNode.LateUpdate();
  // The call before had brought the phase to 32 / 60. Without the restart it would now be 48 / 60.
  EXPECT_FLOAT_EQ(hudNode.savedPulse, 16.0f / 60.0f);

  // Past pi it ends.
  for (int i = 0; i < 12; ++i) hudNode.LateUpdate();
  EXPECT_EQ(hudNode.savedPulse, -1.0f);

  // Without the light (the win destroys it) the shown counts stay and nothing pulses.
  light->GetNode()->Destroy();
  switch_test::SwitchFixture::Frame({});
  hudNode.LateUpdate();
  // If a light that is gone were read as a count of 0, the display would change from 2 and pulse.
  EXPECT_EQ(hudNode.savedShown, 2);
  EXPECT_EQ(hudNode.savedPulse, -1.0f);
}

TEST_F(ZgcLightTest, TheLightCarriesItsGlowAndItsLampOfTheTuningsColour) {
  GbcmlMain* script = SpawnLight();
  ASSERT_NE(script, nullptr);
  auto* light = dynamic_cast<Gbcml*>(script->GetNode());
  ASSERT_NE(light, nullptr);
  FireFlyNode* effect = light->GetEffect();
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->GetName(), "gbcml");
  LightNode* lamp = light->GetLamp();
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->type, LightDefinition::kTypePoint);
  EXPECT_FLOAT_EQ(lamp->decay, 1.5f);
  EXPECT_FLOAT_EQ(lamp->range, 0.65f);
  EXPECT_TRUE(lamp->lightWorld && lamp->lightObjects);
  EXPECT_TRUE(light->TestFlags(0x2000) && effect->TestFlags(0x2000) && lamp->TestFlags(0x2000));
  EXPECT_TRUE(light->noWhammy && light->pausable);
  // Offered to the hero by its attach switch alone, lying or not.
  light->onGround = false;
  EXPECT_TRUE(light->IsResting());
  light->attachEnabled = false;
  // The two fields are now the other way round from the first check, so the answer follows
  // attachEnabled and ignores onGround.
  light->onGround = true;
  EXPECT_FALSE(light->IsResting());
}

TEST_F(ZgcLightTest, SettingTheSamePlaceTwiceDoesNothingTheSecondTime) {
  GbcmlMain* light = SpawnLight();
  CryptImpMain* impCrypt = SpawnImpCrypt();
  ASSERT_TRUE(light && impCrypt);
  Send(light, nullptr, zgc::kLightSetPlace, impCrypt->GetNode());
  EXPECT_EQ(light->GetPlace(), impCrypt->GetNode());
  // Counted after the first placement, so the timer that placement posted is already included.
  const size_t timers = ScriptManager::Instance().GetPostedTimerCount();
  // Shown again by hand: a second snatch would hide it.
  light->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
  Send(light, nullptr, zgc::kLightSetPlace, impCrypt->GetNode());
  EXPECT_EQ(ScriptManager::Instance().GetPostedTimerCount(), timers);
  EXPECT_FALSE(light->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden));
}

TEST_F(ZgcLightTest, ASnatchFromTheGroundTakesNoCameraAndLeavesControlUntilItReappears) {
  GbcmlMain* light = SpawnLight();
  CryptImpMain* impCrypt = SpawnImpCrypt();
  ASSERT_TRUE(light && impCrypt);
  auto* node = dynamic_cast<Gbcml*>(light->GetNode());
  // The light has no place yet, which makes this a snatch from the ground.
  Send(light, nullptr, zgc::kLightSetPlace, impCrypt->GetNode());
  EXPECT_TRUE(node->TestFlags(TorvaSceneNode::kFlagHidden));
  // The light is moved to the imp crypt's locator at once, while it is still hidden.
  EXPECT_FLOAT_EQ(node->GetWorldPosition().z, zgc_test::kImpSpot.z);
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(light->GetUpdateCount(), 0);  // it hangs where it was put

  Run(2.05f);  // timer 1: the view of its reappearing, shown but not yet to be taken
  EXPECT_EQ(CurrentCamera(), "camera_gbcmlappear");
  EXPECT_FALSE(node->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_FALSE(node->attachEnabled);
  // At about 4 s after the snatch the camera, the control and the attach switch are all back.
  // Until then the light is visible but cannot be picked up.
  Run(2.0f);  // timer 2: all given back
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_TRUE(node->attachEnabled);
}

TEST_F(ZgcLightTest, ASnatchFromACryptShowsThatCryptsViewOfTheLightAndHoldsTheHero) {
  GbcmlMain* light = SpawnLight();
  ZombieCryptMain* crypt = SpawnBakerCrypt();
  CryptImpMain* impCrypt = SpawnImpCrypt();
  ASSERT_TRUE(light && crypt && impCrypt);
  // Gives the light a crypt to be taken from; the next message is then a snatch from that crypt.
  Send(light, crypt, zgc::kLightSetPlace, crypt->GetNode());
  Send(light, nullptr, zgc::kLightSetPlace, impCrypt->GetNode());
  // The camera was registered as camera_gbcmlBaker; the helper lowers the case of the name before
  // it is compared.
  EXPECT_EQ(CurrentCamera(), "camera_gbcmlbaker");
  EXPECT_FALSE(hero->controlEnabled);
}

TEST_F(ZgcLightTest, AskersAreToldNullWhileItIsHiddenOrTheHeroIsHeldAndOnlyTheFirstZombieAFrameAtTheImpCrypt) {
  GbcmlMain* light = SpawnLight();
  CryptImpMain* impCrypt = SpawnImpCrypt();
  ZGCImpMain* imp = SpawnImp("zgcimp01", Vector3(3.0f, 0.0f, 3.0f));
  ASSERT_TRUE(light && impCrypt && imp);
  Send(light, nullptr, zgc::kLightSetPlace, impCrypt->GetNode());

  // Hidden at first: nobody, the imps included, is told.
  EXPECT_EQ(AskLightPlace(nullptr), nullptr);
  EXPECT_EQ(AskLightPlace(imp), nullptr);
  // The light is shown but control is taken away, so each of the two reasons for a null answer is
  // met without the other.
  light->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
  hero->controlEnabled = false;
  EXPECT_EQ(AskLightPlace(imp), nullptr);
  hero->controlEnabled = true;

  // Three zombies in one frame: the first only; every imp, always.
  clock.time += 0.1;
  EXPECT_EQ(AskLightPlace(nullptr), impCrypt->GetNode());
  EXPECT_EQ(AskLightPlace(nullptr), nullptr);
  EXPECT_EQ(AskLightPlace(nullptr), nullptr);
  // Asked after the zombies' one answer is used up: imps are not part of that limit.
  EXPECT_EQ(AskLightPlace(imp), impCrypt->GetNode());
  clock.time += 0.1;
  EXPECT_EQ(AskLightPlace(nullptr), impCrypt->GetNode());

  // The answer is a whole pointer, written into a pointer-sized place only.
  TorvaSceneNode* slots[3] = {nullptr, nullptr, nullptr};
  // Filled with a known byte, so that a write reaching past the middle slot changes one of its
  // neighbours.
  std::memset(static_cast<void*>(slots), 0xAB, sizeof slots);
  Send(light, imp, zgc::kLightGetPlace, &slots[1]);
  EXPECT_EQ(slots[1], impCrypt->GetNode());
  unsigned char guard[sizeof(TorvaSceneNode*)];
  std::memset(guard, 0xAB, sizeof guard);
  // Compared as bytes, because the filler is not a real pointer.
  EXPECT_EQ(std::memcmp(&slots[0], guard, sizeof guard), 0);
  EXPECT_EQ(std::memcmp(&slots[2], guard, sizeof guard), 0);
  // Nothing is expected afterwards; the case holds if the call returns without treating the number
  // as an address.
  Send(light, imp, zgc::kLightGetPlace, 5);  // a number is no place to write
}

TEST_F(ZgcLightTest, ThePlaceIsSeenAsGoneOnceItsCryptIsDeleted) {
  GbcmlMain* light = SpawnLight();
  ZombieCryptMain* crypt = SpawnBakerCrypt();
  ASSERT_TRUE(light && crypt);
  Send(light, crypt, zgc::kLightSetPlace, crypt->GetNode());
  ASSERT_EQ(light->GetPlace(), crypt->GetNode());
  crypt->GetNode()->Destroy();
  // The destroyed crypt is gone only after a frame, so the place is read after it.
  switch_test::SwitchFixture::Frame({});
  EXPECT_EQ(light->GetPlace(), nullptr);
  EXPECT_EQ(AskLightPlace(nullptr), nullptr);
}

TEST_F(ZgcLightTest, TheWhammyCountSurvivesTheLightsResetAndTheRespawn) {
  GbcmlMain* light = SpawnLight();
  ASSERT_NE(light, nullptr);
  Send(light, nullptr, zgc::kMessageWhammyStarted);
  Send(light, nullptr, zgc::kMessageWhammyStarted);
  EXPECT_FALSE(light->IsPaused());  // the light is not paused by a whammy
  // Gives the reset something to clear, so that the saved count falling to 0 stands beside the
  // whammy count staying at 2.
  int32_t saved = 2;
  Send(light, nullptr, zgc::kLightSetSaved, &saved);
  Send(light, nullptr, zgc::kLightReset);
  EXPECT_EQ(AskLightCount(nullptr, zgc::kLightGetSaved), 0);
  EXPECT_EQ(AskLightCount(nullptr, zgc::kLightGetWhammys), 2);
  Send(light, nullptr, zgc::kMessageHeroRespawned);
  EXPECT_EQ(AskLightCount(nullptr, zgc::kLightGetWhammys), 2);
  // Counting goes on from 2 to 3, so the earlier count was really kept.
  Send(light, nullptr, zgc::kMessageWhammyStarted);
  EXPECT_EQ(AskLightCount(nullptr, zgc::kLightGetWhammys), 3);
}

TEST_F(ZgcLightTest, TheHeroTakesItInHisCarryStateAnImpWithItsOwnClip) {
  // The light needs a clip of this name to play when an imp carries it.
  AddClips({{"gbcml_imp", 0.5f}});
  GbcmlMain* light = SpawnLight();
  ZGCImpMain* imp = SpawnImp("zgcimp01", Vector3(3.0f, 0.0f, 3.0f));
  ASSERT_TRUE(light && imp);
  auto* node = dynamic_cast<Gbcml*>(light->GetNode());

  // The sender tells the light who took it. With an imp as the sender the hero's state does not
  // change.
  Send(light, imp, zgc::kLightPickedUp);
  EXPECT_EQ(HeroTop(), "taddomain");
  ASSERT_TRUE(node->GetAnimation() && node->GetAnimation()->GetClip());
  EXPECT_NE(ToLower(node->GetAnimation()->GetClip()->name).find("gbcml_imp"), std::string::npos);
  EXPECT_EQ(light->GetPlace(), nullptr);

  Send(light, nullptr, zgc::kLightPutDown);
  // The imp's pick-up was only a message, so the attached flag is cleared by hand before the hero
  // takes the light through his own method.
  node->attached = false;
  hero->PickUpObject(node);
  EXPECT_EQ(HeroTop(), "taddocarrylight");
  EXPECT_EQ(hero->carriedObject.Get(), node);
}

TEST_F(ZgcLightTest, ACryptTakesTheLightOnlyFromAHeroCarryingItAndFloatsItAtItsLocator) {
  GbcmlMain* light = SpawnLight();
  ZombieCryptMain* crypt = SpawnBakerCrypt();
  ASSERT_TRUE(light && crypt);
  auto* node = dynamic_cast<Gbcml*>(light->GetNode());
  EXPECT_FALSE(crypt->IsActivatable());  // empty hands

  // Having something in hand is not enough: the crypt looks for the light itself.
  auto* other = new CarriedObject();
  other->SetName("flourSack");
  Scene().AddNode(other, 0);
  manager.RegisterCritter("floursack", other);
  hero->PickUpObject(other);
  EXPECT_FALSE(crypt->IsActivatable());
  hero->DropCarriedObject(false);

  hero->PickUpObject(node);
  ASSERT_TRUE(crypt->IsActivatable());
  // Set to non-zero values, so the zeros below come from the crypt stopping the light.
  node->velocity = Vector3(1.0f, 2.0f, 3.0f);
  // One call takes the light from the hero, moves it to the crypt's locator, stops it and reports
  // the new place to its script.
  crypt->Activate();
  EXPECT_EQ(hero->carriedObject.Get(), nullptr);
  EXPECT_FALSE(node->attached);
  const Vector3 at = node->GetWorldPosition();
  EXPECT_FLOAT_EQ(at.x, zgc_test::kBakerSpot.x);
  EXPECT_FLOAT_EQ(at.y, zgc_test::kBakerSpot.y);
  EXPECT_FLOAT_EQ(node->velocity.x, 0.0f);
  EXPECT_FLOAT_EQ(node->velocity.y, 0.0f);
  EXPECT_EQ(light->GetPlace(), crypt->GetNode());
  EXPECT_EQ(light->GetUpdateCount(), 0);
}

TEST_F(ZgcLightTest, ACryptStartsClosedAndItsWakeAndCloseAreIdempotent) {
  ZombieCryptMain* crypt = SpawnBakerCrypt();
  ASSERT_NE(crypt, nullptr);
  EXPECT_TRUE(crypt->IsClosed());
  // Goes open, open, closed, closed, open, so each message is met both when it changes the crypt
  // and when the crypt is already in that state.
  for (int32_t number : {zgc::kCryptWake, zgc::kCryptWake, zgc::kCryptClose, zgc::kCryptClose, zgc::kCryptWake}) {
    Send(crypt, nullptr, number);
    EXPECT_EQ(crypt->IsClosed(), number == zgc::kCryptClose) << number;
  }
}

}  // namespace
