/*
 * Files the walkway pieces into 32 heading slots where the dinosaur looks them up by angle, and
 * runs the battle's start and the upper deck's camera. The zone script fills the slots in its
 * constructor before it publishes itself through Instance and SetLoadedMuseum, so a lookup through
 * either finds them filled. The start region closes the entrance and starts the boss's and
 * pterodactyls' scripts. The deck region waits for the hero to land, switches cameras and tells
 * the boss; his leaving, or message 2, hands the view back.
 */
#include "levels/frenchquarter/museum/MuseumRegionMain.h"

#include <cmath>
#include <vector>

#include "core/CutsceneMusic.h"
#include "levels/frenchquarter/museum/MuseumShared.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/Locator.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(MuseumRegionMain);
TORVA_REGISTER_SCRIPT(MuseumStartBattleRegionMain);
TORVA_REGISTER_SCRIPT(MuseumUpperDeckRegionMain);

MuseumRegionMain* MuseumRegionMain::Instance = nullptr;

namespace {

constexpr float kTwoPi = 6.2831855f;

// Wrapped into [0, 2pi) and cut into 32 sectors; whatever fails the wrap (NaN, rounding
// at the top) still lands on a sector.
int32_t SectorOf(float angle) {
  // fmod keeps the sign of its input, so one addition is enough to bring a negative result into
  // range: -0.1 becomes about 6.183, which is sector 31.
  float a = std::fmod(angle, kTwoPi);
  if (a < 0.0f) a += kTwoPi;
  // NaN fails every comparison, so the negated test catches it here, before the cast to an
  // integer, which is undefined for NaN.
  if (!(a >= 0.0f)) return 0;
  const float s = a / MuseumRegionMain::kSector;
  // A tiny negative angle plus kTwoPi can round to kTwoPi itself and give 32, one past the last
  // slot.
  if (!(s < static_cast<float>(MuseumRegionMain::kSlotCount))) return MuseumRegionMain::kSlotCount - 1;
  return static_cast<int32_t>(s);
}

}  // namespace

float NodeHeadingAngle(const Quaternion& rotation) {
  // Only the horizontal part of the forward axis counts, so a piece pitched up or down files under
  // the same heading as a level one.
  const Vector3 forward = rotation.Rotate(Vector3(0.0f, 0.0f, 1.0f));
  const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  // Written as a negation so that a NaN length also returns 0.
  if (!(length > 0.0f)) return 0.0f;
  return std::atan2(forward.x / length, forward.z / length);
}

MuseumRegionMain::MuseumRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {
  if (CritterManager* critters = GetCritterManager()) {
    std::vector<Critter*> pieces;
    critters->CollectCrittersByPrefix(pieces, "walkwayintact", 0);
    for (Critter* piece : pieces) RegisterWalkwayPiece(piece);
    critters->RemoveCrittersByPrefix("WalkwayDestroyed");
    critters->RemoveCrittersByPrefix("WalkwayDebris");
  }
  Instance = this;
  SetLoadedMuseum(this);
}

MuseumRegionMain::~MuseumRegionMain() {
  // A museum built before this one is destroyed has already installed itself; the comparison keeps
  // this destructor from clearing the newer pointer.
  if (Instance == this) Instance = nullptr;
  if (GetLoadedMuseum() == this) SetLoadedMuseum(nullptr);
}

void MuseumRegionMain::OnEnter(TorvaSceneNode* node) {
  // Entering again while already entered must not start the music over.
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  PlayCutsceneMusic("taddoMeetsDinoCutscene", false);
}

// Filing shifts by half a sector while the lookup does not. A piece heading 0.4 files at (0.4 -
// 0.098) / 0.196, sector 1, and SlotForAngle(0.1) is sector 0 plus one, so that angle finds this
// piece.
int32_t MuseumRegionMain::SectorForHeading(float heading) { return SectorOf(heading - kFilingOffset); }

int32_t MuseumRegionMain::SlotForAngle(float angle) { return (SectorOf(angle) + 1) % kSlotCount; }

void MuseumRegionMain::RegisterWalkwayPiece(Critter* piece) {
  if (piece == nullptr) return;
  walkwayPieces[static_cast<size_t>(SectorForHeading(NodeHeadingAngle(piece->GetWorldRotation())))] = piece;
}

Critter* MuseumRegionMain::FindWalkwayPieceAt(float angle) const {
  // The cast passes null through, so an empty slot and a vanished piece look the same to the
  // caller.
  return dynamic_cast<Critter*>(walkwayPieces[static_cast<size_t>(SlotForAngle(angle))].Get());
}

MuseumStartBattleRegionMain::MuseumStartBattleRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}

void MuseumStartBattleRegionMain::OnEnter(TorvaSceneNode* /*node*/) {
  // Whatever enters (a prop too) starts it; the node itself is never read.
  if (!museum::BossAlive()) return;
  // The region can be entered many times during a battle; the flag keeps the door, the scripts and
  // the music to the first entry.
  if (!battleStarted) {
    museum::SendTo(museum::kEntranceDoor, this, kMessageCloseDoor);
    if (CritterManager* critters = GetCritterManager()) {
      critters->StartScriptsByPrefix("DinoBoss", 0);
      critters->StartScriptsByPrefix("TerraDactyl", 0);
    }
    PlayCutsceneMusic("taddoBeatsDinoCutscene", false);
  }
  battleStarted = true;
}

void MuseumStartBattleRegionMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  if (number == 2) battleStarted = false;
}

MuseumUpperDeckCam::MuseumUpperDeckCam() {
  // The locator is looked up only here, so it has to exist by the time the deck region's
  // constructor builds this camera.
  const Locator* locator = museum::FindLocator("locator_center");
  hasCentre = locator != nullptr;
  if (hasCentre) centre = locator->location;
}

// With the centre at the origin, a hero at (3, 1, 4) and h = 2, the length is 5, the position
// becomes (4.5, 7, 6) and the look vector (-1.5, -3, -2): from outside and above him, back toward
// the centre.
bool MuseumUpperDeckCam::PoseFor(const Vector3& p, float h, Vector3& position, Quaternion& rotation) const {
  const float dx = p.x - centre.x;
  const float dz = p.z - centre.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  // Rejects zero, NaN and infinite distances before the divisions below.
  if (!(length > 1e-6f) || !std::isfinite(length)) return false;
  position = Vector3(centre.x + kDistance * dx / length, p.y + 3.0f * h, centre.z + kDistance * dz / length);
  const Vector3 look(p.x - position.x, -1.5f * h, p.z - position.z);
  rotation = Quaternion::FromDirection(look.Normalized());
  return true;
}

void MuseumUpperDeckCam::LateUpdate() {
  // The base update goes first so that the pose written below is the one that stands.
  GameCam::LateUpdate();
  Taddo* hero = museum::Hero();
  // Without the centre the camera keeps its pose.
  if (hero == nullptr || !hasCentre) return;
  Vector3 position;
  Quaternion rotation;
  if (!PoseFor(hero->GetWorldPosition(), hero->GetHeight(), position, rotation)) return;
  SetWorldPosition(position);
  SetRotation(rotation);
  InvalidateWorldTransform();
}

MuseumUpperDeckRegionMain::MuseumUpperDeckRegionMain(TorvaSceneNode* node) : TorvaScript(node) {
  CameraManager* cameras = GetCameraManager();
  SceneManager* scene = SceneServices::GetSceneManager();
  if (cameras != nullptr && scene != nullptr) {
    auto* deck = new MuseumUpperDeckCam();
    deck->SetName(kCameraName);
    // Frees the name first, in case a camera is still registered under it.
    cameras->RemoveCamera(kCameraName);
    if (cameras->AddCamera(kCameraName, deck)) {
      scene->AddNode(deck, 0);
      camera = deck;
    } else {
      // A camera the manager refused was never put in the scene or linked, so it has to be
      // destroyed here.
      deck->Destroy();
    }
  }
  // Updates stay off until the hero enters, so Update does not poll while he is elsewhere.
  DisableUpdate();
}

MuseumUpperDeckRegionMain::~MuseumUpperDeckRegionMain() {
  CameraManager* cameras = GetCameraManager();
  if (TorvaSceneNode* deck = camera.Get()) {
    // The name is taken out of the manager before the node goes, so it cannot lead to a destroyed
    // camera.
    if (cameras != nullptr) cameras->RemoveCamera(kCameraName);
    deck->Destroy();
  }
}

void MuseumUpperDeckRegionMain::Update() {
  Taddo* hero = museum::Hero();
  // A hero who jumps or falls into the region keeps his old camera until he lands; deckCameraOn
  // then makes the switch happen once.
  if (deckCameraOn || hero == nullptr || !hero->onGround) return;
  CameraManager* cameras = GetCameraManager();
  if (cameras == nullptr) return;
  // Read before the switch, after which the current name would no longer be the one to return to.
  savedCameraName = cameras->GetCurrentName();
  cameras->SetCurrentCamera(kCameraName, kBlendSeconds);
  cameras->SetDefaultCamera(kCameraName);
  deckCameraOn = true;
  museum::SendTo("dinoboss", this, kMessageDeckReached);
}

void MuseumUpperDeckRegionMain::OnEnter(TorvaSceneNode* node) {
  if (node != nullptr && node == museum::Hero()) EnableUpdate();
}

void MuseumUpperDeckRegionMain::OnExit(TorvaSceneNode* node) {
  if (node == nullptr || node != museum::Hero()) return;
  // Must come before the camera changes, because the snap copies the pose of whichever camera is
  // current.
  museum::SnapHeroCameraToCurrent();
  CameraManager* cameras = GetCameraManager();
  if (cameras != nullptr) cameras->SetCurrentCamera(savedCameraName, kBlendSeconds);
  DisableUpdate();
  if (cameras != nullptr) cameras->SetDefaultCamera("TADDOCAM");
  deckCameraOn = false;
}

void MuseumUpperDeckRegionMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  if (number != 2 || !deckCameraOn) return;
  DisableUpdate();
  museum::SnapHeroCameraToCurrent();
  CameraManager* cameras = GetCameraManager();
  if (cameras != nullptr) {
    cameras->SetDefaultCamera("TADDOCAM");
    // A respawn cuts straight back with no blend, unlike the 1.5 seconds used when he walks off
    // the deck.
    cameras->SetCurrentCamera(savedCameraName, 0.0f);
  }
  deckCameraOn = false;
}
