/*
 * Keeps a region's shape in the form its per-step crossing test needs, and reads and writes the
 * region's block of level text. Load picks a setter by type, and the setter fills the shape, the
 * size and either the bounds or the turned axes; UpdateContents then works from those alone, with
 * no need for the text. The size means something different for each shape, so the setters, the
 * tests and DrawDebug have to agree on it. Save writes the values kept from Load instead of the
 * derived ones.
 */
#include "scene/RegionTrigger.h"

#include <cmath>

#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/math/MathFunctions.h"
#include "foundation/math/Vector4.h"
#include "scene/RegionManager.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaScript.h"

namespace {

const NodeTypeRegistrar regionTriggerRegistrar("RegionTrigger", &RegionTrigger::Create);

// A function-local static is set up on first use, so the slot is valid even when it is reached
// during static initialisation. The setter and the getter share it through the returned reference.
RegionDebugGeometry*& DebugGeometrySlot() {
  static RegionDebugGeometry* geometry = nullptr;
  return geometry;
}

void AppendLine(std::string& out, const char* key, const float* values, int count) {
  out += "\t\t";
  out += key;
  out += " = ";
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ' ';
    AppendFixedFloat(out, values[i]);
  }
  out += ";\n";
}

// The reader trims these from both ends of a value.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Only the text is lowered, so the prefix has to be passed in lower case or it never matches.
bool StartsWithFolded(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && ToLower(std::string_view(text).substr(0, prefix.size())) == prefix;
}

// Both box shapes are written as "Cube"; Load tells them apart again by the rotation. "Other"
// matches no branch in Load, so such a region reads back without a shape.
const char* ShapeTypeName(RegionTrigger::Shape shape) {
  switch (shape) {
    case RegionTrigger::kShapeBox:
    case RegionTrigger::kShapeOrientedBox:
      return "Cube";
    case RegionTrigger::kShapePlane:
      return "Plane";
    case RegionTrigger::kShapeSphere:
      return "Sphere";
    case RegionTrigger::kShapeCylinder:
      return "Cylinder";
    default:
      return "Other";
  }
}

// Identity within float noise: such a cube is filed as an axis-aligned box.
bool IsIdentity(const Quaternion& q) {
  constexpr double kAxis = 1e-7;
  // 2^-23 is the gap between 1 and the next float above it. Both ends are excluded, so w may only
  // be 1 or the one float just below it. The same turn written with w = -1 fails the test and is
  // kept as an oriented box, which costs more per test but covers the same space.
  constexpr double kWLow = 1.0 - 0x1p-23;
  constexpr double kWHigh = 1.0 + 0x1p-23;
  return q.x > -kAxis && q.x < kAxis && q.y > -kAxis && q.y < kAxis && q.z > -kAxis && q.z < kAxis &&
         q.w > kWLow && q.w < kWHigh;
}

}  // namespace

RegionTrigger::RegionTrigger() : TorvaSceneNode(kKindRegion) {}

RegionTrigger::~RegionTrigger() {
  // The pointer is null for a region that was never filed in a map.
  if (manager_ != nullptr) manager_->Forget(this);
}

TorvaSceneNode* RegionTrigger::Create() { return MakeNode<RegionTrigger>(); }

void RegionTrigger::SetDebugGeometry(RegionDebugGeometry* geometry) { DebugGeometrySlot() = geometry; }

RegionDebugGeometry* RegionTrigger::GetDebugGeometry() { return DebugGeometrySlot(); }

void RegionTrigger::SetAxisAlignedBox(const Vector3& centre, const Vector3& size) {
  shape_ = kShapeBox;
  size_ = size;
  const Vector3 half = size * 0.5f;
  // These bounds are in the parent's space, and Contains compares points with them without
  // subtracting the position. A centre x of 10 with a size of 4 gives 8..12. To move the box, call
  // this setter again, since the position alone does not shift them.
  bounds_ = BoundingBox(centre - half, centre + half);
  SetPosition(centre);
}

void RegionTrigger::SetOrientedShape(const Vector3& position, const Quaternion& rotation, const Vector3& scale,
                                     bool box) {
  SetPosition(position);
  *GetRotation() = rotation;
  // The rotation was written through a pointer, so the world transform has to be marked stale by
  // hand.
  InvalidateWorldTransform();
  size_ = scale;
  // The conjugate over the length; the floor keeps a zero quaternion finite.
  const float r = ReciprocalSqrtFast(rotation.Dot(rotation));
  // Dividing by the length lets level data hold a rotation that is not of unit length: (0, 0, 0,
  // 2) has a dot product of 4, so r is about 0.5 and w comes out as about 1.
  inverseRotation_ = Quaternion(-rotation.x * r, -rotation.y * r, -rotation.z * r, rotation.w * r);
  // The same turn as three rows, so the per-step tests are dot products: a course lays
  // scores of these across every boat's way.
  const Vector3 columns[3] = {inverseRotation_.Rotate(Vector3(1.0f, 0.0f, 0.0f)),
                              inverseRotation_.Rotate(Vector3(0.0f, 1.0f, 0.0f)),
                              inverseRotation_.Rotate(Vector3(0.0f, 0.0f, 1.0f))};
  // Each column is where one axis lands, so the x parts of all three make the row whose dot
  // product with an offset gives its local x. Seen from the parent's space, the second row is the
  // plane's normal.
  localRowX_ = Vector3(columns[0].x, columns[1].x, columns[2].x);
  localRowY_ = Vector3(columns[0].y, columns[1].y, columns[2].y);
  localRowZ_ = Vector3(columns[0].z, columns[1].z, columns[2].z);
  if (box) {
    shape_ = kShapeOrientedBox;
    const Vector3 half = scale * 0.5f;
    // Centred on zero, unlike the axis-aligned box, because Contains turns the offset from the
    // centre into the local frame before comparing.
    bounds_ = BoundingBox(-half, half);
  } else {
    // A plane leaves bounds_ alone; its test uses size_.x and size_.z.
    shape_ = kShapePlane;
  }
}

void RegionTrigger::SetSphere(const Vector3& centre, float radius) {
  shape_ = kShapeSphere;
  SetPosition(centre);
  size_ = Vector3(radius, radius, radius);
}

void RegionTrigger::SetCylinder(const Vector3& centre, float radius, float height) {
  shape_ = kShapeCylinder;
  SetPosition(centre);
  // The height is stored halved, so a height of 10 reaches from 5 below the centre up to, but not
  // including, 5 above it. DrawDebug doubles it again.
  size_ = Vector3(radius, height * 0.5f, radius);
}

void RegionTrigger::Load(const TextData& section) {
  const std::string type = ToLower(section.GetString("type", ""));
  // A missing key keeps the value the region already has, which is why the current fields are
  // passed as defaults. An unknown type likewise leaves the shape as it was.
  location_ = section.GetVector3("Location", location_);
  loadedScale_ = section.GetVector3("Scale", loadedScale_);
  const Vector4 rotation = section.GetVector4(
      "Rotation", Vector4(loadedRotation_.x, loadedRotation_.y, loadedRotation_.z, loadedRotation_.w));
  loadedRotation_ = Quaternion(rotation.x, rotation.y, rotation.z, rotation.w);

  if (type == "cube") {
    if (IsIdentity(loadedRotation_)) {
      SetAxisAlignedBox(location_, loadedScale_);
    } else {
      SetOrientedShape(location_, loadedRotation_, loadedScale_, true);
    }
  } else if (type == "plane") {
    SetOrientedShape(location_, loadedRotation_, loadedScale_, false);
  } else if (type == "cylinder") {
    // Scale x is the radius and y the full height; z is not used.
    SetCylinder(location_, loadedScale_.x, loadedScale_.y);
  } else if (type == "sphere") {
    // A sphere has one radius, so the three scales are averaged: 2, 3 and 4 give 3.
    SetSphere(location_, (loadedScale_.x + loadedScale_.y + loadedScale_.z) / 3.0f);
  }

  SceneManager* scene = SceneServices::GetSceneManager();
  TorvaSceneNode* root = nullptr;
  if (scene != nullptr) root = scene->GetRoot();
  TorvaSceneNode* parent = root;
  // The key's presence is tested separately because zone 0 is also the default of the read below.
  // A zone number that no child of the root carries leaves the region under the root.
  if (root != nullptr && section.FindValue("Zone", true) != nullptr) {
    const int32_t zone = section.GetInt("Zone", 0);
    for (TorvaSceneNode* child : root->GetChildren()) {
      if (child->GetKind() == kKindZone && child->GetZoneNumber() == zone) {
        parent = child;
        break;
      }
    }
  }
  // With no scene manager or no root the region is still filled in, but hangs under nothing.
  if (parent != nullptr) parent->AddChild(this);

  instanceName_ = section.GetString("instanceName", "");
  enabled_ = section.GetBool("enabled", true);
}

bool RegionTrigger::Save(std::string& out) {
  // The name stands between " = " and ";": it must read back as written.
  if (!instanceName_.empty() && (!TorvaScript::CanSaveString(instanceName_) || IsBlank(instanceName_.front()) ||
                                 IsBlank(instanceName_.back()))) {
    return false;
  }
  out += "\t\tZone = ";
  out += std::to_string(GetZoneId());
  out += ";\n\t\tType = ";
  out += ShapeTypeName(shape_);
  out += ";\n";
  // The loaded values go out, not size_: a cylinder's halved height would shrink again with each
  // save and load.
  const float location[3] = {location_.x, location_.y, location_.z};
  AppendLine(out, "Location", location, 3);
  const float rotation[4] = {loadedRotation_.x, loadedRotation_.y, loadedRotation_.z, loadedRotation_.w};
  AppendLine(out, "Rotation", rotation, 4);
  const float scale[3] = {loadedScale_.x, loadedScale_.y, loadedScale_.z};
  AppendLine(out, "Scale", scale, 3);
  if (!instanceName_.empty()) {
    out += "\t\tinstancename = ";
    out += instanceName_;
    out += ";\n";
  }
  out += "\t\tenabled = ";
  out += enabled_ ? '1' : '0';
  out += ";\n";
  return true;
}

void RegionTrigger::DrawDebug() {
  RegionDebugGeometry* geometry = GetDebugGeometry();
  if (geometry == nullptr) return;
  Vector3 colour(0.0f, 1.0f, 0.0f);
  if (StartsWithFolded(GetName(), "areaload")) {
    colour = Vector3(1.0f, 0.0f, 0.0f);
  } else if (StartsWithFolded(GetName(), "healthwaypoint")) {
    colour = Vector3(0.0f, 0.0f, 1.0f);
  }
  // The outline of a fixed volume stays until the level's shapes are cleared.
  constexpr float kLifetime = -1.0f;
  const Vector3& position = *GetPosition();
  switch (shape_) {
    case kShapeBox:
      geometry->AddBox(position, size_, colour, kLifetime);
      break;
    case kShapeOrientedBox:
      geometry->AddOrientedBox(position, *GetRotation(), size_, colour, kLifetime);
      break;
    case kShapeSphere:
      geometry->AddSphere(position, size_.x, colour, kLifetime);
      break;
    case kShapeCylinder:
      geometry->AddCylinder(position, size_.y * 2.0f, size_.x, colour, kLifetime);
      break;
    case kShapePlane:
      geometry->AddRectangle(position, *GetRotation(), size_, colour, kLifetime);
      break;
    default:
      break;
  }
}

void RegionTrigger::UpdateContents(TorvaSceneNode* node, const Vector3& previous, const Vector3& current,
                                   bool forceOutside) {
  if (!enabled_ || shape_ == kShapeNone) return;
  // The crossing first, the script only for a crossing: most steps cross nothing, and the
  // script lives elsewhere in memory.
  bool enter = false;
  if (shape_ == kShapePlane) {
    // The side first: most steps stay on theirs.
    const Vector3 step = current - previous;
    float ay = 0.0f;
    float my = 0.0f;
    // A height of exactly 0 counts as the upper side. A step from -1 to 0 therefore crosses, and
    // the next one from 0 to 1 does not, so stopping on the plane does not report it twice.
    if (!ChangesPlaneSide(previous, step, ay, my)) return;
    const bool fromBelow = ay < 0.0f;
    // my is non-zero here: the step changed the side.
    const Vector3 a = ToLocal(previous - *GetPosition());
    const Vector3 m = ToLocal(step);
    // ay and my have opposite signs or ay is 0, so this moves forward along the step. From a
    // height of -1 with a rise of 4 the ratio is -0.25, which puts the crossing a quarter of the
    // way along.
    const Vector3 crossing = a - m * (ay / my);
    // The plane is endless up to here; this limits it to the rectangle, with the rim itself
    // outside.
    if (std::fabs(crossing.x) >= size_.x * 0.5f || std::fabs(crossing.z) >= size_.z * 0.5f) return;
    enter = fromBelow;
  } else {
    // With forceOutside, a node that ends inside gets OnEnter even if it started inside, and one
    // that ends outside gets no OnExit.
    const bool insideBefore = !forceOutside && Contains(previous);
    const bool insideNow = Contains(current);
    if (insideBefore == insideNow) return;
    enter = insideNow;
  }
  TorvaScript* script = GetScript();
  // A killed script hears nothing more.
  if (script == nullptr || !script->IsAlive()) return;
  // A handler may delete this region, so no member is touched after the call.
  if (enter) {
    script->OnEnter(node);
  } else {
    script->OnExit(node);
  }
}
