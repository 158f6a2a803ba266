/*
 * Lends the hero camera values read from text while the hero is inside a region. LoadVariables
 * stores the values and marks those in use in settingFlags; OnEnter, OnExit and SaveVariables then
 * act on the marked ones. OnEnter keeps the camera's own orbit and speed before changing them,
 * OnExit gives them back, and entered_ ties the two together. A list of living regions lets a
 * camera that appears late be given its settings through each region's own containment test.
 */
#include "player/CameraHelperRegionMain.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/Globals.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"
#include "foundation/math/Quaternion.h"
#include "objects/CameraManager.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "player/TaddoCam.h"
#include "player/TaddoHero.h"
#include "scene/RegionTrigger.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaSceneNode.h"

TORVA_REGISTER_SCRIPT(CameraHelperRegionMain);

namespace {

// The hero is known by his node name alone, so renaming that node would switch every region off.
bool IsHero(const TorvaSceneNode* node) { return node != nullptr && node->GetName() == "taddo"; }

void AppendLine(std::string& out, const char* key, float value) {
  out += "\t\t";
  out += key;
  out += " = ";
  AppendFixedFloat(out, value);
  out += ";\n";
}

// A read value that is not a number keeps the default.
float ReadFloat(const TextData& section, const char* key, float defaultValue) {
  const float value = static_cast<float>(section.GetFloat(key, defaultValue));
  return std::isfinite(value) ? value : defaultValue;
}

// One named direction; a local one is turned by the region node's rotation when it is read.
struct AxisName {
  const char* name = "";
  Vector3 axis;
  bool local = false;
};

// There is no entry for the world's y axis, so such a name is left to the number reading in
// ParseDirection.
constexpr AxisName kAxisNames[] = {
    {"x_axis", {1, 0, 0}, false},           {"z_axis", {0, 0, 1}, false},
    {"neg_x_axis", {-1, 0, 0}, false},      {"neg_z_axis", {0, 0, -1}, false},
    {"local_x_axis", {1, 0, 0}, true},      {"local_y_axis", {0, 1, 0}, true},
    {"local_z_axis", {0, 0, 1}, true},      {"neg_local_x_axis", {-1, 0, 0}, true},
    {"neg_local_y_axis", {0, -1, 0}, true}, {"neg_local_z_axis", {0, 0, -1}, true},
};

// The regions alive now, for a hero camera made after he touched them.
std::vector<CameraHelperRegionMain*>& LiveRegions() {
  // Built on first use, so it exists before the first region adds itself, whatever the order of
  // static initialisation.
  static std::vector<CameraHelperRegionMain*> regions;
  return regions;
}

}  // namespace

CameraHelperRegionMain::CameraHelperRegionMain(TorvaSceneNode* node) : TorvaScript(node) {
  LiveRegions().push_back(this);
}

CameraHelperRegionMain::~CameraHelperRegionMain() {
  // The list holds plain pointers: a region left in it after its end would be called by
  // ApplyToNewHeroCamera.
  std::vector<CameraHelperRegionMain*>& regions = LiveRegions();
  regions.erase(std::remove(regions.begin(), regions.end(), this), regions.end());
}

// Regions are tried in the order they were made, so where two contain him the younger is entered
// last and its settings lie on top.
void CameraHelperRegionMain::ApplyToNewHeroCamera(TorvaSceneNode* hero) {
  if (!IsHero(hero)) return;
  const Vector3 at = hero->GetWorldPosition();
  // A copy: an entry's camera work creates and destroys no regions, but need not be trusted to.
  const std::vector<CameraHelperRegionMain*> regions = LiveRegions();
  for (CameraHelperRegionMain* region : regions) {
    // The region's own test of him as newly placed: an entry when it contains him.
    auto* trigger = dynamic_cast<RegionTrigger*>(region->GetNode());
    if (region->IsAlive() && trigger != nullptr && trigger->IsAlive()) trigger->UpdateContents(hero, at, at, true);
  }
}

bool CameraHelperRegionMain::ParseDirection(const std::string& text, Vector3& out) const {
  for (const AxisName& axis : kAxisNames) {
    if (text != axis.name) continue;
    out = axis.axis;
    // Turned once, at reading: a region node rotated later keeps the direction it had.
    if (axis.local && GetNode() != nullptr) out = GetNode()->GetWorldRotation().Rotate(axis.axis);
    return out.IsFinite() && out.LengthSquared() > 0.0f;
  }
  float xyz[3] = {};
  // Exactly three numbers are needed, and out is written only after they pass. The length is kept
  // as given, so "0 0 5" stays 5 long.
  if (TextDataParse::ScanFloats(text, ' ', xyz, 3) != 3) return false;
  const Vector3 value(xyz[0], xyz[1], xyz[2]);
  if (!value.IsFinite() || value.LengthSquared() == 0.0f) return false;
  out = value;
  return true;
}

void CameraHelperRegionMain::LoadVariables(const TextData& section) {
  TorvaScript::LoadVariables(section);
  // Cleared so that a second load does not keep settings the new section leaves out; an old value
  // may remain in its field, but without its flag it is not used.
  settingFlags = 0;

  const std::string directionText = section.GetString("camerafixdirection", "");
  if (!directionText.empty() && ParseDirection(directionText, fixDirection)) settingFlags |= kDirection;
  // Read after the direction text, so an angle of 0 or more wins when both are given. The default
  // of -1 stands for "not given", which leaves 0 free as a real value here and in the settings
  // below.
  const float angle = ReadFloat(section, "camerafixangle", -1.0f);
  if (angle >= 0.0f) {
    // Degrees become radians with the sign turned: 0 leaves +z as it is, 90 is a turn of -pi/2
    // about y.
    const float radians = angle * std::numbers::pi_v<float> / 180.0f;
    fixDirection = Quaternion::FromEulerAngles(0.0f, -radians, 0.0f).Rotate(Vector3(0.0f, 0.0f, 1.0f));
    settingFlags |= kDirection;
  }

  const float newElevation = ReadFloat(section, "cameraelevation", -1.0f);
  if (newElevation >= 0.0f) {
    regionElevation = newElevation;
    settingFlags |= kElevation;
  }
  const float newRadius = ReadFloat(section, "cameraorbitradius", -1.0f);
  if (newRadius >= 0.0f) {
    regionOrbitRadius = newRadius;
    settingFlags |= kOrbitRadius;
  }
  const float newLookAhead = ReadFloat(section, "cameralookahead", -1.0f);
  if (newLookAhead >= 0.0f) {
    regionLookAhead = newLookAhead;
    settingFlags |= kLookAhead;
  }
  if (section.GetInt("cameracontroloff", 0) != 0) settingFlags |= kControlOff;
  fixedPositionLocator = GetSavedString(section, "cameraposfixed", "");
  if (!fixedPositionLocator.empty()) settingFlags |= kFixedPosition;
  cameraSpeed = ReadFloat(section, "cameraspeed", 1.0f);
  cameraDelay = ReadFloat(section, "cameradelay", 1.0f);
  // Marked whether or not the section names them, so each region sets the camera's speed scale on
  // entry, to 1 by default, and both are always saved.
  settingFlags |= kSpeed | kDelay;
}

std::string CameraHelperRegionMain::SaveVariables() {
  std::string out = TorvaScript::SaveVariables();
  // Only the resulting direction is written, not the angle it may have come from: on the next load
  // an angle would override it.
  if ((settingFlags & kDirection) != 0) {
    out += "\t\tcamerafixdirection = ";
    AppendFixedFloat(out, fixDirection.x);
    out += ' ';
    AppendFixedFloat(out, fixDirection.y);
    out += ' ';
    AppendFixedFloat(out, fixDirection.z);
    out += ";\n";
  }
  if ((settingFlags & kElevation) != 0) AppendLine(out, "cameraelevation", regionElevation);
  if ((settingFlags & kOrbitRadius) != 0) AppendLine(out, "cameraorbitradius", regionOrbitRadius);
  if ((settingFlags & kLookAhead) != 0) AppendLine(out, "cameralookahead", regionLookAhead);
  if ((settingFlags & kControlOff) != 0) out += "\t\tcameracontroloff = 1;\n";
  if ((settingFlags & kFixedPosition) != 0) {
    // Encoded to match GetSavedString, which reads the name back in LoadVariables.
    out += "\t\tcameraposfixed = " + EncodeSavedString(fixedPositionLocator) + ";\n";
  }
  if ((settingFlags & kSpeed) != 0) AppendLine(out, "cameraspeed", cameraSpeed);
  if ((settingFlags & kDelay) != 0) AppendLine(out, "cameradelay", cameraDelay);
  return out;
}

void CameraHelperRegionMain::OnEnter(TorvaSceneNode* node) {
  if (!IsHero(node)) return;
  TaddoCam* camera = FindHeroCamera();
  // Leaves before entered_ is set, so an exit that follows has nothing to give back.
  if (camera == nullptr) return;
  // Entered again without leaving: the camera holds this region's values, not its own.
  if (entered_ && camera->GetHelperRegionScript() == this) return;

  entered_ = true;
  // Taken before any setter below runs; afterwards the camera holds the region's values and its
  // own would be lost.
  savedElevation = camera->elevation;
  savedOrbitRadius = camera->orbitRadius;
  savedLookAhead = camera->lookAhead;
  savedSpeedScale = camera->speedScale;
  camera->SetHelperRegion(this);

  if ((settingFlags & kDirection) != 0) camera->FixViewDirection(fixDirection, cameraSpeed);
  if ((settingFlags & (kElevation | kOrbitRadius | kLookAhead)) != 0) {
    // The settings the region leaves out come from the tuning values, not the camera.
    const Globals& g = GetGlobals();
    // SetOrbit takes all three values at once, so a single marked one is enough to replace them
    // all. A region with only an elevation of 30 gives the tuning radius, 30 and the tuning
    // look-ahead, blended over cameraDelay.
    camera->SetOrbit((settingFlags & kOrbitRadius) != 0 ? regionOrbitRadius : g.camOrbitradius,
                     (settingFlags & kElevation) != 0 ? regionElevation : g.camElevation,
                     (settingFlags & kLookAhead) != 0 ? regionLookAhead : g.camLookahead, cameraDelay);
  }
  if ((settingFlags & kControlOff) != 0) camera->playerControl = false;
  if ((settingFlags & kSpeed) != 0) camera->speedScale = cameraSpeed;
  if ((settingFlags & kFixedPosition) != 0) {
    LocatorManager* locators = GetLocatorManager();
    // A locator name that is not found leaves the camera's position alone, while the other
    // settings still apply.
    if (const Locator* locator = locators != nullptr ? locators->FindLocator(fixedPositionLocator) : nullptr) {
      camera->SetFixedPosition(locator->location, cameraDelay);
    }
  }
}

void CameraHelperRegionMain::OnExit(TorvaSceneNode* node) {
  if (!IsHero(node)) return;
  const bool entered = entered_;
  // Cleared even when the camera is gone, so values saved from an old camera are not given to a
  // new one.
  entered_ = false;
  TaddoCam* camera = FindHeroCamera();
  if (camera == nullptr || !entered) return;

  // Also lets the next OnEnter count as a fresh entry, since its repeat test asks the camera for
  // this script.
  camera->SetHelperRegion(nullptr);
  // The free direction resumes from where the camera stands.
  if ((settingFlags & kDirection) != 0) camera->fixedDirectionActive = false;
  if ((settingFlags & (kElevation | kOrbitRadius | kLookAhead)) != 0) {
    // All three go back together, as OnEnter replaced all three, and over the same blend time.
    camera->SetOrbit(savedOrbitRadius, savedElevation, savedLookAhead, cameraDelay);
  }
  if ((settingFlags & kControlOff) != 0) camera->playerControl = true;
  if ((settingFlags & kSpeed) != 0) camera->speedScale = savedSpeedScale;
  if ((settingFlags & kFixedPosition) != 0) {
    LocatorManager* locators = GetLocatorManager();
    const Locator* locator = locators != nullptr ? locators->FindLocator(fixedPositionLocator) : nullptr;
    // Follows the condition of the entry: with no such locator no position was fixed by this
    // region, so none is released.
    if (locator != nullptr && camera->fixedPositionActive) {
      camera->fixedPositionActive = false;
      camera->blendTimeLeft = 0.0f;
      camera->blendDuration = 0.0f;
    }
  }
}
