#include "objects/CarriedObject.h"

#include <numbers>

#include "core/Globals.h"

namespace {

// The free prop's glow: yellow, pulsing between these sizes.
const Vector3 kGlowColour(1.0f, 1.0f, 0.0f);
constexpr float kGlowSizeMin = 0.01f;
constexpr float kGlowSizeMax = 0.02f;

}  // namespace

CarriedObject::CarriedObject() {
  kind = kCritterCarried;
  slopeLimit = std::numbers::pi_v<float> / 4.0f;
  SetCollisionEnabled(false);
}

CarriedObject::~CarriedObject() = default;

void CarriedObject::Update(int pass) {
  Critter::Update(pass);
  if (!attached) return;
  const auto* carrier = dynamic_cast<const GatorNode*>(GetParent());
  if (carrier == nullptr) return;
  Quaternion rotation;
  Vector3 position;
  // A carrier without the bone gives the identity and its own origin.
  carrier->GetBoneTransformByName(GetAttachBone(), rotation, position);
  SetRotation(rotation);
  SetPosition(position);
}

bool CarriedObject::IsResting() { return canRest && onGround; }

void CarriedObject::ShowAsBillboard(const TextureHandle& /*texture*/, float /*size*/) {
  SetOutlineGlow(TextureHandle(), kGlowColour, kGlowSizeMin, kGlowSizeMax, GetGlobals().taddoPowerupPulseFactor);
  SetDrawModeEnabled(true);
  SetFlags(kFlagDistanceSorted, true, false);
  eyeVisible = true;
}

std::string_view CarriedObject::GetAttachBone() const { return "wristR"; }
