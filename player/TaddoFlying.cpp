/*
 * Carries a launched hero through three states, with Update passing each step to the function for
 * the current one. Launch starts the flight from the velocity he already has; a wall leads to the
 * slide and a floor to the skid. The slide ends on a floor or by timer, the skid when its clip
 * ends. These ways out run through Kill, which stops the sounds and returns control and the
 * camera, so a new exit must use it too.
 */
#include "player/TaddoFlying.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "objects/ShuffleBags.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoCutScene.h"
#include "player/TaddoHero.h"
#include "player/TaddoShared.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "world/CollisionQueries.h"

TORVA_REGISTER_SCRIPT(TaddoFlying);

namespace {

void FillLines(std::deque<std::string>& bag, std::initializer_list<int> numbers) {
  // A bag with lines left is not touched, so the lines run through before any comes round again.
  // The bags belong to the hero and outlast a single flight.
  if (!bag.empty()) return;
  for (int number : numbers) bag.push_back(FormatString("taddo_cc_sh_0%d", number));
  ShuffleLines(bag);
}

// The horizontal unit part of the direction; zero when it has none.
Vector3 Horizontal(const Vector3& direction) {
  const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
  // Written as a negated comparison so that NaN is caught as well as zero.
  if (!(length > 0.0f) || !std::isfinite(length)) return Vector3();
  return Vector3(direction.x / length, 0.0f, direction.z / length);
}

}  // namespace

void PlaceChaseCamera(TorvaSceneNode& camera, const Vector3& at, const Vector3& velocity) {
  const float length = std::sqrt(velocity.LengthSquared());
  if (!(length > 0.0f) || !std::isfinite(length)) return;
  const Vector3 along = velocity * (1.0f / length);
  camera.SetWorldPosition(at - along);
  camera.SetRotation(Quaternion::FromDirection(along));
}

// Takes control and loads the clips but does not enable updates; nothing moves until Launch.
TaddoFlying::TaddoFlying(TorvaSceneNode* node) : CritterMain(node) {
  shootClip = FindHeroClip("taddo_cannon_shoot");
  splatClip = FindHeroClip("taddo_cannon_splat");
  groundHitClip = FindHeroClip("taddo_hitgroundfromfiring");
  if (Taddo* hero = GetTaddo()) {
    FillLines(hero->flightLaunchLines, {2, 3});
    FillLines(hero->flightSplatLines, {4, 5, 6});
    hero->controlEnabled = false;
  }
}

TaddoFlying::~TaddoFlying() = default;

Taddo* TaddoFlying::GetTaddo() const { return dynamic_cast<Taddo*>(GetNode()); }

void TaddoFlying::DestroySound(SoundNode*& sound) {
  // The hero may have lost the node with a level change; only a live child is ours to end.
  Taddo* hero = GetTaddo();
  if (hero != nullptr && sound != nullptr && hero->HasLiveChild(sound)) {
    sound->Destroy();
  }
  sound = nullptr;
}

void TaddoFlying::RestoreHeroCamera() {
  Taddo* hero = GetTaddo();
  TaddoCam* camera = FindHeroCamera();
  if (hero == nullptr || camera == nullptr) return;
  PlaceChaseCamera(*camera, hero->GetWorldPosition(), hero->velocity);
}

void TaddoFlying::Launch() {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  state = kFlying;
  if (TaddoCam* camera = FindHeroCamera()) camera->playerControl = false;
  RestoreHeroCamera();
  if (shootClip) hero->SetAnimation(shootClip, true, false);
  EnableUpdate();
  hero->QueueVoiceLine(TakeNextShuffledLine(hero->flightLaunchLines), "");
  // Ends the sound of an earlier launch, so that a second call does not leave two playing.
  DestroySound(flightSoundNode);
  if (!flightSound.empty()) flightSoundNode = CreateSoundNode(flightSound, SoundFlags::kStart, hero, true);
}

void TaddoFlying::Update() {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  switch (state) {
    case kFlying:
      UpdateFlight(*hero);
      break;
    case kStuckToWall:
      UpdateSlide(*hero);
      break;
    case kLanded:
      UpdateSkid(*hero);
      break;
    default:
      break;
  }
}

void TaddoFlying::UpdateFlight(Taddo& hero) {
  // Kept from before the move: the chase camera below is placed behind this point, not behind the
  // new one.
  const Vector3 start = hero.GetWorldPosition();
  const MoveResult move = hero.MoveWithCollision(kFlightGravity * hero.GetGravity(), 3);
  // The script may no longer be alive after the move, and then nothing below may act on its state.
  if (!IsAlive()) return;
  if (move.floor->IsHit() && (move.floor->flags & kKillSurface) != 0) {
    // His own fall-of-doom handling takes the pit from here.
    Taddo* pitHero = &hero;
    Kill();
    pitHero->SetWorldPosition(pitHero->GetWorldPosition() + Vector3(0.0f, 0.5f * pitHero->GetHeight(), 0.0f));
    return;
  }
  // Flown past everything the world holds: his own fall ends it as a bottomless pit does.
  if (!move.floor->IsHit() && IsBelowTheWorld(hero.GetWorldPosition())) {
    Kill();
    return;
  }
  // Tested before the floor, so touching both in one step counts as a splat.
  if (move.obstacle->IsHit()) {
    if (!splatSound.empty()) PlaySound(splatSound, SoundFlags::kNotify, &hero, true, 0.0f, 0.0f);
    if (endOnSplat) {
      Kill();
      return;
    }
    if (splatClip) hero.SetAnimation(splatClip, false, false);
    const Vector4& plane = move.obstacle->plane;
    // Turns him to face into the wall, with the tilt removed: a normal of (0.8, 0.6, 0) gives a
    // facing of (-1, 0, 0). A purely vertical normal gives zero and leaves his rotation alone.
    const Vector3 facing = Horizontal(Vector3(-plane.x, -plane.y, -plane.z));
    if (facing.LengthSquared() > 0.0f) hero.SetRotation(Quaternion::FromDirection(facing));
    state = kStuckToWall;
    // Both timers count from the impact: the voice line and wait sound come after one second, the
    // end of the slide after five.
    PostTimedMessage(kTimerSplatWait, kSplatWaitSeconds, false);
    PostTimedMessage(kTimerSlideOver, kSlideSeconds, false);
    DestroySound(flightSoundNode);
    // The slide starts from rest. The zero velocity also makes PlaceChaseCamera below leave the
    // camera where it is.
    hero.velocity = Vector3();
  } else if (move.floor->IsHit()) {
    const Vector3 forward = Horizontal(hero.GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f)));
    if (forward.LengthSquared() > 0.0f) hero.SetRotation(Quaternion::FromDirection(forward));
    DestroySound(flightSoundNode);
    if (groundHitClip) hero.SetAnimation(groundHitClip, false, false);
    if (!landSound.empty()) PlaySound(landSound, SoundFlags::kNotify, &hero, true, 0.0f, 0.0f);
    // Set after the new clip has started, so a replacement notice for the shoot clip during that
    // call would still find kFlying and be ignored.
    state = kLanded;
  }
  if (CameraManager* cameras = GetCameraManager()) {
    if (GameCam* camera = cameras->FindCamera(cameras->GetCurrentName())) {
      PlaceChaseCamera(*camera, start, hero.velocity);
    }
  }
}

void TaddoFlying::UpdateSlide(Taddo& hero) {
  const float gravity = hero.GetGravity();
  const float dt = GatorNode::GetClock().GetStep();
  // From rest the cap would take ten seconds to reach, and the timer ends the slide after five, at
  // about 0.15 of his gravity.
  hero.velocity.y = std::max(hero.velocity.y - kSlideAcceleration * gravity * dt, -kSlideMaxSpeed * gravity);
  const MoveResult move = MoveNode(0.0f);
  // Held against the wall: the capsule swept from behind him to where he is.
  const Vector3 at = hero.GetWorldPosition();
  const Vector3 behind = Horizontal(hero.GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f))) * (-1.5f * hero.GetRadius());
  RefHandle<CollisionHit> hit;
  CollideCapsule(hit, at + behind, hero.GetHeight(), hero.GetRadius(), behind * -1.0f, &hero, 0);
  // A fraction of 0.8 leaves him 0.3 radii behind his old place, because the sweep covers 1.5
  // radii and a fifth of it was blocked.
  if (hit->IsHit()) hero.SetWorldPosition(at + behind - behind * hit->fraction);
  if (!move.floor->IsHit()) return;
  if ((move.floor->flags & kKillSurface) != 0) {
    Taddo* pitHero = &hero;
    // Control back first: the fall of doom takes it again.
    Kill();
    pitHero->StartFallOfDoom(FindHeroClip("taddo_tumblefall"));
  } else if (move.floor->plane.y > std::cos(hero.slopeLimit)) {
    Kill();
  }
}

void TaddoFlying::UpdateSkid(Taddo& hero) {
  const float length = std::sqrt(hero.velocity.LengthSquared());
  if (length > 0.0f && std::isfinite(length)) {
    const float dt = GatorNode::GetClock().GetStep();
    // Scales the whole vector, which keeps its direction: at speed 3 a step of 0.1 takes off 0.6
    // and leaves 2.4. The maximum stops the braking from reversing him.
    hero.velocity = hero.velocity * (std::max(0.0f, length - kSkidBraking * dt) / length);
  }
  hero.MoveWithCollision(hero.GetGravity(), 0);
}

void TaddoFlying::OnAnimationFinished() {
  // The ends of the shoot and splat clips are ignored, as other events end those states.
  if (state != kLanded) return;
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  // He stands where his body landed; the body's height above his feet stays his.
  Quaternion rotation;
  Vector3 body;
  if (hero->GetBoneTransformByName("body", rotation, body) && body.IsFinite()) {
    const Vector3 offset = hero->GetRotation()->Rotate(Vector3(body.x, 0.0f, body.z));
    hero->SetWorldPosition(hero->GetWorldPosition() + offset);
  }
  Kill();
}

void TaddoFlying::OnAnimationReplaced() {
  // A landing clip cut off by another animation must still end the state, or he would stay without
  // control. OnAnimationFinished narrows this to kLanded.
  if (state >= 0 && state <= 3) OnAnimationFinished();
}

void TaddoFlying::OnTimer(int32_t id) {
  if (id == kTimerSplatWait) {
    Taddo* hero = GetTaddo();
    if (hero == nullptr) return;
    CritterManager* critters = GetCritterManager();
    // The splat line is spoken only where a critter named cannon exists; the wait sound does not
    // depend on it and loops until Kill.
    if (critters != nullptr && critters->FindCritter("cannon") != nullptr) {
      hero->QueueVoiceLine(TakeNextShuffledLine(hero->flightSplatLines), "");
    }
    DestroySound(waitSoundNode);
    if (!waitSound.empty()) waitSoundNode = CreateSoundNode(waitSound, SoundFlags::kLoop | SoundFlags::kStart, hero, true);
  } else if (id == kTimerSlideOver) {
    Kill();
  }
}

void TaddoFlying::Kill() {
  // A second call returns here, so control is not handed back again after another script may have
  // taken it.
  if (!IsAlive()) return;
  DestroySound(waitSoundNode);
  DestroySound(flightSoundNode);
  if (Taddo* hero = GetTaddo()) {
    hero->EnableControl();
    hero->idleReady = true;
  }
  if (TaddoCam* camera = FindHeroCamera()) camera->playerControl = true;
  CritterMain::Kill();
}
