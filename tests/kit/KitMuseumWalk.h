#pragma once

// The museum's battle played by the pad, from the corridor where the hero comes in: the
// dinosaur's arrival, the three switches, the zap hat and the lower coil's shot; and what the
// journeys read of the hall on the way.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitScripts.h"
#include "levels/frenchquarter/museum/DinoBossMain.h"
#include "levels/frenchquarter/museum/DinoCutscenes.h"
#include "levels/frenchquarter/museum/MuseumRegionMain.h"
#include "levels/frenchquarter/museum/MuseumSwitches.h"
#include "levels/frenchquarter/museum/TeslaCoils.h"
#include "levels/frenchquarter/museum/WalkwayPieces.h"
#include "levels/frenchquarter/museum/ZapHat.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "render/models/GatorModel.h"

class KitMuseumWalk {
 protected:
  // One press of the pad's button, after a frame let go, held until `done` (at most a second).
  bool Press(int button, const std::function<bool()>& done) {
    return kit_autopilot::PressUntil(kit, button, done);
  }

  std::string Where() const {
    const Vector3 p = hero->GetWorldPosition();
    return " at " + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
  }

  // From wherever he stands in the hall, round the ledge to the pad and a pull.
  void PullSwitch(char letter, const std::vector<Vector3>& route) {
    auto* lever = ScriptOf<SwitchMuseumMain>(kit, (std::string("switchmuseum_") + letter).c_str());
    ASSERT_NE(lever, nullptr);
    const std::string switchName = std::string("switchMuseum_") + letter;
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, route, 2400,
                                         [&] { return hero->fields.activatorTarget == switchName; }))
        << kit.Error() << " target " << hero->fields.activatorTarget << Where();
    ASSERT_TRUE(Press(TaddoMain::kPadAttack, [&] { return lever->state != SwitchMuseumMain::kUp; })) << kit.Error();
    ASSERT_TRUE(kit.StepUntil([&] { return lever->state == SwitchMuseumMain::kThrown; }, 300)) << kit.Error();
    ASSERT_TRUE(kit.StepUntil([&] { return !hero->frozen && hero->handsFree; }, 600)) << kit.Error();
  }

  static constexpr const char* kSwitches[] = {"switchmuseum_a", "switchmuseum_b", "switchmuseum_c"};

  int BrokenPieces() const {
    int broken = 0;
    for (int slot = 0; slot < MuseumRegionMain::kSlotCount; ++slot) {
      TorvaSceneNode* node = MuseumRegionMain::Instance != nullptr ? MuseumRegionMain::Instance->walkwayPieces[slot].Get() : nullptr;
      auto* piece = dynamic_cast<Critter*>(node);
      auto* script = piece != nullptr ? dynamic_cast<WalkWayIntactMain*>(piece->GetScript()) : nullptr;
      if (script != nullptr && script->eaten) ++broken;
    }
    return broken;
  }

  static bool Raining() {
    TorvaParticleManager* particles = TorvaParticleManager::Get();
    FireFlyNode* rain = particles != nullptr ? particles->FindEffect("museumopenroofrain") : nullptr;
    return rain != nullptr && rain->IsStarted() && rain->IsEmitting();
  }


  // North up the corridor until the arrival's cutscene takes him.
  void WalkIntoTheArrival() {
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(0.0f, 0.0f, 12.0f)}, 600,
                                         [&] { return kit.CurrentZone() == "museum" && !hero->controlEnabled; }))
        << kit.Error() << Where();
  }

  // Into the arrival, watched to its end.
  void WatchTheArrival() {
    ASSERT_NO_FATAL_FAILURE(WalkIntoTheArrival());
    ASSERT_TRUE(StepCountingStrikes([&] { return hero->controlEnabled; }, 2400)) << kit.Error();
  }

  static std::string CameraName() {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? ToLower(cameras->GetCurrentName()) : std::string();
  }
  static std::string DefaultCameraName() {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? ToLower(cameras->GetDefaultName()) : std::string();
  }

  // The walkway's debris: those under their own names ("a-piece".."o-piece") and those the
  // registry numbered because the name was taken.
  struct Debris {
    int plain = 0;
    int numbered = 0;
    int Total() const { return plain + numbered; }
  };
  static Debris CountDebris() {
    Debris debris;
    CritterManager* critters = GetCritterManager();
    if (critters == nullptr) return debris;
    std::vector<Critter*> all;
    critters->CollectCrittersByPrefix(all, "", 0);
    for (const Critter* critter : all) {
      const std::string& name = critter->GetName();
      if (name.size() < 7 || name.compare(1, 6, "-piece") != 0) continue;
      ++(name.size() == 7 ? debris.plain : debris.numbered);
    }
    return debris;
  }

  // The walkway piece he stands on, or null.
  WalkWayIntactMain* PieceUnderHim() const {
    auto* piece = dynamic_cast<Critter*>(hero->GetGroundNode());
    return piece != nullptr ? dynamic_cast<WalkWayIntactMain*>(piece->GetScript()) : nullptr;
  }

  bool HairShown() const {
    const ModelHandle& model = hero->GetModel();
    if (!model) return false;
    for (const GatorMeshName& entry : model->GetMeshNames()) {
      if (entry.name == "hair") return entry.mesh < hero->GetMeshVisibility().size() && hero->GetMeshVisibility()[entry.mesh];
    }
    return false;
  }

  // From the ledge onto the deck, where its camera takes over, and out onto the walkway
  // toward the pit's middle, in front of the dinosaur, until it bites the piece from under
  // him. The piece he stood on comes back in `under`.
  void BittenOffTheWalkway(WalkWayIntactMain*& under) {
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(0.0f, 0.0f, 8.0f)}, 900,
                                         [&] { return CameraName() == "upperdeckcam"; }))
        << kit.Error() << Where() << " camera " << CameraName();
    under = nullptr;
    const auto bitten = [&] {
      if (under != nullptr && under->eaten) return true;
      if (WalkWayIntactMain* piece = PieceUnderHim()) under = piece;
      return false;
    };
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(0.0f, 0.0f, 5.0f)}, 60 * 20, bitten))
        << kit.Error() << Where();
  }

  // By the keys through the points in turn (each reached within 0.2) until `done` holds.
  bool KeysThrough(const std::vector<Vector3>& points, const std::function<bool()>& done, int limit) {
    size_t next = 0;
    const bool reached = kit.StepUntil(
        [&] {
          if (done()) return true;
          const Vector3 at = hero->GetWorldPosition();
          while (next + 1 < points.size() && std::hypot(points[next].x - at.x, points[next].z - at.z) < 0.2f) ++next;
          kit_autopilot::KeysToward(kit, at, points[next]);
          return false;
        },
        limit);
    kit_autopilot::LetGoOfTheKeys(kit);
    return reached;
  }

  // One press of the key, after a frame let go, held until `done` (at most a second).
  bool PressKeyUntil(int key, const std::function<bool()>& done) {
    kit.Key(key, false);
    if (!kit.Step(1)) return false;
    kit.Key(key, true);
    const bool pressed = kit.StepUntil(done, 60);
    kit.Key(key, false);
    return pressed;
  }

  static FireFlyNode* Strike(int index) {
    TorvaParticleManager* particles = TorvaParticleManager::Get();
    return particles != nullptr ? particles->FindEffect("lightening" + std::to_string(index)) : nullptr;
  }

  // Counts each of the arrival's strikes as it appears.
  void CountStrikes() {
    for (int i = 0; i < TaddoMeetsDinoCutscene::kStrikeCount; ++i) {
      FireFlyNode* now = Strike(i);
      if (now != nullptr && now != strikesSeen[i]) ++strikes[i];
      strikesSeen[i] = now;
    }
  }

  // Frames until `done`, counting the strikes.
  bool StepCountingStrikes(const std::function<bool()>& done, int limit) {
    return kit.StepUntil(
        [&] {
          CountStrikes();
          return done();
        },
        limit);
  }

  // The untimed messages delivered, each once: what reached whom, whoever sent it.
  std::set<std::string> Delivered() const {
    std::set<std::string> sent;
    for (const KitMessage& message : kit.Messages()) {
      if (!message.timed) sent.insert(message.receiver + " " + std::to_string(message.number));
    }
    return sent;
  }

  // From the corridor through the arrival, the three switches and the hat to the coil's shot
  // and the victory it sets off.
  void PlayToTheVictory() {
    auto* door = ScriptOf<DoorEntranceMain>(kit, "doorentrance");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->state, DoorEntranceMain::kStateOpen);
    // Into the cutscene's region; it is watched to its end.
    ASSERT_NO_FATAL_FAILURE(WatchTheArrival());
    EXPECT_NE(door->state, DoorEntranceMain::kStateOpen) << "closed behind him";
    ASSERT_NE(MuseumRegionMain::Instance, nullptr);
    EXPECT_EQ(MuseumRegionMain::Instance->switchesThrown, 0);
    for (const char* name : kSwitches) {
      auto* lever = ScriptOf<SwitchMuseumMain>(kit, name);
      ASSERT_NE(lever, nullptr) << name;
      EXPECT_EQ(lever->state, SwitchMuseumMain::kUp) << name;
    }
    PullSwitch('a', {Vector3(-5.0f, 0.0f, 8.75f), Vector3(-8.75f, 0.0f, 8.75f), Vector3(-8.75f, 0.0f, 1.0f),
                     Vector3(-9.2f, 0.0f, 0.0f)});
    auto* upper = ScriptOf<TeslaCoilUpperMain>(kit, "teslacoilupper");
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(upper->state, TeslaCoilUpperMain::kStateClosed);
    EXPECT_EQ(MuseumRegionMain::Instance->switchesThrown, 1);
    PullSwitch('b', {Vector3(-8.75f, 0.0f, -8.75f), Vector3(-1.0f, 0.0f, -8.75f), Vector3(0.0f, 0.0f, -9.2f)});
    PullSwitch('c', {Vector3(8.75f, 0.0f, -8.75f), Vector3(8.75f, 0.0f, -1.0f), Vector3(9.2f, 0.0f, 0.0f)});
    EXPECT_EQ(MuseumRegionMain::Instance->switchesThrown, 3);
    auto* lower = ScriptOf<TeslaCoilLowerMain>(kit, "teslacoillower");
    ASSERT_NE(lower, nullptr);
    EXPECT_NE(lower->state, TeslaCoilLowerMain::kStateClosed);

    // The hat, worn: his hair goes under it.
    Critter* hat = kit.FindCritter("zaphat");
    ASSERT_NE(hat, nullptr);
    auto* heroMain = dynamic_cast<TaddoMain*>(hero->GetTopScript());
    ASSERT_NE(heroMain, nullptr);
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(8.75f, 0.0f, 8.75f), Vector3(-8.75f, 0.0f, 8.75f)}, 2400,
                                         [&] { return heroMain->FindPickupTarget() == hat; }))
        << kit.Error() << Where() << " hat at " << hat->GetWorldPosition().x << "," << hat->GetWorldPosition().y << ","
        << hat->GetWorldPosition().z;
    ASSERT_TRUE(Press(TaddoMain::kPadPickup, [&] { return hero->carriedObject.Get() == hat; })) << kit.Error() << Where();
    EXPECT_EQ(hat->GetFlags() & 0x200u, 0u) << "lit like the hall once worn";

    // To the lower coil's pad, and the shot.
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(-8.75f, 0.0f, 0.0f), Vector3(-8.75f, 0.0f, -7.0f),
                                                      Vector3(-7.9f, 0.0f, -7.9f)},
                                         2400, [&] { return hero->fields.activatorTarget == "TeslaCoilLower"; }))
        << kit.Error() << " target " << hero->fields.activatorTarget << Where();
    ASSERT_TRUE(Press(TaddoMain::kPadAttack, [&] { return hero->controlEnabled == false; })) << kit.Error();
    ASSERT_TRUE(kit.StepUntil([&] { return kit.FindCritter("DinoBoss") == nullptr && hero->controlEnabled; }, 2400))
        << kit.Error();
    EXPECT_EQ(kit.FindCritter("zaphat"), nullptr);
    EXPECT_EQ(kit.FindCritter("dinofloorchunk"), nullptr);
    EXPECT_EQ(kit.FindCritter("terradactyl01"), nullptr);
    EXPECT_EQ(door->state, DoorEntranceMain::kStateOpen);
    EXPECT_TRUE(door->locked);
    EXPECT_EQ(upper->modelName, "teslaCoilDestroyed_base");
    EXPECT_EQ(kit.ZoneSong(), "postBossTune");
  }

  // Off the walkway into the pit, and down the hole the slab covered to the sewers.
  void WalkDownToTheSewers() {
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(-2.0f, 0.0f, -2.0f), Vector3(0.0f, -3.0f, 0.0f)}, 2400,
                                         [&] { return kit.CurrentZone() == "wrathofjanice"; }))
        << kit.Error() << Where() << " in " << kit.CurrentZone();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  }

  GameKit kit;
  Taddo* hero = nullptr;
  std::array<int, TaddoMeetsDinoCutscene::kStrikeCount> strikes{};
  std::array<FireFlyNode*, TaddoMeetsDinoCutscene::kStrikeCount> strikesSeen{};
};
