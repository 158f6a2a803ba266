/*
 * Runs the ride as a script on the hero, steered by a small state machine. The constructor enters
 * the begin state, which goes straight on to riding while an opening camera plays; a timer then
 * hands over to the ride camera and allows firing. While riding, Update keeps the camera on the
 * car and works the gun. Messages from the car, the menu and the pause drive the rest: success,
 * failure, retry, restart and quit. A hit can end the ride through TakeHit, and Kill gives the
 * hero back what the ride took.
 */
#include "levels/carnival/scarehouse/TaddoCarRide.h"

#include <algorithm>

#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/LevelManager.h"
#include "core/ProgressRecords.h"
#include "core/TaddoGameOptions.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "levels/carnival/CarnivalLevelMain.h"
#include "levels/carnival/scarehouse/CarRideMain.h"
#include "levels/carnival/scarehouse/NeedleHat.h"
#include "levels/carnival/scarehouse/RideState.h"
#include "levels/carnival/scarehouse/ScareHouseTryAgainMenu.h"
#include "levels/carnival/scarehouse/SewingBulletMain.h"
#include "levels/carnival/scarehouse/ShootingCam.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "objects/HitInfo.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoCutScene.h"
#include "player/TaddoHero.h"
#include "render/models/GatorModel.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SceneManager.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"

TORVA_REGISTER_SCRIPT(TaddoCarRide);

namespace {

constexpr const char* kTaddoCarRideDoors[] = {"doorA", "doorB", "doorC", "doorD", "doorE"};
constexpr int32_t kTaddoCarRideHealthDamaged = 22;
constexpr int32_t kTaddoCarRideDoorSetClosed = 23;

TorvaScript* TaddoCarRideLevelMain() {
  const LevelManager* levels = LevelManager::Get();
  const CurrentLevel* level = levels != nullptr ? levels->currentLevel.get() : nullptr;
  return level != nullptr ? level->levelScript : nullptr;
}

bool TaddoCarRideIsReplay() {
  const LevelManager* levels = LevelManager::Get();
  return levels != nullptr && levels->IsChapterReplay();
}

TorvaScript* TaddoCarRideTopScriptOf(const char* name) {
  const Critter* critter = GetCritterManagerInterface().FindCritter(name);
  return critter != nullptr ? critter->GetScript() : nullptr;
}

}  // namespace

TaddoCarRide::TaddoCarRide(TorvaSceneNode* node) : CritterMain(node), idleClip(FindHeroClip("taddo_idle01")) {
  // A house already solved, or a replayed chapter, ends every ride in the menu.
  if (CarRideMain::AskSolved() || TaddoCarRideIsReplay()) leaveOnSuccess = false;
  scarehouse::GetRideShared().tryAgainOpen = false;
  // The hero's whammy is switched off for the ride; the saved value goes back to him in Kill.
  if (Taddo* hero = GetHero()) {
    savedWhammyReady = hero->whammyReady;
    hero->SetWhammyReady(false);
  }
  firingEnabled = false;
  SetState(kStateBegin);
}

TaddoCarRide::~TaddoCarRide() = default;

Taddo* TaddoCarRide::GetHero() const { return dynamic_cast<Taddo*>(GetNode()); }

ShootingCam* TaddoCarRide::GetRideCamera() const { return dynamic_cast<ShootingCam*>(rideCamera.Get()); }

bool TaddoCarRide::IsFireHeld() {
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  if (input == nullptr) return false;
  if (const InputDevice* pad = input->GetDevice(0); pad != nullptr && pad->IsDown(kFireButton)) return true;
  return input->KeyIsHeld(GetGameOptions().keyAttack);
}

// The car's world pose combined with the camera bone's own transform. A car at (10, 0, 0) without
// rotation and a bone at (0, 2, 0) put the camera at (10, 2, 0). Without a usable bone the car's
// own pose is the answer; without a car it returns false and leaves both outputs untouched.
bool TaddoCarRide::CameraPose(Vector3& position, Quaternion& rotation) const {
  auto* carNode = dynamic_cast<GatorNode*>(car.Get());
  if (carNode == nullptr) return false;
  Quaternion boneTurn;
  Vector3 bonePoint;
  if (cameraBone >= 0 && !carNode->GetBoneTransform(cameraBone, boneTurn, bonePoint)) {
    boneTurn = Quaternion();
    bonePoint = Vector3();
  }
  rotation = carNode->GetWorldRotation();
  // The bone's point is turned by the car's rotation alone, so this has to come before the bone's
  // turn is multiplied in.
  position = carNode->GetWorldPosition() + rotation.Rotate(bonePoint);
  rotation.Multiply(boneTurn);
  return true;
}

// Runs at the start of each ride, retries and restarts included, so it must cope with being
// repeated: a camera that already exists is only centred again, and the car and its bone are
// looked up afresh.
void TaddoCarRide::SetUpRide() {
  Taddo* hero = GetHero();
  CameraManager* cameras = GetCameraManager();
  if (ShootingCam* camera = GetRideCamera()) {
    camera->CenterCrosshair();
  } else if (cameras != nullptr) {
    auto* fresh = new ShootingCam();
    if (cameras->AddCamera(ShootingCam::kName, fresh)) {
      if (TorvaEngine* engine = TorvaEngine::Instance(); engine != nullptr && engine->GetSceneManager() != nullptr) {
        engine->GetSceneManager()->AddNode(fresh, 0);
      }
      rideCamera = fresh;
    } else {
      // A camera the manager did not accept is ended here and never stored in rideCamera.
      fresh->Destroy();
    }
    if (TaddoCam* heroCamera = FindHeroCamera()) heroCamera->playerControl = false;
  }
  CritterManagerInterface& critters = GetCritterManagerInterface();
  if (Critter* hat = critters.FindCritter("needlehat")) {
    hat->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    if (TorvaScript* script = hat->GetScript()) Deliver(*script, this, NeedleHatMain::kMessageShownChanged, 0);
  }
  Critter* carNode = critters.FindCritter(scarehouse::kCarName);
  car = carNode;
  const ModelHandle& carModel = carNode != nullptr ? carNode->GetModel() : ModelHandle();
  cameraBone = carModel ? carModel->FindBone(kCameraBone) : -1;
  if (carNode != nullptr) {
    // Camera and hero are put at the car right away; the camera moves to the bone's pose with the
    // first Update.
    const Vector3 at = carNode->GetWorldPosition();
    const Quaternion turn = carNode->GetWorldRotation();
    if (TorvaSceneNode* camera = rideCamera.Get()) {
      camera->SetWorldPosition(at);
      camera->SetRotation(turn);
    }
    if (hero != nullptr) {
      hero->SetWorldPosition(at);
      hero->SetRotation(turn);
    }
  }
  if (hero != nullptr) hero->SetAnimation(idleClip, true, false);
  if (TorvaScript* carScript = carNode != nullptr ? carNode->GetScript() : nullptr) {
    Deliver(*carScript, this, scarehouse::kCarStart, static_cast<TorvaSceneNode*>(hero));
  }
  for (const char* name : kTaddoCarRideDoors) {
    if (TorvaScript* door = TaddoCarRideTopScriptOf(name)) Deliver(*door, this, kTaddoCarRideDoorSetClosed, 0);
  }
}

// Does the work of entering a state and stores the state last. Some cases enter another state from
// within, so the order of the calls matters.
void TaddoCarRide::SetState(int32_t newState) {
  switch (newState) {
    case kStateBegin:
      firingEnabled = false;
      RestorePlayerCamera(0.0f);
      SwitchToCamera("camera_rideBegin", 0.0f, false, 0.0f);
      PostTimedMessage(kBeginTimer, kBeginSeconds, false);
      // The nested call has already stored kStateRiding. Returning here keeps the assignment at
      // the end from putting kStateBegin over it.
      SetState(kStateRiding);
      return;
    case kStateRiding:
      SetUpRide();
      EnableUpdate();
      break;
    case kStateTryAgain: {
      firingEnabled = false;
      scarehouse::GetRideShared().tryAgainOpen = true;
      // Without updates the gun and the ride camera stand still while the question is open.
      DisableUpdate();
      if (!died) {
        if (CameraManager* cameras = GetCameraManager()) cameras->SetCurrentCamera("TADDOCAM", 0.0f);
        if (TaddoCam* heroCamera = FindHeroCamera()) heroCamera->ResetBehindTaddo(true);
      }
      auto* menu = new ScareHouseTryAgainMenu(this);
      if (TorvaEngine* engine = TorvaEngine::Instance(); engine != nullptr && engine->GetSceneManager() != nullptr) {
        engine->GetSceneManager()->AddNode(menu, 0);
      } else {
        // The menu belongs to the scene once added; with no scene to take it, it is deleted here.
        delete menu;
      }
      break;
    }
    case kStateDied: {
      // Set before the menu state is entered, because that state leaves the camera alone for a
      // dead hero, and the retry and quit answers also look at it. With 2 lives the menu opens;
      // with 1 the hero goes to the game's own respawn.
      died = true;
      firingEnabled = false;
      Taddo* hero = GetHero();
      if (hero != nullptr && hero->fields.lives > 1) {
        SetState(kStateTryAgain);
      } else if (hero != nullptr) {
        // The game's own death: the respawn spends the last life and ends the game.
        hero->RequestRespawn(true, false);
        hero->fields.respawnAllowed = true;
        hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      }
      break;
    }
    default:
      break;
  }
  state = newState;
}

// Both timers end a fixed camera shot and allow firing again. Only the opening one makes the ride
// camera current, which in turn creates the crosshair and heat meter.
void TaddoCarRide::OnTimer(int32_t id) {
  if (id == kBeginTimer) {
    RestorePlayerCamera(0.0f);
    if (CameraManager* cameras = GetCameraManager()) cameras->SetCurrentCamera(ShootingCam::kName, 0.0f);
    firingEnabled = true;
  } else if (id == kGeneratorTimer) {
    RestorePlayerCamera(0.0f);
    firingEnabled = true;
  }
}

void TaddoCarRide::Update() {
  if (state != kStateRiding) return;
  Vector3 position;
  Quaternion rotation;
  if (TorvaSceneNode* camera = rideCamera.Get(); camera != nullptr && CameraPose(position, rotation)) {
    camera->SetWorldPosition(position);
    camera->SetRotation(rotation);
  }
  UpdateGun(GatorNode::GetClock().GetGameTime(), GatorNode::GetClock().GetStep(), IsFireHeld());
}

// Each shot adds 1 to the heat and time takes it away until the heat reaches the overheat level
// and locks the gun. With a level of 5, a shot at 4.3 gives 5.3 and locks. Nothing cools during
// the lock; when it ends the heat is set to 4, so the meter shows 0.8 and one quick shot can lock
// the gun again.
void TaddoCarRide::UpdateGun(float now, float frameTime, bool fireHeld) {
  const Globals& globals = GetGlobals();
  const float level = globals.scarehouseOverheatLevel;
  ShootingCam* camera = GetRideCamera();
  if (!overheated && heat > 0.0f) {
    heat = std::max(0.0f, heat - frameTime * globals.scarehouseCoolingRate);
    if (camera != nullptr && level > 0.0f) camera->SetHeatLevel(heat / level);
  } else if (overheated && now > lastShotTime + globals.scarehouseOverheatTime) {
    // The lock lasts from the last attempt to fire, so held fire keeps it.
    overheated = false;
    heat = std::max(0.0f, level - 1.0f);
    if (camera != nullptr) {
      camera->SetOverheated(false);
      if (level > 0.0f) camera->SetHeatLevel(heat / level);
    }
  }
  // The fire rate is a gap in seconds, not shots per second: 0.25 means that more than a quarter
  // second must pass between attempts.
  if (!firingEnabled || !(now > lastShotTime + globals.scarehouseFireRate) || !fireHeld) return;
  if (overheated) {
    PlaySound("css_gunoverheat", 0, nullptr, false, 0.0f, 0.0f);
  } else {
    FireBullet();
    heat += 1.0f;
    if (heat >= level) {
      overheated = true;
      if (camera != nullptr) camera->SetOverheated(true);
    }
  }
  // Refused shots count as well, which spaces the overheat sound by the same gap.
  lastShotTime = now;
}

void TaddoCarRide::FireBullet() {
  // From the camera's place at the car's bone, through the crosshair.
  ShootingCam* camera = GetRideCamera();
  Vector3 position;
  Quaternion rotation;
  // Without a car pose the needle starts from wherever the camera last stood.
  if (!CameraPose(position, rotation) && camera != nullptr) {
    position = camera->GetWorldPosition();
    rotation = camera->GetWorldRotation();
  }
  // With no camera there is no crosshair to aim through, so the needle follows the forward axis of
  // the pose.
  const Vector3 aim = camera != nullptr ? camera->aimDirection : rotation.Rotate(Vector3(0.0f, 0.0f, 1.0f));
  TorvaSceneNode* carNode = car.Get();
  Critter* bullet = GetCritterManagerInterface().SpawnCritter(
      "sewingbullet", "sewingbullet", SewingBulletMain::kBulletType, ModelHandle(), position,
      Quaternion::FromDirection(aim), carNode != nullptr ? carNode->GetZoneId() : 0);
  const auto* carScript = carNode != nullptr ? dynamic_cast<const CarRideMain*>(carNode->GetScript()) : nullptr;
  const float carSpeed = carScript != nullptr ? carScript->speed : 0.0f;
  if (auto* needle = bullet != nullptr ? dynamic_cast<SewingBulletMain*>(bullet->GetScript()) : nullptr) {
    // The needle's speed is 0 until set here. The car's speed is added so that a needle fired
    // ahead gains on the car: 6 for the car and 20 for the needle give 26.
    needle->speed = carSpeed + GetGlobals().scarehouseBulletSpeed;
  }
  PlaySound("css_hatFire", 0, nullptr, false, 0.0f, 0.0f);
}

// Applies one hit: looks up the damage, takes it from his health, tells the HUD, and then either
// plays a pain sound or ends the ride. A hero already at zero health or still invincible ignores
// it.
void TaddoCarRide::TakeHit(const HitInfo& hit) {
  Taddo* hero = GetHero();
  if (hero == nullptr) return;
  const CritterManager* critters = GetCritterManager();
  int32_t damage = critters != nullptr ? critters->GetDamageRecord(hit.source, hit.attackKind).damage : -1;
  if (hero->health <= 0 || hero->invincibilityTime > 0.0f) return;
  // No record takes all of his health; taken as it stands, -1 would heal him.
  if (damage < 0) damage = hero->health;
  // Immortality skips only the loss of health; the HUD message and the sound still follow.
  if (GetGlobals().taddoImmortal == 0) hero->health = std::min(hero->health - damage, hero->maxHealth);
  SendHudWidgetMessage("health", kTaddoCarRideHealthDamaged, damage);
  if (hero->health > 0) {
    if (!hero->MaybeSayQuip(Taddo::kQuipDamage)) {
      // Picks one of three sounds when no quip was said. A shifted value of 5 leaves remainder 2,
      // plus 1 is 3, so "vdamage03" plays.
      PlaySound(FormatString("vdamage%02d", static_cast<int>((NextRandom() >> 8) % 3) + 1), 0x120, hero, true, 0.0f,
                0.0f);
    }
    // No grace period follows a hit on this ride; any time left here would make the check above
    // ignore the next one.
    hero->invincibilityTime = 0.0f;
    return;
  }
  // The car is halted before the state changes, so it is already told to stop when the menu or the
  // respawn comes.
  if (TorvaScript* carScript = car.Get() != nullptr ? car.Get()->GetScript() : nullptr) {
    Deliver(*carScript, this, scarehouse::kCarHalt, 0);
  }
  SetState(kStateDied);
}

// Names the entry point in the next area first, then requests the change. The trolley argument is
// true after a success and false when the player quits.
void TaddoCarRide::Leave(bool trolley) {
  if (Taddo* hero = GetHero()) hero->SetNextEntryLocator(scarehouse::kLeaveLocator, false);
  if (LevelManager* levels = LevelManager::Get()) {
    levels->RequestLevelChange(scarehouse::kCarnivalLevel, scarehouse::kLandORidesArea, true,
                               ScriptManager::GetGameTime(), trolley);
  }
}

void TaddoCarRide::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case 0:
      // The argument is checked for its type first; a message 0 that carries no HitInfo is
      // dropped.
      if (argument.PointsTo<HitInfo>()) TakeHit(*argument.As<HitInfo>());
      return;
    case scarehouse::kRideRespawned:
      // The respawn puts the hero camera back; the ride keeps its own.
      if (rideCamera.Get() != nullptr) {
        if (CameraManager* cameras = GetCameraManager()) cameras->SetCurrentCamera(ShootingCam::kName, 0.0f);
      }
      return;
    case scarehouse::kRideFailed:
      SetState(kStateTryAgain);
      return;
    case scarehouse::kRideSucceeded:
      // A replayed chapter leaves here whatever the flag holds.
      if (leaveOnSuccess || TaddoCarRideIsReplay()) {
        Leave(true);
      } else {
        SetState(kStateTryAgain);
      }
      return;
    case scarehouse::kRideTryAgain: {
      scarehouse::GetRideShared().tryAgainOpen = false;
      Taddo* hero = GetHero();
      if (died) {
        // The respawn must be let through too, or he rides on with no health.
        if (hero != nullptr) {
          hero->RequestRespawn(true, false);
          hero->fields.respawnAllowed = true;
        }
        died = false;
      } else {
        RestorePlayerCamera(0.0f);
      }
      // The new ride starts with a cold, unlocked gun, and a last shot time of 0 puts no wait on
      // its first shot.
      overheated = false;
      lastShotTime = 0.0f;
      heat = 0.0f;
      SetState(kStateRiding);
      return;
    }
    case scarehouse::kRideQuit: {
      Taddo* hero = GetHero();
      if (died && hero != nullptr) {
        // Quitting after a death costs the life that the respawn would have dealt with, so 3 lives
        // become 2, and full health keeps him from arriving dead.
        hero->ResetOnDeath();
        hero->fields.lives = std::min(hero->fields.lives - 1, Taddo::kMaxLives);
        hero->health = hero->maxHealth;
        died = false;
      }
      Leave(false);
      return;
    }
    case scarehouse::kRideSolved:
      firingEnabled = false;
      RestorePlayerCamera(0.0f);
      SwitchToCamera("camera_generator", 0.0f, false, 0.0f);
      PostTimedMessage(kGeneratorTimer, kGeneratorSeconds, false);
      // The first solve sets the flag, so this ride leaves on success, and tells the level. Later
      // solves show the generator shot but report nothing.
      if (!CarRideMain::AskSolved() && !TaddoCarRideIsReplay()) {
        leaveOnSuccess = true;
        if (TorvaScript* levelMain = TaddoCarRideLevelMain()) {
          Deliver(*levelMain, this, CarnivalLevelMain::kScareHouseSolved, 0);
        }
      }
      return;
    case scarehouse::kRideFiringOn:
      // Ignored outside the riding state, so a late message cannot arm the gun behind the menu.
      if (state == kStateRiding) firingEnabled = true;
      return;
    case scarehouse::kRideFiringOff:
      firingEnabled = false;
      RestorePlayerCamera(0.0f);
      SwitchToCamera("camera_rideEnd", 0.0f, false, 0.0f);
      return;
    case scarehouse::kRideRestart:
      firingEnabled = false;
      // From the menu a restart takes the retry's path, which also closes the question and resets
      // the gun. During a ride, entering the state again runs SetUpRide and sends the car its
      // start message once more.
      if (state == kStateTryAgain) {
        Deliver(*this, this, scarehouse::kRideTryAgain, 0);
      } else {
        SetState(kStateRiding);
      }
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

// Undoes what the ride changed on the hero and his camera, then ends the script. The check at the
// top keeps a second call from resetting him again after he has moved on.
void TaddoCarRide::Kill() {
  if (!IsAlive()) return;
  if (Taddo* hero = GetHero()) {
    hero->ResetToHome();
    hero->idleReady = true;
    hero->EnableControl();
    hero->SetFlags(CollidableNode::kFlagCollidable, true, false);
    hero->clipFinished = true;
    hero->holdFlag = false;
    hero->SetAnimationSpeed(1.0f);
    hero->SetWhammyReady(savedWhammyReady);
  }
  if (TaddoCam* heroCamera = FindHeroCamera()) {
    heroCamera->playerControl = true;
    heroCamera->ResetBehindTaddo(false);
  }
  TorvaScript::Kill();
}
