/*
 * Marks a carried object as heavy and hangs it on the "back" bone.
 */
#include "objects/HeavyObject.h"

HeavyObject::HeavyObject() {
  kind = kCritterHeavy;
  heavy = true;
}

HeavyObject::~HeavyObject() = default;

std::string_view HeavyObject::GetAttachBone() const { return "back"; }
