/*
 * Runs the sub's life around its driving: pads link themselves and the nearest becomes the dock,
 * the hero is taken aboard and seated, hits wear down his health, and a glide returns him to a
 * dock. Calls and messages move the state through SetState, which also starts the clips and sounds
 * that belong to it. Boarding goes TakeHero, Seat, driving; the return goes BeginDockReturn, the
 * per-frame glide, FinishDockReturn, parked. The camera's follow speed is saved in Seat and put
 * back when the hero leaves or the sub is destroyed.
 */
#include "levels/bayou/shrimpsub/ShrimpSubMain.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <typeinfo>

#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/ZoneNameMap.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "objects/ShuffleBags.h"
#include "particles/FireFlyNode.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "render/effects/FloatyBits.h"
#include "render/effects/HeatShimmer.h"
#include "render/models/GatorModel.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "world/CollidableNode.h"

TORVA_REGISTER_SCRIPT(ShrimpSubMain);

namespace {

constexpr float kSubSeatFollow = 5.0f;
constexpr float kSubShimmerStart = 0.01f;
// The shimmer's further parameters, filled into its three vectors as a shimmer region's
// first pass: noise scroll, screen size and offset, bumpiness.
constexpr float kSubShimmerPass[6] = {3.0f, 5.0f, 0.17f, 0.31f, 0.37f, -0.11f};

Taddo* SubHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

// The quarter turn about +Y combined with the dock's rotation: how the sub lies at a dock.
Quaternion SubDockedRotation(const Quaternion& dock) {
  Quaternion q = Quaternion::FromEulerAngles(0.0f, std::numbers::pi_v<float> * 0.5f, 0.0f);
  q.Multiply(dock);
  return q;
}

// Depends on kStateIdle being the lowest state and kStateGliding the highest; a state added
// outside them would be refused on load.
bool ValidSubState(int32_t value) {
  return value >= ShrimpSubMain::kStateIdle && value <= ShrimpSubMain::kStateGliding;
}

}  // namespace

ShrimpSubMain::ShrimpSubMain(TorvaSceneNode* node) : CritterMain(node) {
  // Any real distance is smaller, so the first pad to link is accepted.
  nearestDockDistance = FLT_MAX;
  // No entry action: a sub without a saved block waits idle until a pad parks it.
  state = kStateIdle;
  // The format pads the number to three digits, so number 1 asks for "shrimpsub_idle001".
  CollectNumberedAnimations(idleClips, "shrimpsub_idle", "%s%003i", 1);
  CollectNumberedAnimations(forwardClips, "shrimpsub_forward", "%s%003i", 1);
  CollectNumberedAnimations(surfacingClips, "shrimpsub_surfacing", "%s%003i", 1);
  CollectNumberedAnimations(damageClips, "shrimpsub_damage", "%s%003i", 1);
  CollectNumberedAnimations(deathClips, "shrimpsub_death", "%s%003i", 1);
  CollectNumberedAnimations(entryClips, "shrimpsub_taddoEntry", "%s%003i", 1);
  CollectNumberedAnimations(exitClips, "shrimpsub_taddoExit", "%s%003i", 1);
  CollectNumberedAnimations(impactClips, "shrimpsub_impact", "%s%003i", 1);
  if (Critter* critter = GetCritter()) {
    critter->kind = kCritterVehicle;
    critter->SetHeight(kCylinderHeight);
    critter->SetRadius(kCylinderRadius);
    // Kept so that FinishDockReturn can put this model back on the sub.
    subModel = critter->GetModel();
    // Looked up once, since it is used each frame to place the shimmer; -1 stands for no bone.
    tailEndBone = subModel ? subModel->FindBone("tailEnd") : -1;
  }
  if (node != nullptr) {
    shimmer = new HeatShimmer(Vector3(kSubShimmerStart, kSubShimmerStart, kSubShimmerStart));
    for (int v = 0; v < HeatShimmer::kParameterCount; ++v) {
      // Each parameter takes two neighbours from the table: v = 1 reads entries 2 and 3, 0.17 and
      // 0.31. The table must hold twice kParameterCount entries.
      shimmer->parameters[static_cast<size_t>(v)][0] = kSubShimmerPass[2 * v];
      shimmer->parameters[static_cast<size_t>(v)][1] = kSubShimmerPass[2 * v + 1];
    }
    node->AddChild(shimmer);
  }
}

ShrimpSubMain::~ShrimpSubMain() = default;

TaddoCam* ShrimpSubMain::FindHeroCamera() const {
  CameraManager* cameras = GetCameraManager();
  return cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr;
}

ClipHandle ShrimpSubMain::NextClip(ClipList& list) { return TakeNextShuffledHandle(list); }

// Compares addresses only and never uses the child, which is already being destroyed. Without this
// the raw pointers kept here would outlive their nodes.
void ShrimpSubMain::ForgetChild(TorvaSceneNode* child) {
  if (child == nullptr) return;
  if (child == static_cast<TorvaSceneNode*>(motorSound)) motorSound = nullptr;
  if (child == static_cast<TorvaSceneNode*>(idleSound)) idleSound = nullptr;
  if (child == static_cast<TorvaSceneNode*>(bubbles)) bubbles = nullptr;
  if (child == static_cast<TorvaSceneNode*>(shimmer)) shimmer = nullptr;
  if (child == floatyBits) floatyBits = nullptr;
}

// Lets the effect go instead of destroying it: it stops emitting, leaves the tail bone and is
// removed once its last particles are gone. The pointer is cleared at once, so new bubbles can be
// made while the old ones fade.
void ShrimpSubMain::DropBubbles() {
  if (bubbles == nullptr) return;
  bubbles->SetRemoveWhenDone(true);
  bubbles->StopEmitting();
  bubbles->SetBoneIndex(-1);
  bubbles = nullptr;
}

void ShrimpSubMain::DestroyMotor() {
  if (motorSound != nullptr) motorSound->Destroy();
  motorSound = nullptr;
}

// Runs the entry action of the new state and stores the state last, because the driving case still
// has to compare with the old one. An unknown value has no action but is stored all the same, so
// loaded values are checked before they get here.
void ShrimpSubMain::SetState(int32_t newState) {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  TorvaSceneNode* node = GetNode();
  switch (newState) {
    case kStateIdle:
      if (model != nullptr) model->SetAnimation(NextClip(idleClips), true, false);
      // Left to finish its particles rather than linger unseen under the sub.
      DropBubbles();
      break;
    case kStateDriving:
      // Asking for driving while already driving does not restart the clip.
      if (state != kStateDriving && model != nullptr) model->BlendToAnimation(NextClip(forwardClips), 1.0f, true, false);
      // Both loops are made only if missing, so coming back from the damage clip keeps the ones
      // already playing.
      if (node != nullptr && motorSound == nullptr) {
        motorSound = CreateSoundNode("subsurface", SoundFlags::kLoop | SoundFlags::kStart, node, true);
      }
      if (node != nullptr && idleSound == nullptr) {
        idleSound = CreateSoundNode("subidle", SoundFlags::kLoop, node, true);
        if (idleSound != nullptr) {
          // Pitch and volume are set before Play, so the loop does not start at its defaults.
          // Drive moves the pitch from here with the throttle.
          idleSound->SetPitch(-2.0f);
          idleSound->SetVolume(0.5f);
          idleSound->Play();
        }
      }
      if (node != nullptr) node->SetFlags(CollidableNode::kFlagCollidable, true, false);
      break;
    case kStateSurfacing:
      if (model != nullptr) model->BlendToAnimation(NextClip(surfacingClips), 0.1f, false, false);
      break;
    case kStateImpact:
      if (model != nullptr) model->BlendToAnimation(NextClip(impactClips), 0.1f, false, false);
      break;
    case kStateDamaged:
      // The end of this clip returns the sub to driving through OnAnimationFinished.
      if (model != nullptr) model->BlendToAnimation(NextClip(damageClips), 0.1f, false, false);
      break;
    case kStateDestroyed:
      if (model != nullptr) model->BlendToAnimation(NextClip(deathClips), 0.1f, false, false);
      DestroyMotor();
      DropBubbles();
      break;
    case kStateClimbingIn:
      if (model != nullptr) model->SetAnimation(NextClip(entryClips), false, false);
      break;
    case kStateParked:
      // A parked sub does not collide; entering the driving state turns collision on again.
      if (node != nullptr) node->SetFlags(CollidableNode::kFlagCollidable, false, false);
      if (model != nullptr) {
        model->SetSecondAnimation(ClipHandle(), false, false);
        model->SetAnimation(NextClip(exitClips), false, false);
      }
      DropBubbles();
      break;
    default:
      break;
  }
  state = newState;
}

// Gives a point kDockOffset ahead of the pad, along the way the pad faces. With an empty or
// unknown name it falls back to the sub's own place.
Vector3 ShrimpSubMain::GetDockPosition(const std::string& dock) {
  Critter* critter = GetCritter();
  Vector3 at = critter != nullptr ? critter->GetWorldPosition() : Vector3();
  if (Critter* pad = dock.empty() ? nullptr : GetCritterManagerInterface().FindCritter(dock)) {
    at = pad->GetWorldPosition() + pad->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f)) * kDockOffset;
  }
  // The height comes from the sub's home, not the pad, so a pad mounted higher or lower does not
  // lift or sink the sub.
  if (critter != nullptr) at.y = critter->homePosition.y;
  return at;
}

void ShrimpSubMain::PlaceAtDock() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr || dockName.empty()) return;
  // A dock that names no critter leaves the sub turned as it is.
  if (const Critter* pad = GetCritterManagerInterface().FindCritter(dockName)) {
    node->SetRotation(SubDockedRotation(*pad->GetRotation()));
  }
  node->SetPosition(GetDockPosition(dockName));
}

// Boards the hero if he is within four of the sub's radii, compared as squares to spare a root: a
// radius of 2 gives a reach of 8, tested against 64.
void ShrimpSubMain::Activate() {
  TorvaSceneNode* node = GetNode();
  Critter* critter = GetCritter();
  Taddo* hero = SubHero();
  if (node == nullptr || critter == nullptr || hero == nullptr) return;
  const Vector3 d = hero->GetWorldPosition() - node->GetWorldPosition();
  const float reach = 4.0f * critter->GetRadius();
  if (d.LengthSquared() > reach * reach) return;
  const bool climbs = !dockName.empty();
  if (climbs) hero->AttachScriptByName("TaddoEnterSub");
  TakeHero(*hero);
  // No pad brought him here, so no climb-in runs to seat him: seat him at once.
  if (!climbs) Seat();
}

// Makes the hero a passenger but leaves him unseated. The vehicle name set here is how OnHit and
// the respawn message later tell that he is aboard, and the climbing-in state is what Seat
// requires.
void ShrimpSubMain::TakeHero(Taddo& hero) {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  hero.SetFlags(CollidableNode::kFlagCollidable, false, false);
  // FadeEngine turned updates off after the last parking; without this the sub would not be
  // driven.
  EnableUpdate();
  hero.SetVehicleName(node->GetName());
  TaddoHasUsed = true;
  SetState(kStateClimbingIn);
  if (Critter* critter = GetCritter()) critter->velocity = Vector3();
}

void ShrimpSubMain::Seat() {
  TorvaSceneNode* node = GetNode();
  // Accepting only the climbing-in state makes a repeated call harmless: a second pass would save
  // the sub's own follow speed over the hero's.
  if (node == nullptr || state != kStateClimbingIn) return;
  const Globals& globals = GetGlobals();
  if (CameraManager* cameras = GetCameraManager()) {
    if (auto* camera = dynamic_cast<TaddoCam*>(cameras->FindCamera("TADDOCAM"))) {
      savedCamFollow = camera->speedScale;
      camera->speedScale = kSubSeatFollow;
      camera->recentreAllowed = false;
      camera->SetOrbit(globals.shrimpsubCamOrbitdist, globals.shrimpsubCamElevation, 0.5f, 1.0f);
      camera->ResetBehindTaddo(true);
      const Vector3 forward = node->GetForwardVector();
      camera->SetRotationFromDirection(forward);
      // Puts the camera at once behind and above the sub, instead of letting it travel there from
      // where the hero boarded.
      camera->SetWorldPosition(node->GetWorldPosition() - forward * globals.shrimpsubCamOrbitdist +
                               Vector3(0.0f, globals.shrimpsubCamElevation, 0.0f));
    }
  }
  if (Taddo* hero = SubHero()) {
    hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    // Puts a plain script on top of his stack while he rides; FinishDockReturn takes it off again.
    hero->AttachScriptByName("noscript");
    hero->EnableControl();
  }
  // Comes before the driving state: this only swaps a motor loop that exists, and SetState then
  // makes one if there is none.
  AboveWaterSetUp();
  if (bubbles != nullptr) bubbles->StopEmitting();
  SetState(kStateDriving);
}

// Records both ends of the glide and switches to the gliding state, in which Step calls Glide each
// frame. Without a dock name nothing changes and the sub stays under control.
void ShrimpSubMain::BeginDockReturn() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr || dockName.empty()) return;
  SetState(kStateGliding);
  exitBlend = 0.0f;
  exitFromRotation = *node->GetRotation();
  // A dock that names no critter leaves the sub turned as it is.
  const Critter* pad = GetCritterManagerInterface().FindCritter(dockName);
  exitToRotation = pad != nullptr ? SubDockedRotation(*pad->GetRotation()) : exitFromRotation;
  exitFromPosition = node->GetWorldPosition();
  exitToPosition = GetDockPosition(dockName);
  // The idle loop is left running; it dies away in FadeEngine after parking.
  DestroyMotor();
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->BlendToAnimation(NextClip(idleClips), 0.75f, false, false);
}

// Undoes what Seat did to the camera. It relies on Seat having saved the follow speed before.
void ShrimpSubMain::RestoreHeroCamera() {
  if (TaddoCam* camera = FindHeroCamera()) {
    camera->RestoreDefaultOrbit(0.5f);
    camera->speedScale = savedCamFollow;
    camera->recentreAllowed = true;
  }
}

// Ends the glide: sets the exact pose that the blend stopped short of, lets the hero out and parks
// the sub.
void ShrimpSubMain::FinishDockReturn() {
  TorvaSceneNode* node = GetNode();
  Critter* critter = GetCritter();
  if (node == nullptr) return;
  exitBlend = 1.0f;
  if (critter != nullptr) {
    critter->SetModel(subModel);
    critter->SetAnimation(NextClip(idleClips), true, false);
  }
  node->SetRotation(exitToRotation);
  node->SetWorldPosition(exitToPosition);
  if (critter != nullptr) {
    // The dock becomes the sub's home, so a later ResetToHome, after its destruction for one,
    // brings it back here.
    critter->homePosition = exitToPosition;
    critter->homeRotation = exitToRotation;
  }
  if (Taddo* hero = SubHero()) {
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    // The hold pushed at boarding is the plain script an unregistered name gives.
    if (TorvaScript* top = hero->GetScript(); top != nullptr && typeid(*top) == typeid(TorvaScript)) hero->PopScript();
    // Attached after the riding script has gone, so the climb-out does not end up above a leftover
    // hold.
    hero->AttachScriptByName("TaddoExitSub");
  }
  SetState(kStateParked);
  RestoreHeroCamera();
}

// Two states wait for their clip to end. Damage goes back to driving; destruction respawns the
// hero, returns the sub to its home and parks it. In other states the end of a clip changes
// nothing.
void ShrimpSubMain::OnAnimationFinished() {
  if (state == kStateDamaged) {
    SetState(kStateDriving);
    return;
  }
  if (state != kStateDestroyed) return;
  if (Taddo* hero = SubHero()) {
    // On his last life he stays hidden.
    if (hero->fields.lives > 1) hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    hero->RequestRespawn(true, true);
    hero->EnableControl();
  }
  if (Critter* critter = GetCritter()) critter->ResetToHome();
  SetState(kStateParked);
  DestroyMotor();
  RestoreHeroCamera();
}

// Takes the damage from the hero's health. Hits during the damage or death clip are ignored, so
// one clip has to end before the next hit counts.
void ShrimpSubMain::OnHit(MessageArgument argument) {
  if (state == kStateDamaged || state == kStateDestroyed) return;
  // The type is checked before the cast, as a message can carry any kind of argument.
  if (!argument.PointsTo<HitInfo>()) return;
  const HitInfo& hit = *argument.As<const HitInfo>();
  Taddo* hero = SubHero();
  // The sub has no health of its own: with the hero not aboard a hit costs nobody's, and
  // must not set an empty sub driving after its damage clip.
  if (hero == nullptr || GetNode() == nullptr || hero->GetVehicle() != GetNode()) return;
  CritterManager* manager = GetCritterManager();
  const int32_t recorded = manager != nullptr ? manager->GetDamageRecord(hit.source, hit.attackKind).damage : -1;
  // A missing record (-1) must not heal him.
  const int32_t damage = std::max(0, recorded);
  const int32_t health = hero->health - damage;
  if (hero->health > 0) SendHudWidgetMessage("health", kHealthDamaged, damage);
  hero->health = std::min(health, hero->maxHealth);
  // With 3 health, a hit of 1 leaves 2 and plays the damage clip; a hit of 3 leaves 0 and destroys
  // the sub.
  SetState(health > 0 ? kStateDamaged : kStateDestroyed);
}

// Each linking pad makes sure the sub is parked, then competes to be its dock. Pads at 40, 25 and
// 30 leave the second as the dock; at equal distances the first to link stays.
void ShrimpSubMain::LinkPad(TorvaScript* sender) {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  if (state != kStateParked) {
    // Reset before the distance is measured, so the pads are compared from the sub's home and not
    // from where it was left.
    if (Critter* critter = GetCritter()) critter->ResetToHome();
    SetState(kStateParked);
  }
  TorvaSceneNode* pad = sender != nullptr ? sender->GetNode() : nullptr;
  if (pad == nullptr) return;
  const Vector3 d = pad->GetWorldPosition() - node->GetWorldPosition();
  const float distance = std::sqrt(d.LengthSquared());
  if (distance < nearestDockDistance) {
    nearestDockDistance = distance;
    dockName = pad->GetName();
  }
}

// Messages handled here return without reaching the base class; the others are passed on to it.
void ShrimpSubMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  TorvaSceneNode* node = GetNode();
  switch (number) {
    case kMessageHit:
      OnHit(argument);
      return;
    case kMessageRespawn:
      if (Taddo* hero = SubHero(); hero != nullptr && node != nullptr && hero->GetVehicle() == node) {
        // Clears the link to the sub, so a respawned hero no longer counts as aboard and hits on
        // the empty sub cost him nothing.
        hero->SetVehicleName("");
      }
      return;
    case kMessageZoneLoaded: {
      if (node == nullptr) return;
      TorvaSceneNode* water = FindNodeInNameMap("water");
      // Without a "water" node the level stays as it was.
      if (water != nullptr) waterLevel = water->GetWorldPosition().y;
      // A repeated load reuses the bits still attached and only corrects their height, so they do
      // not pile up.
      if (floatyBits == nullptr || !node->HasLiveChild(floatyBits)) {
        auto* bits = new FloatyBits(kFloatyBitCount);
        bits->maxHeight = waterLevel;
        node->AddChild(bits);
        floatyBits = bits;
      } else if (auto* bits = dynamic_cast<FloatyBits*>(floatyBits)) {
        bits->maxHeight = waterLevel;
      }
      // Uses the dock chosen by the pads' link messages, so those have to arrive first; with no
      // dock name the sub stays where it is.
      PlaceAtDock();
      return;
    }
    case kMessageLink:
      LinkPad(sender);
      return;
    case kMessageSeat:
      // A load with him aboard: his own script tells the sub he rides it, and he rejoins it
      // where he arrives, with no climb-in.
      if (Taddo* hero = SubHero(); state != kStateClimbingIn && hero != nullptr && node != nullptr &&
                                   sender != nullptr && sender->GetNode() == hero && hero->GetVehicle() == node) {
        TakeHero(*hero);
      }
      Seat();
      return;
    case kMessageGoToDock:
      if (argument.PointsTo<char>()) {
        dockName = argument.AsString();
      } else {
        // An argument that is not text clears the dock, and BeginDockReturn then does nothing.
        dockName.clear();
      }
      BeginDockReturn();
      return;
    case kMessageHasUsed:
      // The answer goes back through the sender's own bool.
      if (argument.PointsTo<bool>()) argument.WriteBool(TaddoHasUsed);
      return;
    default:
      break;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

// Restores the state through SetState, so its clip, sounds and collision flag are set up as well.
// A section without a state loads as parked.
void ShrimpSubMain::LoadVariables(const TextData& section) {
  CritterMain::LoadVariables(section);
  int32_t loaded = section.GetInt("State", kStateParked);
  // The save file is outside input: a state the sub does not have parks it.
  if (!ValidSubState(loaded)) loaded = kStateParked;
  TaddoHasUsed = section.GetBool("TaddoHasUsed", false);
  SetState(loaded);
}

// Adds its two entries after the base class's text, under the same names that LoadVariables reads;
// the flag is written as 1 or 0.
std::string ShrimpSubMain::SaveVariables() {
  return CritterMain::SaveVariables() + FormatString("\t\tState = %i;\n", state) +
         FormatString("\t\tTaddoHasUsed = %i;\n", TaddoHasUsed ? 1 : 0);
}
