#include "player/TaddoHang.h"

#include <cmath>

#include "foundation/math/Matrix4.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "player/TaddoMain.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_SCRIPT(TaddoHang);

namespace {

constexpr float kPushTimer = 0.05f;
constexpr float kDropImmunity = 0.05f;
constexpr float kStickThreshold = 0.5f;
constexpr float kClimbSpeed = 0.05f;
constexpr float kDropLift = 0.001f;

// The bone's world frame; false when the model does not have that bone.
bool BoneWorldMatrix(const GatorNode& ledge, uint8_t bone, Matrix4& out) {
  if (bone >= ledge.GetSkeletonPose().size()) return false;
  Matrix4 local;
  if (!ledge.GetBoneMatrix(local, bone)) return false;
  Matrix4 world;
  ledge.GetWorldMatrix(world);
  Matrix4::MultiplyAffine(local, world, out);
  return true;
}

Quaternion Conjugate(const Quaternion& q) { return Quaternion(-q.x, -q.y, -q.z, q.w); }

}  // namespace

TaddoHang::TaddoHang(TorvaSceneNode* node) : TorvaScript(node) {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  hero->currentSpeed = 0.0f;
  hero->velocity = Vector3();
  hangClip = FindHeroClip("taddo_hang");
  climbClip = FindHeroClip("taddo_hangland");
  grabClip = FindHeroClip("taddo_hangstart");
  EnterState(kGrab);
  EnableUpdate();
}

Taddo* TaddoHang::GetTaddo() const { return dynamic_cast<Taddo*>(GetNode()); }

void TaddoHang::EnterState(int32_t newState) {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  hangState = newState;
  switch (newState) {
    case kGrab: {
      hero->SetShadow(false, 0.0f);
      auto* ledge = dynamic_cast<GatorNode*>(hero->hangLedge.Get());
      Matrix4 bone;
      // A triangle index past the model's bones names no bone: he hangs still.
      if (ledge != nullptr && BoneWorldMatrix(*ledge, hero->ledgeIndex, bone)) {
        ledgeBone = hero->ledgeIndex;
        Matrix4 inverse = bone;
        inverse.InvertGeneral(inverse);
        boneOffset = inverse.TransformPoint(hero->GetWorldPosition());
        boneRotation = Conjugate(Quaternion::FromMatrix(bone));
        boneRotation.Multiply(hero->GetWorldRotation());
      }
      // Without the clip nothing would end the grab.
      if (!grabClip) {
        EnterState(kHanging);
        return;
      }
      hero->SetAnimation(grabClip, false, false);
      break;
    }
    case kHanging:
      if (hangClip) hero->SetAnimation(hangClip, true, false);
      break;
    case kClimbing:
      if (!climbClip) {
        hangState = kClimbed;
        return;
      }
      hero->SetAnimation(climbClip, false, false);
      break;
    default:
      break;
  }
}

float TaddoHang::ForwardInput(const Taddo& hero) {
  if (hero.inputX == 0.0f && hero.inputY == 0.0f) return 0.0f;
  TorvaEngine* engine = TorvaEngine::Instance();
  const TorvaCamera* camera = engine != nullptr ? engine->GetActiveCamera() : nullptr;
  if (camera == nullptr) return 0.0f;
  const Vector3 ahead = camera->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  if (ahead.x == 0.0f && ahead.z == 0.0f) return 0.0f;
  const Quaternion view = Quaternion::FromDirection(Vector3(ahead.x, 0.0f, ahead.z));
  const Vector3 input = view.Rotate(Vector3(hero.inputX, 0.0f, hero.inputY));
  const Vector3 facing = hero.GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  return input.Dot(facing);
}

bool TaddoHang::FollowLedge(Taddo& hero) {
  TorvaSceneNode* ledge = hero.hangLedge.Get();
  // A ledge node destroyed under him lets go of him.
  if (hero.hangLedge.IsSet() && ledge == nullptr) return false;
  auto* model = dynamic_cast<GatorNode*>(ledge);
  if (ledgeBone != kNoBone) {
    Matrix4 bone;
    if (model == nullptr || !BoneWorldMatrix(*model, ledgeBone, bone)) return false;
    const Vector3 before = hero.GetWorldPosition();
    const Vector3 after = bone.TransformPoint(boneOffset);
    Quaternion rotation = Quaternion::FromMatrix(bone);
    rotation.Multiply(boneRotation);
    hero.SetWorldPosition(after);
    hero.SetRotation(rotation);
    // The camera takes up the carry.
    hero.platformDisplacement = after - before;
    return true;
  }
  return model == nullptr || model->IsCollisionEnabled();
}

void TaddoHang::Update() {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  hero->UpdateMovement(GatorNode::GetClock().GetStep());
  // Out of reach while he hangs.
  hero->secondPushTimer = kPushTimer;
  const float forward = ForwardInput(*hero);

  if (!FollowLedge(*hero)) {
    End();
    return;
  }

  if (hangState == kGrab || hangState == kHanging) {
    if (hangState == kHanging && forward < -kStickThreshold) {
      End();
      const Vector3 back = hero->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, -1.0f));
      // He hangs with his feet at the edge, partly over the top: stepped back off it by his
      // radius he falls whatever his size and the frame rate (a frame of the push alone
      // clears it only for a narrow hero).
      const Vector3 start = hero->GetWorldPosition() + Vector3(0.0f, kDropLift, 0.0f);
      const Vector3 motion = back * hero->GetRadius();
      RefHandle<CollisionHit> hit;
      CollideCapsule(hit, start, hero->GetHeight(), hero->GetRadius(), motion, hero, 0);
      hero->SetWorldPosition(start + motion * hit->fraction);
      hero->velocity = back * hero->runSpeed;
      // The stick held back while he hung built up speed along his facing, which still points
      // at the wall: kept, it would carry a narrow hero back under the edge to catch it again.
      hero->currentSpeed = 0.0f;
      hero->SetHitTimer(kDropImmunity);
      return;
    }
    if (forward > kStickThreshold || TaddoMain::IsJumpPressed()) EnterState(kClimbing);
  }

  if (hangState == kClimbing || hangState == kClimbed) {
    hero->velocity = hero->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, kClimbSpeed));
    hero->MoveWithCollision(hero->hangLedge.IsSet() ? 0.5f * hero->GetGravity() : 0.0f, 0);
    if (hangState == kClimbed) {
      End();
      hero->currentSpeed = 0.0f;
      hero->hangLedge.Clear();
      hero->ledgeIndex = 0;
    } else if (eventSeen && (hero->inputX != 0.0f || hero->inputY != 0.0f)) {
      End();
    }
  }
}

void TaddoHang::OnAnimationFinished() {
  if (hangState == kGrab) {
    EnterState(kHanging);
  } else if (hangState == kClimbing) {
    hangState = kClimbed;
  }
}

void TaddoHang::OnAnimationEvent(const std::string& /*name*/, float /*a*/, float /*b*/, int32_t /*c*/) {
  eventSeen = true;
}

bool TaddoHang::AcceptScript(const std::string& /*className*/) {
  End();
  return true;
}

void TaddoHang::End() {
  if (IsAlive()) Kill();
}

void TaddoHang::Kill() {
  if (Taddo* hero = GetTaddo()) hero->CreateShadow();
  TorvaScript::Kill();
}
