#pragma once

// The nodes of the sausage works' critters: carried objects that hang from the hero's
// back bone, as heavy objects do.

#include <string_view>

#include "objects/CarriedObject.h"

class SausageCritterNode : public CarriedObject {
 public:
  std::string_view GetAttachBone() const override { return "back"; }
};

class Beaver : public SausageCritterNode {};
class Mouse : public SausageCritterNode {};
class Raccoon : public SausageCritterNode {};
