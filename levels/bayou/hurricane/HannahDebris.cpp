/*
 * Gives a debris critter a gravity worked out once from the globals at construction, and draws it
 * from a raised copy of its matrix, leaving its real position alone.
 */
#include "levels/bayou/hurricane/HannahDebris.h"

#include "core/Globals.h"
#include "foundation/math/Matrix4.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(HannahDebris);

HannahDebris::HannahDebris() {
  const Globals& globals = GetGlobals();
  debrisGravity = globals.hannahDebrisGravityFactor * globals.systemGravity;
}

HannahDebris::~HannahDebris() = default;

void HannahDebris::Render(const Matrix4& world) {
  Matrix4 raised = world;
  raised.m[3][1] += 0.5f;
  GatorNode::Render(raised);
}

float HannahDebris::GetGravity() { return debrisGravity; }
