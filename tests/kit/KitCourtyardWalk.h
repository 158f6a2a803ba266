#pragma once

// The French Quarter's first steps from a new game, played by the pad: through the courtyard's
// first power icon and the meeting with Vexmo, the training frogs fought one by one, and out
// through the gatehouse onto main street.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/CutsceneMusic.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitSounds.h"
#include "levels/frenchquarter/courtyard/FirstZumboIconCutscene.h"
#include "levels/frenchquarter/courtyard/TaddoMeetsVexmoCutscene.h"
#include "objects/BasicDoorMain.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "render/world/WorldSettings.h"
#include "scene/SoundStreamer.h"
#include "scene/TorvaSceneNode.h"

namespace kit_courtyard {

inline std::string CutsceneSong() {
  const SoundStreamer* stream = GetCutsceneMusicStreamer();
  return stream != nullptr ? ToLower(GetFileName(stream->GetName())) : "";
}

// The cutscene of the class while it runs (its node is named after it); null otherwise.
template <class Scene>
Scene* Running(const GameKit& kit, const char* name) {
  TorvaSceneNode* node = kit.FindNode(name);
  if (node == nullptr || !node->IsAlive()) return nullptr;
  auto* script = dynamic_cast<Scene*>(node->GetScript());
  return script != nullptr && script->IsAlive() ? script : nullptr;
}

inline float FlatDistance(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// He runs at the frog and, within reach, slaps at it every third of a second until it is
// gone.
// With `heard`, the sounds playing after each frame join it.
inline bool Fight(GameKit& kit, Taddo& hero, const std::string& name, int limit = 40 * 60,
                  std::set<std::string>* heard = nullptr) {
  Critter* frog = kit.FindCritter(name);
  if (frog == nullptr) return false;
  for (int frame = 0; frame < limit; ++frame) {
    if (kit.FindCritter(name) == nullptr) {
      kit.Pad(0, platform::GamePadState{});
      return true;
    }
    const Vector3 d = frog->GetWorldPosition() - hero.GetWorldPosition();
    const float apart = std::hypot(d.x, d.z);
    // Up to it at a run, then a touch of the stick to face it; a slap roots him, so only
    // within reach.
    platform::GamePadState pad =
        kit_autopilot::StickToward(kit, d.x, d.z, apart > 0.1f ? kit_autopilot::kFullStick : 3000.0f);
    if (apart < 0.15f && frame % 15 == 0) pad.buttons = 1u << TaddoMain::kPadAttack;
    kit.Pad(0, pad);
    if (!kit.Step()) return false;
    if (heard != nullptr) ListenTo(kit, *heard);
  }
  return false;
}

// The names of the live training frogs whose names start so.
inline std::vector<std::string> Frogs(const char* prefix) {
  std::vector<Critter*> found;
  GetCritterManager()->CollectCrittersByPrefix(found, prefix, 0);
  std::vector<std::string> names;
  for (const Critter* frog : found) names.push_back(frog->GetName());
  std::sort(names.begin(), names.end());
  return names;
}

// Through the gap in the west wall, the icon's cutscene and on into the meeting, played
// through; back in his control at its end.
inline void PlayIconAndMeeting(GameKit& kit, Taddo& hero) {
  FirstZumboIconCutscene* icon = nullptr;
  ASSERT_TRUE(kit_autopilot::Walk(kit, {Vector3(1.0f, 0.0f, 12.0f), Vector3(-3.0f, 0.0f, 12.0f)}, [&] {
    return (icon = Running<FirstZumboIconCutscene>(kit, "FirstZumboIconCutscene")) != nullptr;
  }, 1200)) << "he stopped at " << hero.GetWorldPosition().x << " " << hero.GetWorldPosition().z;
  kit.Pad(0, platform::GamePadState{});
  EXPECT_FALSE(icon->skippable);
  ASSERT_TRUE(kit.StepUntil([&] { return Running<FirstZumboIconCutscene>(kit, "FirstZumboIconCutscene") == nullptr; }, 600));
  // The pickup event granted it; the icon is gone.
  EXPECT_NE(std::find(hero.whammySkills.begin(), hero.whammySkills.end(), "shrinkdoll"), hero.whammySkills.end());
  EXPECT_EQ(kit.FindCritter("pinPowerIcon"), nullptr);
  EXPECT_LT(FlatDistance(hero.GetWorldPosition(), Vector3(-4.2f, 0.0f, 12.0f)), 0.01f);
  EXPECT_EQ(CutsceneSong(), "taddomeetsvexmocutscene.wav");
  ASSERT_TRUE(kit.StepUntil([&] { return hero.controlEnabled; }, 240));
  const bool whammyReady = hero.whammyReady;

  // On into the yard: the meeting.
  TaddoMeetsVexmoCutscene* meeting = nullptr;
  ASSERT_TRUE(kit_autopilot::Walk(kit, {Vector3(-6.0f, 0.0f, 12.0f)}, [&] {
    return (meeting = Running<TaddoMeetsVexmoCutscene>(kit, "TaddoMeetsVexmoCutscene")) != nullptr;
  }, 1200));
  kit.Pad(0, platform::GamePadState{});
  EXPECT_FALSE(GetWorldSettings().renderAlphaNodesFirst);
  EXPECT_FALSE(hero.whammyReady);
  TorvaSceneNode* head = meeting->vexmoHead.Get();
  ASSERT_NE(head, nullptr);
  const double start = kit.Seconds();
  // Hidden for nine seconds, then faded in over three.
  ASSERT_TRUE(kit.StepUntil([&] { return !head->TestFlags(TorvaSceneNode::kFlagHidden); }, 12 * 60));
  EXPECT_NEAR(kit.Seconds() - start, 9.0, 0.1);
  ASSERT_TRUE(kit.Step(90));
  EXPECT_NEAR(static_cast<float>(head->GetParamInt(0)), 0.4f * 255.5f, 8.0f);
  ASSERT_TRUE(kit.Step(100));
  EXPECT_EQ(head->GetParamInt(0), static_cast<uint32_t>(0.8f * 255.5f));
  ASSERT_TRUE(kit.StepUntil([&] { return Running<TaddoMeetsVexmoCutscene>(kit, "TaddoMeetsVexmoCutscene") == nullptr; },
                            30 * 60));
  EXPECT_TRUE(GetWorldSettings().renderAlphaNodesFirst);
  EXPECT_LT(FlatDistance(hero.GetWorldPosition(), Vector3(-7.5f, 0.0f, 12.0f)), 0.01f);
  EXPECT_EQ(hero.whammyReady, whammyReady);
  EXPECT_EQ(kit.FindNode("vexmo"), nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return hero.controlEnabled; }, 240));
  // His camera settles behind him.
  ASSERT_TRUE(kit.Step(120));
}

// Into a zone the walk took him to: the hero made anew, walked in and in his control.
inline void ArriveInControl(GameKit& kit, Taddo*& hero) {
  ASSERT_TRUE(kit.StepUntilHeroWalkedIn()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded());
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 600));
}

// Group B's frogs, then group A's from the middle of the yard, each group opening its doors.
inline void FightTheTrainingFrogs(GameKit& kit, Taddo& hero) {
  for (const std::string& name : Frogs("trainingfrogb")) ASSERT_TRUE(Fight(kit, hero, name)) << name;
  // First out east of the courtyard doors' open leaves, into the middle of the yard.
  const Vector3 yard(-8.0f, 0.0f, 12.0f);
  ASSERT_TRUE(kit_autopilot::Walk(kit, {Vector3(-8.5f, 0.0f, 8.0f), yard},
                                  [&] { return FlatDistance(hero.GetWorldPosition(), yard) < 0.15f; }, 1200));
  for (const std::string& name : Frogs("trainingfroga")) ASSERT_TRUE(Fight(kit, hero, name)) << name;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        Critter* door = kit.FindCritter("DoorsHallway");
        auto* script = door != nullptr ? dynamic_cast<BasicDoorMain*>(door->GetScript()) : nullptr;
        return script != nullptr && script->state == BasicDoorMain::kStateOpen;
      },
      240));
}

// Out through the gatehouse onto main street, in his control there.
inline void WalkOutToMainStreet(GameKit& kit, Taddo*& hero) {
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero,
                                       {Vector3(-2.0f, 0.0f, 12.0f), Vector3(1.0f, 0.0f, 12.0f), Vector3(3.0f, 0.0f, 16.5f),
                                        Vector3(21.0f, 0.0f, 16.5f), Vector3(25.0f, 0.0f, 12.0f), Vector3(28.5f, 0.0f, 12.0f)},
                                       8000, [&] { return kit.CurrentZone() == "mainstreet"; }))
      << kit.Error();
  ASSERT_NO_FATAL_FAILURE(ArriveInControl(kit, hero));
}

// From a new game's arrival in the courtyard: the icon, the meeting and the training frogs,
// and out through the gatehouse onto main street, in his control there.
inline void PlayFromTheNewGameToMainStreet(GameKit& kit, Taddo*& hero) {
  ASSERT_TRUE(kit.StepUntilLoaded());
  ASSERT_EQ(kit.CurrentZone(), "courtyard");
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->onGround && hero->controlEnabled; }, 240));
  ASSERT_NO_FATAL_FAILURE(PlayIconAndMeeting(kit, *hero));
  ASSERT_NO_FATAL_FAILURE(FightTheTrainingFrogs(kit, *hero));
  ASSERT_NO_FATAL_FAILURE(WalkOutToMainStreet(kit, hero));
}

}  // namespace kit_courtyard
