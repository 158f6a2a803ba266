/*
 * Turns a region's level data into a trigger shape, and gives the music script the songs, falloff
 * and plane it works with. Load lets the base class read its part first, then sets the shape again
 * according to which songs are named. Save appends the same three keys after the base's output,
 * where Load can read them back.
 */
#include "core/MusicRegion.h"

#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/math/Plane.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(MusicRegion);

namespace {

// Identity within float noise: such a band is filed as an axis-aligned box.
bool IsIdentity(const Quaternion& q) {
  constexpr float kAxis = 1e-7f;
  // The negated quaternion, with w near -1, is the same rotation but fails this test and takes the
  // oriented path.
  return q.x > -kAxis && q.x < kAxis && q.y > -kAxis && q.y < kAxis && q.z > -kAxis && q.z < kAxis &&
         q.w >= 0.9999999f && q.w <= 1.0000001f;
}

}  // namespace

void MusicRegion::Load(const TextData& section) {
  RegionTrigger::Load(section);
  songFront_ = section.GetString("songfront", "");
  songBack_ = section.GetString("songback", "");
  songFalloff_ = static_cast<float>(section.GetFloat("songfalloff", kDefaultFalloff));
  const Quaternion& rotation = GetLoadedRotation();
  // The thickness is the whole band: the default falloff of 100 gives 100 * 0.02 = 2 units, twice
  // the half-width of 100 * 0.01 = 1 that the script passes on.
  if (!songFront_.empty() && !songBack_.empty()) {
    // The hero enters the box where the blending starts.
    const Vector3 size(GetLoadedScale().x, songFalloff_ * 0.02f, GetLoadedScale().z);
    if (IsIdentity(rotation)) {
      SetAxisAlignedBox(GetLocation(), size);
    } else {
      SetOrientedShape(GetLocation(), rotation, size, true);
    }
  } else {
    SetOrientedShape(GetLocation(), rotation, GetLoadedScale(), false);
  }
}

bool MusicRegion::Save(std::string& out) {
  if (!RegionTrigger::Save(out)) return false;
  // An empty song is left out, since Load reads a missing key as empty.
  if (!songFront_.empty()) out += "\t\tsongfront = " + songFront_ + ";\n";
  if (!songBack_.empty()) out += "\t\tsongback = " + songBack_ + ";\n";
  out += "\t\tsongfalloff = ";
  AppendFixedFloat(out, songFalloff_);
  out += ";\n";
  return true;
}

void MusicRegion::DrawDebug() {
  RegionDebugGeometry* geometry = GetDebugGeometry();
  if (geometry == nullptr) return;
  const Vector3 colour(0.0f, 1.0f, 1.0f);
  // Kept until the level's shapes are cleared.
  constexpr float kLifetime = -1.0f;
  switch (GetShape()) {
    case kShapeBox:
      geometry->AddBox(*GetPosition(), GetSize(), colour, kLifetime);
      break;
    case kShapePlane:
      geometry->AddRectangle(*GetPosition(), *GetRotation(), GetSize(), colour, kLifetime);
      break;
    case kShapeOrientedBox:
      geometry->AddOrientedBox(*GetPosition(), *GetRotation(), GetSize(), colour, kLifetime);
      break;
    default:
      break;
  }
}

Vector4 MusicRegion::GetPlane() const {
  // Without rotation the normal stays (0, 1, 0), so the front song belongs to the upper side.
  const Vector3 normal = GetLoadedRotation().Rotate(Vector3(0.0f, 1.0f, 0.0f));
  return PlaneFromPointNormal(*GetPosition(), normal);
}
